/*
 * Drives the preset bar the way a user or a host would: through its buttons, its list, its two
 * panels and restored states, and checks the outcome in the bar, the manager, the parameters and
 * the files. The fixture puts a processor, an editor and a bar together over an empty preset
 * folder. Clicks and host restores take effect through the message loop, so a test pumps it before
 * looking at the result. In the list, id 1 is the default, 2 the reset settings, and user presets
 * count up from 3, which is why tests select presets by plain numbers.
 */
#include "PresetTestProcessor.h"
#include "modules/QV_core/platform/SafeOpener.h"
#include "modules/QV_core/presets/PresetManagerComponent.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include "common/WaitFor.h"

using namespace presettest;

namespace
{
using SaveComponent = PresetManagerComponent::SaveComponent;
using DeleteComponent = PresetManagerComponent::DeleteComponent;

// Button clicks are posted as messages, so without this a test would look at the bar before the
// click had happened.
void pump (int milliseconds = 20)
{
    testwait::pumpAndDrain (milliseconds);
}

// The ids of every item of a menu and its sub-menus, in menu order.
std::vector<int> itemIds (const juce::PopupMenu& menu)
{
    // Id 0 marks entries that cannot be chosen, such as separators and the parents of sub-menus,
    // so these are left out.
    std::vector<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID != 0)
            ids.push_back (it.getItem().itemID);
    return ids;
}

// Looks at direct children only and returns the first of the wanted type, or null. The panels are
// children of the editor, not of the bar, so the editor is what gets passed in.
template <typename Panel>
Panel* findPanel (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* panel = dynamic_cast<Panel*> (child))
            return panel;
    return nullptr;
}

// A bar whose product adds its stock presets under one category.
struct BarWithStockPresets : PresetManagerComponent
{
    using PresetManagerComponent::PresetManagerComponent;

    // Continues at nextItemId, so the stock presets are numbered after the user presets: with one
    // user preset at 3 they start at 4.
    void addStockPresets() override
    {
        auto names = manager->stockPresetNames;
        addStockPresetsToMenu ("Factory", names, nextItemId);
    }
};

// The test product inside an editor of its own, on the desktop, with the bar across its top and an empty
// preset folder.
class PresetBar : public testing::Test
{
protected:
    void SetUp() override
    {
        // Presets left by an earlier test would shift the ids, so the folder is emptied before the
        // manager reads it again. The processor was built before this point and may have seen the
        // old content.
        presetFolder().deleteRecursively();
        presetFolder().createDirectory();
        manager().setupAllPresets();

        editor.setBounds (0, 0, 1200, 800);
        editor.addToDesktop (0);
        editor.setVisible (true);

        bar = manager().createPresetManagerComponent (editor, true);
        editor.addAndMakeVisible (*bar);
        bar->setBounds (0, 0, 1200, 60);
        // Fills the list, which the tests expect to be complete from their first line.
        bar->presetsAvailableChanged (false);
    }

    // The launcher is shared by the whole program, and a test's lambda refers to its local
    // variables, so it must not outlive the test.
    void TearDown() override { QV_Core::SafeOpener::setLauncher ({}); }

    static juce::File presetFolder() { return StateAndPresetManager::getPresetDirectory(); }
    TestPresetManager& manager() { return processor.manager; }

    // A user preset file of the current settings, as the save panel writes it.
    void storeUserPreset (const juce::String& name)
    {
        // A failed ASSERT leaves just this helper, not the test that called it.
        manager().presetWasModified = false;
        ASSERT_TRUE (manager().storePreset (name, false));
    }

    // An edit of the user's, after the parameter tree has taken in what came before, as its timer does.
    void modify()
    {
        processor.settle();
        // Moves the gain away from the value it has, for example from the default 5 to 6, so that
        // the manager sees a modification.
        processor.edit (gainId, processor.get (gainId) + 1.0f);
        pump();
    }

    void click (juce::Button& button)
    {
        button.triggerClick();
        pump();
    }

    juce::String listText() const { return bar->presetList.getText(); }

    PresetTestProcessor processor;
    juce::Component editor;
    std::unique_ptr<PresetManagerComponent> bar;
};

//==============================================================================
TEST_F (PresetBar, WithoutPresetsTheListHoldsTheFixedItemsAndSteppingAlternatesDefaultAndReset)
{
    // Item -1 is present while there are no user presets and disappears once there are some, as
    // the next test shows.
    EXPECT_EQ (itemIds (*bar->presetList.getRootMenu()), (std::vector<int> { 1, 2, -1, -2, -3 }));
    EXPECT_EQ (listText(), "Default Preset");

    // With two entries to step through, forward and backward give the same sequence.
    for (const auto next : { true, false })
    {
        for (const auto* expected : { "Reset Everything", "Default Preset", "Reset Everything", "Default Preset" })
        {
            bar->switchPreset (next);
            pump();
            EXPECT_EQ (listText(), expected) << next;
            EXPECT_EQ (manager().getCurrentPresetName(), expected);
        }
    }
}

