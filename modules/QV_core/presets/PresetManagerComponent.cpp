#include "modules/QV_core/presets/PresetManagerComponent.h"

#include "modules/QV_core/platform/SafeOpener.h"
#include "modules/QV_core/presets/StateAndPresetManager.h"

#include <cmath>
#include <utility>

namespace
{
constexpr int defaultPresetId = 1;
constexpr int resetPresetId = 2;
constexpr int firstUserPresetId = 3;
constexpr int noUserPresetsId = -1;
constexpr int saveAsId = -2;
constexpr int openFolderId = -3;
constexpr int snapshotRadioGroup = 191;

// Places a float-precision child at a rectangle of its parent's float layout.
template <typename Child>
void place (Child& child, juce::Rectangle<float> area)
{
    child.setBoundsFloat (area.getX(), area.getY(), area.getWidth(), area.getHeight());
}

juce::Rectangle<float> centredAt (float cx, float cy, float w, float h)
{
    return { cx - 0.5f * w, cy - 0.5f * h, w, h };
}

// A panel's title: seven times as wide as high, in the regular face at its full height.
void placeTitle (HalcyraLabel& title, const juce::Font& font, juce::Point<float> centre, float height)
{
    place (title, centredAt (centre.x, centre.y, 7.0f * height, height));
    title.setFont (font.withHeight (height));
}
} // namespace

//==============================================================================
PresetTextEditor::PresetTextEditor (bool password) : FloatPrecisionTextEditor (juce::String())
{
    setIndents (0, 0);
    setJustification (juce::Justification::centred);
    setPasswordCharacter (password ? (juce::juce_wchar) 0x2022 : 0);
    setInputRestrictions (35);
    setColour (juce::TextEditor::textColourId, presetColours->brightText);
    setColour (juce::TextEditor::highlightedTextColourId, presetColours->brightText);
    setColour (juce::TextEditor::backgroundColourId, presetColours->editorBackground);
    setColour (juce::TextEditor::highlightColourId, presetColours->editorHighlight);
}

PresetTextEditor::~PresetTextEditor() = default;

//==============================================================================
PresetManagerComponent::PresetManagerComponent (juce::Component& parent, StateAndPresetManager* managerToUse, bool showUndoRedoButtons)
    : showUndoRedo (showUndoRedoButtons), parentComponent (parent), manager (managerToUse)
{
    addAllComponents();
    deleteButton.setEnabled (false);
    undoButton.setEnabled (false);
    redoButton.setEnabled (false);
    setABButtonInitialState (manager, snapshotAButton, snapshotBButton);
    setabArrowDirection();
    setButtonLamdas();
}

PresetManagerComponent::~PresetManagerComponent()
{
    delete savePopup.getComponent();
    delete deletePopup.getComponent();

    const juce::ScopedLock sl (manager->presetLock);
    manager->presetManagerComponent = nullptr;
    manager->refreshSnapshotButtons = [] {};
}

void PresetManagerComponent::addAllComponents()
{
    for (juce::Component* child : std::initializer_list<juce::Component*> { &presetList, &saveButton, &deleteButton,
                                                                            &previousPresetButton, &nextPresetButton,
                                                                            &previousPresetOverlay, &nextPresetOverlay })
        addAndMakeVisible (child);

    if (showUndoRedo)
    {
        addAndMakeVisible (undoButton);
        addAndMakeVisible (redoButton);
    }

    addAndMakeVisible (snapshotAButton);
    addAndMakeVisible (abCopyButton);
    addChildComponent (baCopyButton);
    addAndMakeVisible (snapshotBButton);

    snapshotAButton.setRadioGroupId (snapshotRadioGroup);
    snapshotBButton.setRadioGroupId (snapshotRadioGroup);

    defaultPresetButton.setTxt (manager->defaultPresetName);
    resetAllButton.setTxt (manager->resetPresetName);
}

