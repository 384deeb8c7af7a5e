#pragma once

#include "modules/QV_core/processor/HalcyraBuffer.h"

// State-and-preset manager: A/B snapshots and undoable preset loads. Products that offer presets
// construct one and connect it with TessikProcessorBase::initializeStateAndPresetManager.
class StateAndPresetManager
{
public:
    StateAndPresetManager (juce::AudioProcessorValueTreeState& parameters, juce::UndoManager& undoManager);
    virtual ~StateAndPresetManager() = default;

    std::function<void()> onStateLoadingStart;
    std::function<void()> onStateLoadingEnd;

    void setIsStandalone (bool shouldBeStandalone) noexcept { isStandalone = shouldBeStandalone; }
    bool getIsStandalone() const noexcept { return isStandalone; }

    void connectCustomIrBuffers (std::array<HalcyraBuffer*, 2>* buffers) noexcept { customIrBuffers = buffers; }
    void connectSectionStates (std::array<std::atomic<bool>, 5>* states) noexcept { sectionStates = states; }
    void connectProToolsFirstLoadValue (bool* value) noexcept { proToolsFirstLoad = value; }
    void connectCurrentlyChosenSection (int* section) noexcept { currentlyChosenSection = section; }

    void initDefaultPreset();
    void modifiedCurrentPreset();

    bool isCurrentPresetModified() const noexcept { return currentPresetModified; }
    const juce::String& getCurrentPresetName() const noexcept { return currentPresetName; }

    static const juce::Identifier isPresetBeingLoadedId;

protected:
    // Products override this to load their factory preset.
    virtual void loadDefaultPreset() {}

    juce::AudioProcessorValueTreeState& parameters;
    juce::UndoManager& undoManager;

private:
    bool isStandalone = false;
    bool isLoading = false;
    bool currentPresetModified = false;
    juce::String currentPresetName { "Default" };
    juce::String snapshotPresetNames[2];
    juce::ValueTree snapshots[2];
    juce::CriticalSection snapshotLocks[2];

    std::array<HalcyraBuffer*, 2>* customIrBuffers = nullptr;
    std::array<std::atomic<bool>, 5>* sectionStates = nullptr;
    bool* proToolsFirstLoad = nullptr;
    int* currentlyChosenSection = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateAndPresetManager)
};
