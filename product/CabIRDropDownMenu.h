#pragma once

#include <JuceHeader.h>

#include <array>
#include <memory>

#include "modules/QV_core/ui/FloatPrecision.h"
#include "modules/QV_core/ui/FontSets.h"
#include "modules/QV_core/ui/ImageAssets.h"
#include "modules/QV_core/ui/SvgWidgets.h"

namespace tonedial
{
/** Cabinet values shared by the processor and the cabinet widgets. */
enum CabinetValue
{
    firstCabinet = 0,
    noCabinet = 1,
    customCabinet = 2,
    secondCabinet = 3,
    thirdCabinet = 4
};

/** The technology logo drawn on the cabinet menu; null when the resource is missing or is not an SVG. */
std::unique_ptr<juce::Drawable> loadTechnologyLogo (const char* resourceName = "Ostrel_technology_logo_svg");
} // namespace tonedial

/** One entry of the cabinet menu: an icon and a caption on a rounded face. Clicking never toggles it: the
    editor turns the chosen entry on once the choice is made. */
template <typename Scheme>
class CabIrMenuTextButton : public FloatPrecisionTextButton
{
public:
    CabIrMenuTextButton (juce::String captionToShow, const char* normalIconName, const char* hoverIconName,
                         bool narrowHighlightToUse, bool scaleTextAreaToUse, float textAreaScaleToUse)
        : FloatPrecisionTextButton (captionToShow),
          scaleTextArea (scaleTextAreaToUse),
          narrowHighlight (narrowHighlightToUse),
          textAreaScale (textAreaScaleToUse),
          caption (std::move (captionToShow)),
          normalIcon (qv::drawableFromResource (normalIconName)),
          hoverIcon (qv::drawableFromResource (hoverIconName)),
          highlightColour ((*colours)[10]),
          backgroundColour ((*colours)[3]),
          captionColour ((*colours)[67])
    {
    }

    void resized() override
    {
        const auto b = floatBounds;
        backgroundPath.clear();
        backgroundPath.addRoundedRectangle (b, cornerSize);
        highlightPath.clear();
        const auto highlightWidth = narrowHighlight ? juce::jmax (0.0f, b.getWidth() - 0.1f * b.getWidth()) : b.getWidth();
        highlightPath.addRoundedRectangle (b.withWidth (highlightWidth), cornerSize);
    }

    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override
    {
        const auto x = floatBounds.getX(), y = floatBounds.getY(), w = floatBounds.getWidth(), h = floatBounds.getHeight();

        g.setColour (backgroundColour);
        g.fillPath (backgroundPath);
        if (isDown)
        {
            g.setColour ((*colours)[9].withAlpha (0.8f));
            g.fillPath (highlightPath);
        }
        else if (isHighlighted)
        {
            g.setColour (highlightColour.withAlpha (0.8f));
            g.fillPath (highlightPath);
        }

        const auto textWidth = scaleTextArea ? w * textAreaScale : w;
        const auto margin = 0.085f * textWidth;
        const auto iconSide = 0.75f * h;
        const auto iconHeight = iconSide * 0.9318181818f;
        const auto lit = isHighlighted || isDown || getToggleState();
        if (auto* icon = lit ? hoverIcon.get() : normalIcon.get())
            icon->drawWithin (g, { x + margin, y + (h - iconHeight) / 2.0f, iconSide, iconHeight },
                              juce::RectanglePlacement::stretchToFit, 1.0f);

        g.setFont ((*fonts)[2].withHeight (0.45f * h));
        g.setColour (getToggleState() ? juce::Colours::white : captionColour.withAlpha (0.5f));
        g.drawText (caption,
                    juce::Rectangle<int> ((int) (x + margin + iconSide + margin), (int) y, (int) (textWidth - 2.0f * margin - iconSide), (int) h),
                    juce::Justification::centredLeft, true);
    }

    bool scaleTextArea, narrowHighlight;
    float textAreaScale;
    float cornerSize = 1.0f;
    juce::String caption;
    juce::SharedResourcePointer<Scheme> colours;
    juce::SharedResourcePointer<Fonts> fonts;
    std::unique_ptr<juce::Drawable> normalIcon, hoverIcon;
    juce::Colour highlightColour, backgroundColour, captionColour;
    juce::Path backgroundPath, highlightPath;
};

/** The cabinet menu, the first item of the impulse-response drop-down: one entry per built-in cabinet
    and "Load IR..." on the left, the technology logo on the right. Its "No cab" entry is hosted by the
    drop-down as an item of its own. Built for one to three cabinets. */
template <typename Names, typename Scheme>
class CabIRDropDownMenu : public FloatPrecisionComponent
{
public:
    using Button = CabIrMenuTextButton<Scheme>;

    explicit CabIRDropDownMenu (int numberOfCabs)
        : noCabButton ("No cab", "CAB_off_menu_svg", "CAB_off_menu_hover_svg", false, true, 0.48f),
          loadIrButton ("Load IR...", "CAB_IR_menu_svg", "CAB_IR_menu_hover_svg", true, false, 0.3f),
          technologyLogo (tonedial::loadTechnologyLogo()),
          hasCab2 (numberOfCabs >= 2),
          hasCab3 (numberOfCabs == 3),
          numCabs (juce::jlimit (1, 3, numberOfCabs))
    {
        cab1Button = std::make_unique<Button> (names->cab1Texts.title, "CAB_1_menu_svg", "CAB_1_hover_menu_svg", true, false, 0.3f);
        if (hasCab2)
            cab2Button = std::make_unique<Button> (names->cab2Texts.title, "CAB_2_menu_svg", "CAB_2_hover_menu_svg", true, false, 0.3f);
        if (hasCab3)
            cab3Button = std::make_unique<Button> (names->cab3Texts.title, "CAB_3_menu_svg", "CAB_3_hover_menu_svg", true, false, 0.3f);

        for (auto* button : entries())
            button->setRadioGroupId (666);
        for (auto* button : menuColumn())
            addAndMakeVisible (button);
        setAccessibilityTexts();
    }

