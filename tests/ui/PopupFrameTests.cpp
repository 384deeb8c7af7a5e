/*
 * Builds popup windows and their parts without a desktop window, then checks layout, painted
 * pixels and closing. Most tests set bounds through setBoundsFloat, which triggers the layout, and
 * then read the resulting fields or paint into an image and sample pixels. Closing is driven by
 * calling mouse handlers directly and counted through the popup's onWindowClose callback. Sizes
 * depend on the parent's height where there is one, so a popup has to be in its editor before its
 * bounds are set. The last test covers the plain arithmetic that fits sizes into a reference
 * length.
 */
#include "modules/QV_core/ui/ImageAssets.h"
#include "modules/QV_core/ui/PopupWrapper.h"
#include "modules/QV_core/ui/SmartResize.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);

// Calls the component's own handlers directly, so JUCE's hit testing and mouse listeners play no
// part. A click on a child therefore reaches its parent only if the child's handler passes it on.
void click (juce::Component& c)
{
    const auto at = c.getLocalBounds().getCentre().toFloat();
    c.mouseDown (uitest::mouseEventOn (c, at, leftButton, at));
    c.mouseUp (uitest::mouseEventOn (c, at, {}, at));
}

// Takes over the popup's single onWindowClose slot, replacing whatever was there. The lambda
// captures this, so the counter must stay at one address and outlive every closing of the popup.
struct ClosingCounter
{
    explicit ClosingCounter (QVPopupWindow& popup)
    {
        popup.onWindowClose = [this] { ++closes; };
    }
    int closes = 0;
};

/** A popup laid out in an editor as high as the design canvas. */
template <typename Popup>
struct PopupInEditor
{
    // The editor gets its size before the popup joins it, because the popup's layout reads the
    // parent's height (1740). Arguments after the bounds go on to the popup's constructor.
    template <typename... Args>
    explicit PopupInEditor (juce::Rectangle<float> bounds, Args&&... args) : popup (std::forward<Args> (args)...)
    {
        editor.setSize (2430, 1740);
        editor.addAndMakeVisible (popup);
        popup.setBoundsFloat (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight());
    }

    juce::Component editor;
    // Declared after the editor so that it is destroyed first, while its parent still exists.
    Popup popup;
};
} // namespace

TEST (QVPopupWindow, TheCloseButtonHidesThePopupAndTellsTheOwnerOnce)
{
    PopupInEditor<QVPopupWindow> shown ({ 100.0f, 100.0f, 800.0f, 400.0f });
    auto& popup = shown.popup;
    ClosingCounter counter (popup);

    ASSERT_NE (popup.quitButton, nullptr);
    EXPECT_TRUE (popup.quitButton->isVisible());
    EXPECT_EQ (popup.quitButton->getParentComponent(), &popup);
    EXPECT_EQ (popup.quitButton->getName(), "Close");
    EXPECT_EQ (popup.quitButton->getDescription(), "Close Window");
    EXPECT_EQ (popup.quitButton->getHelpText(), "Press to close the current window.");

    click (*popup.quitButton);
    // No message loop runs between the click and these checks, so hiding and the callback both
    // have to happen inside the mouse handlers.
    EXPECT_FALSE (popup.isVisible());
    EXPECT_EQ (counter.closes, 1);

    // A second button replaces and deletes the first.
    juce::Component::SafePointer<juce::Component> first (popup.quitButton.get());
    // The popup owns the button once setQuitButton has it, so the test must not delete it.
    auto* second = new FloatPrecisionTextButton();
    popup.setQuitButton (second);
    EXPECT_EQ (first, nullptr);
    EXPECT_EQ (popup.quitButton.get(), second);
    EXPECT_EQ (second->getName(), "Close");
    // A count of one shows that the old button has left the popup and that innerVeil is not among
    // its children.
    EXPECT_EQ (popup.getNumChildComponents(), 1);

    // The first click hid the popup. Without showing it again, the visibility check below would
    // pass even if the second button did nothing.
    popup.setVisible (true);
    click (*second);
    EXPECT_FALSE (popup.isVisible());
    EXPECT_EQ (counter.closes, 2);
}

