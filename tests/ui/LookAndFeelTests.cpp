/*
 * Checks the custom looks by drawing into images and comparing pixels, and by reading back the
 * sizes, positions and menu options they compute. Where exact pixels would depend on font
 * rendering, two drawings are compared with each other instead: equal images show that an input
 * has no effect, different ones that it has. Fixed sample points are used where the geometry is
 * known. The looks keep adjustable state such as scale, font height, prefix and callbacks, so the
 * order of steps inside a test matters. Components that outlive such a step have their look
 * removed again before the test goes on.
 */
#include "modules/QV_core/ui/LookAndFeels.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>
#include "common/WaitFor.h"

namespace
{
using ProductLook = BaseLookAndFeel<TonedialColors>;
using MicLook = MicSelectorLookAndFeel<TonedialColors>;

// Exact comparison without tolerance, so both images must come from the same drawing path on the
// same machine. Bounds are compared first; images of different size are unequal, and the loops can
// then use one image's dimensions for both.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

bool drawsSomething (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;
    return false;
}

// Tests fill this by position, so the order of the members matters: text, highlighted, ticked,
// subMenu. Flags left out stay false.
struct ItemLook
{
    juce::String text;
    bool highlighted = false, ticked = false, subMenu = false;
};

// Draws the item as active and not as a separator, with no shortcut text, icon or text colour, so
// two results differ only through the look's state, the size or the fields of ItemLook.
juce::Image drawItem (juce::LookAndFeel& look, const ItemLook& item, int width = 240, int height = 30)
{
    return uitest::draw (width, height, [&] (juce::Graphics& g) {
        look.drawPopupMenuItem (g, { 0, 0, width, height }, false, true, item.highlighted, item.ticked, item.subMenu,
                                item.text, {}, nullptr, nullptr);
    });
}
} // namespace

