#include "TunerControls.h"

FineTuneSliderExtended::FineTuneSliderExtended() : FloatPrecisionHorizontalSlider ("FineTuneSlider")
{
    setRange (400.0, 480.0, 1.0);
    setValue (440.0, juce::dontSendNotification);
    addAndMakeVisible (valueLabel);
    valueLabel.setInterceptsMouseClicks (false, false);
}

void FineTuneSliderExtended::setValueLabelValue (int hertz)
{
    valueLabel.setText (juce::String (hertz) + " Hz", juce::dontSendNotification);
}

TunerComponent::TunerComponent() : FloatPrecisionComponent ("TunerComponent")
{
    addAndMakeVisible (fineTuneSlider);
    addAndMakeVisible (muteButton);

    fineTuneSlider.onValueChange = [this] {
        referencePitch = (float) fineTuneSlider.getValue();
        fineTuneSlider.setValueLabelValue ((int) fineTuneSlider.getValue());
        onFineTuneValueChange (referencePitch);
    };
    muteButton.onClick = [this] { muteButtonClicked (muteButton.getToggleState()); };
}

void TunerComponent::resized()
{
    const auto area = localFloatBounds;
    fineTuneSlider.setBoundsFloat (area.getX() + 0.1f * area.getWidth(), area.getY() + 0.7f * area.getHeight(),
                                   0.6f * area.getWidth(), 0.2f * area.getHeight());
    muteButton.setBoundsFloat (area.getX() + 0.8f * area.getWidth(), area.getY() + 0.7f * area.getHeight(),
                               0.1f * area.getWidth(), 0.2f * area.getHeight());
}

TunerPopupWindow::TunerPopupWindow (juce::AudioProcessorValueTreeState&)
    : PopupWrapper (std::make_unique<TunerComponent>())
{
    tunerComponent = static_cast<TunerComponent*> (content.get());
    contentHeightFactor = 0.301693f;
    quitSizeFactor = 0.038f;
    quitXFactor = -0.5f;
    quitYFactor = 0.018f;
}