TEST (QVPopupWindow, LayoutFollowsItsOwnHeightAndTheEditorsHeight)
{
    PopupInEditor<QVPopupWindow> shown ({ 10.0f, 20.0f, 600.0f, 400.0f });
    auto& popup = shown.popup;

    // The margin is 0.01 of the popup's own height of 400, while the button height is 0.052 of the
    // editor's: 0.052 x 1740 = 90.48, and five times that is 452.4.
    EXPECT_FLOAT_EQ (popup.margin, 4.0f);
    EXPECT_FLOAT_EQ (popup.cornerRadius, 5.88f);
    EXPECT_FLOAT_EQ (popup.buttonHeight, 90.48f);
    EXPECT_FLOAT_EQ (popup.buttonWidth, 452.4f);
    EXPECT_FLOAT_EQ (popup.innerVeil.radius, 5.88f);
    // The margin of 4 comes off on both sides: 600 - 8 = 592 and 400 - 8 = 392. floatBounds is
    // relative to the component's whole-pixel position, so it starts at 0 while getBounds starts
    // at 4.
    EXPECT_EQ (popup.innerVeil.floatBounds, juce::Rectangle<float> (0.0f, 0.0f, 592.0f, 392.0f));
    EXPECT_EQ (popup.innerVeil.getBounds(), juce::Rectangle<int> (4, 4, 592, 392));
    EXPECT_FALSE (popup.innerVeil.isVisible());

    // The close button: side 0.023 x the editor's height, 1.75 sides from the right, 0.75 from the top.
    const auto s = 0.023f * 1740.0f;
    // The exact place is the whole-pixel position plus the offset in floatBounds, so only their
    // sum can be compared. Here s is 40.02, which gives 600 - 70.035 = 529.965.
    EXPECT_NEAR (popup.quitButton->getX() + popup.quitButton->floatBounds.getX(), 600.0f - 1.75f * s, 1e-3f);
    EXPECT_NEAR (popup.quitButton->getY() + popup.quitButton->floatBounds.getY(), 0.75f * s, 1e-3f);
    EXPECT_FLOAT_EQ (popup.quitButton->floatBounds.getWidth(), s);
}

TEST (QVPopupWindow, AFrameWithoutParentLaysOutAndPaintsOnItsOwnHeight)
{
    QVPopupWindow popup;
    popup.setBoundsFloat (0.0f, 0.0f, 500.0f, 400.0f);
    // With no parent the popup's own height takes the editor's place: 0.052 x 400 = 20.8. The
    // close button also changes its factor, from 0.023 to 0.06, and so is 24 wide.
    EXPECT_FLOAT_EQ (popup.buttonHeight, 0.052f * 400.0f);
    EXPECT_FLOAT_EQ (popup.quitButton->floatBounds.getWidth(), 0.06f * 400.0f);

    const auto image = uitest::paintToImage (popup);
    uitest::keepPicture (image, "popup_frame_alone");
    const PopupColors colours;
    EXPECT_EQ (image.getPixelAt (250, 380), colours[PopupColors::body]);
}