void PresetManagerComponent::setButtonLamdas()
{
    snapshotAButton.setClickingTogglesState (true);
    snapshotBButton.setClickingTogglesState (true);

    previousPresetButton.onClick = [this] { switchPreset (false); };
    nextPresetButton.onClick = [this] { switchPreset (true); };
    saveButton.onClick = [this] { openSavePopup(); };
    deleteButton.onClick = [this] { openDeletePopup(); };

    if (showUndoRedo)
    {
        undoButton.onClick = [this] { undoOrRedo (true); };
        redoButton.onClick = [this] { undoOrRedo (false); };
    }

    snapshotAButton.onClick = [this] { abButtonClicked(); };
    abCopyButton.onClick = [this] { abArrowButtonClicked(); };
    baCopyButton.onClick = [this] { abArrowButtonClicked(); };

    defaultPresetButton.onClick = [this] { setDefaultPreset(); };
    resetAllButton.onClick = [this] { resetAll(); };
    saveAsButton.onClick = [this]
    {
        presetList.hidePopup();
        openSavePresetBrowser();
    };
    openFolderButton.onClick = [this] { openPresetFolder(); };

    presetList.onLeftKeyPress = [this] { switchPreset (false); };
    presetList.onRightKeyPress = [this] { switchPreset (true); };
    presetList.onChange = [this] { loadSelectedPreset(); };

    // A host may restore its state on a thread of its own; the buttons change on the message thread.
    manager->refreshSnapshotButtons = [bar = juce::Component::SafePointer<PresetManagerComponent> (this)]
    {
        onMessageThread (bar,
                         [] (PresetManagerComponent& b)
                         {
                             const auto aIsCurrent = b.manager->currentSnapshotIsA.load();
                             b.snapshotAButton.setToggleState (aIsCurrent, juce::dontSendNotification);
                             b.snapshotBButton.setToggleState (! aIsCurrent, juce::dontSendNotification);
                             b.setabArrowDirection();
                         });
    };
}

void PresetManagerComponent::onMessageThread (juce::Component::SafePointer<PresetManagerComponent> bar,
                                              std::function<void (PresetManagerComponent&)> update)
{
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
    {
        if (auto* b = bar.getComponent())
            update (*b);
        return;
    }

    juce::MessageManager::callAsync ([bar = std::move (bar), update = std::move (update)]
                                     {
                                         if (auto* b = bar.getComponent())
                                             update (*b);
                                     });
}

//==============================================================================
void PresetManagerComponent::presetsAvailableChanged (bool afterSaveAs)
{
    presetList.clear (juce::dontSendNotification);
    presetList.addButton (defaultPresetId, defaultPresetButton, manager->defaultPresetName);
    presetList.addButton (resetPresetId, resetAllButton, manager->resetPresetName);
    presetList.getRootMenu()->addSectionHeader (sectionHeading);

    resetCategories();
    addUserPresetsInFolders (StateAndPresetManager::getUserPresetFolderNames(),
                             StateAndPresetManager::getUserPresetsInFoldersList(), manager->getPresetList());
    addStockPresets();

    presetList.getRootMenu()->addSectionHeader (sectionHeading);
    presetList.addButton (saveAsId, saveAsButton, "Save As");
    presetList.addButton (openFolderId, openFolderButton, "Open Folder");

    if (afterSaveAs)
        isRebuildingList = true;

    const auto& name = manager->currentSnapshotIsA.load() ? manager->aSnapshotPresetName : manager->bSnapshotPresetName;
    auto itemsWithName = 0;
    for (juce::PopupMenu::MenuItemIterator it (*presetList.getRootMenu(), true); it.next();)
        if (it.getItem().itemID != 0 && it.getItem().text == name)
            ++itemsWithName;

    // A name that several items share would select the first of them by text; the id says which it is.
    if (manager->currentPresetId >= firstUserPresetId && itemsWithName >= 2)
    {
        presetList.setSelectedId (manager->currentPresetId, juce::dontSendNotification);
    }
    else
    {
        presetList.setText (manager->getDisplayPresetName(), juce::dontSendNotification);
        updatePresetMenuHighlighting();
    }

    if (afterSaveAs)
        updatePresetMenuHighlighting();

    isRebuildingList = false;
}

void PresetManagerComponent::resetCategories()
{
    presetList.resetCategories();
}

