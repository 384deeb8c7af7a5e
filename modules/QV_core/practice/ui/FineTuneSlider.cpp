/*
 * Implements the reference-pitch control: a vertical slider that paints nothing itself and carries
 * a text label and two arrow buttons as children. Keys, arrows and typed numbers all end in
 * setValue(), whose onValueChange rewrites the label and then calls the owner's
 * onValueChangeExtra. The label lets presses fall through to the slider, which opens the label's
 * editor on a double click; the committed text comes back through onTextChange. Label texts are
 * set without notification, so showing a value never looks like typing one.
 */
#include "modules/QV_core/practice/ui/FineTuneSlider.h"

#include <sstream>

FineTuneUpDownButton::FineTuneUpDownButton (bool isUpButton)
    : normalImage (getTunerImageFromAssets (isUpButton ? "up_normal" : "down_normal")),
      hoverImage (getTunerImageFromAssets (isUpButton ? "up_hover" : "down_hover")),
      downImage (getTunerImageFromAssets (isUpButton ? "up_down" : "down_down"))
{
}

void FineTuneUpDownButton::mouseDown (const juce::MouseEvent& e)
{
    // Runs before the base class sees the press, so the owner's hook is done by the time the
    // button reacts. It is called unchecked and must stay callable; the header's default is an
    // empty lambda.
    additionalOnMouseDown();
    FloatPrecisionTextButton::mouseDown (e);
}

void FineTuneUpDownButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    // A held button shows the down picture even while highlighted.
    const auto& picture = isDown ? downImage : (isHighlighted ? hoverImage : normalImage);
    // The inset is 0.175 of the height on all four sides: a button 40 high leaves 7 above and
    // below, so the picture is 26 high.
    g.drawImage (picture, floatBounds.reduced (0.175f * floatBounds.getHeight()), juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
void FineTuneValueLabel::setFonts (const juce::Font& digits, const juce::Font& unit)
{
    setFont (digits);
    unitFont = unit;
    // unitFont is a member of this class that the base label knows nothing of, so a change of it
    // needs its own repaint.
    repaint();
}

void FineTuneValueLabel::paint (juce::Graphics& g)
{
    // While it is typed, the value editor shows the number alone.
    if (isBeingEdited())
        return;

    const auto text = getText();
    // "440.5 Hz" splits into "440.5" and " Hz". The space stays with the unit, so the gap is as
    // wide as the interface face makes it. A text without a space is all number and draws no unit.
    const auto number = text.upToFirstOccurrenceOf (" ", false, false);
    const auto unit = text.fromFirstOccurrenceOf (" ", true, false);
    const auto area = getBorderSize().subtractedFrom (getLocalBounds()).toFloat();
    const auto digits = getFont();

    // The number sits where the label would put it (its line centred, at the left); the unit follows it on
    // the same baseline.
    const auto baseline = area.getY() + 0.5f * (area.getHeight() - digits.getHeight()) + digits.getAscent();
    // Measured in the digits' font, because the unit starts where the number really ends.
    const auto numberWidth = digits.getStringWidthFloat (number);

    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (digits);
    g.drawSingleLineText (number, juce::roundToInt (area.getX()), juce::roundToInt (baseline));
    g.setFont (unitFont);
    g.drawSingleLineText (unit, juce::roundToInt (area.getX() + numberWidth), juce::roundToInt (baseline));
}

//==============================================================================
FineTuneSlider::FineTuneSlider() = default;

bool FineTuneSlider::keyPressed (const juce::KeyPress& key)
{
    // The slider's own arrow-key steps come first; what it answers does not decide ours.
    juce::Slider::keyPressed (key);

    // A key with a modifier is reported as unhandled, even when the base class has just acted on
    // it.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    const auto code = key.getKeyCode();
    double target = 0.0;
    if (code == juce::KeyPress::deleteKey)
        target = getDoubleClickReturnValue();
    else if (code == juce::KeyPress::homeKey)
        target = getMinimum();
    else if (code == juce::KeyPress::endKey)
        target = getMaximum();
    else if (code == juce::KeyPress::pageUpKey || code == juce::KeyPress::pageDownKey)
    {
        const auto step = getInterval();
        // An interval of zero means a continuous slider, which has no step for Page Up and Page
        // Down to use.
        if (step == 0.0)
            return false;
        target = getValue() + (code == juce::KeyPress::pageUpKey ? step : -step);
    }
    else
        return false;

    // setValue() keeps the target inside the range, so a page step near an end stops there. The
    // notification is synchronous: the label and the owner are up to date before the key is
    // reported as handled.
    setValue (target, juce::sendNotificationSync);
    return true;
}

//==============================================================================
FineTuneSliderExtended::FineTuneSliderExtended()
{
    setName ("FineTuneSlider");
    attachValueLabel();

    upButton.onClick = [this] { setValue (getValue() + 1.0, juce::sendNotificationAsync); };
    downButton.onClick = [this] { setValue (getValue() - 1.0, juce::sendNotificationAsync); };

    addAndMakeVisible (valueLabel);
    addAndMakeVisible (upButton);
    addAndMakeVisible (downButton);
}

juce::String FineTuneSliderExtended::valueText (double value)
{
    // Default stream formatting keeps six significant digits and drops trailing zeros: 440.0 gives
    // "440", 440.12345 gives "440.123".
    std::ostringstream stream;
    stream << value;
    return juce::String (stream.str()) + " Hz";
}

void FineTuneSliderExtended::attachValueLabel()
{
    // The label only shows the number: presses and drags reach the slider underneath. The editor it opens
    // while typing still takes clicks.
    valueLabel.setEditable (false, false, false);
    valueLabel.setInterceptsMouseClicks (false, true);
    valueLabel.setColour (juce::Label::textColourId, (*colours)[TunerColors::valueText]);
    valueLabel.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    valueLabel.setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);

    onDoubleClick = [this] { openValueEditor(); };
    // The label is rewritten first, so the owner's hook already finds the new text.
    onValueChange = [this] {
        valueLabel.setText (valueText (getValue()), juce::dontSendNotification);
        onValueChangeExtra();
    };
    valueLabel.onTextChange = [this] { commitTypedValue(); };

    // Nothing has been shown yet: the label keeps its "_ Hz" until the first value arrives.
}

