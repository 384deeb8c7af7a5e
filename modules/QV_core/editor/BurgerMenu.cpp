#include "BurgerMenu.h"

QVBurgerDropDownMenu::QVBurgerDropDownMenu (bool standalone, bool gateSettings)
    : FloatPrecisionComponent ("BurgerMenu"), isStandalone (standalone), hasGateSettings (gateSettings)
{
    for (auto* button : getButtons())
        addAndMakeVisible (button);
}

std::vector<QVMenuTextButton*> QVBurgerDropDownMenu::getButtons()
{
    std::vector<QVMenuTextButton*> buttons { &settingsButton };
    if (hasGateSettings)
        buttons.push_back (&gateButton);
    buttons.insert (buttons.end(), { &userManualButton, &aboutButton, &seeOurProductsButton });
    return buttons;
}

void QVBurgerDropDownMenu::resized()
{
    const auto area = floatBounds;
    const float margin = 0.02f * area.getHeight();
    const float inner = area.getHeight() - 2.0f * margin;
    const auto buttons = getButtons();
    const float row = inner / (float) buttons.size();

    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setBoundsFloat (margin, margin + (float) i * row, area.getWidth() - 2.0f * margin, row);
}
