/*
 * Shows how far a detected frequency lies from the nearest note, on a picture of a tuner with a
 * lamp arc. The constructor loads and cuts the pictures, resized() lays everything out and scales
 * the body, and painting then only reads that state. Each poll enters through setNote(), which
 * turns hertz into a note, a deviation in semitones and a lit lamp, or hands over to noPitch()
 * when there is nothing to show. The body is painted beneath the child controls; arrow, note and
 * lamps go over them. The reference pitch set on the slider takes effect with the next setNote().
 */
#include "modules/QV_core/practice/ui/TunerComponent.h"

#include <cmath>

#include "modules/QV_core/ui/MappedImage.h"
#include "modules/QV_core/ui/ResamplingThread.h"

namespace
{
using qv::applyTexts;

/** Rounds halves away from zero, as the lamp and note steps want it (std::lround does). */
int roundAway (float value) noexcept
{
    return (int) std::lround (value);
}
} // namespace

TunerMuteButton::TunerMuteButton()
{
    const auto strip = getTunerImageFromAssets ("TunerMuteButton");
    if (strip.isValid())
    {
        // The strip holds two frames of equal height, off above on. Without a picture both images
        // stay invalid.
        const auto frameHeight = strip.getHeight() / 2;
        offImage = strip.getClippedImage ({ 0, 0, strip.getWidth(), frameHeight });
        onImage = strip.getClippedImage ({ 0, frameHeight, strip.getWidth(), frameHeight });
    }
}

void TunerMuteButton::paintButton (juce::Graphics& g, bool, bool)
{
    g.drawImage (getToggleState() ? onImage : offImage, floatBounds, juce::RectanglePlacement::stretchToFit);
}

void TunerLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The match is by component name, so renaming the slider's editor would bring the black box
    // back.
    if (editor.getName() == "pitchValueEditor")
        return;
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 0.06f * (float) height);
}

//==============================================================================
// Measured on the lamp arc of the body picture: the centre lamp sits lowest, the outer ones rise and grow.
const std::array<std::array<float, 4>, qv::tuner::numLamps> TunerComponent::lampTable { {
    { 0.093f, 0.614f, 0.043f, 0.114f }, { 0.129f, 0.58f, 0.046f, 0.107f },  { 0.168f, 0.55f, 0.047f, 0.105f },
    { 0.207f, 0.526f, 0.047f, 0.101f }, { 0.246f, 0.507f, 0.046f, 0.098f }, { 0.285f, 0.489f, 0.046f, 0.097f },
    { 0.324f, 0.477f, 0.046f, 0.094f }, { 0.364f, 0.468f, 0.044f, 0.091f }, { 0.403f, 0.462f, 0.045f, 0.088f },
    { 0.442f, 0.459f, 0.045f, 0.086f }, { 0.481f, 0.459f, 0.044f, 0.083f }, { 0.52f, 0.459f, 0.045f, 0.086f },
    { 0.559f, 0.462f, 0.044f, 0.088f }, { 0.598f, 0.468f, 0.045f, 0.091f }, { 0.637f, 0.477f, 0.045f, 0.094f },
    { 0.675f, 0.489f, 0.046f, 0.097f }, { 0.714f, 0.507f, 0.046f, 0.098f }, { 0.753f, 0.526f, 0.045f, 0.101f },
    { 0.791f, 0.55f, 0.046f, 0.105f },  { 0.83f, 0.58f, 0.046f, 0.107f },   { 0.87f, 0.611f, 0.043f, 0.114f },
} };

// Cut by the artwork at these places of the body picture (tools/artwork/tuner.py, LEGENDS).
const std::array<TunerComponent::Legend, 3> TunerComponent::legends { {
    { "TunerLegendCents", { 1066, 143 } },
    { "TunerLegendNote", { 1076, 543 } },
    { "TunerLegendCalibration", { 181, 461 } },
} };

bool TunerComponent::legendsFit (float bodyWidth, float pixelScale) noexcept
{
    constexpr float bodyPictureWidth = 2277.0f;
    // Solved for the width, the body needs about 744 screen pixels (8 * 2277 / 24.5). A body 400
    // units wide passes at pixel scale 2 (8.6 pixels) and fails at scale 1 (4.3).
    return legendCapHeight * bodyWidth / bodyPictureWidth * pixelScale >= minimumLegendPixels;
}

