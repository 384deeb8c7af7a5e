#pragma once

#include "modules/QV_core/processor/HalcyraBuffer.h"

#include <functional>
#include <utility>
#include <vector>

class PresetManagerComponent;

// The maker's shared preset engine. It keeps the parameter state in two document forms (the host's project
// and preset files), the user's preset files under Documents, two A/B snapshots, preset loads that Undo takes
// back and the "modified" marker of the current preset. A product subclasses it (at least to say how its
// built-in presets load) and hands it to TessikProcessorBase::initializeStateAndPresetManager.
class StateAndPresetManager : public juce::ChangeListener
{
public:
    enum SnapshotID
    {
        snapshotA = 0,
        snapshotB = 1
    };

    // The string list is a list of parameter ids that the base does not use; products fill the ignore
    // lists themselves.
    StateAndPresetManager (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& parameterTree,
                           const juce::StringArray& parameterIds, juce::UndoManager& undoManager, juce::ValueTree statusTree);
    ~StateAndPresetManager() override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    // Product hooks.
    virtual void addStockPresetData() {}
    // Both begin a "Load preset" transaction and return false; products load their default and their
    // "Reset Everything" settings after calling them.
    virtual bool loadDefaultPreset();
    virtual bool loadZeroPreset();
    virtual bool loadStockPreset (const juce::String& name) = 0;
    virtual void saveStateAdditional (std::unique_ptr<juce::XmlElement>& state, bool isHostState);
    virtual void loadStateAdditional (std::unique_ptr<juce::XmlElement>& state, bool isHostState);
    virtual void switchToSnapshotAdditional (SnapshotID) {}
    virtual void duplicateSnapshotAdditional (SnapshotID) {}

    //==============================================================================
    // The state document: host form (isHostState true) for the host's project, preset form for files.
    void getStateInformation (juce::MemoryBlock& dest, bool isHostState);
    void setStateInformation (const void* data, int size, bool isHostState, juce::String presetName);
    // Applies the parameters of a host-form document and nothing else (names, flags and snapshots stay).
    void loadState (const void* data, int size);

    // Ids: 1 the default preset, 2 "Reset Everything", 3 and up the user files in list order, then stock.
    bool loadPreset (int id, const juce::String& name);
    void initDefaultPreset();
    void modifiedCurrentPreset();

    // The preset bar for an editor; the manager keeps only its address, and the bar unlinks itself when it goes.
    virtual std::unique_ptr<PresetManagerComponent> createPresetManagerComponent (juce::Component& parent, bool showUndoRedo);
    // One step through the presets on the bar, when there is one.
    void switchPreset (bool next);

    juce::String getCurrentPresetName() const;
    juce::String getDisplayPresetName() const;
    void copyParametersTo (juce::ValueTree& dest);

    //==============================================================================
    // Snapshots and undoable loads.
    void switchToSnapshot (SnapshotID target);
    void duplicateSnapshot (SnapshotID current);
    void startLoadPresetAction (int id, const juce::String& name);

    //==============================================================================
    // User preset files.
    static juce::File getPresetDirectory();
    void setupAllPresets();
    void presetFilesAvailableChanged();
    // Both return whether the file was written; when it was not, the current preset's name and id stay.
    bool storePreset (const juce::String& name, bool keepExisting);
    bool storePreset (const juce::File& file, bool insidePresetFolder);
    // The name a typed preset name is stored under: what the file system takes of it (no separators, none
    // of the characters JUCE keeps out of file names), or empty when nothing usable is left.
    static juce::String storedPresetName (const juce::String& typedName);
    // The id of the user preset of that name (its place in the list + 3), or 0 when there is none.
    int findUserPresetId (const juce::String& name);
    bool loadExternalPreset (const juce::String& name);
    bool loadUserPreset (const juce::String& name) { return loadExternalPreset (name); }
    juce::File findPresetFile (const juce::String& name);
    juce::StringArray getPresetList();
    static juce::Array<juce::StringArray> getUserPresetsInFoldersList();
    static juce::StringArray getUserPresetFolderNames();

    // Oldest first by creation time. Creation times on Linux are whole seconds and change when a file is
    // overwritten, so equal times fall back to the path to keep the order the same on every scan.
    struct DateSorter
    {
        using TimeSource = std::function<juce::Time (const juce::File&)>;

        static int compareElements (const juce::File& first, const juce::File& second);
        // An empty source restores the file's creation time.
        static void setTimeSource (TimeSource source);

    private:
        static TimeSource timeSource;
    };

    //==============================================================================
    void setIsStandalone (bool shouldBeStandalone) noexcept { isStandalone = shouldBeStandalone; }
    void connectCustomIrBuffers (std::array<HalcyraBuffer*, 2>* buffers) noexcept { customIrBuffers = buffers; }
    void connectMonoInputValue (std::atomic<bool>* value) noexcept { monoInputValue = value; }
    void connectProToolsFirstLoadValue (bool* value) noexcept { proToolsFirstLoadValue = value; }
    void connectCurrentlyChosenSection (int* section) noexcept { currentlyChosenSection = section; }
    void connectSectionStates (std::array<std::atomic<bool>, 5>* states) noexcept { sectionStates = states; }

