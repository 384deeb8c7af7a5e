#pragma once

#include <JuceHeader.h>

#include "modules/QV_core/ui/ColourSchemes.h"
#include "modules/QV_core/ui/FontSets.h"

/** The flat dark style of the settings pages. Each page owns one and sets it on itself, so the labels of its
    rows and, above all, the audio device selector's boxes, lists, buttons and input meter take it; the
    page's own buttons and tick boxes paint themselves. */
class QVSettingsLookAndFeel : public juce::LookAndFeel_V4
{
public:
    QVSettingsLookAndFeel();

    /** Draws the whole text button, its text included: a black lower edge that the face sinks into while
        pressed. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool enabled, bool highlighted, bool down) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    /** The kit's seven-segment meter (qv::segmentMeter) in the settings pages' red and dark grey. */
    void drawLevelMeter (juce::Graphics&, int width, int height, float level) override;

    /** The combo box's open/closed arrow in a box of this size (stroked 1.5 thick). */
    static juce::Path getComboBoxArrow (float width, float height, bool pointingUp);

private:
    juce::SharedResourcePointer<QVFonts> fonts;
    juce::SharedResourcePointer<QVColors> colours;
};

namespace qv
{
/** The settings pages' push-button face: radius 0.15 x its height, darker to lighter through normal,
    hovered and pressed, its text centred in Montserrat Medium at 0.55 x its height. */
void paintSettingsButton (juce::Graphics&, juce::Rectangle<float> area, const juce::String& text, bool highlighted, bool down);
} // namespace qv