TEST_F (PresetBar, SteppingWrapsFromTheLastPresetToDefaultAndBack)
{
    storeUserPreset ("Clean");
    storeUserPreset ("Dirty");
    EXPECT_EQ (itemIds (*bar->presetList.getRootMenu()), (std::vector<int> { 1, 2, 3, 4, -2, -3 }));

    bar->setDefaultPreset();
    // The ids go 1, 2, 3, 4 and then back to 1.
    for (const auto* expected : { "Reset Everything", "Clean", "Dirty", "Default Preset" })
    {
        bar->switchPreset (true);
        pump();
        EXPECT_EQ (listText(), expected);
        EXPECT_EQ (manager().getCurrentPresetName(), expected);
    }

    // The left arrow key steps back like the previous arrow.
    bar->presetList.keyPressed (juce::KeyPress (juce::KeyPress::leftKey));
    pump();
    EXPECT_EQ (bar->presetList.getSelectedId(), 4);
    EXPECT_EQ (manager().getCurrentPresetName(), "Dirty");
    EXPECT_EQ (manager().currentPresetId, 4);

    // The loaded preset and the sub-menu that holds it are ticked, nothing else.
    juce::StringArray ticked;
    // The iterator also enters sub-menus, so it meets both the ticked parent and the ticked preset
    // inside it.
    for (juce::PopupMenu::MenuItemIterator it (*bar->presetList.getRootMenu(), true); it.next();)
        if (it.getItem().isTicked)
            ticked.add (it.getItem().text);
    EXPECT_EQ (ticked, (juce::StringArray { "My Presets_category", "Dirty" }));
}

TEST_F (PresetBar, AModifiedPresetShowsAStarWithoutSelectionAndStepsFromItsId)
{
    storeUserPreset ("Clean");
    storeUserPreset ("Dirty");
    storeUserPreset ("Edgy");
    // Clean is 3, Dirty 4 and Edgy 5, which leaves a neighbour on both sides of the chosen preset.
    bar->presetList.setSelectedId (4, juce::sendNotificationSync);
    processor.settle();
    ASSERT_EQ (manager().getCurrentPresetName(), "Dirty");

    modify();
    EXPECT_EQ (listText(), "Dirty*");
    // The starred text belongs to no item, and a combo box reports 0 when nothing is selected.
    EXPECT_EQ (bar->presetList.getSelectedId(), 0);

    // With no selection in the list to start from, the step has to use the id the manager
    // remembers: from 4 to 5, and further down from 5 back to 4.
    bar->switchPreset (true);
    pump();
    EXPECT_EQ (manager().getCurrentPresetName(), "Edgy");

    modify();
    bar->switchPreset (false);
    pump();
    EXPECT_EQ (manager().getCurrentPresetName(), "Dirty");

    // A modified default steps forward to the reset settings; a modified reset steps back to the default.
    bar->setDefaultPreset();
    // The same two steps at the start of the list: 1 to 2, then 2 to 1.
    modify();
    ASSERT_EQ (listText(), "Default Preset*");
    bar->switchPreset (true);
    pump();
    EXPECT_EQ (manager().getCurrentPresetName(), "Reset Everything");

    modify();
    bar->switchPreset (false);
    pump();
    EXPECT_EQ (manager().getCurrentPresetName(), "Default Preset");
}

TEST_F (PresetBar, APresetNamedLikeAnotherItemIsSelectedByItsIdAfterARebuild)
{
    BarWithStockPresets stockBar (editor, &manager(), true);
    storeUserPreset ("Lead"); // id 3; the stock presets "Crunch" and "Lead" follow as 4 and 5

    struct Case
    {
        int id;
        juce::String name;
        int selected;
    };

    // Two entries are called "Lead", the user's with id 3 and the stock one with id 5. A search by
    // text would give the same answer for both, so the first two cases prove that the id decides.
    for (const auto& c : { Case { 5, "Lead", 5 }, Case { 3, "Lead", 3 }, Case { 4, "Crunch", 4 } })
    {
        // Set directly, without loading a preset, so that the rebuild has just the id and the name
        // to go by.
        manager().currentPresetId = c.id;
        manager().aSnapshotPresetName = c.name;
        stockBar.presetsAvailableChanged (false);
        EXPECT_EQ (stockBar.presetList.getSelectedId(), c.selected) << c.id;
        EXPECT_EQ (stockBar.presetList.getText(), c.name);
    }
}

