/*
 * Builds and runs the amplifier window on top of the shared base editor, adding the pan knob, the
 * lamp reflection, the sticker with its back panel and the easter-egg lamp. The base constructor
 * lays out and wires the common face before these members exist, so this constructor repeats the
 * steps whose virtual calls could not yet reach the overrides here. User actions go to the
 * processor's values and parameters, and listeners bring changes back to showFrontOrBack,
 * fxLampUpdate and togglePanKnobVisibility. Each placement goes through placeComponents, which
 * also renews the knobs' scaled frames.
 */
#include "product/ToneDialEditor.h"

#include "dsp/utility/PannerProcessor.h"
#include "modules/QV_core/processor/DocumentValues.h"
#include "modules/QV_core/ui/MappedImage.h"

namespace
{
// The lamp's flag is stored in additionalState under this key, so with another string a project
// saved earlier would open with the lamp off.
const juce::Identifier easterEggId { "goToElevenButtonState" };
const juce::Identifier channelConfigId { "channelConfig" };

/** The two reflections of the power lamp on the cabinet, on one transparent canvas of the face's size,
    kept as the piece of it that they cover. */
juce::Image buildLampReflection()
{
    struct ImagePlacement
    {
        juce::Image image;
        juce::Rectangle<float> area;
    };
    const ImagePlacement placements[] = { { getImageFromAssets ("Lamp_reflection_left_jpg"), { 0.0f, 350.0f, 229.0f, 1237.0f } },
                                          { getImageFromAssets ("Lamp_reflection_bottom_jpg"), { 230.0f, 1503.0f, 743.0f, 84.0f } } };
    // The union runs from (0, 350) to (973, 1587), so a piece of 973 x 1237 pixels is kept instead
    // of the whole 2430 x 1740 canvas. Drawing still uses canvas coordinates.
    const auto covered = placements[0].area.getUnion (placements[1].area).getSmallestIntegerContainer();
    return qv::drawCanvasPiece (2430, 1740, covered, [&] (juce::Graphics& g) {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        for (const auto& placement : placements)
            if (placement.image.isValid())
                g.drawImage (placement.image, (int) placement.area.getX(), (int) placement.area.getY(), (int) placement.area.getWidth(),
                             (int) placement.area.getHeight(), 0, 0, placement.image.getWidth(), placement.image.getHeight());
    });
}

// A missing parameter counts as off. The cast to the base class is needed because
// juce::AudioParameterBool declares its own getValue private.
bool isOn (const juce::AudioParameterBool* parameter)
{
    return parameter != nullptr && static_cast<const juce::AudioProcessorParameter*> (parameter)->getValue() >= 0.5f;
}

// Works for any row type with these four fields. The component name has a field of its own here,
// while the base's applyTexts uses the title for both.
template <typename Row>
void applyNamedTexts (juce::Component& control, const Row& row)
{
    control.setName (row.name);
    control.setTitle (row.title);
    control.setDescription (row.description);
    control.setHelpText (row.helpText);
}
} // namespace