void PresetManagerComponent::addUserPresetsInFolders (juce::StringArray folderNames,
                                                      juce::Array<juce::StringArray> namesByFolder, juce::StringArray allNames)
{
    nextItemId = firstUserPresetId;

    if (allNames.isEmpty() || folderNames.isEmpty())
    {
        presetList.addUserPresets (allNames, firstUserPresetId, {});
        nextItemId += allNames.size();
        return;
    }

    juce::PopupMenu menu;
    juce::StringArray placed;

    for (int f = 0; f < folderNames.size(); ++f)
    {
        juce::PopupMenu folderMenu;
        if (f < namesByFolder.size())
        {
            for (const auto& name : namesByFolder.getReference (f))
            {
                folderMenu.addItem (nextItemId++, name, true, false);
                placed.add (name);
            }
        }
        menu.addSubMenu (folderNames[f] + "_category", folderMenu, true);
    }

    for (const auto& name : allNames)
        if (! placed.contains (name))
            menu.addItem (nextItemId++, name, true, false);

    presetList.addCategory ("My Presets_category", menu);
}

void PresetManagerComponent::addUserPresets (juce::StringArray names)
{
    nextItemId = firstUserPresetId;
    presetList.addUserPresets (names, firstUserPresetId, {});
    nextItemId += names.size();
}

int PresetManagerComponent::addStockPresetsToMenu (juce::StringRef category, juce::StringArray& names, int& nextId)
{
    presetList.addItemListForCategory (juce::String (category) + "_category", names, nextId);
    nextId += names.size();
    return nextId;
}

void PresetManagerComponent::addSubCategory (juce::PopupMenu& parent, juce::String name, juce::StringArray& names, int& nextId)
{
    juce::PopupMenu menu;
    for (const auto& preset : names)
        menu.addItem (nextId++, preset, true, false);
    parent.addSubMenu (name, menu, true);
}

//==============================================================================
int PresetManagerComponent::lastPresetId()
{
    // The disabled "No user presets yet" item has an id of its own that is no preset.
    return presetList.getNumItems() - 2 - (manager->getPresetList().isEmpty() ? 1 : 0);
}

void PresetManagerComponent::switchPreset (bool next)
{
    const auto lastId = lastPresetId();
    const auto selected = presetList.getSelectedId();

    if (selected != 0)
    {
        auto target = next ? (selected >= lastId ? defaultPresetId : selected + 1) : (selected < 2 ? lastId : selected - 1);
        target = juce::jmin (target, lastId);
        if (target <= 0)
            target = defaultPresetId;

        if (target == resetPresetId)
            resetAll();
        else if (target == defaultPresetId)
            setDefaultPreset();
        else
            presetList.setSelectedId (target, juce::sendNotificationAsync);
        return;
    }

    const auto text = presetList.getText();
    const auto baseName = text.containsChar ('*') ? text.upToLastOccurrenceOf ("*", false, false) : text;

    if (baseName.equalsIgnoreCase (manager->defaultPresetName))
    {
        if (next)
            resetAll();
        else
            presetList.setSelectedId (lastId, juce::sendNotificationAsync);
    }
    else if (baseName.equalsIgnoreCase (manager->resetPresetName))
    {
        if (next)
            presetList.setSelectedId (firstUserPresetId, juce::sendNotificationAsync);
        else
            setDefaultPreset();
    }
    else
    {
        presetList.setSelectedId (manager->currentPresetId + (next ? 1 : -1), juce::sendNotificationAsync);
    }
}

void PresetManagerComponent::loadSelectedPreset()
{
    const auto wasRebuilding = std::exchange (isRebuildingList, false);
    const auto selected = presetList.getSelectedId();

    if (selected == 0 || manager->isRestoringState || manager->isLoadingPreset || manager->isSwitchingSnapshot || wasRebuilding)
        return;

    manager->startLoadPresetAction (selected, presetList.getText());
    updateUndoRedo();
    updatePresetMenuHighlighting();
}

void PresetManagerComponent::modifiedCurrentPreset()
{
    juce::MessageManager::callAsync ([bar = juce::Component::SafePointer<PresetManagerComponent> (this)]
                                     {
                                         if (auto* b = bar.getComponent())
                                         {
                                             b->showDisplayName();
                                             b->updateUndoRedo();
                                         }
                                     });
}

void PresetManagerComponent::showDisplayName()
{
    presetList.setText (manager->getDisplayPresetName(), juce::dontSendNotification);
    updatePresetMenuHighlighting();
}

void PresetManagerComponent::updatePresetName()
{
    showDisplayName();
}