TEST_F (PresetBar, AChangeThatArrivesWhileTheListIsRebuiltIsIgnoredOnce)
{
    storeUserPreset ("Clean");
    storeUserPreset ("Dirty");
    bar->setDefaultPreset();

    // Stands for a change that arrives in the middle of a rebuild. The handler uses up the flag:
    // it loads nothing and sets it back to false, so the next selection works normally.
    bar->isRebuildingList = true;
    bar->presetList.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (manager().getCurrentPresetName(), "Default Preset");
    EXPECT_FALSE (bar->isRebuildingList);

    bar->presetList.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (manager().getCurrentPresetName(), "Dirty");
}

//==============================================================================
juce::MemoryBlock hostStateWithBCurrent (TestPresetManager& manager, const juce::String& bName)
{
    // Starts from a real state and changes three attributes, so the rest of the document stays as
    // the manager wrote it. The modified flag is what turns the name "Lead" into "Lead*" in the
    // list.
    juce::MemoryBlock state;
    manager.getStateInformation (state, true);
    auto document = parseDocument (state);
    document->setAttribute ("currentSnapshotIsA", 0);
    document->setAttribute ("bSnapshotPresetName", bName);
    document->setAttribute ("bSnapshotWasModified", 1);
    return toBinary (*document);
}

void expectSnapshotButtonsForB (PresetManagerComponent& bar)
{
    // The button of the current snapshot is on and disabled, the other one can be clicked. Of the
    // two copy arrows, the one that starts from the current snapshot is visible.
    EXPECT_TRUE (bar.snapshotBButton.getToggleState());
    EXPECT_FALSE (bar.snapshotBButton.isEnabled());
    EXPECT_FALSE (bar.snapshotAButton.getToggleState());
    EXPECT_TRUE (bar.snapshotAButton.isEnabled());
    EXPECT_TRUE (bar.baCopyButton.isVisible());
    EXPECT_FALSE (bar.abCopyButton.isVisible());
}

TEST_F (PresetBar, AHostRestoreThatMakesBCurrentTurnsBOnAndShowsTheBToACopyArrow)
{
    const auto state = hostStateWithBCurrent (manager(), "Lead");
    processor.setStateInformation (state.getData(), (int) state.getSize());
    pump();

    expectSnapshotButtonsForB (*bar);
    EXPECT_EQ (listText(), "Lead*");
    EXPECT_TRUE (bar->previousPresetButton.isEnabled());
}

TEST_F (PresetBar, AHostRestoreFromAnotherThreadUpdatesTheBarOnTheMessageThread)
{
    const auto state = hostStateWithBCurrent (manager(), "Lead");
    std::vector<bool> loadedOnMessageThread;
    // Records the thread of each call, so that the number of calls can be checked as well as the
    // thread.
    bar->onPresetLoaded = [&] { loadedOnMessageThread.push_back (juce::MessageManager::getInstance()->isThisTheMessageThread()); };

    std::thread host ([&] { processor.setStateInformation (state.getData(), (int) state.getSize()); });
    // Once joined, the restore itself is complete, but this thread has not run its message loop
    // yet, so the bar must still show the old state.
    host.join();

    // Nothing of the bar changed on the host's thread.
    EXPECT_TRUE (loadedOnMessageThread.empty());
    EXPECT_EQ (listText(), "Default Preset");
    EXPECT_TRUE (bar->snapshotAButton.getToggleState());

    pump();
    // One entry that is true: the callback ran once, and on the message thread.
    EXPECT_EQ (loadedOnMessageThread, std::vector<bool> { true });
    EXPECT_EQ (listText(), "Lead*");
    expectSnapshotButtonsForB (*bar);

    // A restore posted just before the bar goes away finds no bar and does nothing.
    std::thread ([&] { processor.setStateInformation (state.getData(), (int) state.getSize()); }).join();
    // The bar goes away while the update is still waiting in the message queue; the pump below
    // then delivers it.
    bar.reset();
    pump();
    EXPECT_EQ (manager().presetManagerComponent, nullptr);
}

