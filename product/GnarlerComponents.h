#pragma once

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <memory>

#include "modules/QV_core/ui/Buttons.h"
#include "modules/QV_core/ui/ColourSchemes.h"
#include "modules/QV_core/ui/ImageAssetComponent.h"
#include "modules/QV_core/ui/Knobs.h"
#include "modules/QV_core/ui/ListenerHelpers.h"
#include "modules/QV_core/ui/ValuePopup.h"
#include "product/FXSwitchState.h"

class ToneDialProcessor;

namespace qv
{
class MaxonDelayProcessor;
}

using ProductFXSwitchState = FXSwitchState<juce::AudioParameterBool, juce::AudioParameterBool, juce::ValueTree>;

namespace gnarler
{
/** The text a delay-note knob shows for a choice index: the note name, "-" outside the table. */
juce::String noteName (int index);

/** Half a delay period in milliseconds: the free time, or with sync the note at the tempo. The tempo is
    held between 1 and 999 bpm, whatever reaches it. */
float blinkHalfPeriodMs (bool synced, float timeMs, int noteIndex, double bpm);

/** The timer interval of a blink: the half period truncated, never below 1 ms. */
int blinkIntervalMs (float halfPeriodMs);

/** The window's film strips, by frame prefix, each with frames 0 to 126. */
inline constexpr const char* filmStripPrefixes[] = { "DialWithRef0", "dial1_0", "dial2_0", "dial3_0" };
} // namespace gnarler

/** A lamp whose opacity its effect's label may take over while the pointer is on the label. */
class LedWithOverridableAlpha
{
public:
    virtual ~LedWithOverridableAlpha() = default;
    virtual void onOverrideChanged() = 0;

    bool alphaOverridden = false;
    float overriddenAlpha = 0.5f;
};

/** The tagline printed under the maker's name on the face ("hand-wired neural tone"), a picture of its own
    laid over the whole face. It is drawn only where its tall letters come out at least 8 screen pixels high:
    smaller, the scaled-down line of small letters is a smear. It takes no clicks. */
class FaceTagline : public FloatPrecisionImage
{
public:
    FaceTagline();

    void paint (juce::Graphics&) override;

    /** Whether the tagline is drawn on a face `faceWidth` wide at `pixelScale` screen pixels per unit. */
    static bool fits (float faceWidth, float pixelScale) noexcept;

    /** Where the artwork cut the tagline's picture from the face (design pixels; tools/artwork/front.py). */
    static const juce::Rectangle<int> place;
    /** How tall its tall letters (h, d, l) are on the face, in design pixels. */
    static constexpr float letterHeight = 20.8f;
    static constexpr float minimumPixels = 8.0f;
};

/** The stickers that turn the amplifier around: picture 0 normal, 1 while the pointer is on it. */
class PanelSwitchButton : public FloatPrecisionToggleButton, public QVImageAssetComponent
{
public:
    PanelSwitchButton (const juce::String& normalImageName, const juce::String& hoverImageName);

    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;
};

/** An effect's name on the back panel: a click switches the effect (through its attachment) after
    remembering the new state for the front's FX switch; hovering previews the effect's lamp at half
    strength and draws a glow under the text. Works only while the power is on. */
class ClickableEffectLabel : public FloatPrecisionToggleButton, public QVImageAssetComponent
{
public:
    ClickableEffectLabel (const juce::String& hoverImageName, juce::AudioParameterBool& power, LedWithOverridableAlpha& led,
                          ProductFXSwitchState::FXType type, ProductFXSwitchState& fxSwitchState);

    void setImageYPositionOffset (float offset) { imageYPositionOffset = offset; }
    void setImageXPositionOffset (float offset) { imageXPositionOffset = offset; }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

    /** Where the glow starts, as fractions of the label's width and height. */
    juce::Rectangle<float> glowArea() const;

private:
    bool isPowered() const { return powerParameter.get(); }
    void followPower();

    juce::AudioParameterBool& powerParameter;
    LedWithOverridableAlpha& led;
    ProductFXSwitchState::FXType fxType;
    ProductFXSwitchState& fxSwitchState;
    float imageYPositionOffset = 0.0f, imageXPositionOffset = 0.0f;
    ParameterListener powerListener;
};

/** The reverb's lamp: lit with the reverb and the power; only its lamp area takes the mouse. */
class ReverbLed : public FloatPrecisionToggleButton, public QVImageAssetComponent, public LedWithOverridableAlpha
{
public:
    explicit ReverbLed (juce::AudioParameterBool& power);

    bool hitTest (int x, int y) override;
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;
    void onOverrideChanged() override { repaint(); }

    inline static const juce::Rectangle<float> lampArea { 112.0f, 371.0f, 366.0f, 288.0f };

private:
    juce::AudioParameterBool& powerParameter;
    ParameterListener powerListener;
};

