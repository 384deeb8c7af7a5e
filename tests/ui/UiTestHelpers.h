#pragma once

#include <JuceHeader.h>

#include <functional>
#include <vector>

namespace uitest
{
/** One row of tools/uiart/manifest.csv. */
struct ManifestRow
{
    juce::String identifier, format;
    double width = 0, height = 0;
    bool alpha = false, present = false;
    juce::String bundle;
};

std::vector<ManifestRow> readManifest();

/** A mouse event on a component, as JUCE would deliver it. */
juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                               juce::Point<float> downPosition, int numberOfClicks = 1);

/** Paints the component into a transparent ARGB image of its size. */
juce::Image paintToImage (juce::Component& component);

/** A picture drawn by the function into a transparent ARGB image. */
juce::Image draw (int width, int height, const std::function<void (juce::Graphics&)>& drawing);

/** The picture is also written as <name>.png into the folder TESSIK_UI_PICTURES names, to be looked at. */
void keepPicture (const juce::Image& image, const juce::String& name);

/** A processor that does nothing, for the editors that tests place components in. */
struct NullProcessor : juce::AudioProcessor
{
    const juce::String getName() const override { return "Null"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

/** An empty plug-in editor of the given size. */
struct NullEditor : juce::AudioProcessorEditor
{
    NullEditor (juce::AudioProcessor& processor, int width, int height) : juce::AudioProcessorEditor (processor)
    {
        setSize (width, height);
    }
};
} // namespace uitest
