/*
 * Implements the metronome's toolbar button, its popup and the speed trainer's popup. The popups
 * hold no timing or sound code: each control updates its neighbours and then calls a hook such as
 * playButtonClicked() or jumpValueChanged(). The tempo lives in two sliders, bpmSlider and
 * bpmValueSlider, that copy each other's value as whole numbers. Buttons with a selected look need
 * isSelected, resetIcon() and repaint() together. Layout is computed in placeComponents() as
 * fractions of the popup's width and height.
 */
#include "modules/QV_core/practice/ui/MetronomeControls.h"

#include "modules/QV_core/practice/ui/TunerControls.h"

MetronomeAnimatedIconButton::MetronomeAnimatedIconButton()
    : SVGToggleButton ("Metronome", "metronome_button_off_svg", "metronome_button_on_svg"),
      activeRightDrawable (qv::drawableFromResource ("metronome_active_right_svg"))
{
}

// A right click only starts or stops the clicks; it neither presses the button nor opens the popup.
void MetronomeAnimatedIconButton::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown() && ! qv::isKitFilteredMouseEvent (e))
        SVGToggleButton::mouseDown (e);
    // Reached by every press, including right clicks and those the filter keeps from the base
    // class.
    additionalOnMouseDown();
}

void MetronomeAnimatedIconButton::mouseUp (const juce::MouseEvent& e)
{
    // The right button acts on release. Its press never reached the base class, so its release
    // must not either; the filter below is applied on both sides for the same reason.
    if (e.mods.isRightButtonDown())
    {
        onRightClick();
        return;
    }
    if (! qv::isKitFilteredMouseEvent (e))
        SVGToggleButton::mouseUp (e);
}

void MetronomeAnimatedIconButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto r = floatBounds;
    auto x = r.getX();
    juce::Drawable* picture = nullptr;
    // While animating, hover and press have no effect on the picture; animationFrame alone picks
    // one of the two.
    if (isAnimating)
    {
        if (animationFrame)
        {
            picture = activeRightDrawable.get();
            // The picture's box is 0.91 of the width. Shifting it by the remaining 0.09 puts it
            // against the right edge: in a button 100 wide the box goes from 0..91 to 9..100, so
            // alternating frames swing sideways.
            x += 0.09f * r.getWidth();
        }
        else
        {
            picture = hoverDrawable.get();
        }
    }
    else
    {
        picture = (isHighlighted || isDown ? hoverDrawable : normalDrawable).get();
    }

    // A drawable that is absent leaves the button blank. onlyReduceInSize keeps the picture from
    // growing past its natural size in a large button.
    if (picture != nullptr)
        picture->drawWithin (g, { x, r.getY(), 0.91f * r.getWidth(), r.getHeight() },
                             juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
}

//==============================================================================
MetronomePopupWindow::MetronomePopupWindow()
{
    setName ("Metronome");
    drawLogo = false;
    setAccessibilityTexts();
    addComponents();
    // Added after the controls, so it lies in front of them once shown; it starts hidden.
    addChildComponent (innerVeil);
    installActions();
    setPaintingIsUnclipped (true);
    // Without focus the popup would not receive the keys that keyPressed() handles.
    setWantsKeyboardFocus (true);
}

void MetronomePopupWindow::setAccessibilityTexts()
{
    const auto& n = *names;
    // Both tempo sliders carry the same text, since they edit the same value.
    qv::applyTexts (bpmValueSlider, n.metronomeBpm);
    qv::applyTexts (bpmSlider, n.metronomeBpm);
    qv::applyTexts (bpmPlusButton, n.increaseBpm);
    qv::applyTexts (bpmMinusButton, n.decreaseBpm);
    qv::applyTexts (tapTempoButton, n.tapTempo);
    qv::applyTexts (playButton, n.startMetronome);
    qv::applyTexts (pauseButton, n.stopMetronome);
    qv::applyTexts (beatsPlusButton, n.increaseBeats);
    qv::applyTexts (beatsMinusButton, n.decreaseBeats);
    qv::applyTexts (volumeSlider, n.metronomeVolume);
    qv::applyTexts (noteButton, n.noteValue);
    qv::applyTexts (trainerButton, n.speedTrainer);
    qv::applyTexts (soundButton, n.metronomeTone);
    qv::applyTexts (volumeButton, n.metronomeVolumeButton);
}

