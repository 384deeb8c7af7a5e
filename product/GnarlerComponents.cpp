/*
 * Builds the amplifier's back panel: knobs, switches, two lamps and two clickable effect labels
 * laid out on a 2430 by 1740 canvas, plus a tagline and a hover button. Parameter attachments tie
 * the controls to the processor, and a lamp and its label share one parameter, so a click on the
 * label also moves the lamp. Hovering a label overrides its lamp's opacity as a preview, and a
 * click first records the coming state in the shared FX switch memory. The delay lamp blinks on a
 * timer whose interval is worked out again whenever a parameter, the delay module or the panel's
 * visibility changes. Both lamps cover the whole panel and narrow their hit area to the lamp
 * itself.
 */
#include "product/GnarlerComponents.h"

#include "dsp/delay/MaxonDelayProcessor.h"
#include "modules/QV_core/ui/ImageAssets.h"
#include "modules/QV_core/ui/MappedImage.h"
#include "product/ToneDialEditorConfig.h"
#include "product/ToneDialProcessor.h"

namespace gnarler
{
// An index outside the list of notes gives "-" instead of reading past either end.
juce::String noteName (int index)
{
    const auto& names = qv::MaxonDelayProcessor::noteChoices;
    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String ("-");
}

// Half the delay time, so that one lit and one dim phase together last one delay: 500 ms unsynced
// gives 250. When synced, timeMs is ignored and the note and tempo decide.
float blinkHalfPeriodMs (bool synced, float timeMs, int noteIndex, double bpm)
{
    if (! synced)
        return timeMs * 0.5f;
    // The finite check has to come before the clamp, since clamping cannot turn a NaN into a
    // usable tempo. A tempo of 0 becomes 1, an infinite one 120.
    const auto tempo = std::isfinite (bpm) ? juce::jlimit (1.0, 999.0, bpm) : 120.0;
    return (float) (qv::MaxonDelayProcessor::syncedDelayMilliseconds (noteIndex, tempo) * 0.5);
}

// The fraction is cut off, so 187.5 gives 187, and anything under 1 ms still gives a timer
// interval of 1.
int blinkIntervalMs (float halfPeriodMs)
{
    return juce::jmax (1, (int) halfPeriodMs);
}
} // namespace gnarler

namespace
{
juce::Rectangle<float> scaledFromCanvas (juce::Rectangle<float> r, float sx, float sy)
{
    return { r.getX() * sx, r.getY() * sy, r.getWidth() * sx, r.getHeight() * sy };
}

// The area is given in canvas units and scaled to the component's current size, so the component
// must span the whole canvas. The left and top edges count as inside, the right and bottom ones do
// not. At 1215 by 870 both scales are 0.5, and a canvas x of 1000 is tested at 500.
bool canvasAreaContains (const juce::Component& c, juce::Rectangle<float> area, int x, int y)
{
    const auto r = scaledFromCanvas (area, (float) c.getWidth() / 2430.0f, (float) c.getHeight() / 1740.0f);
    return (float) x >= r.getX() && (float) x < r.getRight() && (float) y >= r.getY() && (float) y < r.getBottom();
}

/** A picture decoded straight from the embedded data, outside the image cache. */
juce::Image decodeEmbedded (const char* name)
{
    // A name without embedded data gives a null image, not an error.
    const RawData raw (name);
    if (raw.data == nullptr || raw.size <= 0)
        return {};
    return juce::ImageFileFormat::loadFrom (raw.data, (size_t) raw.size);
}

juce::RangedAudioParameter& parameterOf (juce::AudioProcessorValueTreeState& tree, const char* id)
{
    auto* parameter = tree.getParameter (id);
    jassert (parameter != nullptr); // the product's layout always has it
    return *parameter;
}

juce::AudioParameterBool& boolParameter (juce::AudioParameterBool* parameter)
{
    jassert (parameter != nullptr);
    return *parameter;
}
} // namespace

//==============================================================================
const juce::Rectangle<int> FaceTagline::place { 1004, 1400, 422, 38 };