TEST (QVPopupWindow, PaintsShadowBodyAndLogo)
{
    juce::Component editor;
    editor.setSize (1000, 1000);
    QVPopupWindow popup;
    editor.addAndMakeVisible (popup);
    popup.setBoundsFloat (0.0f, 0.0f, 600.0f, 500.0f);

    auto image = uitest::paintToImage (popup);
    uitest::keepPicture (image, "popup_frame");
    const PopupColors colours;

    // Logo: 0.69 x 0.38 x 1000 wide from the body's corner; the test art is one flat colour.
    const auto logo = getQVImageFromAssets ("SettingsLogo");
    ASSERT_TRUE (logo.isValid());
    // The logo is about 262 wide and starts at the body's corner (5, 5), so (100, 100) falls on it
    // and (400, 400) lies to its right.
    EXPECT_NE (image.getPixelAt (100, 100), colours[PopupColors::body]);
    EXPECT_EQ (image.getPixelAt (400, 400), colours[PopupColors::body]);

    popup.drawLogo = false;
    image = uitest::paintToImage (popup);
    EXPECT_EQ (image.getPixelAt (100, 100), colours[PopupColors::body]);

    // The shadow: the margin (5) outside the body is darkened in layers.
    EXPECT_GT (image.getPixelAt (300, 0).getAlpha(), 0);
    // Row 4 is the last one before the body and row 0 the outermost, so the shadow has to grow
    // denser towards the body.
    EXPECT_GT (image.getPixelAt (300, 4).getAlpha(), image.getPixelAt (300, 0).getAlpha());
    popup.drawShadow = false;
    image = uitest::paintToImage (popup);
    EXPECT_EQ (image.getPixelAt (300, 0).getAlpha(), 0);
}

TEST (UnidialInfoPopupWindow, HasNoLogoNoCloseButtonAndOnlyOkClosesIt)
{
    PopupInEditor<UnidialInfoPopupWindow> shown ({ 0.0f, 0.0f, 1000.0f, 500.0f }, "Unsupported file type");
    auto& popup = shown.popup;
    ClosingCounter counter (popup);

    EXPECT_FALSE (popup.drawLogo);
    EXPECT_FALSE (popup.quitButton->isVisible());
    EXPECT_EQ (popup.messageLabel.getText(), "Unsupported file type");
    EXPECT_EQ (popup.messageLabel.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (popup.messageLabel.getBounds(), juce::Rectangle<int> (0, 120, 1000, 60));
    EXPECT_FLOAT_EQ (popup.messageLabel.getFont().getHeight(), 60.0f);
    // The OK button: a standard popup button (0.052 x 1740 high, five times as wide) centred at 0.7 of the height.
    EXPECT_NEAR (popup.okButton.getX() + popup.okButton.floatBounds.getX(), 500.0f - 2.5f * 90.48f, 1e-3f);
    // The button is 452.4 x 90.48, so its left edge is at 500 - 226.2 = 273.8 and its top at 350 -
    // 45.24 = 304.76.
    EXPECT_NEAR (popup.okButton.getY() + popup.okButton.floatBounds.getY(), 350.0f - 0.5f * 90.48f, 1e-3f);
    EXPECT_EQ (popup.okButton.buttonText, "OK");
    EXPECT_EQ (popup.okButton.buttonType, confirmPopupButton);

    uitest::keepPicture (popup.createComponentSnapshot (popup.getLocalBounds(), true, 1.0f), "info_popup");

    // Unlike PopupWrapper, this popup must stay open when its own surface is clicked.
    click (popup);
    click (popup.messageLabel);
    EXPECT_TRUE (popup.isVisible());
    EXPECT_EQ (counter.closes, 0);

    click (popup.okButton);
    EXPECT_FALSE (popup.isVisible());
    EXPECT_EQ (counter.closes, 1);
}

TEST (HalcyraCentredLabel, IsACentredCaption)
{
    HalcyraCentredLabel label ("bpmTextLabel", "BPM");
    EXPECT_EQ (label.getName(), "bpmTextLabel");
    EXPECT_EQ (label.getText(), "BPM");
    EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);
}

