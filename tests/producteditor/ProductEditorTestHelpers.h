#pragma once

#include <JuceHeader.h>

#include <memory>
#include <vector>

#include "editor/EditorTestHelpers.h"
#include "product/ToneDialEditorConfig.h"
#include "product/ToneDialProcessor.h"

namespace producteditortest
{
using editortest::pumpMessages;

/** A processor as the given wrapper makes it (a plug-in unless asked). */
struct ProcessorUnderTest : editortest::ProcessorUnderTest
{
    explicit ProcessorUnderTest (bool standalone = false) : editortest::ProcessorUnderTest (standalone) {}
    ToneDialProcessor& operator*() { return *processor; }
};

/** The base with this product's position hooks, re-applied after the base's start-up as the product
    editor does; it records every power-lamp alpha it is given. */
class ProductFaceEditor : public ToneDialEditorBaseType
{
public:
    explicit ProductFaceEditor (ToneDialProcessor& processor, Config config = tonedial::productEditorConfig());

    float getMeterCenterY() const override { return 0.9545f * (float) getHeight(); }
    float getButtonCenterY() const override { return 0.949f * (float) getHeight(); }
    float getInputMeterX() const override { return 0.055f * (float) getWidth(); }
    float getOutputMeterX() const override { return 0.305f * (float) getWidth(); }
    void setPowerLedAlpha (float alpha) override
    {
        alphas.push_back (alpha);
        ToneDialEditorBaseType::setPowerLedAlpha (alpha);
    }

    float lastAlpha() const { return alphas.empty() ? -1.0f : alphas.back(); }

    std::vector<float> alphas;
};

/** The exact rectangle a float-placed component asked for, in its parent's coordinates. */
juce::Rectangle<float> placedRect (const juce::Component& component, const FloatPrecisionPositioner& positioner);

/** Puts the processor into a channel configuration as a host would: 0 "Mono" (one in, one out),
    1 "Stereo", 2 "Mono to Stereo" (two in, two out, stereo input off or on). */
void setChannelConfig (ToneDialProcessor& processor, int config);

/** Sets the power parameter as a host would, from the message thread. */
void setPower (ToneDialProcessor& processor, bool on);

} // namespace producteditortest
