#pragma once

#include <JuceHeader.h>

#include <functional>
#include <string>

#include "modules/QV_core/ui/ImageAssetComponent.h"
#include "modules/QV_core/ui/ValuePopup.h"

/** One frame of a knob's film strip: "<prefix><frame, at least 3 digits after the prefix's own>_png"
    ("DialWithRef0" and 7 give "DialWithRef0007_png"). Decoded once and kept in the image cache under
    "KnobAsset_<name>", apart from the bundle's other pictures; a missing frame gives an invalid image. */
juce::Image getKnobDialImageFromAssetsForNo (int frame, std::string prefix);

/** A rotary knob with the kit's value popup: shown after 1000 ms of hovering and while pressed or
    turned, kept 400 ms after an alt-release or a double click. */
class QVPopupLabelKnob : public qv::PopupLabelSliderBase<FloatPrecisionRotarySlider, true>
{
public:
    QVPopupLabelKnob() = default;

    /** Called last on every value change. */
    std::function<void()> onValueChangeExtra = [] {};

private:
    void onValueChangeExtraHook() override { onValueChangeExtra(); }
};

/** A photographed knob: one pre-rendered frame per position, the frame chosen from the value's
    proportion of the range (so skew moves the frames too). The keys set the value directly: Delete the
    double-click value, Home and End the ends, Page Up and Down one interval. */
class MainKnob : public QVPopupLabelKnob, public QVImageAssetComponent
{
public:
    /** Loads frames 0 to lastFrameIndex of the strip on framePrefix, valid or not, in order. */
    MainKnob (const juce::String& framePrefix, int lastFrameIndex);

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** The frame the value shows: lastFrameIndex x proportion, truncated (only the exact maximum shows
        the last frame). */
    int currentFrame();

    int lastFrameIndex;
};
