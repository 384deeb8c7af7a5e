/*
 * Draws and lays out the product's popup windows with their veil, quit button, message, push
 * buttons and text fields. QVPopupWindow::resized derives the shared sizes, lets the subclass
 * position its content through placeComponents, then places the inner veil and the quit button.
 * Many sizes follow the parent's height, so controls keep their scale whatever the popup's own
 * size. Painting reuses the margin and corner radius left by the last resize. Both the quit button
 * and the OK button end in closeWindow.
 */
#include "modules/QV_core/ui/PopupWindows.h"

#include "modules/QV_core/ui/ImageAssets.h"

#include <algorithm>

void HalcyraBackgroundVeil::paint (juce::Graphics& g)
{
    const auto bounds = localFloatBounds;
    g.setColour (juce::Colours::black.withAlpha (alpha));

    if (! rounded)
    {
        g.fillRect (bounds);
        return;
    }

    // Without a fixed radius, each paint recomputes it from the shorter side, overwriting whatever
    // was stored.
    if (! fixedRadius)
        radius = std::min (bounds.getWidth(), bounds.getHeight()) * radiusFactor;

    g.fillRoundedRectangle (bounds, radius);
}

void PopupQuitButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto r = localFloatBounds;
    // Pressed is tested before hovered, since a button held down is normally hovered too.
    g.setColour (isDown ? (*colours)[PopupColors::quitPressed]
                        : isHighlighted ? (*colours)[PopupColors::quitHovered] : (*colours)[PopupColors::quitNormal]);
    g.fillEllipse (r);

    // Turns fractions of the button into points, so the cross scales with it: on a 20-pixel button
    // it runs from 6.2 to 13.8.
    const auto at = [r] (float fx, float fy) { return juce::Point<float> (r.getX() + fx * r.getWidth(), r.getY() + fy * r.getHeight()); };
    g.setColour (juce::Colours::white);
    g.drawLine ({ at (0.31f, 0.31f), at (0.69f, 0.69f) }, 1.0f);
    g.drawLine ({ at (0.31f, 0.69f), at (0.69f, 0.31f) }, 1.0f);
}

//==============================================================================
QVPopupWindow::QVPopupWindow()
{
    setQuitButton (new PopupQuitButton());
    logo = getQVImageFromAssets ("SettingsLogo");
    // The inner veil takes the radius that resized() gives it, which matches the body's corners.
    innerVeil.fixedRadius = true;
}

QVPopupWindow::~QVPopupWindow() = default;

// Takes ownership of the button; null leaves the window without one. The old button is removed as
// a child before reset() deletes it. The new one gets its bounds at the next resized() or
// placeQuitButton().
void QVPopupWindow::setQuitButton (FloatPrecisionTextButton* button)
{
    if (quitButton != nullptr)
        removeChildComponent (quitButton.get());

    quitButton.reset (button);
    if (button == nullptr)
        return;

    button->onClick = [this] { closeWindow(); };
    addAndMakeVisible (button);

    const auto& texts = names->closeWindow;
    button->setName (texts.name);
    button->setDescription (texts.description);
    button->setHelpText (texts.helpText);
}

// The window is already hidden when onWindowClose runs.
void QVPopupWindow::closeWindow()
{
    setVisible (false);
    onWindowClose();
}

// Without a parent, the window's own height stands in, so sizes change once it is added to one.
float QVPopupWindow::referenceHeight() const noexcept
{
    if (auto* parent = getParentComponent())
        return (float) parent->getHeight();
    return localFloatBounds.getHeight();
}

// The shared sizes must be set before placeComponents(), because overrides read buttonWidth and
// buttonHeight. A 400-high window in an 800-high parent gets a margin of 4, a corner radius of
// 5.88 and a button of 208 x 41.6.
void QVPopupWindow::resized()
{
    const auto bounds = localFloatBounds;
    margin = 0.01f * bounds.getHeight();
    cornerRadius = 0.015f * (bounds.getHeight() - 2.0f * margin);
    buttonHeight = 0.052f * referenceHeight();
    buttonWidth = 5.0f * buttonHeight;

    placeComponents();

    innerVeil.radius = cornerRadius;
    innerVeil.setBoundsFloat (bounds.getX() + margin, bounds.getY() + margin, bounds.getWidth() - 2.0f * margin,
                              bounds.getHeight() - 2.0f * margin);

    placeQuitButton();
}

