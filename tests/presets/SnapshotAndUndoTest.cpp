/*
 * Exercises the two snapshots, A and B, and the undoable preset loads of the preset manager,
 * mostly by comparing complete sets of parameter values. Loads go through the manager, which
 * records them with the processor's undo manager; undo then goes back to the earlier preset by its
 * id and name, not to the values that were live. The fixture's helpers call settle() after each
 * step so that comparisons see the finished state. One test leaves that out before its undo on
 * purpose.
 */
#include "PresetTestProcessor.h"

#include <gtest/gtest.h>

using namespace presettest;

namespace
{
// Stock presets take ids above the two built-in ones and the (here absent) user files.
constexpr int crunchId = 10, leadId = 11;

// GoogleTest builds a new fixture for each test, so parameters, snapshots and undo history never
// carry over. The preset folder on disk is outside the fixture, which is why the user preset test
// empties it itself.
class Snapshots : public testing::Test
{
protected:
    void load (int id, const juce::String& name)
    {
        manager().startLoadPresetAction (id, name);
        processor.settle();
    }

    void undo()
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so the caller's
        // checks still run and may fail as well.
        ASSERT_TRUE (processor.undoManager.undo());
        processor.settle();
    }

    void redo()
    {
        ASSERT_TRUE (processor.undoManager.redo());
        processor.settle();
    }

    // Collects the id and value of each child in a form that compares directly with
    // processor.values(), so a stored snapshot tree can be checked against live parameters.
    Values valuesOf (const juce::ValueTree& tree) const
    {
        Values result;
        for (const auto& child : tree)
            result[child["id"].toString()] = (float) child["value"];
        return result;
    }

    TestPresetManager& manager() { return processor.manager; }

    PresetTestProcessor processor;
};
} // namespace

TEST_F (Snapshots, SwitchingAToBAndBackIsExact)
{
    processor.edit (gainId, 7.3f);
    processor.edit (gateThresholdId, -61.7f);
    processor.edit (channelId, 1.0f);
    const auto a = processor.values();
    juce::ValueTree copy;
    manager().copyParametersTo (copy);
    EXPECT_EQ (valuesOf (copy), a);

    manager().switchToSnapshot (StateAndPresetManager::snapshotB);
    EXPECT_FALSE (manager().currentSnapshotIsA.load());
    // B has not been edited yet, so none of the three edits made on A may show here.
    EXPECT_EQ (processor.values(), defaultPresetValues());

    processor.edit (gainId, 2.2f);
    processor.edit (delayOnId, 1.0f);
    const auto b = processor.values();

    manager().switchToSnapshot (StateAndPresetManager::snapshotA);
    EXPECT_TRUE (manager().currentSnapshotIsA.load());
    EXPECT_EQ (processor.values(), a);
    // B's edits stay with B.
    EXPECT_EQ (valuesOf (manager().snapshotTree (StateAndPresetManager::snapshotB)), b);

    manager().switchToSnapshot (StateAndPresetManager::snapshotB);
    EXPECT_EQ (processor.values(), b);
}

TEST_F (Snapshots, NamesAndModifiedFlagsStayWithTheirSnapshot)
{
    load (crunchId, "Crunch");
    processor.edit (gainId, 1.0f);
    ASSERT_EQ (manager().getDisplayPresetName(), "Crunch*");

    // The flag is raised before the switch and lowered only after settle(), so updates that arrive
    // late still run with it set. B's name is then expected without a star although every edited
    // parameter has just changed.
    manager().isSwitchingSnapshot = true;
    manager().switchToSnapshot (StateAndPresetManager::snapshotB);
    processor.settle();
    manager().isSwitchingSnapshot = false;
    EXPECT_EQ (manager().getDisplayPresetName(), "Default Preset");

    manager().switchToSnapshot (StateAndPresetManager::snapshotA);
    EXPECT_EQ (manager().getDisplayPresetName(), "Crunch*");
}

TEST_F (Snapshots, CopyGivesTheOtherSnapshotTreeNameAndFlagAndLeavesTheLiveState)
{
    load (leadId, "Lead");
    processor.edit (gainId, 3.3f);
    const auto live = processor.values();

    for (const auto current : { StateAndPresetManager::snapshotA, StateAndPresetManager::snapshotB })
    {
        SCOPED_TRACE (current == StateAndPresetManager::snapshotA ? "AB Copy" : "BA Copy");
        if (current == StateAndPresetManager::snapshotB)
        {
            // The first round copied A into B, so this switch leaves the live values as they were.
            // B then gets its own name and a cleared flag, because A is "Lead" and modified: only
            // with that difference can the copy back to A be seen in the two checks after the
            // loop.
            manager().switchToSnapshot (StateAndPresetManager::snapshotB);
            manager().bSnapshotPresetName = "Lead B";
            manager().bSnapshotWasModified = false;
        }

        const auto other =
            current == StateAndPresetManager::snapshotA ? StateAndPresetManager::snapshotB : StateAndPresetManager::snapshotA;
        manager().duplicateSnapshot (current);

        EXPECT_EQ (processor.values(), live);
        EXPECT_EQ (manager().currentSnapshotIsA.load(), current == StateAndPresetManager::snapshotA);
        EXPECT_EQ (valuesOf (manager().snapshotTree (other)), live);
        EXPECT_EQ (manager().aSnapshotPresetName, manager().bSnapshotPresetName);
        EXPECT_EQ (manager().aSnapshotWasModified, manager().bSnapshotWasModified);
    }

    EXPECT_EQ (manager().aSnapshotPresetName, "Lead B");
    EXPECT_FALSE (manager().aSnapshotWasModified);
}