ToneDialEditor::ToneDialEditor (ToneDialProcessor& p)
    : ToneDialEditorBaseType (p, getConfig(),
                              std::make_unique<FadeableBypassButton<TonedialColors>> ("PowerSwitchOn_png", "PowerSwitchOff_png",
                                                                                      "PowerSwitchOnOff_png", "PowerSwitchOffOn_png"),
                              std::make_unique<BypassLed> (juce::String ("Lamp_0000_png"), juce::String ("Lamp_0001_png"),
                                                           juce::String ("Lamp_0002_png"))),
      lampReflection (buildLampReflection()),
      panValueLabel ((*productColours)[73], juce::Colours::black.withAlpha (0.0f), juce::Colours::black.withAlpha (0.5f), 0.75f),
      backPanel (p),
      toneDialProcessor (p),
      easterEggLamp (getImageFromAssets ("RZT_easterEgg_png"), false, true, juce::Image())
{
    // The base owns the button; this is a borrowed pointer to the same object with its full type,
    // needed to reach fadeAlpha.
    fadeablePowerButton = dynamic_cast<FadeableBypassButton<TonedialColors>*> (powerButton.get());

    // Absent lamps or switches stand here as null, so a loop over the list must check. The header
    // fixes the length at 11, which has to grow with a new entry.
    frontPanelComponents = { &mainKnob,       powerButton.get(), pedalLamp1.get(),  switch1.get(),     pedalLamp2.get(),
                             switch2.get(),   &lampReflection,   &backPanelSticker, &background,       &easterEggLamp,
                             &tagline };

    // The window always opens on the front; the shared value must say so too, or the sticker's first
    // click would only clear a stale "back" left by the last window.
    toneDialProcessor.backPanelShown.setValue (false);
    backPanelListener = std::make_unique<ValueListener> (toneDialProcessor.backPanelShown,
                                                         [this] (const juce::var& value) { showFrontOrBack ((bool) value); });

    // Reads both parameters afresh and ignores the value passed in, so one function serves both
    // listeners: with reverb off and delay on, the switch is on. The lamp also needs the power, so
    // it can be dark while the switch is on.
    fxLampUpdate = [this] (float) {
        const bool fxOn = isOn (toneDialProcessor.reverbOnParameter) || isOn (toneDialProcessor.delayOnParameter);
        // With a notification this would act like a click and run onClick, which hands the state
        // back to fxSwitchState.
        if (switch2 != nullptr && switch2->getToggleState() != fxOn)
            switch2->setToggleState (fxOn, juce::dontSendNotification);
        if (pedalLamp2 != nullptr)
        {
            pedalLamp2->isLampOn = fxOn && powerButton->getToggleState();
            pedalLamp2->repaint();
        }
    };
    reverbOnListener = std::make_unique<ParameterListener> (toneDialProcessor.reverbOnParameter, fxLampUpdate, true);
    delayOnListener = std::make_unique<ParameterListener> (toneDialProcessor.delayOnParameter, fxLampUpdate, true);

    // Channel counts and the input mode are written on the host's threads: the pan knob follows on the
    // message thread.
    const auto followChannelConfig = [this] (const juce::var&) { togglePanKnobVisibility(); };
    // These functions have a map of their own because the base already keeps one for
    // monoInputModeId in its map, and an entry there would replace it. The header declares this
    // map before its listener, so it outlives the listener.
    guiStateUpdateFunctions[channelConfigId] = [this, followChannelConfig] (const juce::var& v) {
        followChannelConfig (v);
        backPanel.togglePingPongSwitchVisibility();
    };
    guiStateUpdateFunctions[TessikProcessorBase::monoInputModeId] = followChannelConfig;
    panGuiStateListener = std::make_unique<GuiStateListener> (toneDialProcessor.guiState, guiStateUpdateFunctions,
                                                              GuiStateListener::Delivery::onMessageThread);

    addAndMakeVisible (panKnob);
    // The base stacked its controls under the veil before this knob existed. Added now, the knob
    // would otherwise lie above the veil and stay usable while a popup is open.
    panKnob.toBehind (&veil);
    addChildComponent (panValueLabel);
    panValueLabel.numDecimals = 1;
    panValueLabel.trimTrailingZero = false;
    panKnob.valueLabel = &panValueLabel;
    // -100 to 100: a hundredth of the way per arrow, a tenth per page.
    panKnob.keySteps = { 1.0, 2.0, 20.0 };
    // The attachment takes the knob's range and value from the parameter. It is declared after the
    // knob and so destroyed before it, which it needs because it is registered with the slider.
    panAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (valueTreeState, "pan", panKnob);
    panValueLabel.valueFormatter = [] (float value, int) { return panText (value); };

    addAndMakeVisible (panLabel);
    panLabel.setColour (juce::Label::textColourId, (*productColours)[76]);
    // Label and knob overlap slightly, so the knob must be on top to keep the mouse there.
    panLabel.toBehind (&panKnob);
    togglePanKnobVisibility();

    if (switch1 != nullptr)
    {
        // The assignment alone would build the new attachment before destroying an old one,
        // leaving two on the switch for a moment.
        channelAttachment.reset();
        channelAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (valueTreeState, "Channel", *switch1);
    }

    // Inside the base constructor this reached only the base's setPowerLedAlpha. Run again, it
    // brings the power button and the reflection to the current power state without a fade.
    initLEDImageState();
    resized();

    addAndMakeVisible (lampReflection);
    addAndMakeVisible (tagline);
    addAndMakeVisible (backPanelSticker);
    addChildComponent (backPanel);
    addAndMakeVisible (easterEggLamp);
    showFrontOrBack (false);

    if (! toneDialProcessor.additionalState.hasProperty (easterEggId))
        toneDialProcessor.additionalState.setProperty (easterEggId, false, nullptr);
    showEasterEggState();
    easterEggLamp.onClick = [this] { easterEggClicked(); };

    // Each call puts its component at the very bottom, so the list reads from top to bottom and
    // the background, coming last, ends up lowest. The full-face pictures must go below the
    // switches and the power button, which are not listed and stay above them.
    for (juce::Component* c : { static_cast<juce::Component*> (&easterEggLamp), static_cast<juce::Component*> (&mainKnob),
                                static_cast<juce::Component*> (&backPanelSticker), static_cast<juce::Component*> (&backPanel),
                                static_cast<juce::Component*> (&lampReflection), static_cast<juce::Component*> (pedalLamp1.get()),
                                static_cast<juce::Component*> (pedalLamp2.get()), static_cast<juce::Component*> (&tagline),
                                static_cast<juce::Component*> (&background) })
        if (c != nullptr)
            c->toBack();

    // Sticker and processor now share one value: a click on the sticker changes backPanelShown,
    // and backPanelListener then turns the face.
    backPanelSticker.getToggleStateValue().referTo (toneDialProcessor.backPanelShown);

    resampledComponents.add (&backPanel);
    resampledComponents.add (&backPanelSticker);
    resampledComponents.add (&lampReflection);
    resampledComponents.add (&tagline);
    resampledComponents.addArray (backPanel.resampledParts());
    if (pedalLamp1 != nullptr)
        resampledComponents.add (pedalLamp1.get());
    if (pedalLamp2 != nullptr)
        resampledComponents.add (pedalLamp2.get());
    // Replaces the thread object the base made when these components were not yet in the list. The
    // call after it gives them the current retina flag.
    resamplingThread = std::make_unique<ResamplingThread> (resampledComponents, "Main Resampling Thread");
    setRetinaValueForAllComponents();

    setAccessibilityTexts();
    // The width has not changed since the base's last placement, so placeComponents would skip the
    // resampling and the newly listed pictures would have no scaled version. This flag forces one
    // more run.
    firstPlacement = true;
    resized();
    setAccessibilityFocusOrder();

    fxLampUpdate (0.0f);
    // Replaces the click handler from the base's setLambdas. The click no longer refreshes the
    // lamp itself; that is left to fxLampUpdate.
    if (switch2 != nullptr)
        switch2->onClick = [this] {
            if (toneDialProcessor.fxSwitchState != nullptr)
                toneDialProcessor.fxSwitchState->setFxState (switch2->getToggleState());
        };
}