// The picture is placed at its own canvas position within the piece; if the asset is not valid,
// the piece is left undrawn.
FaceTagline::FaceTagline()
    : FloatPrecisionImage (qv::drawCanvasPiece (2430, 1740, place, [] (juce::Graphics& g) {
          const auto picture = getImageFromAssets (juce::String ("Tagline_png"));
          if (picture.isValid())
              g.drawImageAt (picture, place.getX(), place.getY());
      }))
{
    setInterceptsMouseClicks (false, false);
}

// Compares the height of the letters in physical pixels with the minimum. A face 1215 wide at
// pixel scale 2 gives the same result as one 2430 wide at scale 1: exactly letterHeight.
bool FaceTagline::fits (float faceWidth, float pixelScale) noexcept
{
    return letterHeight * faceWidth / 2430.0f * pixelScale >= minimumPixels;
}

// The test is made at each paint because the pixel scale belongs to the context being drawn into.
// The component's own width is taken as the face width.
void FaceTagline::paint (juce::Graphics& g)
{
    if (fits (floatBounds.getWidth(), g.getInternalContext().getPhysicalPixelScaleFactor()))
        FloatPrecisionImage::paint (g);
}

// The order of the two pictures matters: paintButton picks index 0 for normal and 1 for hovered.
PanelSwitchButton::PanelSwitchButton (const juce::String& normalImageName, const juce::String& hoverImageName)
{
    setName ("PanelSwitchButton");
    setOpaque (false);
    setClickingTogglesState (true);
    normalImages.add (new juce::Image (getImageFromAssets (normalImageName)));
    normalImages.add (new juce::Image (getImageFromAssets (hoverImageName)));
}

void PanelSwitchButton::paintButton (juce::Graphics& g, bool isHighlighted, bool)
{
    paintAssetImage (g, isHighlighted ? 1 : 0, floatBounds);
}

//==============================================================================
ClickableEffectLabel::ClickableEffectLabel (const juce::String& hoverImageName, juce::AudioParameterBool& power,
                                            LedWithOverridableAlpha& ledToDim, ProductFXSwitchState::FXType type,
                                            ProductFXSwitchState& state)
    : powerParameter (power), led (ledToDim), fxType (type), fxSwitchState (state),
      powerListener (&power, [this] (float) { followPower(); }, true)
{
    setName ("Effect Label");
    setOpaque (false);
    setClickingTogglesState (true);
    normalImages.add (new juce::Image (getImageFromAssets (hoverImageName)));
    // Later power changes arrive through the listener; this sets the state to start from.
    setEnabled (isPowered());
}

void ClickableEffectLabel::followPower()
{
    setEnabled (isPowered());
    repaint();
}

// While the power is on, the lamp is previewed at half opacity, whether or not the effect is on.
// The lamp is told after both fields are set, so it sees the finished override.
void ClickableEffectLabel::mouseEnter (const juce::MouseEvent& e)
{
    if (isPowered())
    {
        led.alphaOverridden = true;
        led.overriddenAlpha = 0.5f;
        led.onOverrideChanged();
    }
    juce::Button::mouseEnter (e);
}

void ClickableEffectLabel::mouseExit (const juce::MouseEvent& e)
{
    if (isPowered())
    {
        led.alphaOverridden = false;
        led.onOverrideChanged();
    }
    juce::Button::mouseExit (e);
}

void ClickableEffectLabel::mouseUp (const juce::MouseEvent& e)
{
    // Without power a release neither touches the FX memory nor toggles the effect.
    if (! isPowered())
        return;
    // The memory takes the state the click is about to give, also when the click itself is filtered.
    fxSwitchState.updateStoredState (fxType, ! getToggleState());
    // This must follow the update above: the click flips the toggle state, and the negated value
    // stored there would then be the old state.
    if (! qv::isKitFilteredMouseEvent (e))
        juce::Button::mouseUp (e);
    // The preview ends with the release, so the lamp shows its real state even though the pointer
    // is still over the label.
    led.alphaOverridden = false;
    led.onOverrideChanged();
}