TEST_F (PresetBar, CopyingAIntoBMakesBBlinkTwice)
{
    // Changes A alone, so the copy has something to carry over to B.
    processor.edit (gainId, 8.0f);
    ASSERT_TRUE (bar->abCopyButton.isVisible());

    // The blinking as the click leaves it, before its first tick: on a busy machine the message loop may come
    // back only after a tick or two.
    struct Blinking
    {
        int count = -1, interval = 0;
        bool aBlinks = true;
    };
    std::optional<Blinking> afterClick;
    // The original handler is kept and wrapped, so that the blinking can be read in the same call
    // that starts it, before the message loop can deliver a tick.
    const auto copy = bar->abCopyButton.onClick;
    bar->abCopyButton.onClick = [&]
    {
        copy();
        afterClick = Blinking { bar->snapshotBButton.blinkCount, bar->snapshotBButton.getTimerInterval(),
                                bar->snapshotAButton.isTimerRunning() };
    };

    bar->abCopyButton.triggerClick();
    ASSERT_TRUE (testwait::pumpUntil ([&] { return afterClick.has_value(); }));
    // Two blinks take four ticks, one for on and one for off. The interval is an integer division,
    // 1000 / 6 = 166 ms, so the blinking lasts roughly 0.7 s.
    EXPECT_EQ (afterClick->count, 4);
    EXPECT_EQ (afterClick->interval, 1000 / 6);
    EXPECT_FALSE (afterClick->aBlinks);
    // Read from the stored tree of B, because A is still current and the live parameters would not
    // show the copy.
    EXPECT_FLOAT_EQ ((float) manager().snapshotTree (StateAndPresetManager::snapshotB)
                         .getChildWithProperty ("id", gainId)["value"],
                     8.0f);

    // Four ticks at 6 Hz and it stops.
    EXPECT_TRUE (testwait::pumpUntil ([&] { return ! bar->snapshotBButton.isTimerRunning(); }));
    EXPECT_EQ (bar->snapshotBButton.blinkCount, 0);

    // Switching to B through the A button's radio partner brings the copy back and turns the arrow around.
    processor.edit (gainId, 2.0f);
    click (bar->snapshotBButton);
    EXPECT_FALSE (manager().currentSnapshotIsA.load());
    EXPECT_FLOAT_EQ (processor.get (gainId), 8.0f);
    expectSnapshotButtonsForB (*bar);
}

//==============================================================================
TEST_F (PresetBar, AListLoadEnablesUndoUndoEnablesRedoAndRedoSurvivesTheTreesFlush)
{
    storeUserPreset ("Clean");
    // Gives Dirty a gain of 1, which differs from the default of 5, so undo and redo can be seen
    // in the parameter too.
    processor.edit (gainId, 1.0f);
    storeUserPreset ("Dirty");
    bar->setDefaultPreset();
    // Pending parameter writes are taken in before the history is cleared; arriving later they
    // would put a new entry into it. The buttons are then refreshed by hand to match the empty
    // history.
    processor.settle();
    processor.undoManager.clearUndoHistory();
    bar->updateUndoRedo();
    ASSERT_FALSE (bar->undoButton.isEnabled());

    bar->presetList.setSelectedId (4, juce::sendNotificationSync);
    processor.settle();
    EXPECT_TRUE (bar->undoButton.isEnabled());
    EXPECT_FALSE (bar->redoButton.isEnabled());
    EXPECT_FLOAT_EQ (processor.get (gainId), 1.0f);

    click (bar->undoButton);
    EXPECT_TRUE (bar->redoButton.isEnabled());
    EXPECT_EQ (listText(), "Default Preset");
    // Undo brings back the parameter as well as the name in the list.
    EXPECT_FLOAT_EQ (processor.get (gainId), 5.0f);

    // The parameter tree writes the loaded values into itself later, on the undo manager.
    processor.settle();
    pump (50);
    EXPECT_TRUE (processor.undoManager.canRedo());
    EXPECT_TRUE (bar->redoButton.isEnabled());

    click (bar->redoButton);
    EXPECT_EQ (listText(), "Dirty");
    EXPECT_FLOAT_EQ (processor.get (gainId), 1.0f);
}

TEST_F (PresetBar, WithoutUndoRedoTheButtonsAreHiddenAndDoNothingButStillFollowTheUndoManager)
{
    // The old bar is destroyed before the new one is made, so its unlinking from the manager
    // cannot come after the new bar has been linked.
    bar.reset();
    bar = manager().createPresetManagerComponent (editor, false);
    editor.addAndMakeVisible (*bar);
    bar->setBounds (0, 0, 1200, 60);
    bar->presetsAvailableChanged (false);

    EXPECT_FALSE (bar->undoButton.isVisible());
    EXPECT_FALSE (bar->redoButton.isVisible());
    // Hidden, but the layout still gives the button its place.
    EXPECT_FALSE (bar->undoButton.getBounds().isEmpty());

    modify();
    // The enabled state follows the undo manager even here, so the click below gets past it and
    // has to be ignored by the handler: the gain stays, and the edit can still be undone.
    EXPECT_TRUE (bar->undoButton.isEnabled());
    const auto edited = processor.get (gainId);
    click (bar->undoButton);
    EXPECT_FLOAT_EQ (processor.get (gainId), edited);
    EXPECT_TRUE (processor.undoManager.canUndo());
}