    //==============================================================================
    static const juce::Identifier presetStateID;
    static const juce::Identifier presetNameID;
    static const juce::Identifier currentPresetIdID;
    static const juce::Identifier presetWasModifiedID;
    static const juce::Identifier aSnapshotPresetNameID;
    static const juce::Identifier bSnapshotPresetNameID;
    static const juce::Identifier aSnapshotWasModifiedID;
    static const juce::Identifier bSnapshotWasModifiedID;
    static const juce::Identifier isPresetBeingLoadedId;

    bool isRestoringState = false;
    bool isLoadingPreset = false;
    bool isSwitchingSnapshot = false;
    juce::StringArray stockPresetNames;
    static constexpr int defaultLastUIWidth = 1350;
    int lastUIWidth = defaultLastUIWidth;
    juce::CriticalSection presetLock;
    juce::ValueTree statusTree;
    int currentPresetId = 0;
    juce::String aSnapshotPresetName { "DEFAULT" }, bSnapshotPresetName { "DEFAULT" };
    bool presetWasModified = false;
    bool aSnapshotWasModified = false, bSnapshotWasModified = false;
    juce::StringArray saveIgnoreList;
    juce::StringArray loadIgnoreList;

    PresetManagerComponent* presetManagerComponent = nullptr;

    std::function<void()> onStateLoadingStart = [] {};
    std::function<void()> onStateLoadingEnd = [] {};
    std::function<void()> refreshSnapshotButtons = [] {};
    std::atomic<bool> currentSnapshotIsA { true };
    juce::String defaultPresetName { "Default Preset" };
    juce::String resetPresetName { "Reset Everything" };

    //==============================================================================
    // One preset load as one undo step: Undo loads the preset that was current before.
    class LoadNewPresetAction : public juce::UndoableAction
    {
    public:
        bool perform() override;
        bool undo() override;

        std::function<void (int, juce::String)> loadPreset = [] (int, juce::String) {};
        std::function<void (juce::MemoryBlock, int, juce::String)> loadLastState = [] (juce::MemoryBlock, int, juce::String) {};
        int newPresetId = 0;
        int previousPresetId = 0;
        juce::String newPresetName;
        juce::String previousPresetName;
        juce::MemoryBlock lastState;
    };

protected:
    juce::AudioProcessor& processor;
    juce::UndoManager& undoManager;
    juce::AudioProcessorValueTreeState& parameterTree;
    juce::CriticalSection stateLock;
    bool ignoreUndoManagerChanges = false;

    // Stored for the product's own hooks; the base does not read them.
    std::array<HalcyraBuffer*, 2>* customIrBuffers = nullptr;
    std::atomic<bool>* monoInputValue = nullptr;
    bool* proToolsFirstLoadValue = nullptr;
    int* currentlyChosenSection = nullptr;
    bool isStandalone = false;
    std::array<std::atomic<bool>, 5>* sectionStates = nullptr;
    juce::WavAudioFormat wavFormat;

    juce::ValueTree aSnapshotTree, bSnapshotTree;
    std::vector<std::pair<juce::String, juce::File>> presetFiles;

    juce::String& currentSnapshotPresetName() noexcept;
    bool& currentSnapshotWasModified() noexcept;
    const juce::String& currentSnapshotPresetName() const noexcept;
    bool currentSnapshotWasModified() const noexcept;

private:
    friend class PresetManagerComponent;

    // Runs update on the bar, on the message thread (see PresetManagerComponent::onMessageThread).
    void updateBar (std::function<void (PresetManagerComponent&)> update);
    void refreshBarAfterLoad();

    // Made with the bar on the message thread, so other threads only copy it.
    juce::Component::SafePointer<PresetManagerComponent> presetBar;

    enum class ParameterSource
    {
        hostState,
        preset
    };

    void applyParameters (const juce::XmlElement& savedParameters, ParameterSource source);
    // Puts the parameters' values into their state tree without recording anything on the undo manager.
    void writeParametersIntoTree();
    juce::ValueTree snapshotFromXml (const juce::XmlElement& element) const;
    bool writePresetFile (const juce::File& file, const juce::MemoryBlock& data) const;
    bool loadBuiltInPreset (int id, const juce::String& name);
    void setPresetBeingLoaded (bool isBeingLoaded);
    static void logElapsed (const juce::String& what, double startMs);

    static juce::Array<juce::File> userPresetFolders;
    static juce::StringArray userPresetFolderNames;
    static juce::Array<juce::StringArray> userPresetNamesByFolders;
    static juce::Array<juce::File> allPresetFilesAvailable;
    static juce::Array<StateAndPresetManager*> allManagers;
    static juce::CriticalSection sharedResourcesLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateAndPresetManager)
};
