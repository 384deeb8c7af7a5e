#pragma once

#include <JuceHeader.h>

#include <cmath>
#include <functional>

#include "modules/QV_core/ui/ColourSchemes.h"
#include "modules/QV_core/ui/ImageAssetComponent.h"
#include "modules/QV_core/ui/ListenerHelpers.h"

/** A lamp of two pictures (0 on, 1 off). Without an off picture the off lamp draws nothing and the
    background shows through. */
class PedalLampIndicator : public FloatPrecisionComponent, public QVImageAssetComponent
{
public:
    PedalLampIndicator (juce::Image onImage, bool hasOffImage, bool isClickable, juce::Image offImage);

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    std::function<void()> onClick = [] {};
    bool isLampOn = false;
    bool hasOffImage;
    bool isClickable;
};

/** A three-picture power lamp that never takes the mouse: clicks go to what lies below. */
class BypassLed : public FloatPrecisionComponent, public QVImageAssetComponent
{
public:
    /** The three pictures by exact resource identifier. */
    BypassLed (juce::String frame0Name, juce::String frame1Name, juce::String frame2Name);
    BypassLed (juce::Image frame0, juce::Image frame1, juce::Image frame2);

    bool hitTest (int, int) override { return false; }
    void paint (juce::Graphics& g) override;

    int currentFrame = 0;
};

/** A glow picture over the background, centred and only ever shrunk; the owner fades it with setAlpha. */
class BackgroundLEDIndicator : public FloatPrecisionComponent, public QVImageAssetComponent
{
public:
    /** By name, interface-role names included. */
    explicit BackgroundLEDIndicator (const char* assetName);

    void paint (juce::Graphics& g) override;
};

class BackgroundLedOn : public BackgroundLEDIndicator
{
public:
    BackgroundLedOn() : BackgroundLEDIndicator ("background_LED_On") {}
};

namespace qv
{
/** The share of a meter's track that a linear level fills: -60 dB and below nothing, 0 dB 0.96 of it,
    +2.5 dB and above all of it. */
inline float meterFraction (float level) noexcept
{
    const float scaled = level > 0.0f ? (juce::jmax (-100.0f, 20.0f * std::log10 (level)) + 60.0f) * 0.96f : -38.4f;
    return juce::jlimit (0.0f, 1.0f, scaled / 60.0f);
}
} // namespace qv

/** Where a level meter finds its colours in its scheme: the product's meters. */
struct ProductMeterEntries
{
    static constexpr size_t activeTrack = 14, idleTrack = 15, bar = 16, clip = 17, glow = 26;
};

/** A horizontal level meter: a rounded track, the level bar, a clip light at the right end and an
    optional green glow. The owner writes the public fields and repaints. */
template <typename Scheme, typename Entries = ProductMeterEntries>
class LevelMeter : public FloatPrecisionComponent
{
public:
    explicit LevelMeter (bool shouldDrawBackground) : drawBackground (shouldDrawBackground) {}

    void paint (juce::Graphics& g) override
    {
        const auto [x, y, w, h] = geometry();
        const float e = 0.04f * w, track = trackLength (w), corner = 0.25f * h;
        const auto& c = *colours;

        if (drawBackground)
        {
            g.setColour (isActive ? c[Entries::activeTrack] : c[Entries::idleTrack]);
            g.fillRoundedRectangle (x, y, track, h, corner);
        }
        if (! isActive)
            return;

        const float bar = qv::meterFraction (meterLevel) * track;
        g.setColour (c[Entries::bar]);
        g.fillRoundedRectangle (x, y, bar, h, corner);

        // The clip light starts at w - e of the component, whatever the float offset; only the strip up
        // to the right edge shows.
        if (clipLit)
        {
            g.setColour (c[Entries::clip]);
            g.fillRoundedRectangle (w - e, y, bar, h, corner);
        }

        if (drawGlow)
        {
            g.setGradientFill (glowGradient);
            g.fillRoundedRectangle (x + 0.17f * track, y, track - 0.34f * track, h, corner);
        }
    }

    /** Repaints when what paint() draws differs from what it drew the last time this was asked: the bar's
        end (to the 256th of a pixel that the renderer resolves), the clip light, the active state, the
        glow. A meter that did not move costs nothing. True when it repainted. */
    bool repaintIfChanged()
    {
        const auto now = drawnState();
        if (now == lastDrawn)
            return false;
        lastDrawn = now;
        repaint();
        return true;
    }

    void resized() override
    {
        const auto [x, y, w, h] = geometry();
        const float track = trackLength (w);
        const auto green = (*colours)[Entries::glow];
        glowGradient = juce::ColourGradient (green.withAlpha (0.0f), x + 0.17f * track, y + 0.55f * h, green.withAlpha (0.0f),
                                             x + 0.83f * track, y + 0.55f * h, true);
        glowGradient.addColour (0.5, green.withAlpha (0.65f));
    }

private:
    juce::SharedResourcePointer<Scheme> colours;

public:
    bool isActive = true;
    float meterLevel = 0.0f;
    bool clipLit = false;
    int clipHoldCount = 0;
    bool drawBackground;
    bool drawGlow = false;
    juce::ColourGradient glowGradient;

private:
    struct Geometry
    {
        float x, y, w, h;
    };

    Geometry geometry() const { return { floatBounds.getX(), floatBounds.getY(), floatBounds.getWidth(), floatBounds.getHeight() }; }

    /** What paint() draws, as far as it changes while the meter runs. */
    struct DrawnState
    {
        bool active = true, clip = false, glow = false;
        int barEnd = 0; // in 256ths of a pixel
        juce::Rectangle<float> bounds;

        bool operator== (const DrawnState& other) const
        {
            return active == other.active && clip == other.clip && glow == other.glow && barEnd == other.barEnd && bounds == other.bounds;
        }
    };

    DrawnState drawnState() const
    {
        const auto bar = isActive ? qv::meterFraction (meterLevel) * trackLength (floatBounds.getWidth()) : 0.0f;
        return { isActive, isActive && clipLit, drawGlow, juce::roundToInt (bar * 256.0f), floatBounds };
    }

    DrawnState lastDrawn;

    /** The track leaves room for the clip light: a gap of 1.3 e and the light's e, e = 4 % of the width. */
    static float trackLength (float w) noexcept { return w - 0.04f * w - 1.3f * 0.04f * w; }
};

/** Turns a bool parameter's changes into a delayed opacity ramp: 5 ticks (about 167 ms at 30 Hz)
    after a change it moves one step of 1/32 per tick toward the new state; a change during a ramp
    reverses it from where it is without a new delay. The timer runs only while a fade is under way.
*/
class FadeAnimation : public juce::Timer
{
public:
    /** parameter may be null (then nothing happens until a change is reported); it must outlive this. */
    FadeAnimation (juce::RangedAudioParameter* parameter, std::function<void (float)> onAlphaChanged);
    ~FadeAnimation() override;

    void timerCallback() override;

    /** The parameter's normalised value changed (delivered on the message thread). */
    void parameterChanged (float newValue);

    std::function<void (float)> onAlphaChanged;

private:
    ParameterListener listener;
    juce::RangedAudioParameter* parameter;

public:
    bool isFading = false;
    bool fadingIn = true;
    int fadeStep = 0;
    int delayTicks = 5;
    int tickCount = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FadeAnimation)
};