//==============================================================================
TEST_F (PresetBar, SaveAsProposesMyPresetForTheBuiltInSettingsAndTheNameOtherwise)
{
    struct Case
    {
        juce::String current, proposed;
    };

    // The comparison respects case: "default preset" is an ordinary name and is proposed
    // unchanged.
    for (const auto& c : { Case { "Default Preset", "My Preset" }, Case { "Reset Everything", "My Preset" },
                           Case { "default preset", "default preset" }, Case { "Clean", "Clean" } })
    {
        manager().aSnapshotPresetName = c.current;
        EXPECT_EQ (bar->proposedSaveAsName(), c.proposed) << c.current;
    }
}

TEST_F (PresetBar, SaveAsIntoThePresetFolderListsTheFileAndClearsTheModifiedFlagsElsewhereOnlyWrites)
{
    presetFolder().getChildFile ("Live").createDirectory();
    // A sibling whose path lies right beside the preset folder, to show that being near it is not
    // enough to be listed.
    const auto beside = presetFolder().getSiblingFile ("My Presets2");
    const auto elsewhere = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Elsewhere");
    beside.createDirectory();
    elsewhere.createDirectory();

    struct Case
    {
        juce::File file;
        bool listed;
    };

    for (const auto& c : { Case { presetFolder().getChildFile ("Top.xml"), true },
                           Case { presetFolder().getChildFile ("Live").getChildFile ("Stage.xml"), true },
                           Case { beside.getChildFile ("Beside.xml"), false },
                           Case { elsewhere.getChildFile ("Away.xml"), false } })
    {
        // Sets the modified flags afresh in each round, so that a cleared flag can only come from
        // the save that follows.
        modify();
        ASSERT_TRUE (manager().presetWasModified);
        auto closed = 0;
        bar->onSavePopupClosed = [&] { ++closed; };

        // Called with a file directly, in place of the answer from a file chooser.
        bar->saveChosenPresetFile (c.file);
        pump();

        const auto name = c.file.getFileNameWithoutExtension();
        EXPECT_TRUE (c.file.existsAsFile()) << name;
        EXPECT_EQ (manager().getPresetList().contains (name), c.listed) << name;
        // Outside the preset folder the file is written as a copy and the current preset stays
        // modified. Inside it, sub-folders included, the file becomes a listed preset and both
        // flags are cleared.
        EXPECT_EQ (! manager().presetWasModified, c.listed) << name;
        EXPECT_EQ (! manager().aSnapshotWasModified, c.listed) << name;
        EXPECT_EQ (closed, c.listed ? 1 : 0) << name;

        auto inMenu = false;
        // Goes through the sub-menus too, since user presets sit in a category and not at the top
        // level.
        for (juce::PopupMenu::MenuItemIterator it (*bar->presetList.getRootMenu(), true); it.next();)
            inMenu = inMenu || it.getItem().text == name;
        EXPECT_EQ (inMenu, c.listed) << name;
        if (c.listed)
            EXPECT_FALSE (bar->undoButton.isEnabled()) << name;
    }

    // A cancelled chooser changes nothing.
    const auto before = manager().getPresetList();
    // An empty file is what a chooser hands back when the user cancels.
    bar->saveChosenPresetFile ({});
    EXPECT_EQ (manager().getPresetList(), before);
}

//==============================================================================
SaveComponent& openSavePanel (PresetManagerComponent& bar, juce::Component& editor)
{
    // Opens the panel the way a user does and returns it from among the editor's children. The
    // reference is good until the panel closes, so tests search for the panel again afterwards.
    bar.saveButton.triggerClick();
    pump();
    auto* panel = findPanel<SaveComponent> (editor);
    EXPECT_NE (panel, nullptr);
    return *panel;
}

// Passes the key straight to the field, so no keyboard focus is needed. The pump lets the panel
// finish closing.
void press (juce::TextEditor& field, int keyCode)
{
    field.keyPressed (juce::KeyPress (keyCode));
    pump();
}