TEST (BaseLookAndFeel, LevelMeterLightsSegmentsUpToTheRoundedLevel)
{
    ProductLook look;
    const TonedialColors scheme;

    struct Case
    {
        float level;
        int litSegments;
    };
    // Nothing is lit at silence or below it; 3.5 rounds to 4; full level lights all seven.
    const Case cases[] = { { -0.1f, 0 }, { 0.0f, 0 }, { 0.1f, 1 }, { 0.5f, 4 }, { 1.0f, 7 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        const auto image = uitest::draw (200, 20, [&] (juce::Graphics& g) { look.drawLevelMeter (g, 200, 20, c.level); });
        uitest::keepPicture (image, "level_meter_" + juce::String (c.level));

        // Segment i starts at 30 * i, so the offset 10 samples its middle and the offset 25 the
        // middle of the gap after it. The last segment has no gap: its sample would be at 205,
        // outside the image.
        for (int i = 0; i < 7; ++i)
        {
            SCOPED_TRACE (i);
            // Segments are 20 wide every 30; the gaps stay empty.
            EXPECT_EQ (image.getPixelAt (30 * i + 10, 10), i < c.litSegments ? scheme[61] : scheme[60]);
            if (i < 6)
                EXPECT_EQ (image.getPixelAt (30 * i + 25, 10).getAlpha(), 0);
        }
        EXPECT_EQ (image.getPixelAt (198, 10), image.getPixelAt (190, 10)) << "the last segment ends at the right edge";
    }
}

// Name and text are varied separately. Changing the text must leave the image alone and changing
// the name must alter it, so code that wants a different caption under this look has to change the
// component name.
TEST (BaseLookAndFeel, ButtonsShowTheirComponentNameNotTheirText)
{
    ProductLook look;

    // Builds a fresh button for each drawing, so no state carries over from one to the next. The
    // text is set after construction because the constructor also uses the name as the initial
    // text.
    const auto drawButton = [&look] (const juce::String& name, const juce::String& text) {
        juce::TextButton button (name);
        button.setButtonText (text);
        button.setSize (160, 40);
        button.setLookAndFeel (&look);
        auto image = uitest::paintToImage (button);
        button.setLookAndFeel (nullptr);
        return image;
    };

    const auto named = drawButton ("Alpha", "Beta");
    uitest::keepPicture (named, "button_alpha");
    EXPECT_TRUE (samePixels (named, drawButton ("Alpha", "Gamma")));
    EXPECT_TRUE (samePixels (named, drawButton ("Alpha", "Alpha")));
    EXPECT_FALSE (samePixels (named, drawButton ("Beta", "Beta")));
    EXPECT_FALSE (samePixels (named, drawButton ({}, "Alpha"))) << "the name is drawn at all";
}

// The component name decides the background. The editors are empty, so the centre pixel shows the
// background and no glyph.
TEST (BaseLookAndFeel, TextFieldsAreBlackBoxesButThePitchFieldHasNoBackground)
{
    ProductLook look;

    const auto centreOf = [&look] (const juce::String& name) {
        juce::TextEditor editor (name);
        editor.setSize (120, 30);
        editor.setLookAndFeel (&look);
        const auto image = uitest::paintToImage (editor);
        editor.setLookAndFeel (nullptr);
        return image.getPixelAt (60, 15);
    };

    EXPECT_EQ (centreOf ("fileName"), juce::Colours::black);
    EXPECT_EQ (centreOf ("pitchValueEditor").getAlpha(), 0);
}

TEST (BaseLookAndFeel, TickBoxesToggleButtonsAndComboBoxes)
{
    ProductLook look;
    const TonedialColors scheme;
    juce::Component owner;

    // A ticked box is filled, an empty one outlined (inset 0.12 h, line 0.07 h).
    const auto tickBox = [&] (bool ticked) {
        return uitest::draw (100, 100, [&] (juce::Graphics& g) { look.drawTickBox (g, owner, 0.0f, 0.0f, 100.0f, 100.0f, ticked, true, false, false); });
    };
    EXPECT_EQ (tickBox (true).getPixelAt (50, 50), scheme[73]);
    EXPECT_EQ (tickBox (false).getPixelAt (50, 50).getAlpha(), 0);
    EXPECT_EQ (tickBox (false).getPixelAt (50, 15), scheme[73]);
    EXPECT_EQ (tickBox (false).getPixelAt (50, 10).getAlpha(), 0);

    // Toggles show their name, greyed while disabled; the toggle state is not drawn.
    juce::ToggleButton toggle ("Stereo");
    toggle.setButtonText ("ignored");
    toggle.setSize (200, 40);
    toggle.setLookAndFeel (&look);
    const auto off = uitest::paintToImage (toggle);
    // No notification is sent, because only the drawing is of interest. The image must stay equal
    // to the one taken while the toggle was off.
    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (samePixels (off, uitest::paintToImage (toggle)));
    // Column 3 is close to the left edge, so this samples the background rather than the name.
    EXPECT_EQ (off.getPixelAt (3, 20), scheme[11].withAlpha (0.4f));
    toggle.setEnabled (false);
    EXPECT_FALSE (samePixels (off, uitest::paintToImage (toggle)));
    toggle.setLookAndFeel (nullptr);

    // A closed combo box: the panel colour and a chevron pointing down.
    juce::ComboBox box;
    box.setSize (200, 40);
    box.setLookAndFeel (&look);
    const auto closed = uitest::paintToImage (box);
    uitest::keepPicture (closed, "base_combo");
    EXPECT_EQ (closed.getPixelAt (10, 20), scheme[0]);
    // The chevron (8.8 high, 18.5 wide) ends at its top corners and meets at the bottom middle.
    const auto x0 = 200.0f - 1.8f * 2.1f * 8.8f;
    // The numbers give x0 = 200 - 33.26 = 166.74, so the middle column is 175. Centred vertically,
    // the chevron starts at (40 - 8.8) / 2 = 15.6 and ends at 24.4, which makes 23 the row to
    // sample at its tip. Near the top of that column the panel colour must show, otherwise the
    // chevron would point up.
    EXPECT_GT (closed.getPixelAt ((int) (x0 + 9.24f), (int) (15.6f + 8.8f) - 1).getRed(), 150);
    EXPECT_EQ (closed.getPixelAt ((int) (x0 + 9.24f), 16), scheme[0]);
    box.setLookAndFeel (nullptr);
}

// The marker "_category" turns an item into a heading: "Amps_category" and "Amps_category_other"
// both draw "Amps" with a chevron. An underscore alone, as in "Amps_x", has no such effect.
TEST (BaseLookAndFeel, CategoryItemsShowTheirNameUpToTheUnderscoreWithAChevron)
{
    ProductLook look;
    const auto category = drawItem (look, { "Amps_category" });
    uitest::keepPicture (category, "base_item_category");
    EXPECT_TRUE (samePixels (category, drawItem (look, { "Amps_category_other" })));
    EXPECT_FALSE (samePixels (category, drawItem (look, { "Amps" }))) << "the chevron is drawn";
    EXPECT_FALSE (samePixels (drawItem (look, { "Amps_x" }), drawItem (look, { "Amps" }))) << "other texts are shown whole";
}

TEST (MicSelectorLookAndFeel, AFinalStarIsDroppedButKeptOnSubMenuHeaders)
{
    MicLook look;
    const auto starred = drawItem (look, { "Cab A*" });
    uitest::keepPicture (starred, "mic_item_star");
    EXPECT_TRUE (samePixels (starred, drawItem (look, { "Cab A" })));
    EXPECT_FALSE (samePixels (drawItem (look, { "Cab*A" }), drawItem (look, { "CabA" }))) << "only a final star";

    // On sub-menu headers the star must remain visible, so the same two texts now give different
    // images.
    EXPECT_FALSE (samePixels (drawItem (look, { "Cab A*", false, false, true }), drawItem (look, { "Cab A", false, false, true })));
    EXPECT_TRUE (samePixels (drawItem (look, { "Cab A*", false, true }), drawItem (look, { "Cab A", false, true })));
}

// The callback is asked while drawing, so the same look changes its output as soon as
// isCustomIrActive is set. The dim image has to be drawn before that.
TEST (MicSelectorLookAndFeel, ItemTextsAreLitWhileTheUsersImpulseResponseIsActive)
{
    MicLook look;
    const auto dim = drawItem (look, { "Cab A" });
    look.isCustomIrActive = [] { return true; };
    const auto lit = drawItem (look, { "Cab A" });
    EXPECT_FALSE (samePixels (dim, lit));

    // A highlighted item gets a face of its own, unless it is ticked.
    EXPECT_NE (drawItem (look, { "Cab A", true }).getPixelAt (5, 2), lit.getPixelAt (5, 2));
    // Being ticked wins over being highlighted: the sampled corner stays fully transparent.
    EXPECT_EQ (drawItem (look, { "Cab A", true, true }).getPixelAt (5, 2).getAlpha(), 0);
}

// Checks three properties of a shortened text: it fits the width, it keeps a true start and end of
// the original, and it drops no more than needed.
TEST (MicSelectorLookAndFeel, CentralEllipsisCutsTheMiddleAndStopsAtTheEllipsisAlone)
{
    juce::SharedResourcePointer<Fonts> fonts;
    const auto font = (*fonts)[2].withHeight (14.0f);
    const juce::String text = "Celestion_Greenback_412_SM57_edge.wav";

    auto unchanged = text;
    // At 1000 pixels the text fits, so it must come back untouched. The function edits its
    // argument in place, hence the copies.
    qv::insertCentralEllipsisIfNeeded (unchanged, font, 1000.0f);
    EXPECT_EQ (unchanged, text);

    for (const auto width : { 60.0f, 120.0f, 200.0f })
    {
        SCOPED_TRACE (width);
        auto cut = text;
        qv::insertCentralEllipsisIfNeeded (cut, font, width);
        EXPECT_LE (font.getStringWidthFloat (cut), width);
        ASSERT_TRUE (cut.contains ("..."));
        const auto head = cut.upToFirstOccurrenceOf ("...", false, false);
        const auto tail = cut.fromFirstOccurrenceOf ("...", false, false);
        EXPECT_TRUE (text.startsWith (head));
        EXPECT_TRUE (text.endsWith (tail));
        // One character more on each side would not fit: the cut is no bigger than it must be.
        const auto longer = text.substring (0, head.length() + 1) + "..." + text.getLastCharacters (tail.length() + 1);
        // The width has to be exceeded by the version with one more character at both ends; a cut
        // that removed too much would fail here.
        EXPECT_GT (font.getStringWidthFloat (longer), width);
    }

    // These widths leave no room for any letters. The result is then the bare ellipsis, even for
    // zero and negative widths, so a caller cannot rely on the result fitting.
    for (const auto width : { 5.0f, 0.0f, -3.0f })
    {
        auto cut = text;
        qv::insertCentralEllipsisIfNeeded (cut, font, width);
        EXPECT_EQ (cut, "...");
    }

    // A single character that does not fit is replaced too, although the ellipsis is longer than
    // the text it stands for.
    juce::String single = "W";
    qv::insertCentralEllipsisIfNeeded (single, font, 1.0f);
    EXPECT_EQ (single, "...");
}

TEST (MicSelectorLookAndFeel, ItemSizes)
{
    MicLook look;
    // The look returns width and height through reference parameters; wrapping them in a Point
    // lets a whole size be compared at once.
    const auto size = [&look] (const juce::String& text, bool separator, int standardHeight) {
        int w = 0, h = 0;
        look.getIdealPopupMenuItemSize (text, separator, standardHeight, w, h);
        return juce::Point<int> (w, h);
    };

    // Separators: a tenth of the standard height, else 10.
    EXPECT_EQ (size ({}, true, 30), juce::Point<int> (50, 3));
    EXPECT_EQ (size ({}, true, 0), juce::Point<int> (50, 10));

    // A "SEPARATOR" entry is a tenth of the font high, in any case of letters.
    EXPECT_EQ (size ("SEPARATOR", false, 0).y, 1);
    EXPECT_EQ (size ("Separator", false, 26).y, 1);
    // At font height 40 the entry is 4 high. With a standard height of 26 the font is limited to
    // 26 / 1.3 = 20, which gives 2.
    look.popupFontHeight = 40.0f;
    EXPECT_EQ (size ("separator", false, 0).y, 4);
    EXPECT_EQ (size ("separator", false, 26).y, 2) << "the font shrinks to the standard height / 1.3";
    // The font height is put back because the sizes below are worked out for 12: 1.3 * 12 = 15.6,
    // which rounds to 16.
    look.popupFontHeight = 12.0f;

    // Heights: the standard height (or 1.3 font heights) times the popup scale.
    EXPECT_EQ (size ("Cab A", false, 26).y, 26);
    EXPECT_EQ (size ("Cab A", false, 0).y, 16);
    // Scaling applies to the finished height, 26 * 1.5 = 39. It is reset afterwards so that the
    // width checks run unscaled.
    look.popupScale = 1.5f;
    EXPECT_EQ (size ("Cab A", false, 26).y, 39);
    look.popupScale = 1.0f;

    // Texts of 31 characters or more are measured as 14 + "..." + 14; shorter ones whole.
    const juce::String head = "ABCDEFGHIJKLMN", tail = "OPQRSTUVWXYZab";
    const auto narrow = head + juce::String::repeatedString ("i", 12) + tail;
    const auto wide = head + juce::String::repeatedString ("W", 12) + tail;
    // 14 + 12 + 14 makes 40 characters, long enough to be shortened. The twelve middle letters are
    // then dropped, so narrow and wide ones must measure the same.
    ASSERT_EQ (narrow.length(), 40);
    EXPECT_EQ (size (narrow, false, 26), size (wide, false, 26));
    EXPECT_EQ (size (narrow, false, 26), size (head + "..." + tail, false, 26));
    // At 30 characters the text is still measured whole, so the width of the middle letters counts
    // again.
    EXPECT_NE (size (narrow.substring (0, 30), false, 26).x, size (wide.substring (0, 30), false, 26).x);

    const auto font = (*juce::SharedResourcePointer<Fonts>())[2].withHeight (12.0f);
    // The width is one and a half times the measured text plus two standard heights, here 52, cut
    // down to a whole number.
    EXPECT_EQ (size (narrow, false, 26).x, (int) (1.5f * font.getStringWidthFloat (head + "..." + tail) + 2.0f * 26.0f));
}

// Places a combo box inside a panel inside an editor, so the popup position has to be worked out
// across both parents: 100 + 200 = 300 across and 50 + 300 = 350 down.
TEST (MicSelectorLookAndFeel, PopupOptionsArePlacedAndScaledAgainstTheEditor)
{
    uitest::NullProcessor processor;
    uitest::NullEditor editor (processor, 2430, 1740);
    juce::Component panel;
    panel.setBounds (100, 50, 1000, 800);
    editor.addAndMakeVisible (panel);
    juce::ComboBox box;
    box.setBounds (200, 300, 400, 40);
    panel.addAndMakeVisible (box);
    box.addItem ("One", 1);
    box.addItem ("Two", 2);
    box.addItem ("Three", 3);
    box.setSelectedId (2, juce::dontSendNotification);
    juce::Label label;
    label.setSize (300, 35);

    MicLook look;
    box.setLookAndFeel (&look);

    struct Case
    {
        int width, height;
        float scale;
    };
    // The popup asks for 0.37 of the editor's width and gets at least 300, so narrow editors scale it up;
    // before the owner gives the size there is nothing to scale against.
    const Case cases[] = { { 0, 0, 1.0f }, { 2430, 1740, 1.0f }, { 486, 348, 300.0f / (0.37f * 486.0f) } };

    // The case of size zero has to come first, since the reference callbacks stay set once a later
    // case installs them. They refer to entries of the array, which outlives their use.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        if (c.width > 0)
        {
            look.getReferenceWidth = [&c] { return c.width; };
            look.getReferenceHeight = [&c] { return c.height; };
        }

        const auto options = look.getOptionsForComboBoxPopupMenu (box, label);
        EXPECT_FLOAT_EQ (look.popupScale, c.scale);

        // For a width of 486 the target is 179.82 and the scale about 1.67, so the popup grows to
        // 300. It is moved left by the difference: 300 - 163 + 179.82 - 300 gives 16. At a width
        // of 2430 the target is 899.1, nothing is scaled and x is -517.
        const auto target = 0.37f * (float) c.width;
        const auto adjusted = target * c.scale;
        const auto expectedX = (int) ((float) (300 - (int) (0.47f * (float) c.height)) + target - adjusted);
        const auto expectedY = 350 - (int) (0.02f * (float) c.height);
        // One pixel of tolerance absorbs float rounding just before the conversion to int.
        EXPECT_NEAR (options.getTargetScreenArea().getX(), expectedX, 1);
        EXPECT_EQ (options.getTargetScreenArea().getY(), expectedY);
        EXPECT_EQ (options.getTargetScreenArea().getWidth(), 400);
        EXPECT_EQ (options.getTargetScreenArea().getHeight(), 40);

        EXPECT_EQ (options.getStandardItemHeight(), 30);
        EXPECT_EQ (options.getMinimumWidth(), 400);
        EXPECT_EQ (options.getMaximumNumColumns(), 3);
        EXPECT_EQ (options.getTargetComponent(), &box);
        EXPECT_EQ (options.getInitiallySelectedItemId(), 2);
        EXPECT_EQ (options.getItemThatMustBeVisible(), 2);

        // The options name only the box as target, so the look has to find the editor by way of
        // the box's parents.
        EXPECT_EQ (look.getParentComponentForMenuOptions (options), &editor);
    }

    juce::Component elsewhere;
    // A parent given explicitly takes precedence over the editor above the target. Without a
    // target, or with one that is in no editor, the answer is null.
    EXPECT_EQ (look.getParentComponentForMenuOptions (juce::PopupMenu::Options().withTargetComponent (&box).withParentComponent (&elsewhere)),
               &elsewhere);
    EXPECT_EQ (look.getParentComponentForMenuOptions (juce::PopupMenu::Options()), nullptr);
    juce::ComboBox loose;
    EXPECT_EQ (look.getParentComponentForMenuOptions (juce::PopupMenu::Options().withTargetComponent (&loose)), nullptr);

    // A pick selects the id in the box, while the box exists.
    auto extras = look.getExtrasForComboBoxPopupMenu (box);
    EXPECT_FALSE (extras.autoHide);
    int changes = 0;
    box.onChange = [&changes] { ++changes; };
    extras.onPick (3);
    // The box reports its change asynchronously, so the loop must run before the count is checked.
    testwait::pumpAndDrain (20);
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_EQ (changes, 1);

    box.setLookAndFeel (nullptr);
    {
        juce::ComboBox gone;
        extras = look.getExtrasForComboBoxPopupMenu (gone);
    }
    // The box behind these extras is already destroyed. The pick must detect that and do nothing
    // instead of using a dangling reference.
    extras.onPick (1);
}