TEST (QVPopupButton, TypesTakeTheirColourSets)
{
    const PopupColors colours;
    struct Case
    {
        int type;
        size_t first;
    };
    // Each type owns five consecutive table entries in the order checked below: highlight, face,
    // disabled face, text, disabled text. Type 1, for example, uses 15 to 19.
    for (const auto& c : { Case { 0, 10 }, Case { 1, 15 }, Case { 2, 20 } })
    {
        QVPopupButton button ("Save", (PopupButtonType) c.type);
        EXPECT_EQ (button.faceHighlightColour, colours[c.first]);
        EXPECT_EQ (button.faceColour, colours[c.first + 1]);
        EXPECT_EQ (button.faceDisabledColour, colours[c.first + 2]);
        EXPECT_EQ (button.textColour, colours[c.first + 3]);
        EXPECT_EQ (button.textDisabledColour, colours[c.first + 4]);
        EXPECT_EQ (button.getName(), "Save");
        EXPECT_EQ (button.buttonText, "Save");
    }

    // A type without a colour set leaves all five colours at JUCE's default, transparent black.
    QVPopupButton unknown ("Other", (PopupButtonType) 3);
    for (const auto& colour : { unknown.faceHighlightColour, unknown.faceColour, unknown.faceDisabledColour, unknown.textColour,
                                unknown.textDisabledColour })
        EXPECT_EQ (colour, juce::Colour());
}

TEST (QVPopupButton, TheFaceSinksWhilePressed)
{
    QVPopupButton button ("OK", confirmPopupButton);
    button.setBoundsFloat (0.0f, 0.0f, 200.0f, 100.0f);

    juce::Image image (juce::Image::ARGB, 200, 100, true);
    {
        // The block ends the Graphics object before the image is read, so that drawing is complete
        // by then.
        juce::Graphics g (image);
        button.paintButton (g, false, false);
    }
    uitest::keepPicture (image, "popup_button");
    // paintButton itself sets faceRect, so it can only be checked after painting. The face leaves
    // 3 of the 100 rows free: below it at rest, where row 99 shows the black edge, and above it
    // when pressed.
    EXPECT_EQ (button.faceRect, juce::Rectangle<float> (0.0f, 0.0f, 200.0f, 97.0f));
    EXPECT_EQ (image.getPixelAt (5, 50), button.faceColour);
    EXPECT_EQ (image.getPixelAt (100, 99), juce::Colours::black) << "the lower edge";

    juce::Graphics g (image);
    button.paintButton (g, false, true);
    EXPECT_EQ (button.faceRect, juce::Rectangle<float> (0.0f, 3.0f, 200.0f, 97.0f));
}

TEST (QVPopupTextEditor, AcceptsAtMost34Characters)
{
    QVPopupTextEditor field (false);
    field.setSize (300, 30);
    field.insertTextAtCaret (juce::String::repeatedString ("a", 50));
    // Text that is too long is cut to the limit, not refused as a whole.
    EXPECT_EQ (field.getText().length(), 34);
    EXPECT_EQ (field.getPasswordCharacter(), 0u);

    QVPopupTextEditor secret (true);
    EXPECT_EQ (secret.getPasswordCharacter(), (juce::juce_wchar) 0x2022);
    EXPECT_EQ (secret.findColour (juce::TextEditor::backgroundColourId), PopupColors()[PopupColors::textFieldBackground]);
}

TEST (HalcyraBackgroundVeil, ReportsPressesAndFollowsItsCornerRule)
{
    HalcyraBackgroundVeil veil (true, false, 0.025f, 1.0f, 0.8f);
    veil.setBoundsFloat (0.0f, 0.0f, 400.0f, 200.0f);
    int presses = 0;
    veil.callbackOnMouseDown = [&presses] { ++presses; };
    click (veil);
    EXPECT_EQ (presses, 1);

    const auto image = uitest::paintToImage (veil);
    // Painting works out the radius from the height: 0.025 x 200 = 5. Read before the paint, it
    // would not yet follow the rule.
    EXPECT_FLOAT_EQ (veil.radius, 5.0f);
    EXPECT_EQ (image.getPixelAt (200, 100), juce::Colours::black.withAlpha (0.8f));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);

    // With fixedRadius set, painting must leave the assigned radius alone and not put 5 back.
    veil.fixedRadius = true;
    veil.radius = 1.0f;
    uitest::paintToImage (veil);
    EXPECT_FLOAT_EQ (veil.radius, 1.0f);
}