void PresetManagerComponent::updateUndoRedo()
{
    undoButton.setEnabled (manager->undoManager.canUndo());
    redoButton.setEnabled (manager->undoManager.canRedo());
}

void PresetManagerComponent::disableUndoRedo()
{
    undoButton.setEnabled (false);
    redoButton.setEnabled (false);
}

void PresetManagerComponent::undoOrRedo (bool undo)
{
    manager->isRestoringState = true;
    if (undo)
        manager->undoManager.undo();
    else
        manager->undoManager.redo();
    updateUndoRedo();
    takeInLoadEchoes (manager);
    manager->isRestoringState = false;
    showDisplayName();
}

void PresetManagerComponent::takeInLoadEchoes (StateAndPresetManager* presetManager)
{
    // The parameter tree records what a load changed on its next timer tick, and the undo manager reports
    // every change later still, when nothing says any more that this was no edit of the user's: the preset
    // just brought back would come up marked modified. Both are taken in now and ignored. (The manager's
    // own restore clears isRestoringState on its way out, so that flag cannot be the one that says so.)
    const juce::ScopedValueSetter<bool> ignoreChanges (presetManager->ignoreUndoManagerChanges, true);
    presetManager->parameterTree.copyState();
    presetManager->undoManager.dispatchPendingMessages();
}

void PresetManagerComponent::updatePresetMenuHighlighting()
{
    const auto selected = presetList.getSelectedId();
    if (selected < 0)
        return;

    for (juce::PopupMenu::MenuItemIterator it (*presetList.getRootMenu(), false); it.next();)
    {
        auto& item = it.getItem();
        item.isTicked = TickSelectedItemPath (selected, &item);
    }
}

//==============================================================================
void PresetManagerComponent::setInitialButtonState()
{
    deleteButton.setEnabled (false);
    disableUndoRedo();
    setABButtonInitialState (manager, snapshotAButton, snapshotBButton);
    setabArrowDirection();
}

void PresetManagerComponent::setABButtonInitialState (StateAndPresetManager* presetManager, juce::Button& a, juce::Button& b)
{
    const auto aIsCurrent = presetManager->currentSnapshotIsA.load();
    a.setToggleState (aIsCurrent, juce::dontSendNotification);
    a.setEnabled (! aIsCurrent);
    b.setToggleState (! aIsCurrent, juce::dontSendNotification);
    b.setEnabled (aIsCurrent);
}

void PresetManagerComponent::setabArrowDirection()
{
    const auto aIsOn = snapshotAButton.getToggleState();
    abCopyButton.setVisible (aIsOn);
    baCopyButton.setVisible (! aIsOn);
}

void PresetManagerComponent::abButtonClicked()
{
    abButtonClicked (manager, snapshotAButton, snapshotBButton, onSnapshotButtonClicked, [this] { setabArrowDirection(); },
                     [this] { showDisplayName(); });
}

void PresetManagerComponent::abButtonClicked (StateAndPresetManager* presetManager, juce::Button& a, juce::Button& b,
                                              std::function<void()> last, std::function<void()> first,
                                              std::function<void()> afterSwitch)
{
    presetManager->isSwitchingSnapshot = true;

    if (first)
        first();

    const auto target = a.getToggleState() ? StateAndPresetManager::snapshotA : StateAndPresetManager::snapshotB;
    presetManager->switchToSnapshot (target);
    presetManager->switchToSnapshotAdditional (target);

    a.setEnabled (! a.getToggleState());
    b.setEnabled (a.getToggleState());

    if (afterSwitch)
        afterSwitch();
    if (last)
        last();

    takeInLoadEchoes (presetManager);
    presetManager->isSwitchingSnapshot = false;
}

void PresetManagerComponent::abArrowButtonClicked()
{
    abArrowButtonClicked (manager, snapshotAButton, snapshotBButton);
}

void PresetManagerComponent::abArrowButtonClicked (StateAndPresetManager* presetManager, juce::Button& a, juce::Button& b)
{
    const auto fromA = a.getToggleState();
    auto& copied = fromA ? b : a;

    if (auto* blinking = dynamic_cast<SvgButtonWithBlinking*> (&copied))
    {
        blinking->blinkCount = 4;
        blinking->startTimerHz (6);
    }

    const auto source = fromA ? StateAndPresetManager::snapshotA : StateAndPresetManager::snapshotB;
    presetManager->duplicateSnapshot (source);
    presetManager->duplicateSnapshotAdditional (source);
}

