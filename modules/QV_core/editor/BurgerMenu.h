#pragma once

#include <JuceHeader.h>

#include <vector>

#include "modules/QV_core/ui/ColourSchemes.h"
#include "modules/QV_core/ui/FloatPrecision.h"
#include "modules/QV_core/ui/FontSets.h"
#include "modules/QV_core/ui/QVComponentNames.h"

/** What the menu's links say when they cannot open anything, in place of doing nothing. */
namespace MenuTexts
{
/** Followed by the path at which the manual is looked for. */
inline constexpr const char* noManual = "No user manual installed at";
inline constexpr const char* manualNotOpened = "The user manual could not be opened";
inline constexpr const char* noProductPage = "No product page in this build";
inline constexpr const char* noProductPageWhy = "The maker's web address was not given when it was built.";
inline constexpr const char* productPageNotOpened = "The product page could not be opened";
} // namespace MenuTexts

/** One row of the burger menu: a rounded hover shape, its text, an optional red notification dot left of the
    text and an optional icon at the right; the editor sets what a click does. */
class QVMenuTextButton : public FloatPrecisionTextButton
{
public:
    explicit QVMenuTextButton (juce::String entryText);

    void resized() override;
    void paintButton (juce::Graphics&, bool isMouseOverButton, bool isButtonDown) override;

    juce::SharedResourcePointer<QVFonts> fonts;
    juce::SharedResourcePointer<QVColors> colours;
    float cornerRadius = 1.0f;
    float iconX = 1.0f;
    bool showNotificationDot = false;
    bool showIcon = false;
    juce::Image icon;
    bool roundTopCorners = false;
    bool roundBottomCorners = false;
    juce::Path hoverShape;
    /** The text shown; the JUCE button name stays empty, so an entry without accessibility texts has none. */
    juce::String label;
};

/** The editor's main drop-down: a plain child of the editor, listing the maker-wide entries. The "Gate" entry
    exists only for products with gate settings; the product page is always the last row. */
class QVBurgerDropDownMenu : public FloatPrecisionComponent
{
public:
    QVBurgerDropDownMenu (bool isStandalone, bool hasGateSettings);

    /** The entries shown, in display order. */
    std::vector<QVMenuTextButton*> getButtons();

    void setAccessibilityTexts();
    void paint (juce::Graphics&) override;
    void resized() override;

    QVMenuTextButton settingsButton { "Settings" };
    QVMenuTextButton gateButton { "Gate" };
    QVMenuTextButton seeOurProductsButton { "See Our Products" };
    QVMenuTextButton userManualButton { "User Manual" };
    QVMenuTextButton aboutButton { "About" };

    const bool isStandalone;
    const bool hasGateSettings;

    juce::SharedResourcePointer<QVFonts> fonts;
    juce::SharedResourcePointer<QVColors> colours;
    juce::SharedResourcePointer<QVComponentNames> componentNames;
    float margin = 1.0f;
    float entryCornerRadius = 1.0f;
};