TEST_F (PresetBar, TheSavePanelProposesTheNameWithoutTheStarAllSelected)
{
    storeUserPreset ("Foo");
    bar->presetList.setSelectedId (3, juce::sendNotificationSync);
    processor.settle();

    struct Case
    {
        bool modifyA, switchToB;
        juce::String shown, proposed;
    };

    // Modified in A, then shown from B: the preset is modified but B's name carries no star.
    for (const auto& c : { Case { false, false, "Foo", "Foo" }, Case { true, false, "Foo*", "Foo" },
                           Case { false, true, "Default Preset", "Default Preset" } })
    {
        // The star is part of what is shown, not of the name: "Foo*" in the list has to become
        // "Foo" in the panel.
        if (c.modifyA)
            modify();
        if (c.switchToB)
        {
            modify();
            click (bar->snapshotBButton);
            ASSERT_TRUE (manager().presetWasModified);
        }
        ASSERT_EQ (listText(), c.shown);

        auto& panel = openSavePanel (*bar, editor);
        EXPECT_EQ (panel.nameEditor.getText(), c.proposed);
        // With the whole name selected, the first typed character replaces it.
        EXPECT_EQ (panel.nameEditor.getHighlightedRegion(), juce::Range<int> (0, c.proposed.length()));
        // (Whether the field also holds the keyboard focus depends on which test window the shared X server
        // focused last, so it is not checked here.)
        EXPECT_EQ (panel.titleLabel.getName(), "save preset_label");
        // Closed before the next round, so that findPanel cannot return the old panel.
        bar->closeSavePopup();
    }
}

TEST_F (PresetBar, ReturnSavesEscapeCancelsAndAnEmptyNameKeepsThePanelOpen)
{
    auto opened = 0, closed = 0;
    bar->onSavePopupOpened = [&] { ++opened; };
    bar->onSavePopupClosed = [&] { ++closed; };

    auto* panel = &openSavePanel (*bar, editor);
    EXPECT_EQ (opened, 1);
    EXPECT_TRUE (bar->isSavePopupOpen);
    panel->nameEditor.setText ("");
    press (panel->nameEditor, juce::KeyPress::returnKey);
    // The same object, not a new panel that took the place of the first.
    EXPECT_EQ (findPanel<SaveComponent> (editor), panel);
    EXPECT_EQ (closed, 0);

    // Cancelling reports the closing like a save does, but leaves the preset list empty.
    press (panel->nameEditor, juce::KeyPress::escapeKey);
    EXPECT_EQ (findPanel<SaveComponent> (editor), nullptr);
    EXPECT_FALSE (bar->isSavePopupOpen);
    EXPECT_EQ (closed, 1);
    EXPECT_TRUE (manager().getPresetList().isEmpty());

    modify();
    panel = &openSavePanel (*bar, editor);
    panel->nameEditor.setText ("Crisp");
    press (panel->nameEditor, juce::KeyPress::returnKey);
    EXPECT_EQ (findPanel<SaveComponent> (editor), nullptr);
    EXPECT_EQ (closed, 2);
    EXPECT_EQ (manager().getPresetList(), juce::StringArray { "Crisp" });
    EXPECT_TRUE (presetFolder().getChildFile ("Crisp.xml").existsAsFile());
    EXPECT_EQ (listText(), "Crisp");
    // The first user preset follows the two built-in entries, hence id 3.
    EXPECT_EQ (bar->presetList.getSelectedId(), 3);
}

TEST_F (PresetBar, SavingOverAnExistingPresetOverwritesAndLoadsItAndDisablesUndoRedo)
{
    storeUserPreset ("Clean");
    const auto file = presetFolder().getChildFile ("Clean.xml");
    bar->setDefaultPreset();
    // Leaves the default settings with an edit that can be undone, so the test can see the save
    // switch undo off.
    processor.edit (gainId, 9.5f);
    pump();
    ASSERT_TRUE (bar->undoButton.isEnabled());

    auto& panel = openSavePanel (*bar, editor);
    panel.nameEditor.setText ("Clean");
    panel.confirmButton.triggerClick();
    pump();

    EXPECT_EQ (manager().getPresetList(), juce::StringArray { "Clean" });
    // The file is read back from disk, so the check does not depend on what the manager holds in
    // memory.
    const auto saved = parseDocument ([&] { juce::MemoryBlock m; file.loadFileAsData (m); return m; }());
    ASSERT_NE (saved, nullptr);
    EXPECT_FLOAT_EQ ((float) saved->getChildByName ("PARAMETERS")->getChildByAttribute ("id", gainId)->getDoubleAttribute ("value"),
                     9.5f);
    // The overwritten preset has become the current one, without a star, although the default was
    // current before.
    EXPECT_EQ (manager().getDisplayPresetName(), "Clean");
    EXPECT_EQ (listText(), "Clean");
    EXPECT_FALSE (bar->undoButton.isEnabled());
    EXPECT_FALSE (bar->redoButton.isEnabled());
}

