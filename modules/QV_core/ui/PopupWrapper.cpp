/*
 * Shows a component as a popup panel with a picture as its close button. The constructor takes
 * ownership of the content and installs the button. Both are then placed from the wrapper's width
 * through the size factors, so a factor changed later shows only after the next layout.
 */
#include "modules/QV_core/ui/PopupWrapper.h"

#include "modules/QV_core/ui/ImageAssets.h"

#include <algorithm>

QuitButton::QuitButton()
{
    const RawData picture ("Delete_button_51x51_png");
    if (picture.data != nullptr)
        image = juce::ImageFileFormat::loadFrom (picture.data, (size_t) picture.size);
}

void QuitButton::paintButton (juce::Graphics& g, bool, bool)
{
    g.drawImage (image, localFloatBounds.reduced (0.1f * localFloatBounds.getHeight()), juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
PopupWrapper::PopupWrapper (std::unique_ptr<FloatPrecisionComponent> contentToWrap) : content (std::move (contentToWrap))
{
    drawLogo = false;
    if (content != nullptr)
        addAndMakeVisible (*content);
    setQuitButton (new QuitButton());
    setPaintingIsUnclipped (true);
}

PopupWrapper::~PopupWrapper()
{
    // Deletes the content while the rest of the wrapper still exists.
    content.reset();
}

void PopupWrapper::placeComponents()
{
    if (content == nullptr)
        return;

    const auto b = localFloatBounds;
    const auto height = contentHeightFactor * b.getWidth();
    content->setBoundsFloat (b.getX(), b.getBottom() - height, b.getWidth(), height);
}

void PopupWrapper::placeQuitButton()
{
    if (quitButton == nullptr)
        return;

    const auto b = localFloatBounds;
    const auto s = quitSizeFactor * b.getWidth();
    // With the default factors and a width of 500, s is 30: the button starts 15 right of the
    // wrapper's edge and 5.4 below its top.
    quitButton->setBoundsFloat (b.getRight() + quitXFactor * s, b.getY() + quitYFactor * s, s, s);
}

void PopupWrapper::paint (juce::Graphics& g)
{
    if (! drawFrame)
        return;

    const auto b = localFloatBounds;
    // A height of 400 gives a margin of 4 and a corner radius of 0.015 x 392 = 5.88.
    const auto m = 0.01f * b.getHeight();
    const auto body = b.reduced (m);
    const auto corner = 0.015f * (b.getHeight() - 2.0f * m);

    g.setColour ((*colours)[PopupColors::body]);
    g.fillRoundedRectangle (body, corner);

    const auto t = std::min (0.01f * b.getHeight(), 1.0f);
    // The stroke is centred on its path, so insetting by half its thickness keeps it inside the
    // body.
    const juce::Rectangle<float> outline (body.getX() + t / 2.0f, body.getY() + t / 2.0f,
                                          std::max (0.0f, body.getWidth() - t), std::max (0.0f, body.getHeight() - t));
    g.setColour ((*metronomeColours)[MetronomeColors::popupOutline]);
    g.drawRoundedRectangle (outline, corner, t);
}

void PopupWrapper::mouseDown (const juce::MouseEvent& e)
{
    QVPopupWindow::mouseDown (e);

    // Only presses on the wrapper's own surface close it, not those on its content or its button.
    if (e.originalComponent == this)
        closeWindow();
}
