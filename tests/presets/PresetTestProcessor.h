#pragma once

#include "common/NullProcessor.h"

#include "modules/QV_core/presets/StateAndPresetManager.h"
#include "modules/QV_core/processor/TessikProcessorBase.h"

#include <map>

// A small product for the preset engine, which the real product does not use: four parameters on an undo
// manager like the processor base's, and a manager whose stock presets live in memory.
namespace presettest
{
using Values = std::map<juce::String, float>;

// Parameter ids and their defaults.
inline const juce::String gainId { "Amp-Gain" }, gateThresholdId { "Gate-Threshold" }, channelId { "Channel" },
    delayOnId { "Delay-On" };

juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

// Default preset, the "Reset Everything" settings and two stock presets ("Crunch", "Lead").
Values defaultPresetValues();
Values resetPresetValues();

// A preset-form document of these values, as a preset file holds it; and the binary wrapper both ways.
juce::MemoryBlock presetDocument (const Values& values, const juce::String& name);
std::unique_ptr<juce::XmlElement> parseDocument (const juce::MemoryBlock& data);
juce::MemoryBlock toBinary (const juce::XmlElement& document);

class TestPresetManager : public StateAndPresetManager
{
public:
    TestPresetManager (juce::AudioProcessor&, juce::AudioProcessorValueTreeState&, juce::UndoManager&,
                       juce::ValueTree statusTree);

    void addStockPresetData() override;
    bool loadDefaultPreset() override;
    bool loadZeroPreset() override;
    bool loadStockPreset (const juce::String& name) override;

    // The built-in presets by name; tests may add their own.
    std::map<juce::String, Values> stockPresets;

    // What the processor base connected.
    std::array<HalcyraBuffer*, 2>* connectedIrBuffers() const { return customIrBuffers; }
    std::array<std::atomic<bool>, 5>* connectedSectionStates() const { return sectionStates; }
    bool* connectedProToolsFirstLoad() const { return proToolsFirstLoadValue; }
    int* connectedChosenSection() const { return currentlyChosenSection; }
    bool standalone() const { return isStandalone; }
    juce::ValueTree snapshotTree (SnapshotID id) const { return id == snapshotA ? aSnapshotTree : bSnapshotTree; }

private:
    bool applyPreset (const Values& values, const juce::String& name);
};

// Parameter access shared by both processors.
struct ParameterAccess
{
    explicit ParameterAccess (juce::AudioProcessorValueTreeState& tree) : parameterTree (tree) {}

    float get (const juce::String& id) const;
    void set (const juce::String& id, float value);
    Values values() const;

    // Lets the parameter tree write its values into its state (recorded on the undo manager, as its timer
    // does) and delivers the undo manager's change messages.
    void settle();
    // An ordinary edit, in its own undo transaction as a product's controls make it, settled.
    void edit (const juce::String& id, float value);

    juce::AudioProcessorValueTreeState& parameterTree;
};

// A plain processor without audio or editor that owns its undo manager and the parameter tree.
class TestProcessorShell : public tessiktest::NullProcessor, public ParameterAccess
{
public:
    TestProcessorShell();

    const juce::String getName() const override { return "Preset Test"; }
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    juce::UndoManager undoManager { 30000, 30 };
    juce::AudioProcessorValueTreeState parameters;
    juce::ValueTree status { "Status" };
};

// Like a product once it has wired its manager, it starts on the default preset in both snapshots with an
// empty undo history.
class PresetTestProcessor : public TestProcessorShell
{
public:
    PresetTestProcessor();
    ~PresetTestProcessor() override;

    void getStateInformation (juce::MemoryBlock& dest) override { manager.getStateInformation (dest, true); }
    void setStateInformation (const void* data, int size) override { manager.setStateInformation (data, size, true, {}); }

    TestPresetManager manager;
};

// The same on the maker's processor base, which wires the manager in when constructed.
class PresetTestBaseProcessor : public TessikProcessorBase, public ParameterAccess
{
public:
    PresetTestBaseProcessor();
    ~PresetTestBaseProcessor() override;

    void prepareToPlay (double, int) override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    void getStateInformation (juce::MemoryBlock& dest) override { manager.getStateInformation (dest, true); }
    void setStateInformation (const void* data, int size) override { manager.setStateInformation (data, size, true, {}); }

    juce::AudioProcessorValueTreeState parameters;
    TestPresetManager manager;
};
} // namespace presettest
