#pragma once

#include <JuceHeader.h>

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
} // namespace uitest