void MetronomePopupWindow::addComponents()
{
    // Later children lie in front: bpmValueSlider comes after bpmValueLabel, whose bounds it
    // shares, and so gets the presses made on the number.
    for (auto* child : std::initializer_list<juce::Component*> { &bpmTextLabel, &bpmValueLabel, &bpmValueSlider,
                                                                &tapTempoButton, &playButton })
        addAndMakeVisible (child);
    // Hidden at first, since it occupies the same place as playButton; the two click handlers keep
    // one of them visible.
    addChildComponent (pauseButton);
    for (auto* child : std::initializer_list<juce::Component*> {
             &bpmSlider, &bpmMinusButton, &bpmPlusButton, &dotsComponent, &beatsLabel, &beatsTxtLabel, &beatsMinusButton,
             &beatsPlusButton, &noteButton, &trainerButton, &soundButton, &volumeButton })
        addAndMakeVisible (child);
    addChildComponent (volumeSlider);

    setQuitButton (new TunerQuitButton());

    // An interval of zero makes the slider continuous, which is why its readers cast the value to
    // int.
    bpmSlider.setRange (minimumBpm, maximumBpm, 0.0);
    // Asynchronous, so the notice of the starting tempo is delivered after the constructor has
    // gone on to installActions() and the handler exists.
    bpmSlider.setValue (120, juce::sendNotificationAsync);
    volumeSlider.setRange (-24.0, 12.0, 0.0);
    volumeSlider.setValue (0.0, juce::sendNotificationAsync);
    bpmValueSlider.attachValueLabel (&bpmValueLabel);

    bpmValueLabel.setColour (juce::Label::textColourId, (*metronomeColours)[9]);
    for (auto* label : { &bpmTextLabel, &beatsTxtLabel, &beatsLabel })
        label->setColour (juce::Label::textColourId, (*metronomeColours)[0]);
}

// Only the look changes here: trainerButtonClicked() is not called, so an owner has to learn of
// the deselection from the hook of the button that caused it.
void MetronomePopupWindow::deselectTrainerButton()
{
    trainerButton.isSelected = false;
    trainerButton.resetIcon();
    trainerButton.repaint();
}

void MetronomePopupWindow::closeVolumeSlider()
{
    // A hidden slider means volumeButton is already unselected, so there is nothing to redraw.
    if (! volumeSlider.isVisible())
        return;
    volumeButton.isSelected = false;
    volumeButton.resetIcon();
    volumeButton.repaint();
    volumeSlider.setVisible (false);
}

void MetronomePopupWindow::stepBpm (int delta)
{
    // The cast drops any fraction a drag has left: from 120.7, a step up gives 121 and a step down
    // 119. The slider's range stops steps at the ends.
    bpmSlider.setValue ((int) (bpmSlider.getValue() + delta), juce::sendNotificationAsync);
}

