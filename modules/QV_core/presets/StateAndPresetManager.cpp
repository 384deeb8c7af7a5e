#include "StateAndPresetManager.h"

const juce::Identifier StateAndPresetManager::isPresetBeingLoadedId { "isPresetBeingLoaded" };

StateAndPresetManager::StateAndPresetManager (juce::AudioProcessorValueTreeState& parametersToUse,
                                              juce::UndoManager& undoManagerToUse)
    : parameters (parametersToUse), undoManager (undoManagerToUse)
{
}

void StateAndPresetManager::initDefaultPreset()
{
    undoManager.beginNewTransaction ("Load preset");

    isLoading = true;
    if (onStateLoadingStart)
        onStateLoadingStart();

    loadDefaultPreset();

    for (int i = 0; i < 2; ++i)
    {
        const juce::ScopedLock sl (snapshotLocks[i]);
        snapshots[i] = parameters.copyState();
        snapshotPresetNames[i] = currentPresetName;
    }

    isLoading = false;
    if (onStateLoadingEnd)
        onStateLoadingEnd();
}

void StateAndPresetManager::modifiedCurrentPreset()
{
    if (! isLoading)
        currentPresetModified = true;
}
