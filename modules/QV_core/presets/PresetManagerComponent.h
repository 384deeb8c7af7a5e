#pragma once

#include "modules/QV_core/presets/PresetList.h"
#include "modules/QV_core/presets/PresetWidgets.h"
#include "modules/QV_core/ui/Sliders.h"

#include <functional>
#include <memory>

class StateAndPresetManager;

// The text field of the save panel.
class PresetTextEditor : public FloatPrecisionTextEditor
{
public:
    explicit PresetTextEditor (bool password);
    ~PresetTextEditor() override;

    juce::SharedResourcePointer<QV_Core::PresetManager::Colors> presetColours;
};

// The maker's preset strip: the preset list with arrows inside its ends, the A/B snapshot buttons with a
// copy arrow, Undo and Redo, and the buttons that open the save and delete panels. It keeps no preset data:
// every action goes to the manager that created it, and the controls only mirror the manager's state.
class PresetManagerComponent : public FloatPrecisionComponent
{
public:
    class SaveComponent;
    class DeleteComponent;

    // parent hosts the save and delete panels (normally the editor); the owner adds the bar itself.
    PresetManagerComponent (juce::Component& parent, StateAndPresetManager* manager, bool showUndoRedo);
    ~PresetManagerComponent() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    // A product's subclass adds its stock-preset categories here while the list is rebuilt.
    virtual void addStockPresets() {}

    void presetsAvailableChanged (bool afterSaveAs);
    void switchPreset (bool next);
    void modifiedCurrentPreset();
    void updatePresetName();
    void updateUndoRedo();
    void updatePresetMenuHighlighting();
    void setInitialButtonState();
    static void setABButtonInitialState (StateAndPresetManager* manager, juce::Button& a, juce::Button& b);
    void setabArrowDirection();

    void abButtonClicked();
    static void abButtonClicked (StateAndPresetManager* manager, juce::Button& a, juce::Button& b, std::function<void()> last,
                                 std::function<void()> first, std::function<void()> afterSwitch);
    void abArrowButtonClicked();
    static void abArrowButtonClicked (StateAndPresetManager* manager, juce::Button& a, juce::Button& b);

    void openSavePresetBrowser();
    // The name the "Save As..." chooser starts with: the current preset's, but never a built-in one's.
    juce::String proposedSaveAsName() const;
    // What the "Save As..." chooser does with its result; an empty file is a cancelled chooser.
    void saveChosenPresetFile (const juce::File& chosen);
    // The file a chosen name is saved as: with ".xml" added when it has not got it.
    static juce::File presetFileFor (const juce::File& chosen);
    bool isInsidePresetFolder (const juce::File& file) const;

    void resetAll();
    void setDefaultPreset();
    void openPresetFolder();
    juce::String getCurrentPresetName() const;

    void resetCategories();
    void addUserPresetsInFolders (juce::StringArray folderNames, juce::Array<juce::StringArray> namesByFolder,
                                  juce::StringArray allNames);
    void addUserPresets (juce::StringArray names);
    int addStockPresetsToMenu (juce::StringRef category, juce::StringArray& names, int& nextId);
    static void addSubCategory (juce::PopupMenu& parent, juce::String name, juce::StringArray& names, int& nextId);

    void closeSavePopup();
    void closeDeletePopup();

    // Runs update on the bar on the message thread: at once when called there, else posted, and skipped when
    // the bar is gone by then. A host may restore its state from any thread.
    static void onMessageThread (juce::Component::SafePointer<PresetManagerComponent> bar,
                                 std::function<void (PresetManagerComponent&)> update);

    std::function<void()> onSnapshotButtonClicked = [] {};
    int nextItemId = 3;
    std::function<void()> onSavePopupOpened, onDeletePopupOpened, onSavePopupClosed, onDeletePopupClosed, onPresetLoaded;
    bool isSavePopupOpen = false, isDeletePopupOpen = false, isRebuildingList = false;
    const bool showUndoRedo;
    PresetList presetList { "presets" };
    std::unique_ptr<juce::FileChooser> saveFileChooser;
    juce::Component& parentComponent;
    StateAndPresetManager* const manager;

    SvgButton previousPresetButton { "Previous Preset", "preset_arrow_icon_l" };
    SvgButton nextPresetButton { "Next Preset", "preset_arrow_icon_r" };
    ExpandedButtonOverlay previousPresetOverlay { previousPresetButton };
    ExpandedButtonOverlay nextPresetOverlay { nextPresetButton };
    PresetManagerPopupWindowButton saveButton { "SAVE" };
    PresetManagerPopupWindowButton deleteButton { "DELETE" };
    SvgButton undoButton { "Undo", "undo_icon" };
    SvgButton redoButton { "Redo", "redo_icon" };
    SvgButtonWithBlinking snapshotAButton { "Snapshot A", "a_button" };
    SvgButtonWithBlinking snapshotBButton { "Snapshot B", "b_button" };
    SvgButton abCopyButton { "AB Copy", "copy_button" };
    SvgButton baCopyButton { "BA Copy", "copy_button2" };

    juce::Component::SafePointer<SaveComponent> savePopup;
    juce::Component::SafePointer<DeleteComponent> deletePopup;

    PresetManagerDropdownButton defaultPresetButton { "Default Preset Button" };
    PresetManagerDropdownButton resetAllButton { "Reset All Button" };
    PresetManagerDropdownButton saveAsButton { "Save As Button", "Save As..." };
    PresetManagerDropdownButton openFolderButton { "Open Folder Button", "Open Preset Folder" };

    juce::String sectionHeading { "---" };

protected:
    void addAllComponents();
    void setButtonLamdas();

private:
    void loadSelectedPreset();
    void showDisplayName();
    void openSavePopup();
    void openDeletePopup();
    void undoOrRedo (bool undo);
    void disableUndoRedo();
    // A panel leaves the parent and tells the owner that it closed.
    void panelClosed (juce::Component& panel, bool& isOpen, const std::function<void()>& onClosed);
    static void takeInLoadEchoes (StateAndPresetManager* presetManager);
    int lastPresetId();

    friend class SaveComponent;
    friend class DeleteComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManagerComponent)
};

// Asks for a name and stores the current state as a user preset under it. Owned by itself while open.
class PresetManagerComponent::SaveComponent : public PresetPopupWindow
{
public:
    explicit SaveComponent (PresetManagerComponent* owner);

    void resized() override;

    // The title after a save that could not write its file.
    static constexpr const char* notSavedTitle = "Preset not saved";

    juce::Component::SafePointer<PresetManagerComponent> owner;
    HalcyraLabel titleLabel { "Save preset", juce::Justification::centred };
    PresetTextEditor nameEditor { false };
    PresetManagerPopupWindowButton confirmButton { "SAVE" };
    PresetManagerPopupWindowButton cancelButton { "CANCEL" };

private:
    void save();
    void cancel();
};

// Asks "ARE YOU SURE?"; confirming rebuilds the list but removes no file: that is the owner's to do.
class PresetManagerComponent::DeleteComponent : public PresetPopupWindow
{
public:
    explicit DeleteComponent (PresetManagerComponent* owner);

    void resized() override;

    juce::Component::SafePointer<PresetManagerComponent> owner;
    HalcyraLabel titleLabel { "ARE YOU SURE?", juce::Justification::centred };
    PresetManagerPopupWindowButton confirmButton { "DELETE" };
    PresetManagerPopupWindowButton cancelButton { "CANCEL" };

private:
    void close (bool confirmed);
};
