/*
 * Paints the kit's controls and pop-up menus when JUCE asks for them, with colours and fonts
 * picked by index from the scheme each look refers to and with many sizes taken as fractions of
 * the height, so that they grow with the control. BaseLookAndFeelCore covers the general controls.
 * MicSelectorLookAndFeelCore serves a combo box whose menu is drawn through an image effect:
 * getOptionsForComboBoxPopupMenu works out popupScale first, and the sizing and drawing of the
 * menu's items then read it, so that order matters.
 */
#include "modules/QV_core/ui/LookAndFeels.h"

#include "modules/QV_core/ui/SegmentMeter.h"
#include "modules/QV_core/ui/SmartResize.h"

#include <algorithm>
#include <cmath>

namespace qv
{
// Cuts from the middle outwards, one character on both sides per round, so that the start and the
// end of a name stay readable. "ABCDEFGH" has its middle at 4: the first round tries "ABC...FGH",
// the second "AB...GH". Text that fits is left untouched.
void insertCentralEllipsisIfNeeded (juce::String& text, const juce::Font& font, float maxWidth)
{
    if (font.getStringWidthFloat (text) <= maxWidth)
        return;

    const auto length = text.length();
    const auto middle = length / 2;

    for (int k = 1;; ++k)
    {
        const auto candidate = text.substring (0, std::max (0, middle - k)) + "..." + text.substring (std::min (length, middle + k));
        // Ends the loop when both halves are empty: "..." alone is then taken even if it is wider
        // than maxWidth.
        const auto nothingLeftToCut = middle - k <= 0 && middle + k >= length;

        if (font.getStringWidthFloat (candidate) <= maxWidth || nothingLeftToCut)
        {
            text = candidate;
            return;
        }
    }
}

namespace
{
void strokeChevron (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c, float thickness)
{
    juce::Path path;
    path.startNewSubPath (a);
    path.lineTo (b);
    path.lineTo (c);
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Takes `by` off all four sides. The size stops at 0, so a width of 3 shrunk by 2 gives 0 and not
// -1.
juce::Rectangle<float> shrunk (juce::Rectangle<float> r, float by)
{
    return { r.getX() + by, r.getY() + by, std::max (0.0f, r.getWidth() - 2.0f * by), std::max (0.0f, r.getHeight() - 2.0f * by) };
}
} // namespace

//==============================================================================
float RoundedCornersEffect::cornerRadiusFor (float width, float height) noexcept
{
    // A shape less than twice as wide as it is high gets 7.5. Others grow with the area: 200 x 40
    // gives 1.5, which the floor below lifts to 4, and 800 x 160 gives 6. An empty image (0 x 0)
    // has no valid ratio, fails the test and also ends at 4.
    const auto radius = width / height < 2.0f ? 7.5f : 1.5f * std::sqrt ((width / 200.0f) * (height / 40.0f));
    return std::max (4.0f, radius);
}

void RoundedCornersEffect::applyEffect (juce::Image& image, juce::Graphics& g, float, float alpha)
{
    const auto bounds = image.getBounds().toFloat();
    const auto radius = cornerRadiusFor (bounds.getWidth(), bounds.getHeight());
    // The 2 pixels between the two rectangles remain visible as a border in colours[8].
    const auto inner = shrunk (bounds, 2.0f);

    g.setColour (colours[8]);
    g.fillRoundedRectangle (bounds, radius);
    g.setColour (colours[3]);
    g.fillRoundedRectangle (inner, radius);

    // Keeps the clip and the opacity set below from reaching whatever the caller draws next with
    // the same context.
    juce::Graphics::ScopedSaveState state (g);
    juce::Path clip;
    clip.addRoundedRectangle (inner, radius);
    g.reduceClipRegion (clip);
    // drawImageAt uses the context's current opacity, so this must come before it. The two fills
    // above do not take alpha into account; they show through where the image is faded or
    // transparent.
    g.setOpacity (alpha);
    g.drawImageAt (image, 0, 0);
}

//==============================================================================
BaseLookAndFeelCore::BaseLookAndFeelCore (const Colors& schemeToUse, const Fonts& fontsToUse)
    : colours (schemeToUse), fonts (fontsToUse)
{
    // These serve code that looks a colour up by its id instead of going through the drawing
    // methods below.
    setColour (juce::Label::textColourId, colours[73]);
    setColour (juce::ListBox::backgroundColourId, colours[0]);
    setColour (juce::ListBox::outlineColourId, colours[0]);
    setColour (juce::ListBox::textColourId, colours[73]);
    setColour (juce::ScrollBar::thumbColourId, colours[58]);
    setColour (juce::ComboBox::textColourId, colours[73]);
    setColour (juce::ResizableWindow::backgroundColourId, colours[0]);
    setColour (juce::PopupMenu::backgroundColourId, colours[3]);
}

void BaseLookAndFeelCore::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                bool isHighlighted, bool isDown)
{
    const auto bounds = button.getLocalBounds().toFloat();
    const auto h = bounds.getHeight();

    // Down is tested first because a pressed button is usually highlighted as well.
    g.setColour (isDown ? colours[31] : isHighlighted ? colours[32] : colours[33]);
    g.fillRoundedRectangle (bounds, 0.15f * h);

    // The kit's buttons say what they are by their component name; their button text is not shown.
    g.setColour (colours[35]);
    g.setFont (fonts[1].withHeight (0.55f * h));
    g.drawText (button.getName(), bounds, juce::Justification::centred, true);
}

// Empty on purpose: JUCE calls this after the background, which already carries the name, and a
// second text would land on top of it.
void BaseLookAndFeelCore::drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) {}

