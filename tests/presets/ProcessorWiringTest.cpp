/*
 * Checks that the preset test processor hands its own state to its preset manager and that section
 * flips and host state calls reach the manager through that link. The tests each build a fresh
 * processor, act on it, and read the outcome back through the manager, the section flags or the
 * parameter values. State saved by one processor is also loaded into a second, so nothing can
 * survive except what went through the saved bytes.
 */
#include "PresetTestProcessor.h"

#include <gtest/gtest.h>

using namespace presettest;

TEST (PresetWiring, TheProcessorBaseConnectsLoadsTheDefaultIntoBothSnapshotsAndClearsUndo)
{
    PresetTestBaseProcessor processor;
    auto& manager = processor.manager;
    processor.settle();

    EXPECT_EQ (processor.stateAndPresetManager, &manager);
    EXPECT_TRUE (processor.stateLoadingStarted.load());
    EXPECT_TRUE (processor.stateLoadingEnded.load());
    EXPECT_FALSE (manager.standalone());
    // These compare addresses, not contents: the manager has to work on the processor's own
    // members, or a change made on one side would not be seen on the other.
    EXPECT_EQ (manager.connectedIrBuffers(), &processor.presetIrBufferPointers);
    EXPECT_EQ (manager.connectedSectionStates(), &processor.sectionStates);
    EXPECT_EQ (manager.connectedProToolsFirstLoad(), &processor.proToolsFirstLoad);
    EXPECT_EQ (manager.connectedChosenSection(), &processor.currentlyChosenSection);

    EXPECT_EQ (manager.aSnapshotPresetName, "Default Preset");
    EXPECT_EQ (manager.bSnapshotPresetName, "Default Preset");
    EXPECT_EQ (processor.values(), defaultPresetValues());
    for (const auto id : { StateAndPresetManager::snapshotA, StateAndPresetManager::snapshotB })
        EXPECT_TRUE (manager.snapshotTree (id).isEquivalentTo (processor.parameters.copyState()));

    // Loading the default is not a step the user can undo, also once the parameter tree has written it.
    EXPECT_FALSE (processor.undoManager.canUndo());
    EXPECT_EQ (manager.getDisplayPresetName(), "Default Preset");
}

TEST (PresetWiring, FlippingASectionTogglesItAndMarksThePreset)
{
    PresetTestBaseProcessor processor;

    processor.flipSectionState (2);
    EXPECT_FALSE (processor.sectionStates[2].load());
    EXPECT_EQ (processor.manager.getDisplayPresetName(), "Default Preset*");

    processor.flipSectionState (2);
    EXPECT_TRUE (processor.sectionStates[2].load());
    // The section is back where it began, yet the star stays: the mark records that something was
    // flipped and is not worked out by comparing with the loaded preset.
    EXPECT_EQ (processor.manager.getDisplayPresetName(), "Default Preset*");

    // Outside the five sections nothing happens.
    processor.flipSectionState (5);
    processor.flipSectionState (-1);
    // Section 2 was flipped twice and the others not at all, so each flag has to be on again.
    for (const auto& state : processor.sectionStates)
        EXPECT_TRUE (state.load());
}

TEST (PresetWiring, TheHostsStateCallsGoThroughTheHostForm)
{
    PresetTestBaseProcessor source;
    source.manager.loadPreset (11, "Lead");
    source.manager.lastUIWidth = 1200;
    juce::MemoryBlock state;
    source.getStateInformation (state);

    PresetTestBaseProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (restored.values(), source.values());
    EXPECT_EQ (restored.manager.getDisplayPresetName(), "Lead");
    EXPECT_EQ (restored.manager.lastUIWidth, 1200);
    EXPECT_EQ (restored.manager.currentPresetId, 11);
}