void QVPopupWindow::placeQuitButton()
{
    if (quitButton == nullptr)
        return;

    const auto bounds = localFloatBounds;
    // In an 800-high parent the button is 18.4 wide. Its left edge lies 1.75 widths from the
    // window's right side, which leaves a gap of 0.75 widths, 13.8, equal to the gap at the top.
    const auto s = getParentComponent() != nullptr ? 0.023f * (float) getParentComponent()->getHeight() : 0.06f * bounds.getHeight();
    quitButton->setBoundsFloat (bounds.getRight() - 1.75f * s, bounds.getY() + 0.75f * s, s, s);
}

void QVPopupWindow::paint (juce::Graphics& g)
{
    const auto bounds = localFloatBounds;

    if (drawShadow)
    {
        // Four faint layers, each smaller than the last, darken towards the middle.
        const auto step = 0.2f * margin;
        g.setColour (juce::Colours::black.withAlpha (0.05f));
        for (int k = 0; k < 4; ++k)
        {
            // With a margin of 4 the layers are inset by 0, 0.8, 1.6 and 2.4, all outside the
            // body's inset of 4. Where the four overlap, the black adds up to about 19 percent.
            const auto layer = bounds.reduced ((float) k * step);
            g.fillRoundedRectangle (layer, 0.015f * layer.getHeight());
        }
    }

    bodyRect = bounds.reduced (margin);
    g.setColour ((*colours)[PopupColors::body]);
    g.fillRoundedRectangle (bodyRect, cornerRadius);

    if (! drawLogo || ! logo.isValid())
        return;

    const auto area = logoArea();
    if (area.isEmpty())
        return;

    // Restores the resampling quality on every return below.
    const juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (logoCaptionFits (area, g.getInternalContext().getPhysicalPixelScaleFactor()))
    {
        g.drawImage (logo, area, juce::RectanglePlacement::stretchToFit);
        return;
    }

    // The ring alone, at the size and place it has in the whole picture.
    const auto rows = juce::roundToInt (emblemShare * (float) logo.getHeight());
    // The source and the target are cut by the same share, so the ring isn't stretched: keeping
    // 100 of 400 rows fills a quarter of the area's height.
    g.drawImage (logo.getClippedImage ({ 0, 0, logo.getWidth(), rows }),
                 area.withHeight (area.getHeight() * (float) rows / (float) logo.getHeight()),
                 juce::RectanglePlacement::stretchToFit);
}

// Measures in physical pixels, so a caption too small at scale 1 may fit at scale 2 in a window of
// the same size.
bool QVPopupWindow::logoCaptionFits (juce::Rectangle<float> area, float pixelScale) noexcept
{
    return area.getHeight() * captionHeightShare * pixelScale >= minimumCaptionPixels;
}

// An 800-high reference gives a width of about 209.8 and a height of 228.2; the small logo is
// about 186.7 wide. The top left corner matches the body's.
juce::Rectangle<float> QVPopupWindow::logoArea() const
{
    const auto bounds = localFloatBounds;
    const auto width = 0.69f * 0.38f * referenceHeight() * (smallLogo ? 0.89f : 1.0f);
    return { bounds.getX() + margin, bounds.getY() + margin, width, 1.088f * width };
}

//==============================================================================
UnidialInfoPopupWindow::UnidialInfoPopupWindow (juce::StringRef message)
{
    drawLogo = false;
    // The quit button still exists but is hidden, which leaves the OK button as the visible way to
    // close.
    quitButton->setVisible (false);
    messageLabel.setText (message, juce::dontSendNotification);
    addAndMakeVisible (messageLabel);
    // A long path breaks into lines rather than being squeezed.
    detailLabel.setMinimumHorizontalScale (1.0f);
    // Stays hidden until setMessage() supplies a detail text.
    addChildComponent (detailLabel);
    addAndMakeVisible (okButton);
    okButton.onClick = [this] { closeWindow(); };
}

void UnidialInfoPopupWindow::setMessage (const juce::String& message, const juce::String& detail)
{
    messageLabel.setText (message, juce::dontSendNotification);
    detailLabel.setText (detail, juce::dontSendNotification);
    detailLabel.setVisible (detail.isNotEmpty());
    // The message's height in the window depends on whether there is a detail, so a new text needs
    // a new layout even at the same size.
    placeComponents();
}