//==============================================================================
juce::String PresetManagerComponent::proposedSaveAsName() const
{
    const auto current = manager->getCurrentPresetName();
    return current == manager->defaultPresetName || current == manager->resetPresetName ? juce::String ("My Preset") : current;
}

void PresetManagerComponent::openSavePresetBrowser()
{
    const auto proposed = proposedSaveAsName();
    saveFileChooser = std::make_unique<juce::FileChooser> ("Save Preset",
                                                           StateAndPresetManager::getPresetDirectory().getChildFile (proposed),
                                                           "*.xml", true, false, this);

    saveFileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                                  [bar = juce::Component::SafePointer<PresetManagerComponent> (this)] (const juce::FileChooser& chooser)
                                  {
                                      if (auto* b = bar.getComponent())
                                          b->saveChosenPresetFile (chooser.getResult());
                                  });
}

bool PresetManagerComponent::isInsidePresetFolder (const juce::File& file) const
{
    // By folder, not by text: "My Presets2" starts with the text of "My Presets" but lies beside it.
    return file.isAChildOf (StateAndPresetManager::getPresetDirectory());
}

juce::File PresetManagerComponent::presetFileFor (const juce::File& chosen)
{
    // JUCE's choosers on Linux add no extension to a typed name, and only "*.xml" files are listed as presets.
    return chosen.getFileExtension() == ".xml" ? chosen : chosen.getSiblingFile (chosen.getFileName() + ".xml");
}

void PresetManagerComponent::saveChosenPresetFile (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    const auto file = presetFileFor (chosen);
    const juce::ScopedValueSetter<bool> ignoreChanges (manager->ignoreUndoManagerChanges, true);
    const auto inside = isInsidePresetFolder (file);
    auto stored = false;

    {
        const juce::ScopedValueSetter<bool> notModified (manager->presetWasModified, false);
        stored = manager->storePreset (file, inside);
    }

    // Nothing written: the edits are not saved, so they stay marked as such.
    if (! stored || ! inside)
        return;

    manager->presetWasModified = false;
    manager->currentSnapshotWasModified() = false;
    presetsAvailableChanged (true);
    if (onSavePopupClosed)
        onSavePopupClosed();
    disableUndoRedo();
}

void PresetManagerComponent::resetAll()
{
    manager->currentPresetId = resetPresetId;
    manager->loadZeroPreset();
    presetList.hidePopup();
    showDisplayName();
}

void PresetManagerComponent::setDefaultPreset()
{
    manager->currentPresetId = defaultPresetId;
    manager->loadDefaultPreset();
    presetList.hidePopup();
    showDisplayName();
}

void PresetManagerComponent::openPresetFolder()
{
    // The opener hands the folder to the desktop as one argument, with no shell in between.
    const auto folder = StateAndPresetManager::getPresetDirectory();
    if (folder.isDirectory())
        QV_Core::SafeOpener::openFolder (folder);
    presetList.hidePopup();
}

juce::String PresetManagerComponent::getCurrentPresetName() const
{
    return presetList.getText();
}

//==============================================================================
void PresetManagerComponent::openSavePopup()
{
    auto* panel = new SaveComponent (this);
    savePopup = panel;
    isSavePopupOpen = true;
    if (onSavePopupOpened)
        onSavePopupOpened();
    resized();
}

void PresetManagerComponent::openDeletePopup()
{
    auto* panel = new DeleteComponent (this);
    deletePopup = panel;
    isDeletePopupOpen = true;
    if (onDeletePopupOpened)
        onDeletePopupOpened();
    resized();
}

void PresetManagerComponent::panelClosed (juce::Component& panel, bool& isOpen, const std::function<void()>& onClosed)
{
    parentComponent.removeChildComponent (&panel);
    isOpen = false;
    if (onClosed)
        onClosed();
}

void PresetManagerComponent::closeSavePopup()
{
    if (auto* panel = savePopup.getComponent())
    {
        parentComponent.removeChildComponent (panel);
        delete panel;
    }
    isSavePopupOpen = false;
}