void MetronomePopupWindow::installActions()
{
    tapTempoButton.onClick = [this] { tapTempoButtonClicked(); };
    // The buttons are swapped before the hook runs, and whatever the hook does, the swap stands
    // unless it is undone from there.
    playButton.onClick = [this] {
        playButton.setVisible (false);
        pauseButton.setVisible (true);
        playButtonClicked();
    };
    pauseButton.onClick = [this] {
        playButton.setVisible (true);
        pauseButton.setVisible (false);
        // Clears the lit beat before the hook, so none stays marked after stopping.
        dotsComponent.setNoActiveDot();
        pauseButtonClicked();
    };
    // The hook receives the wanted count, while refreshBeatsButtons() reads numberOfBeats
    // afterwards. The label therefore shows the new count only if numberOfBeats has been updated
    // by the time the hook returns.
    beatsPlusButton.onClick = [this] {
        beatsButtonClicked (numberOfBeats + 1);
        refreshBeatsButtons();
    };
    beatsMinusButton.onClick = [this] {
        beatsButtonClicked (numberOfBeats - 1);
        refreshBeatsButtons();
    };
    dotsComponent.accentDotClicked = [this] (int index) { accentDotClicked (index); };
    // Note and sound both put away the volume slider and the trainer's selection first, so their
    // hooks start with neither showing.
    noteButton.onClick = [this] {
        closeVolumeSlider();
        deselectTrainerButton();
        noteButtonClicked();
    };
    trainerButton.onClick = [this] {
        closeVolumeSlider();
        trainerButton.isSelected = ! trainerButton.isSelected;
        trainerButton.resetIcon();
        trainerButton.repaint();
        trainerButtonClicked();
    };
    soundButton.onClick = [this] {
        closeVolumeSlider();
        deselectTrainerButton();
        soundButtonClicked();
    };
    volumeButton.onClick = [this] {
        // The slider's visibility decides, not isSelected, so the button's look is always set from
        // what is on screen.
        const bool show = ! volumeSlider.isVisible();
        volumeButton.isSelected = show;
        volumeButton.resetIcon();
        volumeButton.repaint();
        volumeSlider.setVisible (show);
        deselectTrainerButton();
        volumeButtonClicked();
    };
    // Copies the tempo to bpmValueSlider, whose handler below copies it back. The exchange ends
    // because a juce::Slider sends no notification when set to the value it already has.
    bpmSlider.onValueChange = [this] {
        const auto bpm = (int) bpmSlider.getValue();
        bpmValueSlider.setValue (bpm, juce::sendNotificationAsync);
        bpmSliderValueChanged (bpm);
        // The step buttons go dead at the limits: at minimumBpm only plus works, at maximumBpm
        // only minus.
        bpmMinusButton.setEnabled (bpm > minimumBpm);
        bpmPlusButton.setEnabled (bpm < maximumBpm);
    };
    // A tempo entered here reaches bpmSliderValueChanged() directly and, if it moves bpmSlider,
    // once more from that slider's handler, so the hook must accept the same bpm twice.
    bpmValueSlider.onValueChangeExtra = [this] {
        const auto bpm = (int) bpmValueSlider.getValue();
        bpmSlider.setValue (bpm, juce::sendNotificationAsync);
        bpmSliderValueChanged (bpm);
    };
    volumeSlider.onValueChange = [this] { volumeValueChanged ((float) volumeSlider.getValue()); };
    bpmMinusButton.onClick = [this] { stepBpm (-1); };
    bpmPlusButton.onClick = [this] { stepBpm (1); };
}

void MetronomePopupWindow::refreshBeatsButtons()
{
    // The count runs from 2 to 13. Every branch sets both buttons, so going from 13 back to 12
    // enables plus again.
    if (numberOfBeats <= 2)
    {
        beatsMinusButton.setEnabled (false);
        beatsPlusButton.setEnabled (true);
    }
    else if (numberOfBeats >= 13)
    {
        beatsMinusButton.setEnabled (true);
        beatsPlusButton.setEnabled (false);
    }
    else
    {
        beatsMinusButton.setEnabled (true);
        beatsPlusButton.setEnabled (true);
    }
    beatsLabel.setText (juce::String (numberOfBeats), juce::dontSendNotification);
}

void MetronomePopupWindow::mouseUp (const juce::MouseEvent& e)
{
    QVPopupWindow::mouseUp (e);
    // Called before the volume slider is closed, so the hook can still tell whether it was open.
    backgroundClicked();
    closeVolumeSlider();
}

// The keys themselves are matched: a test on the end of the key's description also took the arrow keys
// ("cursor left" ends in "t") for the tap key.
bool MetronomePopupWindow::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    // Plain keys move by 10, with Command (Ctrl outside macOS) by 1: from 120, "=" gives 130 and
    // Command with "=" gives 121.
    const auto step = key.getModifiers().isCommandDown() ? 1 : 10;
    if (code == 't' || code == 'T')
    {
        // Goes through the button rather than straight to tapTempoButtonClicked(), so it also
        // shows as pressed. Returning true stops the key here; keys not matched return false and
        // travel on to the parent.
        tapTempoButton.triggerClick();
        return true;
    }
    if (code == '-' || code == juce::KeyPress::numberPadSubtract)
    {
        stepBpm (-step);
        return true;
    }
    if (code == '=' || code == juce::KeyPress::numberPadEquals)
    {
        stepBpm (step);
        return true;
    }
    return false;
}

