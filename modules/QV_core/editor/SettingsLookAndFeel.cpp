/*
 * Paints the controls of the settings pages through JUCE's look-and-feel callbacks, taking colours
 * by index from the shared palette and fonts from the shared font set. Nearly all sizes are
 * fractions of the control's height, so the drawing scales with the layout. The constructor hands
 * palette colours to the parts that JUCE's stock drawing paints, while the overrides read the
 * palette at each call. The free function at the end paints the page's own push buttons and needs
 * no look-and-feel object.
 */
#include "SettingsLookAndFeel.h"

#include "modules/QV_core/ui/SegmentMeter.h"

QVSettingsLookAndFeel::QVSettingsLookAndFeel()
{
    // setColour stores a copy of each colour, so these ids keep the values the palette holds now.
    const auto& c = *colours;
    setColour (juce::Label::textColourId, c[11]);
    setColour (juce::ListBox::backgroundColourId, c[3]);
    setColour (juce::ListBox::outlineColourId, c[3]);
    setColour (juce::ListBox::textColourId, c[11]);
    setColour (juce::ScrollBar::thumbColourId, c[42]);
    setColour (juce::ComboBox::textColourId, c[11]);
    setColour (juce::ResizableWindow::backgroundColourId, c[0]);
    setColour (juce::PopupMenu::backgroundColourId, c[1]);
}

void QVSettingsLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                  bool highlighted, bool down)
{
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    // For a button 40 high, radius is 6 and edge is 2. The face is 38 high: at rest it covers 0 to
    // 38 and leaves 2 pixels of black below, pressed it moves to 2 to 40 and covers them.
    const auto radius = 0.15f * h, edge = 0.05f * h, offset = down ? edge : 0.0f;

    g.setColour (juce::Colours::black);
    // Four edges tall, so the black begins where the resting face's bottom corners start to curve
    // (0.05 + 0.15 of the height) and also fills the gaps beside them.
    g.fillRoundedRectangle (0.0f, h - 4.0f * edge, w, 4.0f * edge, radius);

    const auto body = juce::Rectangle<float> (0.0f, offset, w, h - edge);
    g.setColour ((*colours)[highlighted || down ? 28 : 29]);
    g.fillRoundedRectangle (body, radius);

    g.setColour ((*colours)[31]);
    g.setFont ((*fonts)[1].withHeight (0.55f * h));
    // The component name is drawn, not the button text, so setButtonText alone does not change
    // what is shown.
    g.drawText (button.getName(), body, juce::Justification::centred, true);
}

// Left empty because drawButtonBackground has already drawn the text; the inherited version would
// draw a second one over it.
void QVSettingsLookAndFeel::drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool)
{
}

void QVSettingsLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const auto area = juce::Rectangle<float> ((float) button.getWidth(), (float) button.getHeight());
    const auto& c = *colours;

    // Pressed is tested before hovered, as a pressed button is normally hovered too.
    g.setColour (c[down ? 43 : highlighted ? 44 : 45].withAlpha (0.4f));
    g.fillRoundedRectangle (area, 0.15f * area.getHeight());

    g.setColour (c[button.isEnabled() ? 11 : 12]);
    g.setFont ((*fonts)[3].withHeight (0.6f * area.getHeight()));
    g.drawText (button.getName(), area, juce::Justification::centred, true);
}

void QVSettingsLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                         bool ticked, bool, bool, bool)
{
    const auto inset = 0.12f * h, radius = 0.05f * h;
    g.setColour ((*colours)[11]);

    if (ticked)
    {
        g.fillRoundedRectangle (x + inset, y + inset, w - 2.0f * inset, h - 2.0f * inset, radius);
        return;
    }

    // A stroke is centred on its path, so the outline moves in by half its thickness and its outer
    // edge matches the filled box. With w = h = 100 the path runs from 15.5 to 84.5 and the 7
    // thick stroke covers 12 to 88, the same as the filled square.
    const auto t = 0.07f * h;
    g.drawRoundedRectangle (x + inset + t / 2.0f, y + inset + t / 2.0f, w - 2.0f * inset - t, h - 2.0f * inset - t, radius, t);
}

void QVSettingsLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colours::black);
    g.fillRect (0, 0, width, height);
}

void QVSettingsLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool,
                                               bool isHighlighted, bool isTicked, bool, const juce::String& text,
                                               const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    const auto& c = *colours;
    g.setColour (c[isHighlighted ? 4 : 1]);
    g.fillRect (area);

    const auto fontHeight = 0.72f * (float) area.getHeight();
    auto font = (*fonts)[3].withHeight (fontHeight);
    if (isTicked)
        font = font.boldened();
    g.setFont (font);
    g.setColour (isTicked || isHighlighted ? c[11] : c[11].withAlpha (0.65f));

    // Centres the text by trimming the row equally above and below: a row 25 high gives a font of
    // 18, p = 3 after truncation, and a text box 19 high. The jmax calls keep very small rows from
    // producing a negative size.
    const auto p = (int) (((float) area.getHeight() - fontHeight) / 2.0f);
    g.drawText (text, area.getX(), area.getY() + p, juce::jmax (0, area.getWidth() - 12), juce::jmax (0, area.getHeight() - 2 * p),
                juce::Justification::centredLeft, true);
}

juce::Font QVSettingsLookAndFeel::getPopupMenuFont()
{
    // JUCE's stock item sizing measures with this font; drawPopupMenuItem picks its own from the
    // row height.
    return (*fonts)[2].withHeight (15.0f);
}

void QVSettingsLookAndFeel::drawComboBox (juce::Graphics& g, int, int, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto w = (float) box.getWidth(), h = (float) box.getHeight();
    const auto& c = *colours;
    const bool open = box.isPopupActive();

    g.setColour (c[box.isMouseOver (true) || open ? 4 : 1]);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 0.05f * h);

    g.setColour (c[11]);
    g.strokePath (getComboBoxArrow (w, h, open), juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Path QVSettingsLookAndFeel::getComboBoxArrow (float w, float h, bool pointingUp)
{
    // In a box 200 x 50 the arrow is 11 high and 23.1 wide, running from x 158.42 to 181.52 and y
    // 19.5 to 30.5. Its distance from the right edge depends on the height alone.
    const auto a = 0.22f * h, aw = 2.1f * a;
    const auto x0 = w - 1.8f * aw, y0 = (h - a) / 2.0f, y1 = y0 + a, xm = x0 + aw / 2.0f;
    const auto tipY = pointingUp ? y0 : y1, endY = pointingUp ? y1 : y0;

    juce::Path arrow;
    arrow.startNewSubPath (x0, endY);
    arrow.lineTo (xm, tipY);
    arrow.lineTo (x0 + aw, endY);
    return arrow;
}

juce::Font QVSettingsLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return (*fonts)[2].withHeight (0.72f * (float) box.getHeight());
}

void QVSettingsLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label ends 29 pixels before the box's right edge, on the side where the arrow is drawn.
    label.setBounds (1, 1, box.getWidth() - 30, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    // Presses on the text fall through to the box itself.
    label.setInterceptsMouseClicks (false, false);
}

void QVSettingsLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    juce::LookAndFeel_V2::drawLabel (g, label);
}

void QVSettingsLookAndFeel::drawLevelMeter (juce::Graphics& g, int width, int height, float level)
{
    qv::segmentMeter::draw (g, width, height, level, (*colours)[41], (*colours)[40]);
}

void qv::paintSettingsButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, bool highlighted, bool down)
{
    // Shared pointers count their holders: while a page's look-and-feel holds the same objects
    // this is cheap, otherwise both would be built and destroyed at each call.
    const juce::SharedResourcePointer<QVColors> colours;
    const juce::SharedResourcePointer<QVFonts> fonts;

    g.setColour ((*colours)[down ? 27 : highlighted ? 28 : 29]);
    g.fillRoundedRectangle (area, 0.15f * area.getHeight());

    g.setColour ((*colours)[31]);
    g.setFont ((*fonts)[1].withHeight (0.55f * area.getHeight()));
    g.drawText (text, area, juce::Justification::centred, true);
}
