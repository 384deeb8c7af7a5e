#include "StandaloneInOutSettings.h"

void QVMuteToggleButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    qv::paintSettingsButton (g, floatBounds, getToggleState() ? onText : offText, highlighted, down);
}

//==============================================================================
QVStandaloneInOutSettingsComponent::QVStandaloneInOutSettingsComponent() : FloatPrecisionComponent ("InOutSettings")
{
    setLookAndFeel (&settingsLookAndFeel);

    muteButton.setName (names->muteOutput.name);
    muteButton.setDescription (names->muteOutput.description);
    muteButton.setHelpText (names->muteOutput.helpText);
    muteButton.setClickingTogglesState (true);

    addAndMakeVisible (muteButton);
    addAndMakeVisible (feedbackLabel);
}

QVStandaloneInOutSettingsComponent::~QVStandaloneInOutSettingsComponent()
{
    deviceSelector.reset();
    setLookAndFeel (nullptr);
}

void QVStandaloneInOutSettingsComponent::setup (juce::AudioDeviceManager& deviceManager, int maxInputChannels,
                                                int maxOutputChannels, juce::Value& muteValue)
{
    // The old selector leaves the page before the new one is built on the same manager.
    deviceSelector.reset();
    deviceSelector = std::make_unique<QVAudioDeviceSelectorComponent> (deviceManager, 0, maxInputChannels, 0, maxOutputChannels,
                                                                       false, false, false, false);
    addAndMakeVisible (*deviceSelector);
    muteButton.getToggleStateValue().referTo (muteValue);
}

void QVStandaloneInOutSettingsComponent::paint (juce::Graphics& g)
{
    g.setColour ((*colours)[1]);
    g.fillRect (localFloatBounds);
}

void QVStandaloneInOutSettingsComponent::resized()
{
    const auto area = localFloatBounds;
    const auto x0 = area.getX(), y0 = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto c = 0.03f * w, v = 0.03f * h, b = 1.7f * c, m = v + b / 2.0f;

    muteButton.setBoundsFloat (x0 + 0.32f * w, y0 + v, 3.4f * b, b);
    feedbackLabel.setBoundsFloat (x0 + 0.015f * w, y0 + m - c / 2.0f, 0.29f * w, c);
    feedbackLabel.setFont ((*fonts)[2].withHeight (feedbackLabel.floatBounds.getHeight()));

    if (deviceSelector == nullptr)
        return;

    auto& selector = *deviceSelector;
    selector.rowHeight = 1.5f * c;
    selector.labelFontHeight = c;
    selector.labelWidth = 0.29f * w;
    selector.controlX = 0.32f * w;
    selector.labelX = x0 + 0.015f * w;
    selector.rowGap = v;
    // The gap under the device-type row is a row gap like the others.
    selector.typeRowGap = v;

    const auto selectorHeight = h - b - 3.0f * v;
    selector.setBoundsFloat (x0, y0 + b + 2.0f * v, w, selectorHeight);

    // The rows are sized by the page's width and spaced by its height; on a page too flat for them the
    // gaps close up (the rows keep their size) so that the test button stays on the page.
    const auto contentBottom = [&selector] {
        const auto* panel = selector.getSettingsPanel();
        return panel == nullptr ? 0.0f : (float) (panel->getY() + panel->getContentBottom()) - selector.floatBounds.getY();
    };
    const auto bottomWithGaps = contentBottom();
    if (bottomWithGaps <= selectorHeight)
        return;

    selector.rowGap = selector.typeRowGap = 0.0f;
    selector.resized();
    const auto bottomWithoutGaps = contentBottom();
    const auto fitted = v * (selectorHeight - 1.0f - bottomWithoutGaps) / (bottomWithGaps - bottomWithoutGaps);
    selector.rowGap = selector.typeRowGap = juce::jlimit (0.0f, v, fitted);
    selector.resized();
}