void MetronomePopupWindow::placeComponents()
{
    const auto r = localFloatBounds;
    const auto W = r.getWidth(), H = r.getHeight();
    // Takes offsets from the popup's top-left corner, which need not be at zero.
    const auto place = [&r] (FloatPrecisionPositioner& c, float x, float y, float w, float h) {
        c.setBoundsFloat (r.getX() + x, r.getY() + y, w, h);
    };
    const auto font = [this] (juce::Label& label, float height) { label.setFont (metronomeFonts->textFont.withHeight (height)); };

    // The slider and its label must keep identical bounds, because the slider takes the mouse for
    // the number drawn by the label.
    place (bpmValueSlider, 0.135f * W, 0.11f * H, 0.36f * H, 0.18f * H);
    place (bpmValueLabel, 0.135f * W, 0.11f * H, 0.36f * H, 0.18f * H);
    font (bpmValueLabel, 0.18f * H);
    place (bpmTextLabel, 0.123f * W + 0.36f * H, 0.187f * H, 0.2125f * H, 0.085f * H);
    font (bpmTextLabel, 0.085f * H);
    // Centred on 0.505 W, 0.145 H being half the width. Sizes are mostly fractions of H, so a
    // wider popup spreads the controls without stretching them.
    place (playButton, 0.505f * W - 0.145f * H, 0.055f * H, 0.29f * H, 0.29f * H);
    place (pauseButton, 0.505f * W - 0.145f * H, 0.055f * H, 0.29f * H, 0.29f * H);
    place (tapTempoButton, 0.855f * W - 0.51f * H, 0.125f * H, 0.51f * H, 0.15f * H);
    // With W = 1000 the minus button ends at 136, the slider spans 145 to 855 and the plus button
    // starts at 864: a gap of 9 on either side.
    place (bpmMinusButton, 0.136f * W - 0.12f * H, 0.34f * H, 0.12f * H, 0.12f * H);
    place (bpmSlider, 0.145f * W, 0.348f * H, 0.71f * W, 0.13f * H);
    place (bpmPlusButton, 0.864f * W, 0.34f * H, 0.12f * H, 0.12f * H);
    place (dotsComponent, 0.14145f * W, 0.47f * H, 0.7171f * W, 0.16f * H);
    place (beatsTxtLabel, 0.135f * W, 0.775f * H, 0.306f * H, 0.09f * H);
    font (beatsTxtLabel, 0.09f * H);
    // Minus, count and plus touch. With H = 500 they span 153 to 198, 198 to 261 and 261 to 306,
    // measured from 0.145 W.
    place (beatsMinusButton, 0.145f * W + 0.306f * H, 0.775f * H, 0.09f * H, 0.09f * H);
    place (beatsLabel, 0.145f * W + 0.396f * H, 0.775f * H, 0.126f * H, 0.09f * H);
    font (beatsLabel, 0.09f * H);
    place (beatsPlusButton, 0.145f * W + 0.522f * H, 0.775f * H, 0.09f * H, 0.09f * H);
    // Four equal buttons mirrored about the middle of the popup, 0.015 W apart; a change to one
    // offset needs the matching change on the other side.
    place (noteButton, 0.4775f * W - 0.39f * H, 0.7225f * H, 0.195f * H, 0.195f * H);
    place (trainerButton, 0.4925f * W - 0.195f * H, 0.7225f * H, 0.195f * H, 0.195f * H);
    place (soundButton, 0.5075f * W, 0.7225f * H, 0.195f * H, 0.195f * H);
    place (volumeButton, 0.5225f * W + 0.195f * H, 0.7225f * H, 0.195f * H, 0.195f * H);
    // Vertically centred on the volume button: both have their middle at 0.82 H.
    place (volumeSlider, 0.5225f * W + 0.43875f * H, 0.785875f * H, 0.4095f * H, 0.06825f * H);
}