void FineTuneSliderExtended::setValueLabelValue (int hz)
{
    // The slider's own value is left as it was; only the text changes.
    valueLabel.setText (juce::String (hz) + " Hz", juce::dontSendNotification);
}

// The base handling is not called, so a double click doesn't jump to the double-click return
// value; Delete still does.
void FineTuneSliderExtended::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick();
}

void FineTuneSliderExtended::openValueEditor()
{
    valueLabel.showEditor();
    auto* editor = valueLabel.getCurrentTextEditor();
    if (editor == nullptr)
        return;

    // Three digits at most, no sign and no point: typing can only produce whole numbers up to 999.
    editor->setInputRestrictions (3, "0123456789");
    editor->setName ("pitchValueEditor");
    editor->setColour (juce::TextEditor::highlightColourId, (*colours)[TunerColors::selectionHighlight].withAlpha (0.1f));
    editor->setColour (juce::TextEditor::textColourId, (*colours)[TunerColors::editingText]);
    editor->setColour (juce::TextEditor::highlightedTextColourId, (*colours)[TunerColors::editingSelectedText]);
    editor->repaint();
    // The editor opens with the label's whole text, so the unit is cut off here. This follows the
    // colour calls because a TextEditor applies its text colour to text as it is inserted.
    editor->setText (valueLabel.getText().upToFirstOccurrenceOf (" ", false, false), false);
    editor->selectAll();
}

void FineTuneSliderExtended::commitTypedValue()
{
    // An empty text reads as 0 and is then raised to the minimum: with a range of 400 to 480,
    // empty gives 400 and 999 gives 480.
    const auto typed = valueLabel.getText().upToFirstOccurrenceOf (" ", false, false).getIntValue();
    const auto value = juce::jlimit ((int) getMinimum(), (int) getMaximum(), typed);
    setValue (value, juce::sendNotificationAsync);
    // Needed even though onValueChange also writes the label: retyping the current value changes
    // nothing, so no notification comes, and the label would be left showing the bare number.
    valueLabel.setText (valueText (value), juce::dontSendNotification);
}

void FineTuneSliderExtended::resized()
{
    const auto b = floatBounds;
    const auto x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();

    valueLabel.setFonts (fonts->digital.withHeight (0.617f * h), fonts->letters.withHeight (0.45f * h));
    // The label is centred on 0.56 h, 0.3085 being half its height. With w = 300 and h = 100 it
    // runs from 6.17 to 203.33, and the buttons start at 233.33, a gap of 0.3 h.
    valueLabel.setBoundsFloat (x + 0.0617f * h, y + 0.56f * h - 0.3085f * h,
                               w - 0.3f * h - 0.36667f * h - 0.3f * h - 0.0617f * h, 0.617f * h);

    const auto buttonX = x + w - 0.3f * h - 0.36667f * h;
    // The two buttons meet at half height, so there is no dead strip between them.
    upButton.setBoundsFloat (buttonX, y + 0.5f * h - 0.375f * h, 0.36667f * h, 0.375f * h);
    downButton.setBoundsFloat (buttonX, y + 0.5f * h, 0.36667f * h, 0.375f * h);
}