// The offsets are fractions of the label's size, and the glow fills what is left to the right and
// bottom edges. A delay label of 423 by 135 at the origin with offsets 0.30 and 0.86 gives x
// 126.9, y 116.1, width 296.1 and height 18.9. Offsets above 1 give an empty area, not a negative
// size.
juce::Rectangle<float> ClickableEffectLabel::glowArea() const
{
    const auto b = floatBounds;
    const auto x = b.getX() + imageXPositionOffset * b.getWidth();
    const auto y = b.getY() + imageYPositionOffset * b.getHeight();
    return { x, y, juce::jmax (0.0f, b.getRight() - x), juce::jmax (0.0f, b.getBottom() - y) };
}

void ClickableEffectLabel::paintButton (juce::Graphics& g, bool isHighlighted, bool)
{
    if (! isHighlighted || ! isPowered())
        return;
    const auto area = glowArea();
    // The resampled strip already has its final size, so it is drawn unscaled at a whole pixel. On
    // a retina display, or until resampling has finished, the full-size picture is stretched into
    // the area instead.
    if (! isRetina && resamplingFinished.load())
    {
        // The scaled strip goes where the stretched one would: under the text, not at the label's corner.
        if (auto* image = resampledImages[0]; image != nullptr && image->isValid())
            g.drawImageAt (*image, juce::roundToInt (area.getX()), juce::roundToInt (area.getY()));
        return;
    }
    if (auto* image = normalImages[0]; image != nullptr && image->isValid())
        g.drawImage (*image, area, juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
ReverbLed::ReverbLed (juce::AudioParameterBool& power)
    : powerParameter (power), powerListener (&power, [this] (float) { repaint(); }, true)
{
    setName ("ReverbLed");
    setOpaque (false);
    // The lamp only indicates: its toggle state comes from the reverbOn attachment made in the
    // back panel, not from clicks on it.
    setEnabled (false);
    normalImages.add (new juce::Image (tonedial::fullCanvasLamp ("LED_Reverb_on_png", lampArea)));
}

// The lamp is as large as the panel, so without this test it would catch the pointer far away from
// its picture.
bool ReverbLed::hitTest (int x, int y)
{
    return canvasAreaContains (*this, lampArea, x, y);
}

void ReverbLed::paintButton (juce::Graphics& g, bool, bool)
{
    // An override lights the lamp even when reverb is off, but with the power off it stays dark in
    // every case.
    if ((! getToggleState() && ! alphaOverridden) || ! powerParameter.get())
    {
        g.fillAll (juce::Colours::transparentBlack);
        return;
    }
    g.setOpacity (alphaOverridden ? overriddenAlpha : 1.0f);
    paintAssetImage (g, 0, floatBounds);
}

//==============================================================================
DelayLed::DelayLed (qv::MaxonDelayProcessor* module, juce::AudioProcessorValueTreeState& parameters)
    : DelayLed (module, parameters, tonedial::fullCanvasLamp ("LED_Delay_on_png", lampArea))
{
}

// One picture for both states: the lamp's look comes from its opacity alone.
DelayLed::DelayLed (qv::MaxonDelayProcessor* module, juce::AudioProcessorValueTreeState& parameters, const juce::Image& picture)
    : UnidialImageToggleButton<TonedialColors> (picture, picture),
      delayModule (module),
      delayOnParameter (&parameterOf (parameters, "Delay-On")),
      powerParameter (&parameterOf (parameters, "Bypass")),
      timeParameter (&parameterOf (parameters, "Delay-Time")),
      noteParameter (&parameterOf (parameters, "Delay-Note")),
      syncParameter (&parameterOf (parameters, "Delay-Sync"))
{
    setName ("DelayLed");
    setOpaque (false);
    setEnabled (false);
    // The module only broadcasts changes made on the message thread; automation of the time, note and
    // sync reaches the lamp through these as well.
    for (auto* parameter : { delayOnParameter, powerParameter, timeParameter, noteParameter, syncParameter })
        listeners.push_back (std::make_unique<ParameterListener> (parameter, [this] (float) { initialize(); }, true));
    // The module may be null, in which case the parameters alone drive the lamp. A registration
    // made here is undone in the destructor.
    if (delayModule != nullptr)
        delayModule->addChangeListener (this);
}

DelayLed::~DelayLed()
{
    // The timer, the module and the parameter listeners all call back into this object, so each is
    // cut off before its members go.
    stopTimer();
    if (delayModule != nullptr)
        delayModule->removeChangeListener (this);
    listeners.clear();
}

// The result is half a blink cycle, not a full one. Parameter values are stored as 0 to 1 and are
// converted to milliseconds and a note index first; without a module the tempo is taken as 120.
float DelayLed::getBlinkSpeedMs() const
{
    const auto bpm = delayModule != nullptr ? delayModule->getLastTempoBpm() : 120.0;
    const auto note = juce::roundToInt (noteParameter->convertFrom0to1 (noteParameter->getValue()));
    return gnarler::blinkHalfPeriodMs (isOn (syncParameter), timeParameter->convertFrom0to1 (timeParameter->getValue()), note, bpm);
}

// Gives the brightness kept in the dim phase: 1 at a half period of 0, 0.5 at half the threshold,
// and 0 from the threshold up. The faster the blink, the closer it comes to a steady light.
float DelayLed::getOnImageAlpha (float halfPeriodMs) const
{
    return halfPeriodMs < fullTimeThresholdMs ? 1.0f - halfPeriodMs / fullTimeThresholdMs : 0.0f;
}

// Walks up from the lamp and stops short of the topmost component, whose visibility is not tested.
// A panel that has no parent yet is itself the topmost, so it counts as shown even while hidden.
bool DelayLed::panelShown() const
{
    // The window itself may be anywhere; what matters is that the panel holding the lamp is not put away.
    for (const juce::Component* c = this; c != nullptr && c->getParentComponent() != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    return true;
}

// Safe to call repeatedly on any change: starting a running timer again applies the new interval
// and restarts the count, and the blink begins in its lit phase.
void DelayLed::initialize()
{
    const bool running = isOn (delayOnParameter) && isOn (powerParameter);
    // Behind the front panel nobody sees it blink: the timer waits until the back panel is shown.
    if (running && panelShown())
    {
        const auto interval = gnarler::blinkIntervalMs (getBlinkSpeedMs());
        juce::Logger::writeToLog ("Timer interval: " + juce::String (interval));
        startTimer (interval);
        blinkPhaseOn = true;
    }
    else
    {
        stopTimer();
        blinkPhaseOn = false;
    }
    repaint();
    // No notification may be sent here. The Delay-On attachment would take it as a click and write
    // the state back, so switching the power off would also switch the delay off.
    setToggleState (running, juce::dontSendNotification);
}

bool DelayLed::hitTest (int x, int y)
{
    return canvasAreaContains (*this, lampArea, x, y);
}

// Picks the opacity of the current blink phase. Without an override the lamp alternates between
// mainImgAlpha and dim. With an override of 0.5 it alternates between 0.5 and 0.5 times dim while
// the delay is on, and stays at 0.5 while it is off, since both phases are then equal.
float DelayLed::currentOpacity() const
{
    const bool delayOn = isOn (delayOnParameter);
    if ((! alphaOverridden && ! delayOn) || ! isOn (powerParameter))
        return 0.0f;

    const auto b = getBlinkSpeedMs();
    const auto dim = juce::jlimit (0.0f, 1.0f, (getOnImageAlpha (b) + alphaOffset) * mainImgAlpha);
    const auto bright = alphaOverridden ? overriddenAlpha : mainImgAlpha;
    const auto dimPhase = alphaOverridden ? (delayOn ? overriddenAlpha * dim : overriddenAlpha) : dim;
    return blinkPhaseOn ? bright : dimPhase;
}

void DelayLed::paintButton (juce::Graphics& g, bool, bool)
{
    const auto opacity = currentOpacity();
    if (opacity <= 0.0f)
        return;
    g.setOpacity (opacity);
    paintAssetImage (g, 0, floatBounds);
}

void DelayLed::timerCallback()
{
    blinkPhaseOn = ! blinkPhaseOn.load();
    repaint();
}

// A broadcast may mean new delay settings, so the interval is worked out afresh and the blink
// restarts.
void DelayLed::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (delayModule != nullptr && source == delayModule)
        initialize();
}

//==============================================================================
BackPanelComponent::BackPanelComponent (ToneDialProcessor& processorToUse)
    : FloatPrecisionComponent ("Back Panel"),
      processor (processorToUse),
      reverbLamp (boolParameter (processor.powerSwitchParameter)),
      delayLamp (processor.delayProcessor, processor.parameters),
      reverbLevelLabel ((*colours)[73], juce::Colours::black.withAlpha (0.0f), juce::Colours::black.withAlpha (0.5f), 0.75f),
      reverbSizeLabel ((*colours)[73], juce::Colours::black.withAlpha (0.0f), juce::Colours::black.withAlpha (0.5f), 0.75f),
      delayTimeLabel ((*colours)[73], juce::Colours::black.withAlpha (0.0f), juce::Colours::black.withAlpha (0.5f), 0.75f),
      delayNoteLabel ((*colours)[73], juce::Colours::black.withAlpha (0.0f), juce::Colours::black.withAlpha (0.5f), 0.75f),
      delayFeedbackLabel ((*colours)[73], juce::Colours::black.withAlpha (0.0f), juce::Colours::black.withAlpha (0.5f), 0.75f),
      delayLevelLabel ((*colours)[73], juce::Colours::black.withAlpha (0.0f), juce::Colours::black.withAlpha (0.5f), 0.75f),
      syncToggle (decodeEmbedded ("SyncOn_png"), decodeEmbedded ("SyncOff_png")),
      pingPongToggle (decodeEmbedded ("PingPongOn_png"), decodeEmbedded ("PingPongOff_png")),
      delayLabel ("Delay__label_hover_png", boolParameter (processor.powerSwitchParameter), delayLamp,
                  ProductFXSwitchState::delay, *processor.fxSwitchState),
      reverbLabel ("Reverb_label_hover_png", boolParameter (processor.powerSwitchParameter), reverbLamp,
                   ProductFXSwitchState::reverb, *processor.fxSwitchState),
      pingPongDisabledImage (decodeEmbedded ("PingPongDisabled_png")),
      panelControls { &reverbLamp,     &delayLamp,         &reverbLevelKnob, &reverbSizeKnob,        &delayTimeKnob,
                      &delayNoteKnob,  &delayFeedbackKnob, &delayLevelKnob,  &syncToggle,            &pingPongToggle,
                      &frontPanelSticker, &pingPongDisabledImage, &delayLabel, &reverbLabel }
{
    designWidth = 2430;
    designHeight = 1740;
    setOpaque (false);

    // The state also changes when automation moves Delay-Sync through the attachment, so the knobs
    // swap then as well as on a click.
    syncToggle.onStateChange = [this] { refreshTimeNoteKnobVisibility(); };

    auto& tree = processor.parameters;
    const std::pair<MainKnob*, const char*> sliders[] = { { &reverbLevelKnob, "reverb" },       { &reverbSizeKnob, "reverbSize" },
                                                          { &delayTimeKnob, "Delay-Time" },     { &delayNoteKnob, "Delay-Note" },
                                                          { &delayFeedbackKnob, "Delay-Feedback" }, { &delayLevelKnob, "Delay-Level" } };
    for (auto [knob, id] : sliders)
        sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, id, *knob));
    // Delay-On and reverbOn are each attached twice, to lamp and label, which keeps the two in
    // step.
    const std::pair<juce::Button*, const char*> buttons[] = { { &delayLamp, "Delay-On" },         { &delayLabel, "Delay-On" },
                                                              { &pingPongToggle, "Delay-Ping-Pong" }, { &syncToggle, "Delay-Sync" },
                                                              { &reverbLamp, "reverbOn" },         { &reverbLabel, "reverbOn" } };
    for (auto [button, id] : buttons)
        buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, id, *button));

    const auto theKnobs = knobs();
    const auto theLabels = valueLabels();
    // Knobs and labels are paired by index, so knobs() and valueLabels() must list them in the
    // same order. The labels are added without being made visible.
    for (size_t i = 0; i < theKnobs.size(); ++i)
    {
        addChildComponent (*theLabels[i]);
        theKnobs[i]->valueLabel = theLabels[i];
        theLabels[i]->numDecimals = 0;
        theLabels[i]->trimTrailingZero = false;
    }
    // The keys step by what the popups read: a hundredth of the 0 to 100 knobs per arrow and a printed mark
    // per page; the delay time by 10 ms (5 with shift, its finest) and 100 ms; the note one value at a time, a
    // page from one straight note to the next (1/16, 1/8, 1/4, 1/2, 1/1).
    for (auto* knob : { &reverbLevelKnob, &reverbSizeKnob, &delayFeedbackKnob, &delayLevelKnob })
        knob->keySteps = { 1.0, 1.0, 10.0 };
    delayTimeKnob.keySteps = { 5.0, 10.0, 100.0 };
    delayNoteKnob.keySteps = { 1.0, 1.0, 3.0 };
    delayTimeLabel.valueSuffix = " ms";
    delayNoteLabel.valueFormatter = [] (float value, int) { return gnarler::noteName ((int) value); };

    frontPanelSticker.onClick = [this] { processor.backPanelShown.setValue (false); };

    // This shows every control, including ones that exclude each other, so the two visibility
    // updates below have to come after it.
    for (auto* control : panelControls)
        addAndMakeVisible (*control);

    refreshTimeNoteKnobVisibility();
    togglePingPongSwitchVisibility();

    delayLamp.initialize();
}

