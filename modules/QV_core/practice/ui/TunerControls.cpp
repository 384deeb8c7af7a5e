/*
 * Supplies the controls around the tuner display: the button that opens it, a picture close button
 * and the popup that wraps it.
 */
#include "modules/QV_core/practice/ui/TunerControls.h"

TunerButton::TunerButton() : SVGToggleButton ("TunerButton", "tuner_button_off_svg", "tuner_button_on_svg") {}

void TunerButton::mouseDown (const juce::MouseEvent& e)
{
    additionalOnMouseDown();
    // A filtered press stops here: the base class never sees it, so it can't start a click.
    if (! qv::isKitFilteredMouseEvent (e))
        juce::Button::mouseDown (e);
}

//==============================================================================
TunerQuitButton::TunerQuitButton() : image (getTunerImageFromAssets ("TunerDelete")) {}

void TunerQuitButton::paintButton (juce::Graphics& g, bool, bool)
{
    g.drawImage (image, floatBounds.reduced (0.1f * floatBounds.getHeight()), juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
TunerPopupWindow::TunerPopupWindow (juce::AudioProcessorValueTreeState& parameters)
    : PopupWrapper (std::make_unique<TunerComponent> (parameters))
{
    // The cast holds because the initialiser above has just put a TunerComponent into content.
    tunerComponent = static_cast<TunerComponent*> (content.get());
    contentHeightFactor = 0.301693f;
    quitSizeFactor = 0.038f;
    quitXFactor = -0.5f;
    quitYFactor = 0.018f;
    drawFrame = false;
}

TunerPopupWindow::~TunerPopupWindow()
{
    // Cleared, not deleted: the wrapper owns the display.
    tunerComponent = nullptr;
}