TEST_F (PresetBar, AHostileNameStaysInThePresetFolder)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Lists the XML files below the home folder at whatever depth, so that comparing before and
    // after finds a file wherever a name may have led it.
    const auto xmlFilesUnderHome = [&]
    {
        juce::Array<juce::File> found;
        for (const auto& entry : juce::RangedDirectoryIterator (home, true, "*.xml"))
            found.add (entry.getFile());
        return found;
    };
    const auto before = xmlFilesUnderHome();

    // These names contain parent folders, an absolute path, or nothing but dots.
    for (const auto* name : { "../../../escaped", "/tmp/escaped", "..", "a/../../b" })
    {
        auto& panel = openSavePanel (*bar, editor);
        panel.nameEditor.setText (name);
        press (panel.nameEditor, juce::KeyPress::returnKey);
    }

    // Files that are new must lie directly in the preset folder, not in a sub-folder made from
    // part of a name.
    for (const auto& file : xmlFilesUnderHome())
        if (! before.contains (file))
            EXPECT_EQ (file.getParentDirectory(), presetFolder()) << file.getFullPathName();
    // The folder was empty at the start, so at least three of the four names were turned into
    // presets and not simply refused.
    EXPECT_GE (manager().getPresetList().size(), 3);
    // This path is outside the home folder, where the search above does not look.
    EXPECT_FALSE (juce::File ("/tmp/escaped.xml").exists());
}

//==============================================================================
TEST_F (PresetBar, BothDeleteButtonsCloseThePanelAndOnlyDeleteRebuildsTheList)
{
    auto opened = 0, closed = 0;
    bar->onDeletePopupOpened = [&] { ++opened; };
    bar->onDeletePopupClosed = [&] { ++closed; };
    storeUserPreset ("Clean");
    // Gives the undo button something to offer, so that the two outcomes below can differ.
    modify();

    for (const auto confirm : { false, true })
    {
        bar->deleteButton.setEnabled (true); // the owner of the bar decides when deleting is possible
        bar->deleteButton.triggerClick();
        pump();
        auto* panel = findPanel<DeleteComponent> (editor);
        ASSERT_NE (panel, nullptr);
        EXPECT_TRUE (bar->isDeletePopupOpen);
        EXPECT_EQ (panel->titleLabel.getText(), "ARE YOU SURE?");

        // Emptied by hand: if the list has items again after the click, it was rebuilt.
        bar->presetList.clear (juce::dontSendNotification);
        (confirm ? panel->confirmButton : panel->cancelButton).triggerClick();
        pump();

        EXPECT_EQ (findPanel<DeleteComponent> (editor), nullptr);
        EXPECT_FALSE (bar->isDeletePopupOpen);
        // The callback comes for both buttons, so the count is 1 after Cancel and 2 after Delete.
        EXPECT_EQ (closed, confirm ? 2 : 1);
        EXPECT_EQ (bar->presetList.getNumItems() > 0, confirm);
        // Cancel leaves undo available, while Delete switches it off.
        EXPECT_EQ (bar->undoButton.isEnabled(), ! confirm);
    }

    EXPECT_EQ (opened, 2);
    // Still there after Delete was confirmed: here the panel changes the list and the buttons, not
    // the file.
    EXPECT_TRUE (presetFolder().getChildFile ("Clean.xml").existsAsFile());
}

TEST_F (PresetBar, DeleteIsNeverEnabledByTheBar)
{
    storeUserPreset ("Clean");
    // A selected user preset, a modification and a fresh button state are the situations in which
    // enabling could be expected.
    bar->presetList.setSelectedId (3, juce::sendNotificationSync);
    modify();
    bar->setInitialButtonState();
    EXPECT_FALSE (bar->deleteButton.isEnabled());
    // The bar gives the save and delete buttons no area of their own.
    EXPECT_TRUE (bar->saveButton.getBounds().isEmpty());
    EXPECT_TRUE (bar->deleteButton.getBounds().isEmpty());
}

//==============================================================================
void expectNear (juce::Rectangle<float> actual, juce::Rectangle<float> expected, const char* what)
{
    // One pixel of tolerance leaves room for rounding to whole pixels.
    EXPECT_NEAR (actual.getX(), expected.getX(), 1.0f) << what;
    EXPECT_NEAR (actual.getY(), expected.getY(), 1.0f) << what;
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1.0f) << what;
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1.0f) << what;
}

juce::Rectangle<float> floatBoundsOf (juce::Component& child, const FloatPrecisionPositioner& positioner)
{
    // floatBounds counts from the component's own corner, so adding its whole-pixel position gives
    // coordinates in the parent.
    return positioner.floatBounds.translated ((float) child.getX(), (float) child.getY());
}