// The close button hangs over the top-right corner, outside the popup's bounds (painting is unclipped).
void MetronomePopupWindow::placeQuitButton()
{
    if (quitButton == nullptr)
        return;
    const auto r = localFloatBounds;
    const auto b = 0.039f * r.getWidth();
    // About three quarters of the button lies beyond the right edge and 0.82 of it above the top:
    // with W = 1000 it is 39 wide, 10.14 of that inside, and rises 31.98 over the edge.
    quitButton->setBoundsFloat (r.getX() + r.getWidth() - 0.26f * b, r.getY() - 0.82f * b, b, b);
}

void MetronomePopupWindow::paint (juce::Graphics& g)
{
    QVPopupWindow::paint (g);
    // One unit thick from a height of 100 upwards, thinner below that.
    const auto t = juce::jmin (0.01f * localFloatBounds.getHeight(), 1.0f);
    const auto body = bodyRect;
    // A stroke is centred on its path, so the path moves in by half the thickness to keep the line
    // inside the body. The jmax calls stop a body smaller than the line from giving a negative
    // size.
    const juce::Rectangle<float> outline { body.getX() + t / 2.0f, body.getY() + t / 2.0f, juce::jmax (0.0f, body.getWidth() - t),
                                           juce::jmax (0.0f, body.getHeight() - t) };
    g.setColour ((*metronomeColours)[MetronomeColors::popupOutline]);
    g.drawRoundedRectangle (outline, cornerRadius, t);
}

//==============================================================================
void MetronomeTrainerTickToggleButton::resized()
{
    const auto r = floatBounds;
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    // The path outlives a resize, so without clearing, the tick for the earlier size would stay in
    // it. At 20 by 20 it runs from (4.6, 10) through (9, 14) to (15.4, 6).
    tick.clear();
    tick.startNewSubPath (x + 0.23f * h, y + 0.5f * h);
    tick.lineTo (x + 0.45f * w, y + 0.7f * h);
    tick.lineTo (x + w - 0.23f * h, y + 0.3f * h);
}

void MetronomeTrainerTickToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto r = floatBounds;
    const auto h = r.getHeight();
    g.setColour ((*colours)[29]);
    // The inset is half the line's thickness, which keeps the border within the button. The box
    // looks the same whether hovered or pressed; only the toggle state adds the tick, in the same
    // colour.
    g.drawRoundedRectangle (r.getX() + 0.035f * h, r.getY() + 0.035f * h, r.getWidth() - 0.07f * h, h - 0.07f * h, 0.05f * h,
                            0.07f * h);
    if (getToggleState())
        g.strokePath (tick, juce::PathStrokeType (0.07f * h, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
MetronomeTrainerPopupWindow::MetronomeTrainerPopupWindow()
{
    setName ("Speed trainer");
    drawLogo = false;
    if (quitButton != nullptr)
        quitButton->setVisible (false);

    const auto& n = *names;
    qv::applyTexts (jumpSlider, n.trainerJump);
    qv::applyTexts (jumpValueLabel, n.trainerJumpSecond);
    qv::applyTexts (intervalSlider, n.trainerInterval);
    qv::applyTexts (intervalValueLabel, n.trainerIntervalSecond);
    qv::applyTexts (tickButton, n.trainerEnabled);
    // applyTexts names the component; the value labels keep the captions' names.
    jumpValueLabel.setName ("firstLabel");
    intervalValueLabel.setName ("secondLabel");

    addComponents();

    // Rounded down to whole numbers by the cast, as the hooks take int.
    jumpSlider.onValueChangeExtra = [this] { jumpValueChanged ((int) jumpSlider.getValue()); };
    intervalSlider.onValueChangeExtra = [this] { intervalValueChanged ((int) intervalSlider.getValue()); };
    // The hook hears of the new state before the row is redrawn to match.
    tickButton.onClick = [this] {
        isOnValueChanged (tickButton.getToggleState());
        refreshLook();
    };
    // Brings the controls in line with the initial toggle state without calling
    // isOnValueChanged().
    refreshLook();
}

void MetronomeTrainerPopupWindow::addComponents()
{
    // Each slider follows its value label, so it lies in front of it at the shared bounds.
    for (auto* child : std::initializer_list<juce::Component*> { &firstLabel, &secondLabel, &thirdLabel, &jumpValueLabel,
                                                                &jumpSlider, &intervalValueLabel, &intervalSlider, &tickButton })
        addAndMakeVisible (child);
    for (auto* label : { &jumpValueLabel, &intervalValueLabel })
    {
        // No editing on a single click, editing on a double click, and typed text is kept when
        // focus is lost.
        label->setEditable (false, true, false);
        label->setColour (juce::Label::backgroundColourId, juce::Colours::black);
    }
    jumpSlider.attachValueLabel (&jumpValueLabel);
    intervalSlider.attachValueLabel (&intervalValueLabel);
}

void MetronomeTrainerPopupWindow::refreshLook()
{
    // The tick's state is the only source for enabling and colours, so this has to run after every
    // change of it.
    const bool on = tickButton.getToggleState();
    for (auto* c : std::initializer_list<juce::Component*> { &jumpSlider, &jumpValueLabel, &intervalSlider, &intervalValueLabel })
        c->setEnabled (on);
    const auto& c = *metronomeColours;
    for (auto* label : { &firstLabel, &secondLabel, &thirdLabel })
        label->setColour (juce::Label::textColourId, c[on ? 37u : 38u]);
    for (auto* label : { &jumpValueLabel, &intervalValueLabel })
        label->setColour (juce::Label::textColourId, c[on ? 39u : 40u]);
    // paint() picks the background from the same state, so the popup itself must be redrawn as
    // well as its labels.
    repaint();
}

void MetronomeTrainerPopupWindow::placeComponents()
{
    const auto r = localFloatBounds;
    const auto W = r.getWidth(), H = r.getHeight();
    // The row is centred vertically: 0.415 H plus half of 0.17 H is 0.5 H, where the tick's middle
    // lies too.
    const auto e = 0.17f * H, g = 0.005f * W, top = r.getY() + 0.415f * H;
    const auto font = metronomeFonts->textFont.withHeight (e);

    tickButton.setBoundsFloat (r.getX() + 0.1f * W, r.getY() + 0.44f * H, 0.12f * H, 0.12f * H);
    auto x = r.getX() + 0.215f * W;
    // Places one cell at x and moves x past it, so the calls below must stay in left-to-right
    // order. With W = 1000 and H = 100, e is 17 and g is 5: the first caption starts at 215 and is
    // 142.8 wide, so the jump value starts at 362.8 and the second caption at 398.4.
    const auto row = [&] (std::initializer_list<HalcyraLabel*> labels, FloatPrecisionPositioner* slider, float width) {
        for (auto* label : labels)
        {
            label->setBoundsFloat (x, top, width, e);
            label->setFont (font);
        }
        if (slider != nullptr)
            slider->setBoundsFloat (x, top, width, e);
        x += width + g;
    };
    row ({ &firstLabel }, nullptr, 8.4f * e);
    row ({ &jumpValueLabel }, &jumpSlider, 1.8f * e);
    row ({ &secondLabel }, nullptr, 5.05f * e);
    row ({ &intervalValueLabel }, &intervalSlider, 1.8f * e);
    row ({ &thirdLabel }, nullptr, 3.35f * e);
}

void MetronomeTrainerPopupWindow::paint (juce::Graphics& g)
{
    const auto r = localFloatBounds;
    const auto radius = 0.018f * r.getHeight();
    const auto& c = *metronomeColours;
    g.setColour (c[32]);
    g.fillRoundedRectangle (r, radius);
    g.setColour (c[tickButton.getToggleState() ? 33u : 34u]);
    // Filled over the first rectangle and smaller by 0.012 of the height on each side, so the
    // colour beneath remains as a rim: 1.2 wide at a height of 100.
    g.fillRoundedRectangle (r.reduced (0.012f * r.getHeight()), radius);
}