// The label is laid out, 80 narrower than the box, but made fully transparent, so the text of the
// box stays hidden while its label still has valid bounds and a font.
TEST (MicSelectorLookAndFeel, TheComboBoxTextIsNeverVisibleAndLabelsCarryThePrefix)
{
    MicLook look;
    juce::ComboBox box;
    box.setSize (300, 40);
    juce::Label label;
    look.positionComboBoxText (box, label);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (0, 0, 220, 40));
    EXPECT_FLOAT_EQ (label.getAlpha(), 0.0f);
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 24.0f);

    juce::Label caption ("caption", "IR");
    caption.setSize (200, 30);
    caption.setColour (juce::Label::textColourId, juce::Colours::white);
    caption.setLookAndFeel (&look);
    // This reference shows "IR" as plain text and must be painted before the prefix is set.
    // Afterwards the prefix "IR" with empty text has to give the same image.
    const auto plain = uitest::paintToImage (caption);
    look.labelPrefix = "IR";
    caption.setText ({}, juce::dontSendNotification);
    EXPECT_TRUE (samePixels (plain, uitest::paintToImage (caption))) << "the prefix stands in front of the text";
    caption.setLookAndFeel (nullptr);
}

// The radius depends on both sides: at the same height of 40, a width of 60 gives 7.5 and a width
// of 100 gives 4. The two large shapes give about 9.49 and 7.5.
TEST (RoundedCornersImageEffectFilter, CornerRadiusFollowsTheShapeOfThePopup)
{
    struct Case
    {
        float w, h, radius;
    };
    const Case cases[] = { { 60, 40, 7.5f }, { 100, 40, 4.0f }, { 800, 400, 1.5f * std::sqrt (40.0f) }, { 2000, 100, 1.5f * std::sqrt (25.0f) } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (qv::RoundedCornersEffect::cornerRadiusFor (c.w, c.h), c.radius) << c.w << " x " << c.h;
}

// A plain red popup makes the three zones easy to tell apart: frame colour, untouched content and
// transparent corners.
TEST (RoundedCornersImageEffectFilter, DrawsATwoPixelBorderWithRoundedCorners)
{
    RoundedCornersImageEffectFilter<TonedialColors> filter;
    const TonedialColors scheme;

    juce::Image popup (juce::Image::ARGB, 120, 80, true);
    popup.clear (popup.getBounds(), juce::Colours::red);

    const auto image = uitest::draw (120, 80, [&] (juce::Graphics& g) { filter.applyEffect (popup, g, 1.0f, 1.0f); });
    uitest::keepPicture (image, "rounded_filter");

    EXPECT_EQ (image.getPixelAt (60, 0), scheme[8]);
    EXPECT_EQ (image.getPixelAt (60, 1), scheme[8]);
    EXPECT_EQ (image.getPixelAt (0, 40), scheme[8]);
    EXPECT_EQ (image.getPixelAt (118, 40), scheme[8]);
    EXPECT_EQ (image.getPixelAt (60, 79), scheme[8]);
    // Rows 0 and 1 belong to the frame, so row 2 is the first that must show the content.
    EXPECT_EQ (image.getPixelAt (60, 2), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (60, 40), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";
    EXPECT_EQ (image.getPixelAt (119, 79).getAlpha(), 0);

    // The window's alpha fades the content, not the frame.
    const auto faded = uitest::draw (120, 80, [&] (juce::Graphics& g) { filter.applyEffect (popup, g, 1.0f, 0.0f); });
    EXPECT_EQ (faded.getPixelAt (60, 40), scheme[3]);
    EXPECT_EQ (faded.getPixelAt (60, 0), scheme[8]);
}

// The filter belongs to its look, and a component holds just a plain pointer to its effect. The
// look therefore has to clear that pointer on windows it prepared before it goes. The window is
// declared first so that it outlives both looks.
TEST (MicSelectorLookAndFeel, EachLookInstallsItsOwnFilterOnItsMenuWindowsAndTakesItBack)
{
    juce::Component window;
    auto first = std::make_unique<MicLook>();
    MicLook second;
    EXPECT_NE (&first->getPopupFilter(), &second.getPopupFilter());

    first->preparePopupMenuWindow (window);
    EXPECT_EQ (window.getComponentEffect(), &first->getPopupFilter());

    // A window still open when its look goes keeps no pointer to the filter that went with it.
    first.reset();
    EXPECT_EQ (window.getComponentEffect(), nullptr);

    second.preparePopupMenuWindow (window);
    EXPECT_EQ (window.getComponentEffect(), &second.getPopupFilter());
}
