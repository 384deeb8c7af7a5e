/*
 * Builds the gate panel: an On/Off pair, a threshold slider over a level meter, and a reset dot
 * with a tooltip. The enable parameter is attached to the On box, whose state change runs
 * refreshGateActiveUI to enable or dim the threshold part; Off follows through the radio group and
 * the On box's handler. The slider has its own attachment, and reset works by moving the slider.
 * QVGateSettingsWindow wraps the panel in a popup and keeps a typed pointer to it.
 */
#include "GateSettingsWindow.h"

namespace
{
void giveTexts (juce::Component& component, const AccessibleTexts& texts)
{
    component.setTitle (texts.name);
    component.setDescription (texts.description);
    component.setHelpText (texts.helpText);
}
} // namespace

//==============================================================================
GateHorizontalSlider::GateHorizontalSlider()
{
    handle.preallocateSpace (12);
}

void GateHorizontalSlider::paint (juce::Graphics& g)
{
    const auto b = floatBounds;
    const float p = (float) valueToProportionOfLength (getValue());
    const float s = 0.55f * b.getHeight();
    // The centre travels over the width less one handle, so the handle stays inside at both ends.
    // At 200 by 40 the handle is 22 wide and its centre moves from 11 to 189.
    const float cx = b.getX() + (b.getWidth() - s) * p + s / 2.0f;
    const float cy = b.getY() + b.getHeight() / 2.0f;
    const float v = 0.85f * s / 2.0f;

    handle.clear();
    // y grows downwards, so the third point is a tip pointing down at the meter.
    handle.addTriangle (cx - s / 2.0f, cy - v, cx + s / 2.0f, cy - v, cx, cy + v);
    g.setColour ((*qvColours)[isEnabled() ? 16 : 17]);
    g.fillPath (handle);
}

void GateHorizontalSlider::placeValueLabel()
{
    // The label is optional; a slider without one has nothing to place.
    if (valueLabel == nullptr)
        return;
    const auto b = floatBounds;
    const float p = (float) valueToProportionOfLength (getValue());
    // The slider's own position is added because the label is its sibling and so is placed in the
    // parent's coordinates.
    placeLabelAt ((float) getX() + b.getX() + (b.getWidth() - 0.3f * b.getHeight()) * p + 0.15f * b.getHeight(),
                  (float) getY() + 0.2f * b.getHeight());
}

//==============================================================================
QVGateButtonTooltip::QVGateButtonTooltip (juce::String textToShow) : text (std::move (textToShow)) {}

void QVGateButtonTooltip::paint (juce::Graphics& g)
{
    g.setColour ((*colours)[11]);
    g.setFont ((*fonts)[0].withHeight (0.8f * floatBounds.getHeight()));
    g.drawText (text, floatBounds, juce::Justification::centred, true);
}

QVGateDotButton::QVGateDotButton() = default;

void QVGateDotButton::mouseEnter (const juce::MouseEvent& e)
{
    if (tooltip != nullptr)
        tooltip->setVisible (true);
    // Passed on so that the button still updates its own hover state; mouseExit does the same.
    FloatPrecisionTextButton::mouseEnter (e);
}

void QVGateDotButton::mouseExit (const juce::MouseEvent& e)
{
    if (tooltip != nullptr)
        tooltip->setVisible (false);
    FloatPrecisionTextButton::mouseExit (e);
}

void QVGateDotButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    g.setColour ((*colours)[isButtonDown ? 24 : isMouseOverButton ? 25 : 26]);
    // Taking 15 % of the height off each side leaves a dot 70 % as high as the button.
    g.fillEllipse (floatBounds.reduced (0.15f * floatBounds.getHeight()));
}