    /** The existing entries: cabinets in order, then "No cab" and "Load IR...". */
    std::vector<Button*> entries()
    {
        auto list = menuColumn();
        list.insert (list.end() - 1, &noCabButton);
        return list;
    }

    /** The entry that shows a cabinet value; null for a built-in cabinet this menu does not have. */
    Button* entryForCabinet (int value)
    {
        switch (value)
        {
            case tonedial::firstCabinet: return cab1Button.get();
            case tonedial::noCabinet: return &noCabButton;
            case tonedial::secondCabinet: return cab2Button.get();
            case tonedial::thirdCabinet: return cab3Button.get();
            default: return &loadIrButton;
        }
    }

    void setAccessibilityTexts()
    {
        const auto apply = [] (juce::Component& c, const auto& row) {
            c.setName (row.title);
            c.setTitle (row.title);
            c.setDescription (row.description);
            c.setHelpText (row.helpText);
        };
        apply (*cab1Button, names->cab1Texts);
        if (cab2Button != nullptr)
            apply (*cab2Button, names->cab2Texts);
        if (cab3Button != nullptr)
            apply (*cab3Button, names->cab3Texts);
        apply (noCabButton, names->noCabTexts);
        apply (loadIrButton, names->loadCustomIrTexts);
    }

    void resized() override
    {
        const auto h = floatBounds.getHeight();
        rowGap = 0.007f * h;
        rowHeight = h / (float) (numCabs + 1) * (numCabs >= 3 ? 0.98f : 1.0f);
        int j = 0;
        for (auto* button : menuColumn())
        {
            button->cornerSize = cornerSize;
            button->setBoundsFloat (floatBounds.getX() + edgeMargin, floatBounds.getY() + edgeMargin + (float) j * rowHeight + (float) j * rowGap,
                                    buttonWidthShare * floatBounds.getWidth(), rowHeight);
            ++j;
        }
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour ((*colours)[3]);
        g.fillRoundedRectangle (floatBounds, cornerSize);
    }

    void paintOverChildren (juce::Graphics& g) override
    {
        const auto x0 = floatBounds.getX(), y0 = floatBounds.getY(), w = floatBounds.getWidth(), h = floatBounds.getHeight();
        if (w < 1.0f || h < 1.0f)
            return;

        const auto bw = buttonWidthShare * w;
        g.setColour ((*colours)[70]);
        for (int j = 0; j < numCabs; ++j)
            g.fillRoundedRectangle (x0 + 0.1f * bw, y0 + edgeMargin + (float) (j + 1) * rowHeight + (float) j * rowGap, 0.8f * bw, rowGap, cornerSize);

        if (technologyLogo == nullptr)
            return;
        const auto f = logoFactors();
        const auto side = f.scale * rowHeight;
        const auto lw = (w - bw - side) * 0.9f * f.lift;
        const auto lh = 0.37055838f * lw;
        const auto own = technologyLogo->getDrawableBounds();
        if (own.isEmpty())
            return;
        technologyLogo->draw (g, logoOpacity(),
                              juce::AffineTransform::scale (lw / own.getWidth(), lh / own.getHeight())
                                  .translated (x0 + f.left * bw - own.getX(), y0 + f.lift * side - own.getY()));
    }

    /** Scale of the logo's box to a row, its height line and its left edge, for the number of cabinets. */
    struct LogoFactors
    {
        float scale, lift, left;
    };

    LogoFactors logoFactors() const noexcept
    {
        if (numCabs >= 3)
            return { 1.5f, 1.0f, 1.15f };
        if (numCabs == 2)
            return { 1.2f, 1.0f, 1.1f };
        return { 1.0f, 0.8f, 1.2f };
    }

    /** The logo dims while the last choice in this menu was no cabinet. */
    float logoOpacity() const noexcept { return cabValue == tonedial::noCabinet ? 0.1f : 1.0f; }

    static constexpr float buttonWidthShare = 0.47826087f;

    float rowGap = 0.0f;
    float rowHeight = 0.0f;
    std::unique_ptr<Button> cab1Button, cab2Button, cab3Button;
    Button noCabButton, loadIrButton;
    juce::SharedResourcePointer<Fonts> fonts;
    juce::SharedResourcePointer<Scheme> colours;
    int cabValue = 0;
    juce::SharedResourcePointer<Names> names;
    std::unique_ptr<juce::Drawable> technologyLogo;
    const float edgeMargin = 1.0f;
    const float cornerSize = 1.0f;
    const bool hasCab2, hasCab3;
    const int numCabs;

private:
    /** The entries this menu lays out itself, top to bottom. */
    std::vector<Button*> menuColumn()
    {
        std::vector<Button*> list { cab1Button.get() };
        if (cab2Button != nullptr)
            list.push_back (cab2Button.get());
        if (cab3Button != nullptr)
            list.push_back (cab3Button.get());
        list.push_back (&loadIrButton);
        return list;
    }
};