void BaseLookAndFeelCore::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool isDown)
{
    const auto bounds = button.getLocalBounds().toFloat();
    const auto h = bounds.getHeight();

    g.setColour ((isDown ? colours[9] : isHighlighted ? colours[10] : colours[11]).withAlpha (0.4f));
    g.fillRoundedRectangle (bounds, 0.15f * h);

    g.setColour (button.isEnabled() ? colours[73] : colours[75]);
    g.setFont (fonts[3].withHeight (0.6f * h));
    g.drawText (button.getName(), bounds, juce::Justification::centred, true);
}

void BaseLookAndFeelCore::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                       bool ticked, bool, bool, bool)
{
    const auto inset = 0.12f * h;
    const auto corner = 0.05f * h;
    g.setColour (colours[73]);

    if (ticked)
    {
        g.fillRoundedRectangle (x + inset, y + inset, w - 2.0f * inset, h - 2.0f * inset, corner);
        return;
    }

    // A stroke lies half on either side of its path, so the path moves in by t / 2 and the size
    // shrinks by t. With h = 100 the inset is 12 and t is 7: the path starts at 15.5 and the
    // stroke covers 12 to 19, which gives the open box the same outer edge as the ticked one.
    const auto t = 0.07f * h;
    g.drawRoundedRectangle (x + inset + t / 2.0f, y + inset + t / 2.0f, w - 2.0f * inset - t, h - 2.0f * inset - t, corner, t);
}

void BaseLookAndFeelCore::fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor& editor)
{
    // The tuner's reference-pitch field sits on the tuner's own face.
    if (editor.getName() == pitchValueEditorName)
        return;

    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (editor.getLocalBounds().toFloat(), 0.06f * (float) editor.getHeight());
}

// Empty, so that JUCE's default outline does not appear around the editor.
void BaseLookAndFeelCore::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

void BaseLookAndFeelCore::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool,
                                             bool isHighlighted, bool isTicked, bool, const juce::String& text,
                                             const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    const auto bounds = area.toFloat();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();
    const auto lit = isHighlighted || isTicked;

    g.setColour (lit ? colours[2] : colours[3]);
    g.fillRect (area);

    const auto textColour = lit ? colours[73] : colours[73].withAlpha (0.65f);
    auto shown = text;

    if (text.contains ("category"))
    {
        // The part from the first "_" on is a marker and not shown: "Clean_category" appears as
        // "Clean". Text without a "_" is shown whole.
        shown = text.upToFirstOccurrenceOf ("_", false, false);
        const auto s = 0.3f * h;
        const auto a = 0.6f * s;
        // The tip lies at x0 + a, which leaves 0.8 a free at the right edge. For h = 20, s is 6
        // and a is 3.6, so the chevron runs from 6.48 to 2.88 short of that edge.
        const auto x0 = bounds.getX() + w - 1.8f * a;
        const auto y0 = bounds.getY() + (h - s) / 2.0f;
        g.setColour (textColour);
        strokeChevron (g, { x0, y0 }, { x0 + a, y0 + s / 2.0f }, { x0, y0 + s }, 1.5f);
    }

    g.setColour (textColour);
    g.setFont (fonts[3].withHeight (0.5f * h));
    g.drawText (shown, shrunk (bounds, 2.0f), juce::Justification::centred, true);
}