//==============================================================================
QVGateSettingsComponent::QVGateSettingsComponent (juce::AudioProcessorValueTreeState& valueTreeState)
    : FloatPrecisionComponent ("GateSettings"),
      thresholdValueLabel ((*colours)[11], juce::Colours::black.withAlpha (0.0f), juce::Colours::black.withAlpha (0.3f), 0.75f)
{
    const auto& names = *componentNames;
    giveTexts (onTickBox, names.gateOn);
    giveTexts (offTickBox, names.gateOff);
    giveTexts (thresholdSlider, names.gateThreshold);
    giveTexts (resetButton, names.gateReset);

    for (auto* label : { &titleLabel, &gateLabel, &onLabel, &offLabel, &thresholdLabel })
        label->setColour (juce::Label::textColourId, (*colours)[11]);

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &gateLabel, &onLabel, &offLabel, &onTickBox, &offTickBox })
        addAndMakeVisible (child);

    // getParameter returns null for an unknown ID; the boxes then stay without attachment, radio
    // group and handler.
    if (auto* enable = valueTreeState.getParameter (gateEnableId.getParamID()))
    {
        enableAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (valueTreeState, gateEnableId.getParamID(), onTickBox);
        // JUCE looks for group members among a button's siblings, so both boxes must already be
        // children of this component. Ticking Off unticks On through the group, and On's
        // attachment passes that to the parameter.
        onTickBox.setRadioGroupId (122, juce::sendNotification);
        offTickBox.setRadioGroupId (122, juce::sendNotification);
        // The attachment follows "On" only: when the parameter turns the gate off, "Off" must show ticked
        // too, and quietly, so that the radio group does not answer back.
        onTickBox.onStateChange = [this] {
            refreshGateActiveUI();
            if (! onTickBox.getToggleState())
                offTickBox.setToggleState (true, juce::dontSendNotification);
        };
        // getValue is normalised to 0..1, so 0.5 separates off from on. The handler above runs
        // only on a change, so a gate that starts off needs its Off box ticked here.
        const bool on = enable->getValue() > 0.5f;
        (on ? onTickBox : offTickBox).setToggleState (true, juce::dontSendNotification);
    }

    addAndMakeVisible (thresholdLabel);
    levelMeter.drawGlow = true;
    addAndMakeVisible (levelMeter);
    addAndMakeVisible (thresholdSlider);
    thresholdAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (valueTreeState, gateThresholdId.getParamID(), thresholdSlider);

    // Added without being made visible, as is the reset tooltip below: both appear only when
    // needed.
    addChildComponent (thresholdValueLabel);
    thresholdSlider.valueLabel = &thresholdValueLabel;
    thresholdValueLabel.numDecimals = 0;
    thresholdValueLabel.trimTrailingZero = false;

    addAndMakeVisible (resetButton);
    addChildComponent (resetTooltip);
    resetButton.tooltip = &resetTooltip;
    resetButton.onClick = [this] {
        // JUCE's slider attachment sets the double-click value to the parameter's default, so this
        // restores the default. The notification carries the new value on to the parameter.
        thresholdSlider.setValue (thresholdSlider.getDoubleClickReturnValue(), juce::sendNotificationAsync);
    };

    // Needed for a gate that starts off: the On box has not changed state, so its handler has not
    // yet dimmed the threshold part.
    refreshGateActiveUI();
}

QVGateSettingsComponent::~QVGateSettingsComponent()
{
    // The handler goes first, so that no state change during teardown runs it. The attachments
    // follow while the controls they refer to still exist, whatever order the members are declared
    // in.
    onTickBox.onStateChange = nullptr;
    enableAttachment.reset();
    thresholdAttachment.reset();
}

void QVGateSettingsComponent::refreshGateActiveUI()
{
    const bool on = onTickBox.getToggleState();
    thresholdLabel.setColour (juce::Label::textColourId, (*colours)[on ? 11 : 13]);
    thresholdSlider.setEnabled (on);
    levelMeter.isActive = on;
    // Setting the plain isActive field redraws nothing by itself.
    levelMeter.repaint();
}

void QVGateSettingsComponent::paint (juce::Graphics& g)
{
    const auto b = floatBounds;
    const float i = 0.01f * b.getHeight();
    const auto body = b.reduced (i);
    const float corner = 0.015f * body.getHeight();
    g.setColour ((*colours)[1]);
    g.fillRoundedRectangle (body, corner);

    // The line is at most one pixel wide and gets thinner below a height of 100. Moving it in by
    // half its width keeps the stroke inside the body.
    const float k = std::min (0.01f * b.getHeight(), 1.0f);
    const auto outline = body.reduced (k / 2.0f);
    g.setColour ((*metronomeColours)[MetronomeColors::popupOutline]);
    g.drawRoundedRectangle (outline.withWidth (std::max (0.0f, outline.getWidth())).withHeight (std::max (0.0f, outline.getHeight())), corner, k);
}

