/*
 * Answers JUCE's processor callbacks with empty bodies or fixed values, so an instance holds no
 * state beyond what the base class keeps, such as its parameters and buses.
 */
#pragma once

#include <JuceHeader.h>

namespace tessiktest
{
/** A processor that does nothing: enough to own a parameter tree or to open an editor on. */
class NullProcessor : public juce::AudioProcessor
{
public:
    NullProcessor() = default;
    explicit NullProcessor (const BusesProperties& buses) : juce::AudioProcessor (buses) {}

    const juce::String getName() const override { return "Null"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    // Leaves the buffer as it came: samples pass through unchanged, not silenced.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    // One rather than zero, as some hosts cope badly with no programs; index 0 below is that one.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    // Writes nothing, so saveState() gets an empty block and parameter values do not survive a
    // save and restore.
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace tessiktest