void ToneDialEditor::placeComponents()
{
    // The base places the controls and resamples the listed pictures. The main knob is not in that
    // list, so its frames are handled separately afterwards.
    ToneDialEditorBaseType::placeComponents();
    scaleFilmStrips();
}

void ToneDialEditor::scaleFilmStrips()
{
    // The knobs' frames are scaled like the other pictures: drawn straight from their full-size frames,
    // the fine rings of the brushed caps beat against the screen's pixels. The back panel's knobs get
    // their frames when the panel shows, so that opening the window does not wait for them, and a hidden
    // panel keeps no frames of a size the window no longer has.
    const auto scale = (double) getWidth() / 2430.0;
    for (auto* knob : { &mainKnob, &backPanel.reverbLevelKnob, &backPanel.reverbSizeKnob, &backPanel.delayTimeKnob, &backPanel.delayNoteKnob,
                        &backPanel.delayFeedbackKnob, &backPanel.delayLevelKnob })
    {
        knob->setIsRetina (isRetina);
        // The main knob counts as shown even behind the back panel, so turning back to the front
        // needs no new frames.
        const bool shown = knob == &mainKnob || backPanel.isVisible();
        // A hidden knob whose frames still fit keeps them, so reopening the panel is quick. If the
        // panel closes at a width of 810 (scale 1/3) and the window grows to 1215 (scale 1/2), its
        // knobs drop their frames and get new ones at the next showing.
        if (isRetina)
            knob->releaseFrames();
        else if (shown && ! knob->usesScaledFrames (scale))
            knob->useScaledFrames (scale);
        else if (! shown && ! knob->usesScaledFrames (scale))
            knob->releaseFrames();
        knob->repaint();
    }
}