void UnidialInfoPopupWindow::placeComponents()
{
    const auto b = localFloatBounds;
    const auto textHeight = 0.12f * b.getHeight();
    const auto hasDetail = detailLabel.getText().isNotEmpty();
    // A message without its button (one that goes away by itself) stands in the middle.
    const auto messageCentre = (hasDetail ? 0.2f : (okButton.isVisible() ? 0.3f : 0.5f)) * b.getHeight();
    // In a 200-high window the text is 24 high; centred at 0.3 its top is at 60 - 12 = 48.
    messageLabel.setBoundsFloat (b.getX(), b.getY() + messageCentre - textHeight / 2.0f, b.getWidth(), textHeight);
    messageLabel.setFont ((*productFonts)[1].withHeight (textHeight));

    const auto detailHeight = 0.7f * textHeight;
    // Leaves room for three lines: 3 * 0.7 * 0.12 = 0.252 of the height, so the block ends at
    // 0.542, above the button centred at 0.7.
    detailLabel.setBoundsFloat (b.getX() + 0.05f * b.getWidth(), b.getY() + 0.29f * b.getHeight(), 0.9f * b.getWidth(), 3.0f * detailHeight);
    detailLabel.setFont ((*productFonts)[1].withHeight (detailHeight));
    okButton.setBoundsFloat (b.getCentreX() - buttonWidth / 2.0f, b.getY() + 0.7f * b.getHeight() - buttonHeight / 2.0f,
                             buttonWidth, buttonHeight);
}

//==============================================================================
QVPopupButton::QVPopupButton (juce::String textToShow, PopupButtonType type)
    : FloatPrecisionTextButton (textToShow), buttonText (textToShow), buttonType (type)
{
    // A type outside 0 to 2 has no colour set, so the colour members keep their initial values.
    if (buttonType < 0 || buttonType > 2)
        return;

    // The five colours of a set must stand in this order in PopupColors, as they are read by
    // offset from its start.
    const auto start = PopupColors::buttonSetStart (buttonType);
    faceHighlightColour = (*colours)[start];
    faceColour = (*colours)[start + 1];
    faceDisabledColour = (*colours)[start + 2];
    textColour = (*colours)[start + 3];
    textDisabledColour = (*colours)[start + 4];
}

void QVPopupButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto r = localFloatBounds;
    const auto h = r.getHeight();
    const auto e = 0.03f * h;
    const auto corner = 0.06f * h;

    // For a height of 100 the face is 97 high and the black base covers 88 to 100. At rest 3
    // pixels of base show below the face; pressed, the face moves down by 3 and covers them.
    faceRect = { r.getX(), isDown ? r.getY() + e : r.getY(), r.getWidth(), h - e };

    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle ({ r.getX(), r.getY() + h - 4.0f * e, r.getWidth(), 4.0f * e }, corner);

    const auto enabled = isEnabled();
    // Disabled wins over hover and press, so a disabled button doesn't light up under the mouse.
    g.setColour (! enabled ? faceDisabledColour : isHighlighted || isDown ? faceHighlightColour : faceColour);
    g.fillRoundedRectangle (faceRect, corner);

    g.setColour (enabled ? textColour : textDisabledColour);
    g.setFont ((*fonts)[0].withHeight (0.45f * h));
    // Upper case applies to the drawing alone; buttonText keeps its spelling. Text too wide for
    // the face ends in an ellipsis.
    g.drawText (buttonText.toUpperCase(), faceRect, juce::Justification::centred, true);
}

//==============================================================================
namespace
{
// Both the field and its look-and-feel carry the colours.
template <typename Target>
void setPopupTextFieldColours (Target& target, const PopupColors& colours)
{
    // Selected text keeps the normal text colour, so a selection shows by its highlight alone.
    target.setColour (juce::TextEditor::textColourId, colours[PopupColors::textFieldText]);
    target.setColour (juce::TextEditor::highlightedTextColourId, colours[PopupColors::textFieldText]);
    target.setColour (juce::TextEditor::backgroundColourId, colours[PopupColors::textFieldBackground]);
    target.setColour (juce::TextEditor::highlightColourId, colours[PopupColors::textFieldHighlight]);
}
} // namespace

QVPopupTextEditor::QVPopupTextEditor (bool password)
{
    setText ({}, false);
    setIndents (0, 0);
    setJustification (juce::Justification::centred);
    // Limits the length but not which characters may be typed.
    setInputRestrictions (maximumLength);
    if (password)
        setPasswordCharacter ((juce::juce_wchar) 0x2022);
    setPopupTextFieldColours (*this, *colours);
}

QVPopupTextEditorLookAndFeel::QVPopupTextEditorLookAndFeel() { setPopupTextFieldColours (*this, *colours); }

void QVPopupTextEditorLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor& editor)
{
    g.setColour (juce::Colours::black);
    // The radius follows the height: a 40-high field gets corners of 2.4.
    g.fillRoundedRectangle (editor.getLocalBounds().toFloat(), 0.06f * (float) editor.getHeight());
}

// Left empty to suppress the outline JUCE would otherwise draw around the rounded field.
void QVPopupTextEditorLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}