juce::Rectangle<float> TunerComponent::legendArea (size_t legend) const
{
    const auto& picture = legendPictures[legend];
    if (! picture.isValid() || ! backgroundImage.isValid())
        return {};
    // The same mapping as in paintBody(), but from the full-size picture, so the answer doesn't
    // depend on whether a scaled copy exists.
    const auto placement = qv::canvasPlacementOf (picture);
    return qv::pieceBoundsWithin (placement, picture.getBounds(), backgroundArea);
}

TunerComponent::TunerComponent (juce::AudioProcessorValueTreeState& parameterTree)
    : FloatPrecisionComponent ("TunerComponent"), parameters (parameterTree)
{
    setLookAndFeel (&tunerLookAndFeel);

    for (int i = 0; i < qv::tuner::numNotes; ++i)
        noteImages[(size_t) i] = getTunerNoteImageFromAssets (i);
    backgroundImage = getTunerImageFromAssets ("TunerBackground");
    arrowImage = getTunerImageFromAssets ("TunerArrow");

    for (size_t i = 0; i < legends.size(); ++i)
    {
        const auto legend = getTunerImageFromAssets (legends[i].picture);
        // A skipped legend leaves its entry invalid, which legendArea() and paintBody() both check
        // for.
        if (! legend.isValid() || ! backgroundImage.isValid())
            continue;
        // Scaled as a piece of the body, it stays on the scaled body's pixel grid.
        const auto place = legend.getBounds().withPosition (legends[i].place);
        legendPictures[i] = qv::drawCanvasPiece (backgroundImage.getWidth(), backgroundImage.getHeight(), place,
                                                 [&legend, place] (juce::Graphics& g) { g.drawImageAt (legend, place.getX(), place.getY()); });
    }

    for (int lamp = 0; lamp < qv::tuner::numLamps; ++lamp)
    {
        const auto strip = getTunerDiodeImageFromAssets (lamp);
        if (! strip.isValid())
            continue;
        const auto frameHeight = strip.getHeight() / qv::tuner::framesPerLamp;
        // Frames are stacked from top to bottom, frame 0 unlit and the last one brightest;
        // paintLamp() relies on that order.
        for (int k = 0; k < qv::tuner::framesPerLamp; ++k)
            lampFrames[(size_t) lamp][(size_t) k] = strip.getClippedImage ({ 0, k * frameHeight, strip.getWidth(), frameHeight });
    }

    applyTexts (muteButton, names->muteButton);
    applyTexts (fineTuneSlider, names->tunerPitch);
    addAndMakeVisible (muteButton);
    addAndMakeVisible (fineTuneSlider);

    fineTuneSlider.setSliderSnapsToMousePosition (false);
    fineTuneSlider.setRange (400.0, 480.0, 1.0);
    fineTuneSlider.setSkewFactor (1.0);

    // Only stores the new reference and reports it: the note and lamps on show keep their values
    // until the next poll. With 442 set, a 442 Hz tone then reads as A with no deviation.
    fineTuneSlider.onValueChangeExtra = [this] {
        referencePitch = (float) fineTuneSlider.getValue();
        onFineTuneValueChange (referencePitch);
    };
    // Looks the callback up at click time, so the owner may replace muteButtonClicked after
    // construction.
    muteButton.onClick = [this] { muteButtonClicked (muteButton.getToggleState()); };
}

TunerComponent::~TunerComponent()
{
    // The look-and-feel is a member and is destroyed before the Component base, which must not be
    // left pointing at it.
    setLookAndFeel (nullptr);
}

void TunerComponent::noPitch()
{
    if (noSignal)
        return;
    // Compares the count before the increment: the first 14 misses see 0 to 13 and keep the note,
    // the 15th sees 14 and blanks it.
    if (missCount++ >= missesBeforeBlank)
    {
        missCount = 0;
        noSignal = true;
        currentNote = "-";
        repaint();
    }
}