void QVGateSettingsComponent::resized()
{
    const auto b = floatBounds;
    const float x0 = b.getX(), y0 = b.getY(), w = b.getWidth(), h = b.getHeight();
    // The title scales with the parent's height, the other rows with the panel's own; without a
    // parent the panel's height stands in.
    const float parentHeight = getParentComponent() != nullptr ? (float) getParentComponent()->getHeight() : h;
    const auto& f = *fonts;

    const float u = 0.06f * parentHeight;
    // The box is centred 1.2 u below the top: with a parent 500 high, u is 30 and the title runs
    // from 9 to 63.
    titleLabel.setBoundsFloat (x0 + 0.25f * w, y0 + 1.2f * u - 0.9f * u, 0.5f * w, 1.8f * u);
    titleLabel.setFont (f[2].withHeight (1.8f * u));

    const float r = 0.1f * h, row1 = y0 + 0.4f * h, row2 = y0 + 0.7f * h;
    // Row labels end m before the column at l where the controls start: for w = 400 they end at
    // 142 and the controls begin at 152.
    const float l = 0.38f * w, m = 0.025f * w, t = 0.09f * h, c = 3.5f * r, gap = 0.01f * w;

    gateLabel.setBoundsFloat (x0, row1 - r / 2.0f, l - m, r);
    onTickBox.setBoundsFloat (x0 + l, row1 - t / 2.0f, t, t);
    onLabel.setBoundsFloat (x0 + l + t + gap, row1 - r / 2.0f, c, r);
    // Adds up the On box, its gap and its label. At 400 by 200 that gives 152 + 18 + 4 + 70 + 8 =
    // 252, and the Off label ends at 344.
    const float offX = x0 + l + t + gap + c + 0.02f * w;
    offTickBox.setBoundsFloat (offX, row1 - t / 2.0f, t, t);
    offLabel.setBoundsFloat (offX + t + gap, row1 - r / 2.0f, c, r);
    thresholdLabel.setBoundsFloat (x0, row2 - r / 2.0f, l - m, r);

    for (auto* label : { &gateLabel, &onLabel, &offLabel, &thresholdLabel })
        label->setFont (f[2].withHeight (r));

    levelMeter.setBoundsFloat (x0 + l, row2 - 0.012f * h, 0.55f * w, 0.024f * h);

    const float a = 0.125f * h;
    // Most of the slider lies above row2, the meter's centre line. The handle's tip ends about
    // 0.17 a above that line and the meter reaches 0.096 a up, so it points at the meter without
    // covering it.
    thresholdSlider.setBoundsFloat (x0 + l, row2 - 0.9f * a, 0.506f * w, a);
    const float d = 0.75f * a;
    thresholdValueLabel.labelWidth = 2.0f * d;
    thresholdValueLabel.labelHeight = d;
    thresholdValueLabel.labelLift = 0.1f * d;

    const float dot = 0.4f * a;
    // 0.253 w is half the slider's width, which centres the dot under it.
    const float cx = x0 + l + 0.253f * w, cy = row2 + 0.6f * a;
    resetButton.setBoundsFloat (cx - dot / 2.0f, cy - dot / 2.0f, dot, dot);
    const float tipWidth = 5.15f * d;
    // The tooltip lies left of the dot. Its right edge is 0.44 a from the dot's centre and the
    // button's half width is 0.2 a, so they stay 0.24 a apart.
    resetTooltip.setBoundsFloat (cx - 0.44f * a - tipWidth, cy - d / 2.0f, tipWidth, d);
}

//==============================================================================
QVGateSettingsWindow::QVGateSettingsWindow (juce::AudioProcessorValueTreeState& valueTreeState)
    : PopupWrapper (std::make_unique<QVGateSettingsComponent> (valueTreeState))
{
    setName ("Gate");
    // The cast holds because the constructor has just put this very type into content, which
    // remains the owner; the pointer must not be used once content is replaced.
    gateSettingsComponent = static_cast<QVGateSettingsComponent*> (content.get());
    contentHeightFactor = 0.28f;
    quitSizeFactor = 3.0f / 70.0f;
    quitXFactor = -0.25f;
    quitYFactor = -0.7f;
}