/** The delay's lamp: blinks once per delay period, bright half and dim half, while the delay and the
    power are on and its panel is shown. Changes of the delay's on, time, note and sync parameters and of the power re-time
    it; they may come from any thread (automation), so they reach it through the kit's asynchronous
    parameter listeners, which never lock or post from the changing thread. */
class DelayLed : public UnidialImageToggleButton<TonedialColors>,
                 public LedWithOverridableAlpha,
                 public juce::Timer,
                 public juce::ChangeListener
{
public:
    /** delayModule may be null (a product without its delay node): the tempo is then 120 bpm. */
    DelayLed (qv::MaxonDelayProcessor* delayModule, juce::AudioProcessorValueTreeState& parameters);
    ~DelayLed() override;

    void initialize();
    float getBlinkSpeedMs() const;
    float getOnImageAlpha (float halfPeriodMs) const;
    void setFullTimeThresholdMs (float ms) { fullTimeThresholdMs = ms; }
    void setMainImgAlpha (float alpha) { mainImgAlpha = alpha; }
    void setAlphaOffset (float offset) { alphaOffset = offset; }

    bool hitTest (int x, int y) override;
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;
    void onOverrideChanged() override { repaint(); }
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The opacity the lamp is drawn with now (0 when it draws nothing). */
    float currentOpacity() const;

    inline static const juce::Rectangle<float> lampArea { 810.0f, 371.0f, 288.0f, 288.0f };

    std::atomic<bool> blinkPhaseOn { false };

private:
    DelayLed (qv::MaxonDelayProcessor* delayModule, juce::AudioProcessorValueTreeState& parameters, const juce::Image& picture);
    static bool isOn (const juce::RangedAudioParameter* p) { return p != nullptr && p->getValue() >= 0.5f; }
    bool panelShown() const;

    float fullTimeThresholdMs = 80.0f;
    float mainImgAlpha = 1.0f;
    float alphaOffset = 0.4f;
    qv::MaxonDelayProcessor* delayModule;
    juce::RangedAudioParameter *delayOnParameter, *powerParameter, *timeParameter, *noteParameter, *syncParameter;
    std::vector<std::unique_ptr<ParameterListener>> listeners;
};

/** The amplifier's back: reverb level and size, delay time (milliseconds or a note value), feedback and
    level, sync and ping-pong, the two effect labels and lamps, and the sticker back to the front. */
class BackPanelComponent : public FloatPrecisionComponent, public QVImageAssetComponent
{
public:
    explicit BackPanelComponent (ToneDialProcessor& processor);
    ~BackPanelComponent() override;

    void refreshTimeNoteKnobVisibility();
    void togglePingPongSwitchVisibility();
    void setAccessibilityFocusOrder (int first);

    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Every picture component of the panel whose pictures follow the display scale. */
    juce::Array<QVImageAssetComponent*> resampledParts();

    /** Decodes the panel's own picture when it is not yet: the window opens without it (most players
        never turn the amplifier round), and the panel gets it when it first shows. True when it was
        decoded now, so that its owner has it scaled. */
    bool loadPicture();

private:
    ToneDialProcessor& processor;
    juce::SharedResourcePointer<TonedialColors> colours;

public:
    ReverbLed reverbLamp;
    DelayLed delayLamp;
    MainKnob reverbLevelKnob { "dial1_0", 126 };
    MainKnob reverbSizeKnob { "dial1_0", 126 };
    MainKnob delayTimeKnob { "dial2_0", 126 };
    MainKnob delayNoteKnob { "dial2_0", 126 };
    MainKnob delayFeedbackKnob { "dial3_0", 126 };
    MainKnob delayLevelKnob { "dial3_0", 126 };
    QVSliderValueLabel reverbLevelLabel, reverbSizeLabel, delayTimeLabel, delayNoteLabel, delayFeedbackLabel, delayLevelLabel;
    UnidialImageToggleButton<TonedialColors> syncToggle;
    UnidialImageToggleButton<TonedialColors> pingPongToggle;
    PanelSwitchButton frontPanelSticker { "Sticker_front_png", "Sticker_front_hover_png" };
    ClickableEffectLabel delayLabel;
    ClickableEffectLabel reverbLabel;
    FloatPrecisionImage pingPongDisabledImage;
    std::array<juce::Component*, 14> panelControls;
    // Declared after every control they attach: an attachment's destructor unregisters from its slider or
    // button, so it has to go before them.
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;

    std::array<MainKnob*, 6> knobs() { return { &reverbLevelKnob, &reverbSizeKnob, &delayTimeKnob, &delayNoteKnob, &delayFeedbackKnob, &delayLevelKnob }; }
    std::array<QVSliderValueLabel*, 6> valueLabels()
    {
        return { &reverbLevelLabel, &reverbSizeLabel, &delayTimeLabel, &delayNoteLabel, &delayFeedbackLabel, &delayLevelLabel };
    }

private:

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackPanelComponent)
};
