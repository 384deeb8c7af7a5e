#pragma once

#include <JuceHeader.h>

#include <array>
#include <functional>

#include "modules/QV_core/practice/ui/FineTuneSlider.h"
#include "modules/QV_core/practice/ui/TunerResources.h"

/** The mute switch: the off and on frames of one picture; hover and press look like the state. */
class TunerMuteButton : public FloatPrecisionToggleButton
{
public:
    TunerMuteButton();

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

    juce::Image offImage, onImage;
};

/** Leaves the value editor of the reference pitch without a box: the typed digits sit on the display's
    glass like the shown ones. Other text fields get a black rounded box. */
class TunerLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
};

/** The tuner's face: the nearest note as a picture, an arc of 21 lamps 5 cents apart around the centre
    lamp, a red arrow when the note is within three quarters of a cent, the reference pitch and the mute
    switch. The editor's poll feeds it through setNote (the detector's value, or -1 for none). */
class TunerComponent : public FloatPrecisionComponent
{
public:
    explicit TunerComponent (juce::AudioProcessorValueTreeState& parameters);
    ~TunerComponent() override;

    /** A detected frequency in Hz; 0 or less means no pitch this poll. */
    void setNote (float frequency);

    /** The step of a poll without a pitch: the note stays for 14 such polls in a row and goes on the 15th. */
    void noPitch();

    /** How bright lamp j is drawn: 0 unlit, 1 full. */
    float lampLevel (int lamp) const noexcept;
    bool showsArrow() const noexcept;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    std::function<void (bool muted)> muteButtonClicked = [] (bool) {};
    std::function<void (float hertz)> onFineTuneValueChange = [] (float) {};

    static constexpr int missesBeforeBlank = 14;
    static constexpr float arrowTolerance = 0.15f; // of a lamp step: three quarters of a cent

    /** Where lamp j sits, as fractions of the lamp area (x, y, width, height). */
    static const std::array<std::array<float, 4>, qv::tuner::numLamps> lampTable;

    /** A legend printed in the glass ("CENTS", "NOTE", "CALIBRATION  A4"): a picture of its own, laid over
        the body at `place` (body pixels, as the artwork cut it there). */
    struct Legend
    {
        const char* picture;
        juce::Point<int> place;
    };
    static const std::array<Legend, 3> legends;
    /** How tall the legends' capitals are in the body picture. */
    static constexpr float legendCapHeight = 24.5f;
    /** Below this many screen pixels a scaled-down legend loses letters (the narrow I's first): it is left out. */
    static constexpr float minimumLegendPixels = 8.0f;
    /** Whether the legends are drawn on a body `bodyWidth` wide at `pixelScale` screen pixels per unit. */
    static bool legendsFit (float bodyWidth, float pixelScale) noexcept;
    /** Where the legend's picture is drawn, in this component's coordinates. */
    juce::Rectangle<float> legendArea (size_t legend) const;

    juce::AudioProcessorValueTreeState& parameters;
    juce::Image backgroundImage, arrowImage;
    juce::Rectangle<float> diodeArea, backgroundArea;
    TunerLookAndFeel tunerLookAndFeel;
    TunerMuteButton muteButton;
    FineTuneSliderExtended fineTuneSlider;
    juce::SharedResourcePointer<TunerComponentNames> names;

    juce::String currentNote { "-" };
    int litDiode = 0;
    float deviation = 0.0f;
    float referencePitch = 440.0f;
    bool noSignal = true;
    int missCount = 0;
    std::array<juce::Rectangle<float>, qv::tuner::numLamps> diodeRects {};
    const std::array<juce::String, qv::tuner::numNotes> noteNames { "E",      "F", "Fsharp", "G", "Gsharp", "A",
                                                                    "Asharp", "B", "C",      "Csharp", "D", "Dsharp" };
    juce::Image currentNoteImage;
    std::array<juce::Image, qv::tuner::numNotes> noteImages;
    /** Each lamp's four frames, cut once from its strip. */
    std::array<std::array<juce::Image, qv::tuner::framesPerLamp>, qv::tuner::numLamps> lampFrames;
    /** The legends' pictures, each a piece of a canvas of the body's size at its place. */
    std::array<juce::Image, 3> legendPictures;

private:
    void paintDiodes (juce::Graphics&);
    void paintLamp (juce::Graphics&, int lamp, float level);
    void paintBody (juce::Graphics&);
    void scalePictures();

    // The body and the legends scaled to the size they are drawn at, by the kit's resizer: drawn straight
    // from the full-size pictures, five body pixels or more fell on one screen pixel and the interpolation
    // skipped most of them (the legends' I's, the frame's grain).
    juce::Image scaledBody;
    std::array<juce::Image, 3> scaledLegends;
    double scaledFor = 0.0;
};
