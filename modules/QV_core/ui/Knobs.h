#pragma once

#include <JuceHeader.h>

#include <functional>
#include <string>

#include "modules/QV_core/ui/FilmStrip.h"
#include "modules/QV_core/ui/ImageAssetComponent.h"
#include "modules/QV_core/ui/KeySteps.h"
#include "modules/QV_core/ui/ValuePopup.h"

/** One frame of a knob's film strip: "<prefix><frame, at least 3 digits after the prefix's own>_png"
    ("DialWithRef0" and 7 give "DialWithRef0007_png"). Decoded once and kept in the image cache under
    "KnobAsset_<name>", apart from the bundle's other pictures, while anything holds it; a missing frame
    gives an invalid image. */
juce::Image getKnobDialImageFromAssetsForNo (int frame, std::string prefix);

/** A rotary knob with the kit's value popup: shown after 1000 ms of hovering and while pressed or
    turned, kept 400 ms after an alt-release or a double click. */
class QVPopupLabelKnob : public qv::PopupLabelSliderBase<FloatPrecisionRotarySlider, true>
{
public:
    QVPopupLabelKnob() = default;

    /** Called last on every value change. */
    std::function<void()> onValueChangeExtra = [] {};

    /** The arrows' and page keys' steps, by the knob's printed scale; its owner sets them. */
    qv::KeySteps keySteps;

private:
    void onValueChangeExtraHook() override { onValueChangeExtra(); }
};

/** A photographed knob: one pre-rendered frame per position, the frame chosen from the value's
    proportion of the range (so skew moves the frames too). The keys set the value directly: the arrows and
    page keys by keySteps when set (else the arrows JUCE's way and the page keys one interval), Delete the
    double-click value, Home and End the ends.

    The frames are not all held decoded: normalImages has one entry per frame, filled with the decoded
    frame (shared through the image cache) only when the knob draws decoded frames (a retina display, or
    before its first scaling); resampledImages has one entry per frame of the scale set by useScaledFrames,
    filled from a set shared by the knobs of that strip and scale as frames are drawn (qv::FilmStripFrames,
    which makes the others in the background). */
class MainKnob : public QVPopupLabelKnob, public QVImageAssetComponent
{
public:
    /** A knob on frames 0 to lastFrameIndex of the strip on framePrefix; none is decoded yet. */
    MainKnob (const juce::String& framePrefix, int lastFrameIndex);

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** The frame the value shows: lastFrameIndex x proportion, truncated (only the exact maximum shows
        the last frame). */
    int currentFrame();

    /** The picture the knob draws for its value now by the kit's rule, made or decoded if it is not yet;
        invalid when there is none. */
    juce::Image drawnFrame();

    /** From now on draws frames scaled to `scale` (when not on a retina display): the frame it shows is
        made when drawn, the rest in the background. The knob lets the frames of any other scale go at once
        (they leave memory when the background thread has finished the frame it may be making of them), and
        its decoded frames too. */
    void useScaledFrames (double scale);
    /** Lets every frame go (a knob that is not shown keeps none); until useScaledFrames it draws decoded
        frames again. */
    void releaseFrames();
    /** Whether the knob draws frames scaled to `scale`. */
    bool usesScaledFrames (double scale) const;
    /** The knob's scaled frames, or nullptr before useScaledFrames (for tests and benchmarks). */
    std::shared_ptr<qv::FilmStripFrames> getScaledFrames() const { return scaledFrames; }

    const int lastFrameIndex;

private:
    /** Fills entry `index` of the list the paint rule draws from, when it is empty. */
    void fillFrame (int index);

    const std::string framePrefix;
    std::shared_ptr<qv::FilmStripFrames> scaledFrames;
    juce::SharedResourcePointer<qv::FilmStripWorker> worker;
};