TEST_F (PresetBar, TheListAndThePanelsSitWhereTheLayoutPutsThem)
{
    bar->setBoundsFloat (10.25f, 20.5f, 1000.0f, 50.0f);
    // The list is 0.8 * 50 = 40 high and 40 * 185 / 19, about 389.5, wide. Centred on 500, its
    // left edge is at about 305.5. The 0.25 and 0.5 are the fractions of the bar's own position,
    // which its whole-pixel bounds cannot hold.
    const auto l = 0.8f * 50.0f, lw = l * 185.0f / 19.0f;
    expectNear (floatBoundsOf (bar->presetList, bar->presetList), { 0.25f + 500.0f - 0.5f * lw, 0.5f + 5.0f, lw, l }, "list");
    EXPECT_TRUE (bar->previousPresetOverlay.getBounds().contains (bar->previousPresetButton.getBounds()));
    EXPECT_LT (bar->snapshotBButton.getRight(), bar->presetList.getX());
    EXPECT_GT (bar->undoButton.getX(), bar->presetList.getRight());
    EXPECT_LT (bar->undoButton.getRight(), bar->redoButton.getX());

    auto& save = openSavePanel (*bar, editor);
    // Measured against the 1200 x 800 editor, not the bar: the left edge is 600 - 192 = 408 and
    // the top 0.34 * 800 = 272.
    expectNear (floatBoundsOf (save, save), { 600.0f - 0.5f * 384.0f, 0.34f * 800.0f, 384.0f, 192.0f }, "save panel");

    // The bar leaves this button disabled, and a disabled button would not react to the click.
    bar->deleteButton.setEnabled (true);
    click (bar->deleteButton);
    auto* remove = findPanel<DeleteComponent> (editor);
    ASSERT_NE (remove, nullptr);
    expectNear (floatBoundsOf (*remove, *remove), { 600.0f - 0.5f * 355.2f, 400.0f - 96.0f, 355.2f, 192.0f }, "delete panel");

    // Both panels on one picture, for a look.
    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("TONEDIAL_SNAPSHOT_DIR", {}); folder.isNotEmpty())
    {
        save.nameEditor.setText ("Crunchy Lead");
        editor.setBounds (0, 0, 1200, 800);
        // Moved up so the panels do not overlap: this one then ends at 292, and the delete panel
        // starts at 304.
        save.setTopLeftPosition (save.getX(), 100);
        juce::Image picture (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        {
            // The inner block ends the drawing before the picture is written out.
            juce::Graphics g (picture);
            g.fillAll (juce::Colour (20, 20, 22));
            editor.paintEntireComponent (g, true);
        }
        juce::FileOutputStream out (juce::File (folder).getChildFile ("preset_bar.png"));
        // The stream opens an existing file at its end, so it is set back to the start and cut off
        // there to replace an older picture.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (picture, out);
    }
}

//==============================================================================
TEST_F (PresetBar, OpenFolderAsksTheOpenerForExactlyThePresetFolderAndForNothingWhenItIsMissing)
{
    juce::StringArray requests;
    // Stands in for the system's launcher: no program is started, and the parts of the command are
    // joined with a bar so that their number and limits can be compared exactly.
    QV_Core::SafeOpener::setLauncher ([&] (const juce::StringArray& command)
                                      {
                                          requests.add (command.joinIntoString ("|"));
                                          return true;
                                      });

    bar->openFolderButton.triggerClick();
    pump();
    EXPECT_EQ (requests, juce::StringArray { "xdg-open|" + presetFolder().getFullPathName() });

    presetFolder().deleteRecursively();
    // Called directly, without a click, so the count can be checked at once. It stays at 1 because
    // the folder is gone.
    bar->openPresetFolder();
    EXPECT_EQ (requests.size(), 1);
}

TEST_F (PresetBar, ABarGoneUnlinksItselfAndLeavesPanelsThatOnlyClose)
{
    auto& panel = openSavePanel (*bar, editor);
    panel.nameEditor.setText ("Orphan");
    bar->deleteButton.setEnabled (true);
    click (bar->deleteButton);

    // Destroyed with both panels open. They are children of the editor, so the bar has to take
    // them away itself.
    bar.reset();
    EXPECT_EQ (manager().presetManagerComponent, nullptr);
    EXPECT_EQ (findPanel<SaveComponent> (editor), nullptr);
    EXPECT_EQ (findPanel<DeleteComponent> (editor), nullptr);
    // With no bar linked, these calls have to get by on the manager alone.
    manager().refreshSnapshotButtons();
    manager().switchPreset (true);

    // Panels outliving their bar write nothing.
    bar = manager().createPresetManagerComponent (editor, true);
    auto& survivor = openSavePanel (*bar, editor);
    // Cuts the panel off from its bar by hand. Return then still closes the panel, but there is
    // nobody left to save through, so no file appears.
    survivor.owner = nullptr;
    survivor.nameEditor.setText ("Orphan");
    press (survivor.nameEditor, juce::KeyPress::returnKey);
    EXPECT_EQ (findPanel<SaveComponent> (editor), nullptr);
    EXPECT_FALSE (presetFolder().getChildFile ("Orphan.xml").exists());
}
} // namespace