// Loads the panel's picture on the first call and returns true only then. An entry is added even
// if the asset is not valid, so later calls return false and do not try again.
bool BackPanelComponent::loadPicture()
{
    if (! normalImages.isEmpty())
        return false;
    const juce::ScopedLock lock (imageLock);
    normalImages.add (new juce::Image (getImageFromAssets ("backpanel_jpg")));
    return true;
}

BackPanelComponent::~BackPanelComponent()
{
    // The knobs point at labels that are members of this panel; clearing the pointers first keeps
    // a knob from reaching a label already destroyed.
    for (auto* knob : knobs())
        knob->valueLabel = nullptr;
}

juce::Array<QVImageAssetComponent*> BackPanelComponent::resampledParts()
{
    juce::Array<QVImageAssetComponent*> parts { &pingPongToggle, &syncToggle, &pingPongDisabledImage, &frontPanelSticker, &reverbLamp, &delayLamp };
    return parts;
}

// The time and note knobs occupy the same place, so exactly one is visible: note when synced, time
// otherwise or when the parameter is not found. The visible one is enabled only while the panel is
// shown.
void BackPanelComponent::refreshTimeNoteKnobVisibility()
{
    const auto* sync = processor.parameters.getParameter ("Delay-Sync");
    const bool free = sync == nullptr || sync->getValue() == 0.0f;
    const bool shown = isVisible();
    delayTimeKnob.setVisible (free);
    delayTimeKnob.setEnabled (free && shown);
    delayNoteKnob.setVisible (! free);
    delayNoteKnob.setEnabled (! free && shown);
}