ToneDialEditor::~ToneDialEditor()
{
    // The knob only borrows its look and its value label. Letting go of both here keeps the
    // teardown independent of the order in which the members are declared.
    panKnob.setLookAndFeel (nullptr);
    panKnob.valueLabel = nullptr;
}

juce::String ToneDialEditor::panText (float value)
{
    // The host's text for the same value, with a plainer centre.
    return qv::PannerProcessor::panValueToText (value, "C");
}

void ToneDialEditor::togglePanKnobVisibility()
{
    // Asks the processor instead of using the value a listener delivers, because one of the two
    // properties that lead here is the mono input mode and not the channel configuration.
    const bool shown = toneDialProcessor.getChannelConfig() == 2;
    for (juce::Component* c : { static_cast<juce::Component*> (&panKnob), static_cast<juce::Component*> (&panLabel) })
    {
        c->setVisible (shown);
        c->setEnabled (shown);
    }
}

void ToneDialEditor::showFrontOrBack (bool back)
{
    for (auto* c : frontPanelComponents)
        if (c != nullptr)
        {
            c->setVisible (! back);
            c->setEnabled (! back);
        }
    // The order of the conditions matters: loadPicture must run on retina displays too, where only
    // the rescaling is skipped.
    if (back && backPanel.loadPicture() && ! isRetina)
    {
        backPanel.setResamplingFinished (false);
        ResamplingThread::rescale (backPanel);
        backPanel.setResamplingFinished (true);
    }
    // The panel must be visible before scaleFilmStrips runs, since that checks isVisible and would
    // treat the panel's knobs as hidden and make no frames.
    backPanel.setVisible (back);
    backPanel.setEnabled (back);
    if (back)
        scaleFilmStrips();
}

void ToneDialEditor::showEasterEggState()
{
    // The child state comes from the host's project: what is no flag there leaves the lamp off.
    easterEggLamp.isLampOn = qv::documentFlag (toneDialProcessor.additionalState.getProperty (easterEggId)).value_or (false);
    easterEggLamp.repaint();
}

void ToneDialEditor::easterEggClicked()
{
    easterEggLamp.isLampOn = ! easterEggLamp.isLampOn;
    easterEggLamp.repaint();
    toneDialProcessor.additionalState.setProperty (easterEggId, easterEggLamp.isLampOn, nullptr);
}

void ToneDialEditor::refreshAfterStateRestore()
{
    ToneDialEditorBaseType::refreshAfterStateRestore();
    // A restore can change the stored flag and the effect parameters, so both lamps are worked out
    // again from the processor. The base posts this call to the message thread.
    showEasterEggState();
    fxLampUpdate (0.0f);
}

