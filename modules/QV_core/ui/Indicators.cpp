/*
 * Implements the lamps, the background glow and the timed fade that produces opacity values. The
 * picture components fill normalImages in a fixed order when constructed, and their paint methods
 * pass an index into that list to paintAssetImage. FadeAnimation draws nothing itself: parameter
 * changes set its direction, its timer moves a step counter, and each step is handed to a callback
 * as an alpha.
 */
#include "modules/QV_core/ui/Indicators.h"

#include "modules/QV_core/ui/ImageAssets.h"

PedalLampIndicator::PedalLampIndicator (juce::Image onImage, bool withOffImage, bool clickable, juce::Image offImage)
    : hasOffImage (withOffImage), isClickable (clickable)
{
    normalImages.add (new juce::Image (std::move (onImage)));
    if (hasOffImage)
        normalImages.add (new juce::Image (std::move (offImage)));
}

void PedalLampIndicator::mouseDown (const juce::MouseEvent&)
{
    if (isClickable)
        onClick();
}

void PedalLampIndicator::paint (juce::Graphics& g)
{
    if (! isLampOn && ! hasOffImage)
        return;
    paintAssetImage (g, isLampOn ? 0 : 1, floatBounds);
}

BypassLed::BypassLed (juce::String frame0Name, juce::String frame1Name, juce::String frame2Name)
    : BypassLed (getImageFromAssets (frame0Name), getImageFromAssets (frame1Name), getImageFromAssets (frame2Name))
{
}

BypassLed::BypassLed (juce::Image frame0, juce::Image frame1, juce::Image frame2)
{
    // The order of adding is the numbering that currentFrame uses.
    for (auto* frame : { &frame0, &frame1, &frame2 })
        normalImages.add (new juce::Image (std::move (*frame)));
}

void BypassLed::paint (juce::Graphics& g)
{
    paintAssetImage (g, currentFrame, floatBounds);
}

BackgroundLEDIndicator::BackgroundLEDIndicator (const char* assetName)
{
    normalImages.add (new juce::Image (getImageFromAssets (assetName)));
    // Replaces the default stretching for the decoded picture only; a display-scaled copy still
    // goes through simpleDrawResampled.
    drawWithRect = [] (juce::Graphics& g, juce::Image& image, juce::Rectangle<float> area) {
        g.drawImage (image, area, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    };
}

void BackgroundLEDIndicator::paint (juce::Graphics& g)
{
    paintAssetImage (g, 0, floatBounds);
}

FadeAnimation::FadeAnimation (juce::RangedAudioParameter* parameterToFollow, std::function<void (float)> alphaChanged)
    : onAlphaChanged (std::move (alphaChanged)),
      listener (parameterToFollow, [this] (float value) { parameterChanged (value); }, true),
      parameter (parameterToFollow)
{
    // The timer ticks only during a fade; a trigger starts it.
    if (parameter == nullptr)
        return;
    // Starts at the end of the ramp that matches the parameter, so the first display does not
    // fade.
    const bool on = parameter->getValue() > 0.5f;
    isFading = false;
    fadeStep = on ? 32 : 0;
    onAlphaChanged (on ? 1.0f : 0.0f);
}

FadeAnimation::~FadeAnimation()
{
    stopTimer();
}

void FadeAnimation::parameterChanged (float newValue)
{
    // tickCount is left alone, so a change during the delay does not restart the wait either.
    isFading = true;
    fadingIn = newValue > 0.5f;
    if (! isTimerRunning())
        startTimerHz (30);
}

void FadeAnimation::timerCallback()
{
    if (! isFading)
    {
        stopTimer();
        return;
    }
    if (tickCount < delayTicks)
    {
        ++tickCount;
        return;
    }

    // The end test uses the step before the move: fading in, 31 becomes 32 and ends; fading out, 1
    // becomes 0 and ends. A full ramp takes 5 waiting ticks and 32 steps, about 1.2 s at 30 Hz.
    const int before = fadeStep;
    fadeStep += fadingIn ? 1 : -1;
    if (fadingIn ? before > 30 : before <= 1)
    {
        isFading = false;
        tickCount = 0;
        stopTimer();
    }
    // Runs after the timer is stopped too, so the final alpha is reported. The limit covers a
    // change that repeats the settled state, where the step goes from 32 to 33.
    onAlphaChanged (juce::jlimit (0.0f, 1.0f, (float) fadeStep / 32.0f));
}
