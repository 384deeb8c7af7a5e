#pragma once

#include <JuceHeader.h>

#include "common/NullProcessor.h"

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
    /** Its fixed place (on the design canvas; for the tuner's legends, in the tuner's body), 0 when it has none. */
    double x = 0, y = 0;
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

using NullProcessor = tessiktest::NullProcessor;

/** An empty plug-in editor of the given size. */
struct NullEditor : juce::AudioProcessorEditor
{
    NullEditor (juce::AudioProcessor& processor, int width, int height) : juce::AudioProcessorEditor (processor)
    {
        setSize (width, height);
    }
};
} // namespace uitest
