#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>
#include <tuple>

#include "modules/QV_core/ui/ColourSchemes.h"
#include "modules/QV_core/ui/FontSets.h"
#include "modules/QV_core/ui/ImageAssetComponent.h"
#include "modules/QV_core/ui/ImageAssets.h"
#include "modules/QV_core/ui/Knobs.h"

/** A toggle whose hover enter and exit go straight to juce::Button (the tooltip bar follows them). */
class QVTooltipConnectedToggleButton : public FloatPrecisionToggleButton
{
public:
    explicit QVTooltipConnectedToggleButton (const juce::String& buttonName = {}) : FloatPrecisionToggleButton (buttonName) {}

    void mouseEnter (const juce::MouseEvent& e) override { juce::Button::mouseEnter (e); }
    void mouseExit (const juce::MouseEvent& e) override { juce::Button::mouseExit (e); }
};

/** The product family's toggle: keeps the shared fonts and colour scheme alive while it exists. */
template <typename Scheme>
class UnidialToggleButton : public FloatPrecisionToggleButton
{
public:
    UnidialToggleButton() = default;

protected:
    juce::SharedResourcePointer<Fonts> fonts;
    juce::SharedResourcePointer<Scheme> colours;
};

namespace qv
{
/** A picture switch you can click or push: a press with ctrl held is ignored (and so is its release),
    but dragging sets the state from the pointer's height, on above the middle line and off below, as
    often as the pointer crosses it within one drag; the release after a drag never toggles again. */
template <typename Scheme>
class PictureSwitch : public UnidialToggleButton<Scheme>, public QVImageAssetComponent
{
public:
    void mouseDown (const juce::MouseEvent& e) override
    {
        onMouseDownExtra();
        if (! e.mods.isCtrlDown())
            juce::Button::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (e.mouseWasClicked())
            return;
        const float middle = this->floatBounds.getY() + this->floatBounds.getHeight() / 2.0f;
        this->setToggleState ((float) e.y < middle, juce::sendNotification);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (e.mouseWasDraggedSinceMouseDown() || e.mods.isCtrlDown())
            return;
        juce::Button::mouseUp (e);
    }

    /** Called first on every press, also with ctrl held. */
    std::function<void()> onMouseDownExtra = [] {};

protected:
    bool useResampled() const noexcept { return ! isRetina && resamplingFinished.load(); }

    /** Picture `index` of either list, or nullptr when it is missing or invalid. */
    juce::Image* picture (int index, bool resampled)
    {
        auto* image = (resampled ? resampledImages : normalImages)[index];
        return image != nullptr && image->isValid() ? image : nullptr;
    }
};
} // namespace qv

/** The two-picture switch (picture 0 on, 1 off), each drawn scaled to fit, centred across and aligned
    to the top. */
template <typename Scheme>
class BypassButton : public qv::PictureSwitch<Scheme>
{
public:
    /** Both pictures by exact resource identifier. */
    BypassButton (const juce::String& onImageName, const juce::String& offImageName)
    {
        this->normalImages.add (new juce::Image (getImageFromAssets (onImageName)));
        this->normalImages.add (new juce::Image (getImageFromAssets (offImageName)));
    }

    virtual void drawOnImage (juce::Graphics& g, juce::Rectangle<float> area) { drawFull (g, 0, area); }
    virtual void drawOffImage (juce::Graphics& g, juce::Rectangle<float> area) { drawFull (g, 1, area); }
    virtual void drawOnImageResampled (juce::Graphics& g) { drawResampled (g, 0); }
    virtual void drawOffImageResampled (juce::Graphics& g) { drawResampled (g, 1); }

    void paintButton (juce::Graphics& g, bool, bool) override
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        const bool on = this->getToggleState();
        if (this->useResampled())
            on ? drawOnImageResampled (g) : drawOffImageResampled (g);
        else
            on ? drawOnImage (g, this->floatBounds) : drawOffImage (g, this->floatBounds);
    }

    std::function<void (juce::Graphics&, juce::Image&, juce::Rectangle<float>)> drawButtonImage =
        [] (juce::Graphics& g, juce::Image& image, juce::Rectangle<float> area) {
            g.drawImage (image, area, juce::RectanglePlacement (juce::RectanglePlacement::yTop));
        };

protected:
    void drawFull (juce::Graphics& g, int index, juce::Rectangle<float> area)
    {
        if (auto* image = this->picture (index, false))
            drawButtonImage (g, *image, area);
    }

    void drawStretched (juce::Graphics& g, int index, juce::Rectangle<float> area)
    {
        if (auto* image = this->picture (index, false))
            this->drawDecodedPicture (g, *image, area);
    }

    void drawResampled (juce::Graphics& g, int index)
    {
        if (auto* image = this->picture (index, true))
            this->drawResampledPicture (g, *image);
    }
};

