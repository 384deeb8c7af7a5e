/*
 * Fills, colours and lays out the about box. The constructor writes the label texts and adds the
 * children; placeComponents then derives positions and font heights from floatBounds, so the
 * contents scale with the window. A click on the link runs gotoSite, which asks MakerLinks for the
 * final address before handing it to the opener. logoArea repeats the title's proportions from
 * placeComponents, so the two must change together.
 */
#include "AboutWindow.h"

#include "modules/QV_core/editor/MakerLinks.h"
#include "modules/QV_core/platform/SafeOpener.h"

#ifndef JucePlugin_VersionString
 // Fallback for builds that do not define the macro themselves; a value from the build wins.
 #define JucePlugin_VersionString "1.0.204"
#endif

QVLinkButton::QVLinkButton (juce::String textToShow) : text (std::move (textToShow)) {}

void QVLinkButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    const bool lit = isMouseOverButton || isButtonDown;
    g.setColour ((*colours)[lit ? 39 : 11]);
    g.setFont ((*fonts)[lit ? 4 : 5].withHeight (0.6f * floatBounds.getHeight()));
    g.drawText (text, floatBounds, juce::Justification::centred, true);
}

//==============================================================================
QVAboutWindow::QVAboutWindow()
    : linkButton (qv::MakerLinks::websiteText()), websiteAddress (qv::MakerLinks::websiteAddress())
{
    setName ("About");
    const auto& link = names->openWebsite;
    linkButton.setTitle (link.name);
    linkButton.setDescription (link.description);
    linkButton.setHelpText (link.helpText);

    setLabelTexts();

    for (auto* label : { &titleLabel, &versionLabel, &noticeLabel, &trademarkLabel })
    {
        label->setColour (juce::Label::textColourId, (*qvColours)[5]);
        addAndMakeVisible (label);
    }
    addAndMakeVisible (linkButton);
}

juce::String QVAboutWindow::makeVersionLine (const juce::String& cpuModel, const juce::String& operatingSystem)
{
    // JUCE returns the whole text when the searched one is absent, so "AMD Ryzen 9" becomes "AMD"
    // in the first cut and passes the second unchanged. An empty model leaves the maker word
    // empty.
    const auto cpu = cpuModel.upToFirstOccurrenceOf (" ", false, true).upToFirstOccurrenceOf ("(", false, true);
    return juce::String (JucePlugin_VersionString) + " (" + cpu + " " + "x64" + "), " + operatingSystem;
}

void QVAboutWindow::setLabelTexts()
{
    versionLabel.setText (makeVersionLine (juce::SystemStats::getCpuModel(), juce::SystemStats::getOperatingSystemName()),
                          juce::dontSendNotification);
    noticeLabel.setText (juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 ")) + qv::MakerLinks::buildYear() + " Tessik Audio",
                         juce::dontSendNotification);
    trademarkLabel.setText ("VST is a trademark of Steinberg Media Technologies GmbH, registered in Europe and other countries.",
                            juce::dontSendNotification);
    linkButton.onClick = [this] { gotoSite(); };
}

void QVAboutWindow::gotoSite()
{
    // An empty result ends the click here without calling the opener.
    const auto address = qv::MakerLinks::aboutLinkAddress (websiteAddress);
    if (address.isNotEmpty())
        QV_Core::SafeOpener::openUrl (address);
}

void QVAboutWindow::placeComponents()
{
    const auto b = floatBounds;
    const float x0 = b.getX(), y0 = b.getY(), w = b.getWidth(), h = b.getHeight();
    const float cx = x0 + w / 2.0f;
    const auto& f = *qvFonts;

    // The title's box is 2.4 letter heights tall and centred at 39 % of the height: for h = 500
    // the letters are 36 high and the box runs from 151.8 to 238.2.
    const float d = 0.072f * h;
    titleLabel.setBoundsFloat (x0, y0 + 0.39f * h - 1.2f * d, w, 2.4f * d);
    titleLabel.setFont (f[1].withHeight (d));

    versionLabel.setBoundsFloat (cx - w / 2.0f, y0 + 0.6f * h - 0.0245f * h, w, 0.049f * h);
    versionLabel.setFont (f[2].withHeight (0.049f * h));

    noticeLabel.setBoundsFloat (cx - w / 2.0f, y0 + 0.67f * h - 0.024f * h, w, 0.048f * h);
    noticeLabel.setFont (f[0].withHeight (0.048f * h));

    const float t = 0.024f * h;
    // Placed from the bottom edge, unlike the other rows: the box ends 0.6 t above the margin.
    trademarkLabel.setBoundsFloat (cx - 0.4f * w, y0 + h - margin - 1.1f * t - t / 2.0f, 0.8f * w, t);
    trademarkLabel.setFont (f[3].withHeight (t));

    const float c = 0.05f * h;
    linkButton.setBoundsFloat (cx - 3.5f * c, y0 + 0.74f * h - c / 2.0f, 7.0f * c, c);
}

juce::Rectangle<float> QVAboutWindow::logoArea() const
{
    // From 7 % of the height down to a gap of 3.5 % above the title's letters (centred at 39 %, 7.2 % high).
    const auto b = localFloatBounds;
    const auto top = b.getY() + 0.07f * b.getHeight();
    // 0.036 is half the title's letter height of 0.072. For a height of 500 the logo runs from 35
    // to 159.5, which makes it 124.5 high and about 114.4 wide.
    const auto bottom = b.getY() + (0.39f - 0.036f - 0.035f) * b.getHeight();
    const auto height = juce::jmax (0.0f, bottom - top);
    const auto width = height / 1.088f;
    return { b.getCentreX() - width / 2.0f, top, width, height };
}