void TunerComponent::setNote (float frequency)
{
    // Written as a negated comparison so that NaN also counts as no pitch and never reaches the
    // logarithm.
    if (! (frequency > 0.0f))
    {
        noPitch();
        return;
    }

    // One detected pitch restarts the count, so only misses in an unbroken row can blank the
    // display.
    noSignal = false;
    missCount = 0;
    const auto semitones = 12.0f * std::log2 (frequency / referencePitch);
    const auto nearest = roundAway (semitones);
    // Stays within half a semitone either way. For 442 Hz against 440, semitones is about 0.079,
    // nearest is 0 and the deviation 0.079, roughly 8 cents sharp.
    deviation = semitones - (float) nearest;

    // Semitones from the E four octaves and a fourth below the reference A; a note below it has no picture.
    const auto fromLowE = nearest + 41;
    if (fromLowE < 0)
        return;

    // The reference A has nearest 0, so 41 % 12 = 5, the place of "A" in noteNames. The same index
    // picks the picture, so both arrays must keep the order that starts at E.
    const auto index = (size_t) (fromLowE % qv::tuner::numNotes);
    // After a blank, currentNote is "-", which equals no note name, so the picture is set again
    // even if the same note returns.
    if (noteNames[index] != currentNote)
    {
        currentNote = noteNames[index];
        currentNoteImage = noteImages[index];
    }

    // Twenty steps to the semitone make 5 cents a lamp, and half a semitone reaches lamp 10 on
    // either side. A deviation of 0.079 gives 1.57, so litDiode is 2.
    litDiode = roundAway (deviation * 20.0f);
    repaint();
}

bool TunerComponent::showsArrow() const noexcept
{
    // The tolerance of 0.15 steps is 0.0075 semitones: with A at 440 Hz, about 0.19 Hz to either
    // side.
    return ! noSignal && litDiode == 0 && currentNote != "-" && std::abs (deviation * 20.0f - (float) litDiode) <= arrowTolerance;
}

float TunerComponent::lampLevel (int lamp) const noexcept
{
    if (noSignal)
        return 0.0f;

    // What rounding to a whole lamp left over, at most half a step; its sign tells which neighbour
    // shares the light. At 1.57 steps the rest is -0.43: the second lamp right of the centre gets
    // 0.57 and the first 0.43, so the two levels add up to 1.
    const auto rest = deviation * 20.0f - (float) litDiode;
    const auto lit = qv::tuner::centreLamp + litDiode;
    const auto neighbour = rest > 0.0f ? lit + 1 : lit - 1;
    if (lamp == lit)
        return 1.0f - std::abs (rest);
    if (lamp == neighbour)
        return std::abs (rest);
    return 0.0f;
}

void TunerComponent::paint (juce::Graphics& g)
{
    paintBody (g);
}

void TunerComponent::paintBody (juce::Graphics& g)
{
    if (! backgroundImage.isValid())
        return;

    const auto scaled = scaledBody.isValid();
    g.drawImage (scaled ? scaledBody : backgroundImage, backgroundArea, juce::RectanglePlacement::stretchToFit);

    if (! legendsFit (backgroundArea.getWidth(), g.getInternalContext().getPhysicalPixelScaleFactor()))
        return;

    for (size_t i = 0; i < legends.size(); ++i)
    {
        // Falls back to the full-size legend when there is no scaled one. The placement below is
        // read from whichever picture was chosen, so both land on the same spot.
        const auto& picture = scaled && scaledLegends[i].isValid() ? scaledLegends[i] : legendPictures[i];
        if (! picture.isValid())
            continue;
        const auto placement = qv::canvasPlacementOf (picture);
        g.drawImage (picture, qv::pieceBoundsWithin (placement, picture.getBounds(), backgroundArea), juce::RectanglePlacement::stretchToFit);
    }
}

void TunerComponent::scalePictures()
{
    if (! backgroundImage.isValid() || backgroundArea.isEmpty())
        return;

    // Screen pixels per body pixel: an area 600 units wide on a display with scale 2 gives 1200 /
    // 2277, about 0.53, and is resampled; 900 units give 0.79 and are drawn from the original.
    const auto scale = (double) backgroundArea.getWidth() * (double) juce::Component::getApproximateScaleFactorForComponent (this)
                       / (double) backgroundImage.getWidth();
    // Resampling is the costly part, so a layout that ends at the same scale keeps its pictures.
    // The initial 0 matches no real scale.
    if (scale == scaledFor)
        return;

    // Scaled by less than this, the interpolation still weighs every body pixel; the resizer's pass over a
    // nearly full-size body would double the popup's first opening.
    constexpr double drawnAsItIs = 0.75;

    scaledFor = scale;
    const auto resample = scale < drawnAsItIs;
    // An invalid scaledBody is the sign for paintBody() to draw the full-size pictures.
    scaledBody = resample ? qv::resampleImage (backgroundImage, scale) : juce::Image();
    for (size_t i = 0; i < legends.size(); ++i)
        scaledLegends[i] = resample ? qv::resampleImage (legendPictures[i], scale) : juce::Image();
}

