/*
 * Builds a fixed-size panel of knobs, toggles and one combo box and ties each to its setting. Most
 * controls are bound to properties of the module tree through addPropertyKnob and
 * addPropertyToggle; amount and depth follow audio parameters through attachments instead. The
 * constructor creates and binds everything, then sets the size, which leads to resized(). That
 * method places only sliders, buttons and the combo box, as the labels are attached to them, and
 * paint() derives two of its frames from the resulting positions.
 */
#include "dsp/panels/DoublerComponent.h"

#include "dsp/base/ModulePanelControls.h"
#include "modules/QV_core/processor/QVIdentifiers.h"

#include <tuple>

namespace qv
{

// Each attachment needs a finished slider, so the header declares the slider before its
// attachment. Members are destroyed in reverse, so the attachment also lets go before its slider
// dies.
DoublerComponent::DoublerComponent (TessikProcessorModuleBase& module, juce::AudioParameterFloat& amountParameter,
                                    juce::AudioParameterFloat& depthParameter)
    : TessikProcessorModuleEditorBase (module),
      amountAttachment (amountParameter, amount.slider),
      depthAttachment (depthParameter, depth.slider)
{
    using D = DoublerProcessor;

    // The numbers are minimum, maximum, step and double-click value: Pitch Max, for example, runs
    // from 12 to 20 in steps of 0.01 and returns to 18.
    addPropertyKnob (pitchLeft, "Pitch Left Cents", D::pitchLeftId, -100.0, 100.0, 0.01, 0.0);
    addPropertyKnob (pitchRight, "Pitch Right Cents", D::pitchRightId, -100.0, 100.0, 0.01, 0.0);
    addPropertyKnob (pitchMax, "Pitch Max Cents", D::pitchMaxId, 12.0, 20.0, 0.01, 18.0);
    addPropertyKnob (delayRampTime, "Delay Ramp Time", D::delayRampTimeId, 3.0, 50.0, 0.01, 30.0);
    addPropertyKnob (delayLeft, "Delay Left", D::delayLeftId, 0.0, 30.0, 0.01, 0.0);
    addPropertyKnob (delayRight, "Delay Right", D::delayRightId, 0.0, 30.0, 0.01, 0.0);
    addPropertyKnob (panLeft, "Pan Left", D::panLeftId, -1.0, 1.0, 0.1, -1.0);
    addPropertyKnob (panRight, "Pan Right", D::panRightId, -1.0, 1.0, 0.1, 1.0);
    addPropertyKnob (wetTrim, "Wet Trim", D::wetTrimDBId, -12.0, 0.0, 0.1, 0.0);
    addPropertyKnob (wetGain, "Wet Gain", D::wetGainId, 0.0, 1.0, 0.01, 0.5);
    addPropertyKnob (dryGain, "Dry Gain", D::dryGainId, 0.0, 1.0, 0.01, 0.0);
    addPropertyToggle (muteLeft, "Mute L", D::mute1Id);
    addPropertyToggle (muteLeftHalf, "Mute L 0.5", D::mute1_05Id);
    addPropertyToggle (muteRight, "Mute R", D::mute2Id);
    addPropertyToggle (muteRightHalf, "Mute R 0.5", D::mute2_05Id);
    addPropertyToggle (bypassPitchers, "Bypass Pitchers", D::bypassPitchersId);
    addPropertyToggle (bypassModulators, "Bypass Modulators", D::bypassModulatorsId);
    addPropertyKnob (modDepth, "Mod Depth", D::modDepthId, 0.0, 1.0, 0.01, 0.0);
    addPropertyKnob (modStart, "Mod Start", D::modDepthStartId, 0.0, 1.0, 0.01, 0.5);
    addPropertyKnob (modMax, "Mod Max", D::modDepthMaxId, 0.0, 1.0, 0.01, 1.0);
    addPropertyKnob (modMaxDelay, "Mod Max Delay", D::modMaxDelayLengthId, 5.0, 50.0, 0.1, 10.0);
    addPropertyKnob (modLfoFreq, "Mod LFO Freq", D::modLfoFreqId, 0.01, 0.5, 0.01, 0.05);
    // The only knob with a middle value: 1000, where the arithmetic middle of 100 to 10000 would
    // be 5050.
    addPropertyKnob (allPassFreq, "Allpass Freq", D::allPassFreqId, 100.0, 10000.0, 1.0, 1000.0, 1000.0);
    addPropertyToggle (bypassAllPass, "Bypass Allpass", D::bypassAllPassId);
    addPropertyToggle (polarity, "Polarity", D::polarityId);

    for (auto* followsOnly : { &pitchLeft, &pitchRight, &panLeft, &panRight, &wetGain, &modDepth })
        followsOnly->slider.setEnabled (false);

    // These two get no property binding and no range here; both come from the parameters through
    // the attachments.
    panel::addLabelledKnob (*this, amount.label, amount.slider, "Amount", lookAndFeel);
    panel::addLabelledKnob (*this, depth.label, depth.slider, "Depth", lookAndFeel);

    addAndMakeVisible (windowLabel);
    panel::attachCentredLabel (windowLabel, "Window", window);
    addAndMakeVisible (window);
    // The property holds the item ID, not the index, so Welch is stored as 2. IDs start at 1
    // because a ComboBox uses 0 for no selection; renumbering them would change what a saved state
    // selects.
    window.addItem ("Hann", 1);
    window.addItem ("Welch", 2);
    window.addItem ("Sine", 3);
    // The box shares the property's Value, so changes pass both ways without a listener here.
    window.getSelectedIdAsValue().referTo (moduleState.getPropertyAsValue (D::windowId, nullptr));
    window.setLookAndFeel (&lookAndFeel);

    setLookAndFeel (&lookAndFeel);
    // Comes last because setSize calls resized(), which places the controls set up above.
    setSize (700, 810);
}

DoublerComponent::~DoublerComponent()
{
    // The Component base outlives the lookAndFeel member, so its pointer to it must be cleared
    // here. The child controls need no such step: they are declared after lookAndFeel and are
    // destroyed before it.
    setLookAndFeel (nullptr);
}

void DoublerComponent::addPropertyKnob (Knob& knob, const char* text, const juce::Identifier& property, double minimum,
                                        double maximum, double step, double doubleClickValue, std::optional<double> midValue)
{
    panel::addLabelledKnob (*this, knob.label, knob.slider, text, lookAndFeel);
    panel::bindToProperty (knob.slider, moduleState, { text, property, minimum, maximum, step, doubleClickValue, midValue });
}

void DoublerComponent::addPropertyToggle (Toggle& toggle, const char* text, const juce::Identifier& property)
{
    addAndMakeVisible (toggle.label);
    // The label is attached to the button, so resized() sets the button's bounds only and the
    // label follows.
    panel::attachCentredLabel (toggle.label, text, toggle.button, true);
    addAndMakeVisible (toggle.button);
    panel::bindToProperty (toggle.button, moduleState, property);
    toggle.button.setLookAndFeel (&lookAndFeel);
}

void DoublerComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    // Frames group the middle controls, the modulation strip and the all-pass stage. They follow the
    // attached labels, whose height comes from the label font.
    const int third = getWidth() / 3;
    const int middleTop = amount.label.getY() - 10;
    g.setColour (juce::Colours::green.darker (0.4f));
    g.drawRect (juce::Rectangle<int> (third, middleTop, third, depth.slider.getBottom() + 20 - middleTop), 2);