// A channel configuration of 0 counts as mono: the switch gives way to a picture at the same
// place. Only the display changes; the parameter keeps its value.
void BackPanelComponent::togglePingPongSwitchVisibility()
{
    const bool mono = processor.getChannelConfig() == 0;
    const bool shown = isVisible();
    pingPongToggle.setEnabled (! mono);
    pingPongToggle.setVisible (! mono && shown);
    pingPongDisabledImage.setVisible (mono && shown);
}

// Numbers the eleven controls in sequence, so a first of 10 gives 10 to 20. It should be positive,
// since JUCE reads 0 as no explicit order.
void BackPanelComponent::setAccessibilityFocusOrder (int first)
{
    juce::Component* order[] = { &reverbLabel,   &reverbLevelKnob,   &reverbSizeKnob, &delayLabel, &delayTimeKnob,    &delayNoteKnob,
                                 &delayFeedbackKnob, &delayLevelKnob, &syncToggle,     &pingPongToggle, &frontPanelSticker };
    for (auto* c : order)
        c->setExplicitFocusOrder (first++);
}

// All three depend on whether the panel is shown; for the lamp this starts or stops the blink
// timer.
void BackPanelComponent::visibilityChanged()
{
    refreshTimeNoteKnobVisibility();
    togglePingPongSwitchVisibility();
    delayLamp.initialize();
}