void TunerComponent::paintOverChildren (juce::Graphics& g)
{
    const auto b = floatBounds;
    const auto W = b.getWidth(), H = b.getHeight();

    if (showsArrow())
    {
        const auto d = 0.024f * W;
        g.drawImage (arrowImage, { b.getX() + 0.5f * W - 0.5f * d, b.getY() + 0.5872f * H, d, 1.143f * d },
                     juce::RectanglePlacement::stretchToFit);
    }

    if (currentNote != "-" && ! noSignal)
    {
        const auto h = 0.155f * H;
        // The left edge lies 0.3 of the picture's width left of the middle, not half, so the
        // picture sits to the right of centre.
        g.drawImage (currentNoteImage, { b.getX() + 0.5f * W - 0.3f * 1.481f * h, b.getY() + 0.755f * H - 0.5f * h, 1.481f * h, h },
                     juce::RectanglePlacement::stretchToFit);
    }

    paintDiodes (g);
}

void TunerComponent::paintDiodes (juce::Graphics& g)
{
    for (int lamp = 0; lamp < qv::tuner::numLamps; ++lamp)
        paintLamp (g, lamp, lampLevel (lamp));
}

void TunerComponent::paintLamp (juce::Graphics& g, int lamp, float level)
{
    const auto& frames = lampFrames[(size_t) lamp];
    const auto& area = diodeRects[(size_t) lamp];
    if (level <= 0.0f)
    {
        g.drawImage (frames[0], area, juce::RectanglePlacement::stretchToFit);
        return;
    }

    // Frame 3 is reached at a sixth of the full level, so the neighbour lamp is fully lit at half a step.
    const auto a = std::min (6.0f * level, 3.0f);
    // The whole part picks a frame and the fraction fades in the next one. Level 0.1 gives a =
    // 0.6: frame 0 at opacity 0.4, then frame 1 at 0.6. From level 0.5 up, a is 3 and the last
    // frame stands alone, so the lit lamp, never below 0.5, shows it fully.
    const auto k = (int) std::floor (a);
    const auto blend = a - (float) k;

    juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f - blend);
    g.drawImage (frames[(size_t) k], area, juce::RectanglePlacement::stretchToFit);
    // Keeps k + 1 inside the lamp's frames when k is already the last one.
    if (k + 1 < qv::tuner::framesPerLamp && blend > 0.0f)
    {
        g.setOpacity (blend);
        g.drawImage (frames[(size_t) k + 1], area, juce::RectanglePlacement::stretchToFit);
    }
}

void TunerComponent::resized()
{
    const auto b = floatBounds;
    const auto X = b.getX(), Y = b.getY(), W = b.getWidth(), H = b.getHeight();

    const auto backgroundWidth = 0.9776728f * W;
    // The height follows from the width, so the body keeps its proportions whatever the
    // component's height. At W = 1000 it is about 978 by 266.
    backgroundArea = { X + 0.5f * (W - backgroundWidth), Y + 0.083f * H, backgroundWidth, 0.27228808f * backgroundWidth };
    // Needs the new backgroundArea, so it can't move above that assignment.
    scalePictures();
    diodeArea = backgroundArea.withTrimmedLeft (0.011f * W).withTrimmedRight (0.011f * W)
                    .withTrimmedTop (0.037f * H).withTrimmedBottom (0.037f * H);

    for (size_t j = 0; j < diodeRects.size(); ++j)
    {
        // Fractions of diodeArea, not of the component: the centre lamp, entry 10, starts at 0.481
        // and is 0.044 wide, so its middle is at 0.503.
        const auto& [fx, fy, fw, fh] = lampTable[j];
        diodeRects[j] = { diodeArea.getX() + fx * diodeArea.getWidth(), diodeArea.getY() + fy * diodeArea.getHeight(),
                          fw * diodeArea.getWidth(), fh * diodeArea.getHeight() };
    }

    // Both controls take their size from the height but their side margins from the width.
    const auto m = 0.11f * H;
    muteButton.setBoundsFloat (X + W - 0.12475f * W - 2.57f * m, Y + 0.789f * H, 2.57f * m, m);

    const auto c = 0.078f * H;
    fineTuneSlider.setBoundsFloat (X + 0.13f * W, Y + 0.805f * H, 3.8f * c, c);
}