void PresetManagerComponent::closeDeletePopup()
{
    if (auto* panel = deletePopup.getComponent())
    {
        parentComponent.removeChildComponent (panel);
        delete panel;
    }
    isDeletePopupOpen = false;
}

//==============================================================================
void PresetManagerComponent::resized()
{
    const auto area = QV_Core::drawingArea (*this, *this);
    const auto x0 = area.getX(), y0 = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto cy = y0 + 0.5f * h;

    const auto listHeight = 0.8f * h;
    const auto listWidth = listHeight * 185.0f / 19.0f;
    const auto arrowHeight = 0.4f * listHeight;
    const auto arrowWidth = 0.45f * arrowHeight;
    const auto snapshotHeight = 0.41f * listHeight;
    const auto snapshotWidth = 1.5f * snapshotHeight;
    const auto undoHeight = 0.5f * listHeight;
    const auto undoWidth = undoHeight * 21.0f / 19.0f;
    const auto margin = 0.1f * h;

    place (presetList, centredAt (x0 + 0.5f * w, cy, listWidth, listHeight));
    place (previousPresetButton, centredAt (x0 + 0.5f * w - 0.45f * listWidth, cy, arrowWidth, arrowHeight));
    place (nextPresetButton, centredAt (x0 + 0.5f * w + 0.45f * listWidth, cy, arrowWidth, arrowHeight));
    previousPresetOverlay.setBounds (previousPresetButton.getBounds().expanded (10));
    nextPresetOverlay.setBounds (nextPresetButton.getBounds().expanded (10));

    const auto a = centredAt (x0 + margin + 0.5f * undoWidth, cy, snapshotWidth, snapshotHeight);
    place (snapshotAButton, a);
    const auto ab = centredAt (a.getRight() + 0.15f * snapshotHeight + 0.5f * snapshotHeight, cy, snapshotHeight, snapshotHeight);
    place (abCopyButton, ab);
    place (baCopyButton, ab.translated (-0.05f * snapshotHeight, 0.0f));
    place (snapshotBButton, centredAt (ab.getRight() + 0.15f * snapshotHeight + 0.5f * snapshotWidth, cy, snapshotWidth, snapshotHeight));

    const auto redo = centredAt (x0 + w - margin - 0.5f * undoWidth, cy, undoWidth, undoHeight);
    place (redoButton, redo);
    place (undoButton, centredAt (redo.getCentreX() - 1.85f * undoWidth, cy, undoWidth, undoHeight));

    const auto ph = (float) parentComponent.getHeight();
    const auto pw = (float) parentComponent.getWidth();

    if (isSavePopupOpen)
        if (auto* panel = savePopup.getComponent())
            place (*panel, { 0.5f * (pw - 0.48f * ph), 0.34f * ph, 0.48f * ph, 0.24f * ph });

    if (isDeletePopupOpen)
        if (auto* panel = deletePopup.getComponent())
            place (*panel, centredAt (0.5f * pw, 0.5f * ph, 1.85f * 0.24f * ph, 0.24f * ph));
}

//==============================================================================
PresetManagerComponent::SaveComponent::SaveComponent (PresetManagerComponent* ownerBar) : owner (ownerBar)
{
    confirmButton.setColor (juce::Colours::white);

    nameEditor.onTextChange = [] {};
    nameEditor.onReturnKey = [this] { save(); };
    nameEditor.onEscapeKey = [this] { cancelButton.triggerClick(); };
    confirmButton.onClick = [this] { save(); };
    cancelButton.onClick = [this] { cancel(); };

    addAndMakeVisible (titleLabel);
    addAndMakeVisible (nameEditor);
    addAndMakeVisible (confirmButton);
    addAndMakeVisible (cancelButton);

    ownerBar->parentComponent.addAndMakeVisible (this);
    ownerBar->resized();

    // Only the "*" of a modified preset goes; a plain name keeps its last letter.
    auto proposed = ownerBar->presetList.getText();
    if (ownerBar->manager->presetWasModified && proposed.endsWithChar ('*'))
        proposed = proposed.dropLastCharacters (1);

    nameEditor.setText (proposed, juce::sendNotification);
    nameEditor.grabKeyboardFocus();
    nameEditor.selectAll();
}