TEST (PopupWrapper, PlacesItsContentAtTheBottomAndItsCloseButtonByItsFactors)
{
    auto content = std::make_unique<FloatPrecisionComponent>();
    // Kept because the wrapper takes ownership of the content; the pointer is valid only while the
    // wrapper holds it.
    auto* inner = content.get();
    PopupWrapper wrapper (std::move (content));
    wrapper.setBoundsFloat (0.0f, 0.0f, 1000.0f, 400.0f);

    EXPECT_EQ (inner->getParentComponent(), &wrapper);
    EXPECT_TRUE (inner->isVisible());
    EXPECT_EQ (inner->getBounds(), juce::Rectangle<int> (0, 300, 1000, 100));

    ASSERT_NE (dynamic_cast<QuitButton*> (wrapper.quitButton.get()), nullptr);
    // The button is 60 wide and starts half its width beyond the right edge, at 1000 + 30. Its
    // exact top is 10.8 and its bottom 70.8, so the enclosing whole pixels run from 10 to 71,
    // which makes 61 rows.
    EXPECT_EQ (wrapper.quitButton->getBounds(), juce::Rectangle<int> (1030, 10, 60, 61));
    EXPECT_NEAR (wrapper.quitButton->floatBounds.getY(), 0.8f, 1e-4f);
    EXPECT_FLOAT_EQ (wrapper.quitButton->floatBounds.getWidth(), 60.0f);
    EXPECT_FALSE (wrapper.drawLogo);

    wrapper.quitXFactor = -1.5f;
    wrapper.quitYFactor = -0.5f;
    wrapper.contentHeightFactor = 0.3f;
    // The factors are plain fields that take effect only in a layout, so the same bounds are set
    // again to run one.
    wrapper.setBoundsFloat (0.0f, 0.0f, 1000.0f, 400.0f);
    // The factors count in button widths of 60: 1000 - 1.5 x 60 = 910 and -0.5 x 60 = -30. The
    // height is now 60 because the top falls on a whole pixel.
    EXPECT_EQ (wrapper.quitButton->getBounds(), juce::Rectangle<int> (910, -30, 60, 60));
    // The content's height is a share of the wrapper's width, not of its height: 0.3 x 1000 = 300,
    // set against the bottom edge at 400.
    EXPECT_EQ (inner->getBounds(), juce::Rectangle<int> (0, 100, 1000, 300));
}

TEST (PopupWrapper, AClickOnTheContentKeepsItAndOneOnItsOwnSurfaceClosesIt)
{
    PopupWrapper wrapper (std::make_unique<FloatPrecisionComponent>());
    wrapper.setBoundsFloat (0.0f, 0.0f, 1000.0f, 400.0f);
    // JUCE components start hidden, and no editor shows this one, so the checks on closing need it
    // made visible first.
    wrapper.setVisible (true);
    ClosingCounter counter (wrapper);

    click (*wrapper.content);
    EXPECT_TRUE (wrapper.isVisible());
    EXPECT_EQ (counter.closes, 0);

    click (wrapper);
    EXPECT_FALSE (wrapper.isVisible());
    EXPECT_EQ (counter.closes, 1);

    wrapper.setVisible (true);
    click (*wrapper.quitButton);
    EXPECT_FALSE (wrapper.isVisible());
    EXPECT_EQ (counter.closes, 2);
}