TEST_F (Snapshots, UndoAfterLoadingYOverXBringsBackXByIdAndNameRedoLoadsY)
{
    load (crunchId, "Crunch");
    const auto x = processor.values();
    load (leadId, "Lead");
    const auto y = processor.values();
    // If both presets had the same values, the comparisons after undo and redo would pass without
    // showing anything.
    ASSERT_NE (x, y);
    EXPECT_TRUE (processor.undoManager.canUndo());
    EXPECT_EQ (processor.undoManager.getUndoDescription(), "Load preset");

    undo();
    EXPECT_EQ (processor.values(), x);
    EXPECT_EQ (manager().currentPresetId, crunchId);
    EXPECT_EQ (manager().getDisplayPresetName(), "Crunch");
    EXPECT_TRUE (processor.undoManager.canRedo());

    redo();
    EXPECT_EQ (processor.values(), y);
    EXPECT_EQ (manager().currentPresetId, leadId);
    EXPECT_EQ (manager().getDisplayPresetName(), "Lead");
}

TEST_F (Snapshots, UndoBackToTheBuiltInPresetsRestoresTheirSettings)
{
    struct Case
    {
        int id;
        juce::String name;
        Values values;
    };

    for (const auto& [id, name, values] :
         { Case { 1, "Default Preset", defaultPresetValues() }, Case { 2, "Reset Everything", resetPresetValues() } })
    {
        SCOPED_TRACE (name);
        load (id, name);
        // The gate threshold is never part of a preset load.
        auto expected = values;
        // Takes the threshold from the live state, since the table's value for it would not be
        // reached by a load.
        expected[gateThresholdId] = processor.get (gateThresholdId);
        EXPECT_EQ (processor.values(), expected);
        EXPECT_EQ (manager().getDisplayPresetName(), name);

        // Undo straight away, before the parameter tree has recorded the new values itself: the action
        // alone has to bring the settings back.
        manager().startLoadPresetAction (leadId, "Lead");
        // The load above bypasses the fixture's load(), whose settle() would come too early for
        // this check; undo() settles only after the action has run.
        undo();
        EXPECT_EQ (processor.values(), expected);
        EXPECT_EQ (manager().currentPresetId, id);
        EXPECT_EQ (manager().getDisplayPresetName(), name);
    }
}

TEST_F (Snapshots, UndoOfAUserPresetLoadReadsItsFileAgain)
{
    const auto folder = StateAndPresetManager::getPresetDirectory();
    folder.deleteRecursively();
    manager().setupAllPresets();
    processor.edit (gainId, 4.4f);
    manager().presetWasModified = false;
    ASSERT_TRUE (manager().storePreset ("Mine", false));

    // Ids 1 and 2 belong to the built-in presets and the folder was emptied first, so the one
    // stored file gets id 3.
    load (3, "Mine");
    load (leadId, "Lead");
    undo();
    EXPECT_FLOAT_EQ (processor.get (gainId), 4.4f);
    EXPECT_EQ (manager().getDisplayPresetName(), "Mine");
    EXPECT_EQ (manager().currentPresetId, 3);

    // Once the file is gone, Undo loads nothing from it but still goes back to its id.
    redo();
    folder.deleteRecursively();
    undo();
    // The id is set even though no file could be read, while the name still comes from the last
    // load that worked, the redo of "Lead". Id and name therefore disagree here.
    EXPECT_EQ (manager().currentPresetId, 3);
    EXPECT_EQ (manager().getCurrentPresetName(), "Lead");
}

TEST_F (Snapshots, EditsBeforeALoadAreNotBroughtBackByUndo)
{
    load (crunchId, "Crunch");
    processor.edit (gainId, 1.25f);
    load (leadId, "Lead");

    undo();
    // 6.5 is the gain that Crunch itself holds. Undo loads the preset again, so the edit to 1.25
    // is lost and the name comes back without its change.
    EXPECT_FLOAT_EQ (processor.get (gainId), 6.5f);
    EXPECT_EQ (manager().getCurrentPresetName(), "Crunch");
}

TEST_F (Snapshots, AnActionWithoutCallbacksDoesNothing)
{
    StateAndPresetManager::LoadNewPresetAction action;
    action.newPresetId = leadId;
    action.newPresetName = "Lead";
    // Both calls have to report success even with nothing to do, because JUCE's UndoManager takes
    // false as a failure and clears its history when an undo fails.
    EXPECT_TRUE (action.perform());
    EXPECT_TRUE (action.undo());
    EXPECT_EQ (processor.values(), defaultPresetValues());
    EXPECT_EQ (action.getSizeInUnits(), 10);
}

TEST_F (Snapshots, ALoadIsAnnouncedOnTheStatusTreeWhileItRuns)
{
    std::vector<bool> seen;
    // Reads the property at the moment the loading starts. The comparison with a list of one
    // element also fails if the callback runs twice or not at all.
    manager().onStateLoadingStart = [&] { seen.push_back ((bool) processor.status["isPresetBeingLoaded"]); };

    load (leadId, "Lead");

    EXPECT_EQ (seen, std::vector<bool> { true });
    EXPECT_FALSE ((bool) processor.status["isPresetBeingLoaded"]);
}