/** The power switch: its lamp fades. Pictures 0 on, 1 off, 2 off with the lamp lit, 3 on with the lamp
    dark; the lit picture of each state is laid over the dark one at opacity fadeAlpha, which the
    owner animates. */
template <typename Scheme>
class FadeableBypassButton : public BypassButton<Scheme>
{
public:
    FadeableBypassButton (const juce::String& onImage, const juce::String& offImage, const juce::String& onUnlitImage,
                          const juce::String& offLitImage)
        : BypassButton<Scheme> (onImage, offImage)
    {
        this->normalImages.add (new juce::Image (getImageFromAssets (offLitImage)));
        this->normalImages.add (new juce::Image (getImageFromAssets (onUnlitImage)));
    }

    void drawOnImage (juce::Graphics& g, juce::Rectangle<float> area) override
    {
        this->drawStretched (g, 3, area);
        g.setOpacity (fadeAlpha);
        this->drawFull (g, 0, area);
    }

    void drawOffImage (juce::Graphics& g, juce::Rectangle<float> area) override
    {
        this->drawFull (g, 1, area);
        g.setOpacity (fadeAlpha);
        this->drawStretched (g, 2, area);
    }

    void drawOnImageResampled (juce::Graphics& g) override
    {
        this->drawResampled (g, 3);
        g.setOpacity (fadeAlpha);
        this->drawResampled (g, 0);
    }

    void drawOffImageResampled (juce::Graphics& g) override
    {
        this->drawResampled (g, 1);
        g.setOpacity (fadeAlpha);
        this->drawResampled (g, 2);
    }

    float fadeAlpha = 1.0f;
};

/** A two-picture switch stretched into its bounds: picture 0 on, 1 off. */
template <typename Scheme>
class UnidialImageToggleButton : public qv::PictureSwitch<Scheme>
{
public:
    UnidialImageToggleButton (juce::Image onImage, juce::Image offImage)
    {
        this->normalImages.add (new juce::Image (std::move (onImage)));
        this->normalImages.add (new juce::Image (std::move (offImage)));
    }

    /** Both pictures by name, interface-role names included. */
    UnidialImageToggleButton (juce::String onName, juce::String offName)
        : UnidialImageToggleButton (getImageFromAssets (onName.toRawUTF8()), getImageFromAssets (offName.toRawUTF8()))
    {
    }

    void getResampledAssets() override {}

    void paintButton (juce::Graphics& g, bool, bool) override
    {
        this->paintAssetImage (g, this->getToggleState() ? 0 : 1, this->floatBounds);
    }
};

/** The product's channel and FX switches. */
template <typename Scheme>
class SilverSwitchButton : public UnidialImageToggleButton<Scheme>
{
public:
    SilverSwitchButton (juce::String onName, juce::String offName)
        : UnidialImageToggleButton<Scheme> (std::move (onName), std::move (offName))
    {
    }
};

/** Makes components of one type on demand, so a configuration can say which switch an editor builds
    without building it. */
template <typename T>
class IComponentFactory
{
public:
    virtual ~IComponentFactory() = default;
    virtual std::unique_ptr<T> create() const = 0;
};

/** Keeps copies of the constructor's arguments; every create() builds a fresh T from copies of them. */
template <typename T, typename... Args>
class ComponentFactory : public IComponentFactory<T>
{
public:
    explicit ComponentFactory (Args... args) : arguments (std::move (args)...) {}

    std::unique_ptr<T> create() const override
    {
        return std::apply ([] (const Args&... a) { return std::make_unique<T> (a...); }, arguments);
    }

private:
    std::tuple<Args...> arguments;
};

/** A toggle drawn from four pictures, by enabled and toggle state, each centred and only ever shrunk;
    it makes its own display-scaled copies. */
class PngToggleButton : public QVTooltipConnectedToggleButton, public QVImageAssetComponent
{
public:
    PngToggleButton (const juce::String& buttonName, juce::Image on, juce::Image off, juce::Image disabledOn = {},
                     juce::Image disabledOff = {});

    /** Drawn after the picture, for subclasses. */
    virtual void paintExtra (juce::Graphics&, bool, bool) {}

    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;
    void buttonStateChanged() override;
    void getResampledAssets() override;

    juce::Image onImage, offImage, onImageResampled, offImageResampled;
    juce::Image disabledOffImage, disabledOnImage, disabledOffImageResampled, disabledOnImageResampled;
    bool hasBeenPressed = false;
};

/** A four-position switch knob: a click steps 1, 2, 3, 4 and round again; a turn sets the position;
    double clicks do nothing. Pictures 0 to 3, one per position. */
class FourPositionPngSwitchKnob : public QVPopupLabelKnob, public QVImageAssetComponent
{
public:
    FourPositionPngSwitchKnob (juce::Image position1, juce::Image position2, juce::Image position3, juce::Image position4);

    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void paint (juce::Graphics& g) override;

    bool paintEnabled = true;
};
