#pragma once

#include <JuceHeader.h>

#include <array>
#include <functional>
#include <memory>

#include "product/GnarlerComponents.h"
#include "product/PanknobLookAndFeel.h"
#include "product/ToneDialEditorConfig.h"
#include "product/ToneDialProcessor.h"

/** The Gnarler's window: the family's amplifier face with this product's lamp reflection, the sticker that
    turns the amplifier round to its back panel of effects, the pan knob of "Mono to Stereo", the channel
    switch on "Channel", the FX switch with its memory, and the easter-egg lamp saved with the state. */
class ToneDialEditor : public ToneDialEditorBaseType
{
public:
    explicit ToneDialEditor (ToneDialProcessor& processor);
    ~ToneDialEditor() override;

    static Config getConfig() { return tonedial::productEditorConfig(); }

    int getControlParameterIndex (juce::Component& control) override;
    float getButtonCenterY() const override { return 0.949f * (float) getHeight(); }
    void setAccessibilityTexts() override;
    void setAccessibilityFocusOrder() override;
    void placeSkeuomorphicComponents() override;
    float getMeterCenterY() const override { return 0.9545f * (float) getHeight(); }
    float getInputMeterX() const override { return 0.055f * (float) getWidth(); }
    float getOutputMeterX() const override { return 0.305f * (float) getWidth(); }
    void setPowerLedAlpha (float alpha) override;
    void refreshAfterStateRestore() override;
    void placeComponents() override;

    void togglePanKnobVisibility();

    /** "<" and the amount for a pan to the left (positive), the amount and ">" to the right, "C" centred. */
    static juce::String panText (float value);

private:
    /** The knobs' frames at the window's size: the knobs shown draw scaled frames, made as they are
        drawn; knobs not shown keep frames only of the current size. */
    void scaleFilmStrips();

    FadeableBypassButton<TonedialColors>* fadeablePowerButton = nullptr;
    void showFrontOrBack (bool back);
    void easterEggClicked();
    void showEasterEggState();

public:
    FloatPrecisionImage lampReflection;
    FaceTagline tagline;
    PanelSwitchButton backPanelSticker { "Sticker_back_png", "Sticker_back_hover_png" };
    PanknobLookAndFeel panKnobLookAndFeel { TonedialColors() };
    QVSliderValueLabel panValueLabel;
    GenericKnob panKnob { panKnobLookAndFeel, "Pan" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> panAttachment;
    UnidialLabel panLabel { "Input Pan", "PAN", juce::Justification::centred };
    BackPanelComponent backPanel;
    std::array<juce::Component*, 11> frontPanelComponents {};
    std::unique_ptr<ValueListener> backPanelListener;
    std::function<void (float)> fxLampUpdate;
    std::unique_ptr<ParameterListener> reverbOnListener, delayOnListener;
    GuiStateListener::UpdateFunctions guiStateUpdateFunctions;
    std::unique_ptr<GuiStateListener> panGuiStateListener;
    ToneDialProcessor& toneDialProcessor;
    PedalLampIndicator easterEggLamp;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToneDialEditor)
};