juce::Font BaseLookAndFeelCore::getPopupMenuFont() { return fonts[2].withHeight (15.0f); }

void BaseLookAndFeelCore::drawComboBox (juce::Graphics& g, int, int, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto bounds = box.getLocalBounds().toFloat();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();
    const auto open = box.isPopupActive();

    // The argument true counts the box's child components too; without it the box would lose its
    // hover colour while the mouse is over its label.
    g.setColour (open || box.isMouseOver (true) ? colours[2] : colours[0]);
    g.fillRoundedRectangle (bounds, 0.05f * h);

    const auto a = 0.22f * h;
    const auto b = 2.1f * a;
    const auto x0 = w - 1.8f * b;
    const auto yTop = (h - a) / 2.0f;
    const auto yBottom = yTop + a;

    g.setColour (colours[73]);
    // y grows downwards, so a middle point at yTop makes the chevron point up while the menu is
    // open, and one at yBottom makes it point down while it is closed.
    if (open)
        strokeChevron (g, { x0, yBottom }, { x0 + b / 2.0f, yTop }, { x0 + b, yBottom }, 1.5f);
    else
        strokeChevron (g, { x0, yTop }, { x0 + b / 2.0f, yBottom }, { x0 + b, yTop }, 1.5f);
}

juce::Font BaseLookAndFeelCore::getComboBoxFont (juce::ComboBox& box) { return fonts[2].withHeight (0.72f * (float) box.getHeight()); }

void BaseLookAndFeelCore::drawLevelMeter (juce::Graphics& g, int width, int height, float level)
{
    segmentMeter::draw (g, width, height, level, colours[61], colours[60]);
}

//==============================================================================
MicSelectorLookAndFeelCore::MicSelectorLookAndFeelCore (const Colors& schemeToUse, const Fonts& fontsToUse,
                                                        juce::ImageEffectFilter& popupFilter)
    : colours (schemeToUse), fonts (fontsToUse), filter (popupFilter)
{
    setColour (juce::Label::textColourId, colours[73]);
    setColour (juce::ComboBox::textColourId, colours[73]);
    // JUCE makes a menu window opaque when this colour is. A transparent one lets the effect leave
    // parts of the window clear, such as the corners; the visible fill comes from
    // drawPopupMenuBackground.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
}

MicSelectorLookAndFeelCore::~MicSelectorLookAndFeelCore()
{
    // A menu window still open would otherwise keep painting through a filter that is about to go.
    for (auto& window : menuWindows)
        if (window != nullptr && window->getComponentEffect() == &filter)
            window->setComponentEffect (nullptr);
}

void MicSelectorLookAndFeelCore::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.fillAll (colours[3]);
}

