/*
 * Draws the drop-down menu and its rows. getButtons decides which rows exist and in what order:
 * the constructor adds the children from it, resized divides the height among them and paint
 * counts them to place the separators, so a new row belongs there. resized also stores the margin
 * that paint uses for the shadow and body, which keeps the background in line with the rows.
 */
#include "BurgerMenu.h"

#include "modules/QV_core/ui/ImageAssets.h"

QVMenuTextButton::QVMenuTextButton (juce::String entryText) : label (std::move (entryText))
{
    hoverShape.preallocateSpace (22);
}

void QVMenuTextButton::resized()
{
    const auto b = floatBounds;
    hoverShape.clear();
    // Corner radius and rounding flags are baked into the path here, so changing them has no
    // visible effect until resized runs again.
    hoverShape.addRoundedRectangle (b.getX(), b.getY(), b.getWidth(), b.getHeight(), cornerRadius, cornerRadius,
                                    roundTopCorners, roundTopCorners, roundBottomCorners, roundBottomCorners);
    iconX = b.getX() + 0.9f * b.getWidth();
}

void QVMenuTextButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    const auto& c = *colours;
    const auto b = floatBounds;
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();

    if (isButtonDown || isMouseOverButton)
    {
        // A pressed row takes the pressed colour even while the mouse is over it.
        g.setColour ((isButtonDown ? c[33] : c[34]).withAlpha (0.8f));
        g.fillPath (hoverShape);
    }

    g.setFont ((*fonts)[2].withHeight (0.45f * h));
    g.setColour (c[5]);
    g.drawText (label, juce::Rectangle<int> ((int) (x + 0.1f * w), (int) y, (int) (0.7f * w), (int) h), juce::Justification::left, true);

    if (showNotificationDot)
    {
        // The dot starts at 2.8 % of the width and the text at 10 %. In a row of 200 by 40 the dot
        // covers 5.6 to 14.8 and the text begins at 20; a row taller than about 0.31 of its width
        // would make them touch.
        const float d = 0.23f * h;
        g.setColour (c[35]);
        g.fillEllipse (x + 0.028f * w, y + (h - d) / 2.0f, d, d);
    }

    // iconX is the icon's centre, not its left edge. An image that failed to load is skipped and
    // the row shows its text alone.
    if (showIcon && icon.isValid())
    {
        const float e = 0.425f * h;
        g.drawImage (icon, juce::Rectangle<float> (iconX - e / 2.0f, y + (h - e) / 2.0f, e, e), juce::RectanglePlacement::stretchToFit);
    }
}

//==============================================================================
QVBurgerDropDownMenu::QVBurgerDropDownMenu (bool standalone, bool gateSettings)
    : FloatPrecisionComponent ("BurgerMenu"), isStandalone (standalone), hasGateSettings (gateSettings)
{
    setAccessibilityTexts();
    for (auto* button : getButtons())
        addAndMakeVisible (button);

    settingsButton.roundTopCorners = true;
    // Called by hand because the flag set above is read only while the hover shape is built.
    settingsButton.resized();
    seeOurProductsButton.roundBottomCorners = true;
    seeOurProductsButton.icon = getQVImageFromAssets ("MainMenu");
    seeOurProductsButton.showIcon = true;
    seeOurProductsButton.resized();
}

std::vector<QVMenuTextButton*> QVBurgerDropDownMenu::getButtons()
{
    std::vector<QVMenuTextButton*> buttons { &settingsButton };
    // Gives five rows with the gate entry and four without. A gate button left out here is never
    // made a child, so it stays invisible.
    if (hasGateSettings)
        buttons.push_back (&gateButton);
    buttons.insert (buttons.end(), { &userManualButton, &aboutButton, &seeOurProductsButton });
    return buttons;
}

void QVBurgerDropDownMenu::setAccessibilityTexts()
{
    const auto give = [] (QVMenuTextButton& button, const AccessibleTexts& texts) {
        button.setTitle (texts.name);
        button.setDescription (texts.description);
        button.setHelpText (texts.helpText);
    };
    const auto& names = *componentNames;

    // The plug-in's "Settings" entry has always gone without texts; screen readers read its label instead.
    if (isStandalone)
        give (settingsButton, names.settingsTab);
    if (hasGateSettings)
        give (gateButton, names.gateSettings);
    give (seeOurProductsButton, names.seeOurProducts);
    give (userManualButton, names.userManual);
    give (aboutButton, names.about);
}

void QVBurgerDropDownMenu::paint (juce::Graphics& g)
{
    const auto& c = *colours;
    const auto b = floatBounds;
    const float x0 = b.getX(), y0 = b.getY(), w = b.getWidth(), h = b.getHeight();
    const float s = 0.2f * margin;

    // Four translucent layers, each a little smaller, add up to a soft edge.
    for (int k = 0; k < 4; ++k)
    {
        // Four layers at 5 % black reach about 18.5 % where they overlap. The innermost is inset
        // by 0.6 of the margin, so the shadow shows outside the body, which starts at the full
        // margin.
        const float o = (float) k * s;
        g.setColour (juce::Colours::black.withAlpha (0.05f));
        g.fillRoundedRectangle (x0 + o, y0 + o, w - 2.0f * o, h - 2.0f * o, 0.015f * (h - 2.0f * o));
    }
    // h - 6 s is the height of the innermost shadow layer, so the body gets the same corner radius
    // as that layer.
    const float radius = 0.015f * (h - 6.0f * s);

    // Drawn one pixel larger on each side than the body that follows, which leaves a one-pixel
    // edge in this colour.
    g.setColour (c[2]);
    g.fillRoundedRectangle (x0 + margin - 1.0f, y0 + margin - 1.0f, std::max (0.0f, w - 2.0f * margin + 2.0f),
                            std::max (0.0f, h - 2.0f * margin + 2.0f), radius);
    g.setColour (c[1]);
    g.fillRoundedRectangle (x0 + margin, y0 + margin, w - 2.0f * margin, h - 2.0f * margin, radius);

    const auto rows = (int) getButtons().size();
    g.setColour (c[7]);
    // Starts at 1 because lines go between rows, not above the first. Subtracting 0.0035 h, half
    // the thickness, centres each line on the row border.
    for (int j = 1; j < rows; ++j)
        g.fillRoundedRectangle (x0 + 0.1f * w, y0 + margin - 0.0035f * h + (float) j * (h - 2.0f * margin) / (float) rows,
                                0.8f * w, 0.007f * h, radius);
}

void QVBurgerDropDownMenu::resized()
{
    const auto b = floatBounds;
    margin = 0.02f * b.getHeight();
    const float inner = b.getHeight() - 2.0f * margin;
    entryCornerRadius = 0.025f * inner;
    const auto buttons = getButtons();
    // For a height of 200 the margin is 4 and the inner height 192, so four rows are 48 high each
    // and their borders lie at 52, 100 and 148.
    const float row = inner / (float) buttons.size();

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        // Set before the bounds, so that a resized call they trigger already builds the hover
        // shape with the new radius.
        buttons[i]->cornerRadius = entryCornerRadius;
        buttons[i]->setBoundsFloat (b.getX() + margin, b.getY() + margin + (float) i * row, b.getWidth() - 2.0f * margin, row);
    }
}