void BackPanelComponent::parentHierarchyChanged()
{
    // Built before the window takes it in (hidden behind the front), the lamp learns here that nobody sees it.
    delayLamp.initialize();
}

void BackPanelComponent::paint (juce::Graphics& g)
{
    paintAssetImage (g, 0, floatBounds);
}

void BackPanelComponent::resized()
{
    const auto sx = floatBounds.getWidth() / 2430.0f, sy = floatBounds.getHeight() / 1740.0f;
    // Maps canvas units to the panel's bounds, origin included. With the panel 1215 by 870 at 0,
    // 0, the sticker lands at 941.5, 626.5 and measures 258 by 111.
    const auto place = [this, sx, sy] (FloatPrecisionPositioner& c, float x, float y, float w, float h) {
        const auto r = scaledFromCanvas ({ x, y, w, h }, sx, sy).translated (floatBounds.getX(), floatBounds.getY());
        c.setBoundsFloat (r.getX(), r.getY(), r.getWidth(), r.getHeight());
    };

    place (frontPanelSticker, 1883, 1253, 516, 222);
    // The lamps get the full panel because their pictures and hit areas are in canvas coordinates.
    // The casts give the two different types one common pointer type for the list.
    for (FloatPrecisionPositioner* lamp : { static_cast<FloatPrecisionPositioner*> (&reverbLamp), static_cast<FloatPrecisionPositioner*> (&delayLamp) })
        lamp->setBoundsFloat (floatBounds.getX(), floatBounds.getY(), floatBounds.getWidth(), floatBounds.getHeight());
    place (reverbSizeKnob, 379, 1023, 324, 324);
    place (reverbLevelKnob, 379, 587, 324, 324);
    place (delayTimeKnob, 996, 587, 324, 324);
    place (delayNoteKnob, 996, 587, 324, 324);
    place (delayFeedbackKnob, 1499, 587, 324, 324);
    place (delayLevelKnob, 1990, 587, 324, 324);
    place (syncToggle, 1049, 1129, 222, 198);
    place (pingPongToggle, 1537, 1129, 222, 198);
    place (pingPongDisabledImage, 1537, 1129, 222, 198);
    place (delayLabel, 906, 448, 423, 135);
    place (reverbLabel, 239, 448, 489, 135);

    delayLabel.setImageYPositionOffset (0.86f);
    delayLabel.setImageXPositionOffset (0.30f);
    reverbLabel.setImageYPositionOffset (0.86f);
    reverbLabel.setImageXPositionOffset (0.27f);

    // Label sizes follow the panel's height: at 870 h is 41.76 and the common width about 73.5.
    const auto h = 0.048f * floatBounds.getHeight();
    for (auto* label : valueLabels())
    {
        label->labelHeight = h;
        label->labelLift = 0.2f * h;
        label->labelWidth = 1.76f * h;
    }
    // These replace the common width set in the loop, so they must come after it; at h 41.76 they
    // are about 113.9 and 95.5.
    delayTimeLabel.labelWidth = 1.55f * 1.76f * h;
    delayNoteLabel.labelWidth = 1.3f * 1.76f * h;

    const std::pair<MainKnob*, std::pair<float, float>> factors[] = {
        { &reverbSizeKnob, { 1.15f, -1.315f } }, { &reverbLevelKnob, { 1.15f, -1.294f } }, { &delayTimeKnob, { 0.49f, -1.55f } },
        { &delayNoteKnob, { 0.53f, -1.55f } },   { &delayFeedbackKnob, { 0.51f, -1.55f } }, { &delayLevelKnob, { 0.5f, -1.55f } }
    };
    for (const auto& [knob, xy] : factors)
    {
        knob->valueLabelXFactor = xy.first;
        knob->valueLabelYFactor = xy.second;
    }
}