TEST (PopupWrapper, PaintsAnOutlinedBodyOnlyWithItsFrame)
{
    PopupWrapper wrapper (std::make_unique<FloatPrecisionComponent>());
    wrapper.setBoundsFloat (0.0f, 0.0f, 1000.0f, 400.0f);

    auto image = uitest::paintToImage (wrapper);
    uitest::keepPicture (image, "popup_wrapper");
    const PopupColors colours;
    EXPECT_EQ (image.getPixelAt (500, 100), colours[PopupColors::body]);
    // The margin is 0.01 x 400 = 4, so row 4 is the body's first row and carries the outline,
    // while row 1 lies outside the body.
    EXPECT_EQ (image.getPixelAt (500, 4), MetronomeColors()[MetronomeColors::popupOutline]) << "the outline, 1 thick";
    EXPECT_EQ (image.getPixelAt (500, 1).getAlpha(), 0) << "no shadow";
    EXPECT_EQ (image.getPixelAt (50, 50), colours[PopupColors::body]) << "no logo";

    wrapper.drawFrame = false;
    image = uitest::paintToImage (wrapper);
    // Only the rows above the content, which starts at 300, are sampled, on a grid of every
    // seventh pixel.
    for (int y = 0; y < 300; y += 7)
        for (int x = 0; x < 1000; x += 7)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

TEST (SmartResize, WidthsKeepTheirMinimumUnlessEvenThatDoesNotFit)
{
    struct Case
    {
        float factor, reference, wanted, minimum, adjusted;
    };
    // The factor, held between 0 and 1, is the share of the reference to keep free. If the minimum
    // fits into the rest, the result is the larger of wanted and minimum; otherwise it is the
    // rest. Only the minimum is tested against the rest: in the last row nothing is left, yet a
    // minimum of 0 fits and the wanted 500 comes back whole.
    const Case cases[] = {
        { 0.1f, 2430.0f, 899.1f, 300.0f, 899.1f },     // room enough: as asked
        { 0.1f, 2430.0f, 100.0f, 300.0f, 300.0f },     // never below the minimum
        { 0.1f, 300.0f, 100.0f, 300.0f, 270.0f },      // the minimum does not fit into 90 %: exactly 90 %
        { 0.1f, 0.0f, 0.0f, 300.0f, 0.0f },            // no reference yet
        { -0.5f, 300.0f, 100.0f, 300.0f, 300.0f },     // a negative factor keeps nothing free
        { -0.5f, 250.0f, 100.0f, 300.0f, 250.0f },
        { 1.5f, 2430.0f, 500.0f, 300.0f, 0.0f },       // above 1 keeps everything free
        { 1.0f, 2430.0f, 500.0f, 0.0f, 500.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.factor) + " of " + juce::String (c.reference));
        const SmartResize resize { c.factor, c.reference, c.reference };
        EXPECT_FLOAT_EQ (resize.calculateAdjustedWidth (c.wanted, c.minimum), c.adjusted);
        EXPECT_FLOAT_EQ (resize.calculateAdjustedHeight (c.wanted, c.minimum), c.adjusted);
    }

    // Different references show that each direction uses its own: 300 fits into 900 across, so 500
    // stands, but not into 90 down, so 90 is returned.
    const SmartResize onlyWidth { 0.1f, 1000.0f, 100.0f };
    EXPECT_FLOAT_EQ (onlyWidth.calculateAdjustedWidth (500.0f, 300.0f), 500.0f);
    EXPECT_FLOAT_EQ (onlyWidth.calculateAdjustedHeight (500.0f, 300.0f), 90.0f);

    // A box moved so that a narrower or wider version ends where the asked-for one would have.
    EXPECT_FLOAT_EQ (onlyWidth.calculateRelativeXPosition (200.0f, 180.0f, 300.0f), 80.0f);
    // Position plus asked-for size minus actual size keeps the far edge in place: 200 + 180 - 300
    // = 80 above. Here both sizes are 20, so the position stays at 40.
    EXPECT_FLOAT_EQ (onlyWidth.calculateRelativeYPosition (40.0f, 20.0f, 20.0f), 40.0f);
}