void PresetManagerComponent::SaveComponent::save()
{
    const auto name = nameEditor.getText();
    if (name.isEmpty())
        return;

    if (auto* bar = owner.getComponent())
    {
        auto* presetManager = bar->manager;
        const juce::ScopedValueSetter<bool> ignoreChanges (presetManager->ignoreUndoManagerChanges, true);
        const auto wasModified = std::exchange (presetManager->presetWasModified, false);

        // Nothing written, nothing loaded: the player's edits and their "*" stay, and so does the panel, for
        // another name or CANCEL.
        if (! presetManager->storePreset (name, false))
        {
            presetManager->presetWasModified = wasModified;
            titleLabel.setText (notSavedTitle, juce::dontSendNotification);
            return;
        }

        // The file system may have kept less of the name than was typed ("Rock #1" is stored as "Rock 1"): the
        // preset is loaded as stored, and becomes the current one by id too, so an Undo over a later load
        // comes back to it.
        const auto stored = StateAndPresetManager::storedPresetName (name);
        presetManager->loadExternalPreset (stored);
        presetManager->currentPresetId = presetManager->findUserPresetId (stored);
        bar->presetsAvailableChanged (false);
        bar->panelClosed (*this, bar->isSavePopupOpen, bar->onSavePopupClosed);
        bar->disableUndoRedo();
    }

    delete this;
}

void PresetManagerComponent::SaveComponent::cancel()
{
    if (auto* bar = owner.getComponent())
        bar->panelClosed (*this, bar->isSavePopupOpen, bar->onSavePopupClosed);

    delete this;
}

void PresetManagerComponent::SaveComponent::resized()
{
    const auto area = QV_Core::drawingArea (*this, *this);
    const auto x0 = area.getX(), y0 = area.getY(), w = area.getWidth(), h = area.getHeight();

    placeTitle (titleLabel, fonts->regularFont, { x0 + 0.5f * w, y0 + 0.28f * h }, 0.13f * h);

    const auto fieldHeight = 0.12f * h;
    place (nameEditor, centredAt (x0 + 0.5f * w, y0 + 0.57f * h, 13.0f * fieldHeight, fieldHeight));
    const auto fieldFont = fonts->mediumFont.withHeight (0.8f * fieldHeight);
    nameEditor.applyFontToAllText (fieldFont, true);

    place (confirmButton, centredAt (x0 + 0.3f * w, y0 + 0.81f * h, 6.32f * fieldHeight, fieldHeight));
    place (cancelButton, centredAt (x0 + 0.7f * w, y0 + 0.81f * h, 6.32f * fieldHeight, fieldHeight));
}

//==============================================================================
PresetManagerComponent::DeleteComponent::DeleteComponent (PresetManagerComponent* ownerBar) : owner (ownerBar)
{
    confirmButton.setColor (juce::Colours::crimson);

    addAndMakeVisible (titleLabel);
    addAndMakeVisible (confirmButton);
    addAndMakeVisible (cancelButton);

    confirmButton.onClick = [this] { close (true); };
    cancelButton.onClick = [this] { close (false); };

    ownerBar->parentComponent.addAndMakeVisible (this);
    ownerBar->resized();
}

void PresetManagerComponent::DeleteComponent::close (bool confirmed)
{
    if (auto* bar = owner.getComponent())
    {
        if (confirmed)
            bar->presetsAvailableChanged (false);
        bar->panelClosed (*this, bar->isDeletePopupOpen, bar->onDeletePopupClosed);
        if (confirmed)
            bar->disableUndoRedo();
    }

    delete this;
}

void PresetManagerComponent::DeleteComponent::resized()
{
    const auto area = QV_Core::drawingArea (*this, *this);
    const auto x0 = area.getX(), y0 = area.getY(), w = area.getWidth(), h = area.getHeight();

    placeTitle (titleLabel, fonts->regularFont, { x0 + 0.5f * w, y0 + 0.25f * h }, 0.22f * h);

    const auto buttonHeight = 0.17f * h;
    place (confirmButton, centredAt (x0 + 0.33f * w, y0 + 0.7f * h, 3.5f * buttonHeight, buttonHeight));
    place (cancelButton, centredAt (x0 + 0.67f * w, y0 + 0.7f * h, 3.5f * buttonHeight, buttonHeight));
}
