#pragma once

#include <JuceHeader.h>

#include <vector>

#include "modules/QV_core/ui/FloatPrecision.h"

/** One row of the burger menu; the editor sets what a click does. */
class QVMenuTextButton : public FloatPrecisionTextButton
{
public:
    explicit QVMenuTextButton (juce::String entryText) : FloatPrecisionTextButton (entryText) { setButtonText (entryText); }

    bool showNotificationDot = false;
    bool showIcon = false;
};

/** The editor's main drop-down: a plain child of the editor, listing the maker-wide entries. The "Gate" entry
    exists only for products with gate settings; the product page is always the last row. */
class QVBurgerDropDownMenu : public FloatPrecisionComponent
{
public:
    QVBurgerDropDownMenu (bool isStandalone, bool hasGateSettings);

    /** The entries shown, in display order. */
    std::vector<QVMenuTextButton*> getButtons();

    void resized() override;

    QVMenuTextButton settingsButton { "Settings" };
    QVMenuTextButton gateButton { "Gate" };
    QVMenuTextButton seeOurProductsButton { "See Our Products" };
    QVMenuTextButton userManualButton { "User Manual" };
    QVMenuTextButton aboutButton { "About" };

    const bool isStandalone;
    const bool hasGateSettings;
};
