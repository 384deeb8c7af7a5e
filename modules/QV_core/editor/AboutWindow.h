#pragma once

#include "modules/QV_core/ui/ColourSchemes.h"
#include "modules/QV_core/ui/FontSets.h"
#include "modules/QV_core/ui/PopupWindows.h"

/** A text link drawn without a background: light and underlined under the mouse. */
class QVLinkButton : public FloatPrecisionTextButton
{
public:
    explicit QVLinkButton (juce::String text);

    void paintButton (juce::Graphics&, bool isMouseOverButton, bool isButtonDown) override;

    juce::String text;
    juce::SharedResourcePointer<QVColors> colours;
    juce::SharedResourcePointer<QVFonts> fonts;
};

/** The about box: product, version, the maker's notice and link, and the VST trademark notice. */
class QVAboutWindow : public QVPopupWindow
{
public:
    QVAboutWindow();

    /** The version line for a CPU model text and an operating-system name: the CPU's maker word is what comes
        before the first space and then before the first "(" ("Intel(R) Core(TM) i7" gives "Intel"). */
    static juce::String makeVersionLine (const juce::String& cpuModel, const juce::String& operatingSystem);

    void setLabelTexts();
    /** Opens the link through the desktop's safe opener; the window stays open. */
    void gotoSite();

    void placeComponents() override;
    /** Centred above the title: in the frame's corner the maker's name under the emblem runs into the title on
        large windows. */
    juce::Rectangle<float> logoArea() const override;
    void paintOverChildren (juce::Graphics&) override {}

    HalcyraCentredLabel titleLabel { "title", {} };
    HalcyraCentredLabel versionLabel { "version", {} };
    HalcyraCentredLabel noticeLabel { "notice", {} };
    QVLinkButton linkButton;
    HalcyraCentredLabel trademarkLabel { "trademark", {} };
    juce::SharedResourcePointer<QVFonts> qvFonts;
    juce::SharedResourcePointer<QVColors> qvColours;

    /** The website the link opens (a setting of the build; empty opens nothing). */
    juce::String websiteAddress;
};