int ToneDialEditor::getControlParameterIndex (juce::Component& control)
{
    // Controls are matched by address, so an absent switch1 (null) matches nothing. A lamp and its
    // label share one parameter. The FX switch is left out because it stands for two parameters,
    // and it ends at the base's -1.
    const std::pair<juce::Component*, const char*> table[] = {
        { switch1.get(), "Channel" },
        { &panKnob, "pan" },
        { &backPanel.reverbLevelKnob, "reverb" },
        { &backPanel.reverbSizeKnob, "reverbSize" },
        { &backPanel.delayTimeKnob, "Delay-Time" },
        { &backPanel.delayNoteKnob, "Delay-Note" },
        { &backPanel.delayFeedbackKnob, "Delay-Feedback" },
        { &backPanel.delayLevelKnob, "Delay-Level" },
        { &backPanel.syncToggle, "Delay-Sync" },
        { &backPanel.pingPongToggle, "Delay-Ping-Pong" },
        { &backPanel.reverbLamp, "reverbOn" },
        { &backPanel.reverbLabel, "reverbOn" },
        { &backPanel.delayLamp, "Delay-On" },
        { &backPanel.delayLabel, "Delay-On" },
    };
    for (const auto& [component, id] : table)
        if (component == &control)
        {
            const auto* parameter = valueTreeState.getParameter (id);
            return parameter != nullptr ? parameter->getParameterIndex() : -1;
        }
    return ToneDialEditorBaseType::getControlParameterIndex (control);
}

void ToneDialEditor::setAccessibilityTexts()
{
    ToneDialEditorBaseType::setAccessibilityTexts();
    const auto& names = *productNames;
    applyNamedTexts (panKnob, names.panTexts);
    applyNamedTexts (backPanelSticker, names.fxPanelButtonTexts);
    applyNamedTexts (backPanel.reverbLabel, names.reverbLabelTexts);
    applyNamedTexts (backPanel.reverbLamp, names.reverbSwitchTexts);
    applyNamedTexts (backPanel.reverbSizeKnob, names.reverbSizeTexts);
    applyNamedTexts (backPanel.reverbLevelKnob, names.reverbLevelTexts);
    applyNamedTexts (backPanel.delayLabel, names.delayLabelTexts);
    applyNamedTexts (backPanel.delayLamp, names.delaySwitchTexts);
    applyNamedTexts (backPanel.delayTimeKnob, names.delayTimeMsTexts);
    applyNamedTexts (backPanel.delayNoteKnob, names.delayTimeNoteTexts);
    applyNamedTexts (backPanel.delayFeedbackKnob, names.delayFeedbackTexts);
    applyNamedTexts (backPanel.delayLevelKnob, names.delayLevelTexts);
    applyNamedTexts (backPanel.syncToggle, names.delaySyncTexts);
    applyNamedTexts (backPanel.pingPongToggle, names.delayPingPongTexts);
}

void ToneDialEditor::setAccessibilityFocusOrder()
{
    int order = 1;
    for (juce::Component* c : { static_cast<juce::Component*> (&mainKnob), static_cast<juce::Component*> (powerButton.get()),
                                static_cast<juce::Component*> (switch1.get()), static_cast<juce::Component*> (switch2.get()),
                                static_cast<juce::Component*> (&backPanelSticker), static_cast<juce::Component*> (&inputFader),
                                static_cast<juce::Component*> (&outputFader), static_cast<juce::Component*> (&panKnob),
                                static_cast<juce::Component*> (&startRecordingButton), static_cast<juce::Component*> (&recordingFolderButton),
                                static_cast<juce::Component*> (&metronomeButton), static_cast<juce::Component*> (&tunerButton),
                                static_cast<juce::Component*> (&irComboBox), static_cast<juce::Component*> (&menuButton) })
    {
        if (c != nullptr)
            c->setExplicitFocusOrder (order);
        // Counts on for an absent control too, so the others keep their numbers: without switch1,
        // switch2 is still 4.
        ++order;
    }
    // The list above uses 1 to 14. A control added there must raise this start as well, or two
    // controls share a number.
    backPanel.setAccessibilityFocusOrder (15);
}

