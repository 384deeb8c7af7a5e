#include "GateSettingsWindow.h"

QVGateSettingsComponent::QVGateSettingsComponent (juce::AudioProcessorValueTreeState& valueTreeState)
    : FloatPrecisionComponent ("GateSettings"), parameters (valueTreeState)
{
}

void QVGateSettingsComponent::refreshGateActiveUI()
{
    const auto* enable = parameters.getRawParameterValue ("Gate-Enable");
    gateActive = enable != nullptr && enable->load() > 0.5f;
    repaint();
}

QVGateSettingsWindow::QVGateSettingsWindow (juce::AudioProcessorValueTreeState& valueTreeState)
    : PopupWrapper (std::make_unique<QVGateSettingsComponent> (valueTreeState))
{
    setName ("Gate");
    gateSettingsComponent = static_cast<QVGateSettingsComponent*> (content.get());
    contentHeightFactor = 0.28f;
    quitSizeFactor = 3.0f / 70.0f;
    quitXFactor = -0.25f;
    quitYFactor = -0.7f;
}
