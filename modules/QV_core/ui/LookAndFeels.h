#pragma once

#include <JuceHeader.h>

#include "modules/QV_core/ui/ColourSchemes.h"
#include "modules/QV_core/ui/FontSets.h"
#include "modules/QV_core/ui/PopupMenuExtras.h"

#include <functional>
#include <vector>

namespace qv
{
/** The component name of the tuner's reference-pitch field, which draws on the tuner's own face. */
inline constexpr const char* pitchValueEditorName = "pitchValueEditor";

/** Shortens a text that is wider than maxWidth by cutting ever more characters out of its middle and
    putting "..." in their place; when even "..." alone does not fit, the text becomes "...". */
void insertCentralEllipsisIfNeeded (juce::String& text, const juce::Font& font, float maxWidth);

/** The shared tables a scheme-templated look-and-feel holds. A base, so that they exist before the
    look-and-feel that reads them is built. */
template <typename Scheme>
struct SchemeTables
{
    juce::SharedResourcePointer<Fonts> fonts;
    juce::SharedResourcePointer<Scheme> scheme;
};

/** The rounded 2-pixel frame of the impulse-response menu, for any scheme. */
class RoundedCornersEffect : public juce::ImageEffectFilter
{
public:
    explicit RoundedCornersEffect (const Colors& schemeToUse) : colours (schemeToUse) {}

    /** The corner radius for an image of this size. */
    static float cornerRadiusFor (float width, float height) noexcept;

    void applyEffect (juce::Image& image, juce::Graphics& g, float scaleFactor, float alpha) override;

private:
    const Colors& colours;
};

/** The general look of the product window's standard controls, for any scheme (see BaseLookAndFeel). */
class BaseLookAndFeelCore : public juce::LookAndFeel_V4
{
public:
    BaseLookAndFeelCore (const Colors& schemeToUse, const Fonts& fontsToUse);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool isHighlighted, bool isDown) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void drawLevelMeter (juce::Graphics&, int width, int height, float level) override;

protected:
    const Colors& colours;
    const Fonts& fonts;
};

/** The look of the impulse-response drop-down, for any scheme (see MicSelectorLookAndFeel). */
class MicSelectorLookAndFeelCore : public juce::LookAndFeel_V4, public ComboBoxMenuExtrasSource
{
public:
    MicSelectorLookAndFeelCore (const Colors& schemeToUse, const Fonts& fontsToUse, juce::ImageEffectFilter& popupFilter);
    ~MicSelectorLookAndFeelCore() override;

    /** Size of the window the popup is placed and scaled against; 0 until the owner sets them. */
    std::function<int()> getReferenceHeight = [] { return 0; };
    std::function<int()> getReferenceWidth = [] { return 0; };
    /** Whether the user's own impulse response is the active cabinet: lights the item texts. */
    std::function<bool()> isCustomIrActive = [] { return false; };

    float popupFontHeight = 12.0f;
    /** Set each time the popup opens; sizes and draws its items. */
    float popupScale = 1.0f;
    /** Put in front of every label's text. */
    juce::String labelPrefix;

    juce::ImageEffectFilter& getPopupFilter() noexcept { return filter; }

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& text) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;
    void preparePopupMenuWindow (juce::Component& window) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;

    /** The menu stays open while its items are picked; a pick selects the id in the box while it exists. */
    PopupMenuExtras getExtrasForComboBoxPopupMenu (juce::ComboBox&) override;

protected:
    const Colors& colours;
    const Fonts& fonts;

private:
    juce::ImageEffectFilter& filter;
    std::vector<juce::Component::SafePointer<juce::Component>> menuWindows;
};
} // namespace qv

/** Renders a popup through a rounded 2-pixel frame in the scheme's colours. */
template <typename Scheme>
class RoundedCornersImageEffectFilter : private juce::SharedResourcePointer<Scheme>, public qv::RoundedCornersEffect
{
public:
    RoundedCornersImageEffectFilter() : qv::RoundedCornersEffect (this->get()) {}
};

/** The product window's drawing of buttons, toggles, tick boxes, text fields, popup menus, combo boxes and
    level meters. */
template <typename Scheme>
class BaseLookAndFeel : private qv::SchemeTables<Scheme>, public qv::BaseLookAndFeelCore
{
public:
    BaseLookAndFeel() : qv::BaseLookAndFeelCore (*qv::SchemeTables<Scheme>::scheme, *qv::SchemeTables<Scheme>::fonts) {}
};

namespace qv
{
template <typename Scheme>
struct MicSelectorTables : SchemeTables<Scheme>
{
    /** Each look-and-feel renders its menus through a filter of its own, gone with it. */
    RoundedCornersImageEffectFilter<Scheme> filter;
};
} // namespace qv

/** The impulse-response drop-down: an invisible combo box whose menu is a rounded, bordered panel placed
    and scaled against the editor, kept open while its items are picked. */
template <typename Scheme>
class MicSelectorLookAndFeel : private qv::MicSelectorTables<Scheme>, public qv::MicSelectorLookAndFeelCore
{
public:
    MicSelectorLookAndFeel()
        : qv::MicSelectorLookAndFeelCore (*qv::SchemeTables<Scheme>::scheme, *qv::SchemeTables<Scheme>::fonts,
                                          qv::MicSelectorTables<Scheme>::filter)
    {
    }
};