void ToneDialEditor::placeSkeuomorphicComponents()
{
    // Has to be set here and not once in the constructor: the base's placeComponents writes 0.57
    // just before each call of this method.
    burgerMenuTopFactor = 0.555f;
    const auto W = (float) getWidth(), H = (float) getHeight();
    // Positions are shares of the face. On the 2430 x 1740 canvas, switch1 below comes to x 946, y
    // 840, 240 wide and 236 high.
    const auto place = [W, H] (FloatPrecisionPositioner& c, float x, float y, float w, float h) {
        c.setBoundsFloat (x * W, y * H, w * W, h * H);
    };

    // The lamp pictures carry their position on the full canvas, so they must cover the whole face
    // to land in the right spot.
    if (pedalLamp1 != nullptr)
        place (*pedalLamp1, 0.0f, 0.0f, 1.0f, 1.0f);
    if (pedalLamp2 != nullptr)
        place (*pedalLamp2, 0.0f, 0.0f, 1.0f, 1.0f);
    place (*powerButton, 0.1292181f, 0.34310344f, 0.1909465f, 0.33505747f);
    if (switch1 != nullptr)
        place (*switch1, 0.3893004f, 0.48275861f, 0.09876543f, 0.13563219f);
    if (switch2 != nullptr)
        place (*switch2, 0.52098763f, 0.48275861f, 0.1037037f, 0.13563219f);
    place (mainKnob, 0.6823045f, 0.3816092f, 0.24197531f, 0.3137931f);
    place (lampReflection, 0.0f, 0.0f, 1.0f, 1.0f);
    place (tagline, 0.0f, 0.0f, 1.0f, 1.0f);
    place (backPanelSticker, 0.78683126f, 0.7241379f, 0.19012345f, 0.11034483f);
    backPanel.setBounds (0, 0, getWidth(), getHeight());
    place (backPanel, 0.0f, 0.0f, 1.0f, 1.0f);
    place (easterEggLamp, 0.85144031f, 0.6775862f, 0.03786008f, 0.04597701f);

    mainKnob.valueLabelXFactor = 0.47f;
    mainKnob.valueLabelYFactor = -0.07f;

    // The knob is a square centred on the meter line; 0.9545 has to match getMeterCenterY in the
    // header. At 810 x 580 its side is about 28 pixels and its right edge is near x 427.
    const auto s = 0.035f * W;
    panKnob.setBoundsFloat (0.51f * W - s / 2.0f, 0.9545f * H - s / 2.0f, s, s);

    // At 810 x 580 the label starts near x 420, about 7 pixels inside the knob's right edge.
    const auto h = 0.0285f * H;
    panLabel.setBoundsFloat (0.51f * W + 0.43f * h, 0.9545f * H - h / 2.0f, 3.0f * h, h);
    panLabel.setFont ((*productFonts)[2].withHeight (h));

    const auto v = 0.85f * s;
    panValueLabel.labelWidth = 1.76f * v;
    panValueLabel.labelHeight = v;
    panValueLabel.labelLift = 0.2f * v;
    panKnob.knobLabelXFactor = 0.53f;
    panKnob.knobLabelYFactor = -0.07f;
}

void ToneDialEditor::setPowerLedAlpha (float alpha)
{
    // Called with 0 to 1 on each step of the base's fade, so the button and the reflection
    // brighten together. After the delay, step 26 of 52 gives 0.5; switching off goes straight to
    // 0 with this product's Config.
    if (fadeablePowerButton != nullptr)
    {
        fadeablePowerButton->fadeAlpha = alpha;
        fadeablePowerButton->repaint();
    }
    lampReflection.setAlpha (alpha);
}