    g.setColour (juce::Colours::blue.darker (0.4f));
    // At 135 px the frame is 29 px taller than modulationStripHeight, which leaves room for the
    // labels above the strip's knobs. A change of the strip's height has to be matched here.
    g.drawRect (getLocalBounds().removeFromBottom (135), 1);

    const auto allPassTopLeft = allPassFreq.label.getPosition();
    g.setColour (juce::Colours::purple.darker (0.4f));
    // Width and height are the far edges less the top left corner of the knob's label, so the
    // frame moves with the all-pass controls.
    g.drawRect (juce::Rectangle<int> (allPassTopLeft.x, allPassTopLeft.y,
                                      bypassAllPass.button.getRight() - 8 - allPassTopLeft.x,
                                      allPassFreq.slider.getBottom() + 8 - allPassTopLeft.y),
                1);
}

void DoublerComponent::resized()
{
    using panel::centredIn;

    // Each removeFrom call cuts a piece off its rectangle and leaves the rest, so the order of the
    // calls is the layout. At 700 px the outer left and middle columns are 233 px wide and the
    // right one takes the remaining 234.
    auto area = getLocalBounds();
    auto strip = area.removeFromBottom (modulationStripHeight);
    auto left = area.removeFromLeft (getWidth() / 3);
    auto middle = area.removeFromLeft (getWidth() / 3);
    auto right = area;

    // Voices: the same rows on both sides.
    for (auto [column, pitch, delay, pan] : { std::tuple { &left, &pitchLeft, &delayLeft, &panLeft },
                                             std::tuple { &right, &pitchRight, &delayRight, &panRight } })
    {
        // The pointer makes these cuts act on left and right themselves: both columns lose 160 +
        // 140 + 140 = 440 px, and the toggles below start from there.
        pitch->slider.setBounds (centredIn (column->removeFromTop (160), 100, 100));
        delay->slider.setBounds (centredIn (column->removeFromTop (140), 80, 80));
        pan->slider.setBounds (centredIn (column->removeFromTop (140), 80, 80));
    }

    for (auto* toggle : { &muteLeft, &muteLeftHalf, &bypassPitchers, &bypassModulators })
        toggle->button.setBounds (centredIn (left.removeFromTop (40), 40, 40));

    // Both share the corner that is left: the knob at its right, the choice at its left.
    pitchMax.slider.setBounds (centredIn (juce::Rectangle<int> (left).removeFromTop (60).removeFromRight (80), 80, 80));
    // Cutting from a copy keeps left whole, so knob and box start at the same height. Their 80 and
    // 120 px fit side by side in the 233 px column.
    window.setBounds (centredIn (juce::Rectangle<int> (left).removeFromTop (65).removeFromLeft (120), 80, 40));

    for (auto* toggle : { &muteRight, &muteRightHalf })
        toggle->button.setBounds (centredIn (right.removeFromTop (40), 40, 40));

    // The right column has two toggles above this point, the left one four, so 80 px more height
    // is left for the all-pass stage. The copy lets the toggles beside the knob start from the
    // same top edge.
    allPassFreq.slider.setBounds (centredIn (juce::Rectangle<int> (right).removeFromLeft (100), 100, 100));
    auto allPassToggles = right;
    allPassToggles.removeFromTop (20);
    allPassToggles.removeFromLeft (200);
    bypassAllPass.button.setBounds (centredIn (allPassToggles.removeFromTop (40), 40, 40));
    polarity.button.setBounds (centredIn (allPassToggles.removeFromTop (40), 40, 40));

    // Leaves room above the amount knob for its label and the top edge of the frame drawn in
    // paint().
    middle.removeFromTop (30);
    amount.slider.setBounds (centredIn (middle.removeFromTop (160), 120, 120));
    depth.slider.setBounds (centredIn (middle.removeFromTop (220), 100, 100));

    for (auto [height, leftKnob, rightKnob] : { std::tuple { 130, &delayRampTime, &wetTrim },
                                               std::tuple { 120, &dryGain, &wetGain } })
    {
        auto row = middle.removeFromTop (height);
        // Cutting rows off the top leaves middle's width alone, so both rows split at the same x.
        leftKnob->slider.setBounds (centredIn (row.removeFromLeft (middle.getWidth() / 2), 100, 100));
        rightKnob->slider.setBounds (centredIn (row, 100, 100));
    }

    // Four cells of a fifth of the width, 140 px at 700, are cut off; the last knob takes what
    // remains, including any rounding remainder.
    const int cellWidth = getWidth() / 5;
    for (auto* knob : { &modDepth, &modStart, &modMax, &modMaxDelay })
        knob->slider.setBounds (centredIn (strip.removeFromLeft (cellWidth), 100, 100));
    modLfoFreq.slider.setBounds (centredIn (strip, 100, 100));
}

} // namespace qv