void MicSelectorLookAndFeelCore::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool,
                                                    bool isHighlighted, bool isTicked, bool hasSubMenu,
                                                    const juce::String& text, const juce::String&,
                                                    const juce::Drawable*, const juce::Colour*)
{
    const auto bounds = area.toFloat();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();

    // The ticked entry gets no hover face, since its font already sets it apart; an entry that
    // opens a submenu gets one even when ticked.
    if (isHighlighted && (! isTicked || hasSubMenu))
    {
        const juce::Rectangle<float> face (bounds.getX() + 2.0f, bounds.getY(), w - 4.0f, h);
        // The solid fill goes first so that the 80 % colour above it blends with colours[3] and
        // not with what was painted there before.
        g.setColour (colours[3]);
        g.fillRoundedRectangle (face, 0.05f * h);
        g.setColour (colours[10].withAlpha (0.8f));
        g.fillRoundedRectangle (face, 0.05f * h);
    }

    // A trailing "*" marks an entry for the code that builds the menu; it is not shown.
    auto label = text;
    // For an empty text both sides of the comparison would be -1, so the test for content has to
    // come along.
    if (text.isNotEmpty() && text.lastIndexOfChar ('*') == text.length() - 1)
        label = text.dropLastCharacters (1);

    // Half the item's height stays free on both sides, hence w - h. getIdealPopupMenuItemSize adds
    // two heights to the width, which covers this margin.
    const juce::Rectangle<float> textArea (bounds.getX() + 0.5f * h, bounds.getY(), w - h, h);
    const auto customIrActive = isCustomIrActive();
    const auto font = (isTicked ? fonts[0] : fonts[2]).withHeight (0.58f * h);
    const auto textColour = isTicked || customIrActive ? juce::Colours::white : colours[67].withAlpha (0.5f);
    // Runs after the marker is dropped and with the font used for drawing, because the measured
    // width holds for exactly that text and font.
    insertCentralEllipsisIfNeeded (label, font, textArea.getWidth());

    g.setFont (font);
    g.setColour (textColour);

    if (! hasSubMenu)
    {
        g.drawText (label, textArea, juce::Justification::centredLeft, true);
        return;
    }

    g.drawText (text, textArea, juce::Justification::centred, true);

    // Slows the chevron's growth in enlarged menus: the factor falls in a straight line from 1 at
    // scale 1 to 0.67 at 1.45 and stays there. At 1.2 it is about 0.85, so a becomes about 0.41 h
    // where the plain scale would give 0.48 h.
    const auto k = popupScale <= 1.0f ? 1.0f : popupScale > 1.45f ? 0.67f : 1.0f - 0.33f * (popupScale - 1.0f) / 0.45f;
    const auto a = 0.4f * h * popupScale * k;
    // The tip x1 lies left of the open ends at x0, so this chevron points to the left.
    const auto x1 = bounds.getX() + 1.54f * a;
    const auto x0 = bounds.getX() + 2.24f * a;
    const auto y0 = bounds.getY() + (h - a) / 2.0f;
    // Grey when both flags are set or neither is, white when just one of them is.
    g.setColour (customIrActive == isHighlighted ? juce::Colour (0xFFB4B4B4) : juce::Colours::white);
    strokeChevron (g, { x0, y0 }, { x1, y0 + a / 2.0f }, { x0, y0 + a }, 0.08f * h);
}

// A section header is a plain strip of colour here; its text is not drawn.
void MicSelectorLookAndFeelCore::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String&)
{
    g.setColour (colours[7]);
    g.fillRect (area);
}

juce::Font MicSelectorLookAndFeelCore::getPopupMenuFont() { return fonts[2].withHeight (12.0f); }

void MicSelectorLookAndFeelCore::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                            int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // A tenth of the usual item height, or 10 pixels when the menu gives none.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 10 : 10;
        return;
    }

    // The font may take up at most the item height divided by 1.3: for a height of 26 that is 20,
    // and a larger popupFontHeight is cut down to it.
    auto font = getPopupMenuFont().withHeight (popupFontHeight);
    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
        font.setHeight ((float) standardMenuItemHeight / 1.3f);

    // From 31 characters on, the width is measured on the first 14, three dots and the last 14, so
    // one long name cannot stretch the menu without limit. drawPopupMenuItem shortens the real
    // label to the space it then gets.
    const auto measured = text.length() >= 31 ? text.substring (0, 14) + "..." + text.getLastCharacters (14) : text;
    const auto h = standardMenuItemHeight > 0 ? (float) standardMenuItemHeight : 1.3f * font.getHeight();

    // With h = 20 and a popupScale of 1.2 the item is 24 high; text measuring 100 then gives a
    // width of 150 + 48 = 198.
    idealHeight = (int) std::lround (h * popupScale);
    idealWidth = (int) (1.5f * font.getStringWidthFloat (measured) + 2.0f * (float) idealHeight);

    // Comes last because the width above is worked out from the full height; this entry is made
    // thin but keeps a normal width.
    if (text.equalsIgnoreCase ("SEPARATOR"))
        idealHeight = (int) (0.1f * font.getHeight());
}

juce::Component* MicSelectorLookAndFeelCore::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    auto* target = options.getTargetComponent();
    // A parent named in the options, or options without a target, go JUCE's usual way. Past this
    // test target is not null and may be followed up to its editor.
    if (options.getParentComponent() != nullptr || target == nullptr)
        return juce::LookAndFeel_V4::getParentComponentForMenuOptions (options);

    // Inside the plug-in's editor rather than on the desktop.
    return target->findParentComponentOfClass<juce::AudioProcessorEditor>();
}

void MicSelectorLookAndFeelCore::preparePopupMenuWindow (juce::Component& window)
{
    // The window does not own the effect, only points to it. That is why the window is remembered
    // below, for the destructor to detach the filter.
    window.setComponentEffect (&filter);

    // Entries of closed windows have become null; without this step the list would grow with every
    // menu opened.
    menuWindows.erase (std::remove_if (menuWindows.begin(), menuWindows.end(), [] (const auto& w) { return w == nullptr; }), menuWindows.end());
    menuWindows.emplace_back (&window);
}

// Paints no background, text or arrow, so the box itself stays invisible and whatever lies behind
// it shows.
void MicSelectorLookAndFeelCore::drawComboBox (juce::Graphics& g, int, int, bool, int, int, int, int, juce::ComboBox&)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
}

juce::Font MicSelectorLookAndFeelCore::getComboBoxFont (juce::ComboBox& box) { return fonts[2].withHeight (0.6f * (float) box.getHeight()); }

void MicSelectorLookAndFeelCore::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (0, 0, box.getWidth() - 2 * box.getHeight(), box.getHeight());
    label.setFont (getComboBoxFont (box));
    // The label is hidden but still needs its bounds: getOptionsForComboBoxPopupMenu takes the
    // item height from them.
    label.setAlpha (0.0f);
}

juce::PopupMenu::Options MicSelectorLookAndFeelCore::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    const auto refW = (float) getReferenceWidth();
    const auto refH = (float) getReferenceHeight();
    const SmartResize resize { 0.1f, refW, refH };

    const auto target = 0.37f * refW;
    // The ratio of this width to the target becomes popupScale, which is kept for the menu about
    // to open: both the item sizes and the submenu chevron depend on it.
    const auto adjusted = resize.calculateAdjustedWidth (target, 300.0f);
    // Before the owner gives the reference size there is nothing to scale against.
    popupScale = target > 0.0f ? adjusted / target : 1.0f;

    const auto x = resize.calculateRelativeXPosition ((float) (box.getScreenX() - (int) (0.47f * refH)), target, adjusted);
    const auto y = resize.calculateRelativeYPosition ((float) (box.getScreenY() - (int) (0.02f * refH)),
                                                      (float) box.getHeight(), (float) box.getHeight());

    // The label is as high as the box, so a box of 30 gives a standard item height of 25 (25.8 cut
    // down). getIdealPopupMenuItemSize multiplies it by popupScale afterwards.
    return juce::PopupMenu::Options()
        .withItemThatMustBeVisible (box.getNumItems() - 1)
        .withInitiallySelectedItem (box.getSelectedId())
        .withTargetComponent (&box)
        .withStandardItemHeight ((int) (0.86f * (float) label.getHeight()))
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (3)
        .withTargetScreenArea ({ (int) x, (int) y, box.getWidth(), box.getHeight() });
}

PopupMenuExtras MicSelectorLookAndFeelCore::getExtrasForComboBoxPopupMenu (juce::ComboBox& box)
{
    PopupMenuExtras extras;
    extras.autoHide = false;
    // The box may be deleted while its menu is still open. The safe pointer is then null and the
    // pick does nothing; otherwise the box's listeners are notified of the new choice.
    extras.onPick = [safeBox = juce::Component::SafePointer<juce::ComboBox> (&box)] (int itemId) {
        if (safeBox != nullptr)
            safeBox->setSelectedId (itemId, juce::sendNotification);
    };
    return extras;
}

void MicSelectorLookAndFeelCore::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    const auto font = label.getFont();
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    g.setColour (label.findColour (juce::Label::textColourId));
    g.setFont (font);
    // The prefix is added only in the painting, so the label's own text stays without it. The
    // number of lines is what fits in full, at least one: an area 50 high with a font of 20 takes
    // two.
    g.drawFittedText (labelPrefix + label.getText(), area, label.getJustificationType(),
                      std::max (1, (int) ((float) area.getHeight() / font.getHeight())), label.getMinimumHorizontalScale());

    g.setColour (label.findColour (juce::Label::outlineColourId));
    g.drawRect (label.getLocalBounds());
}
} // namespace qv
