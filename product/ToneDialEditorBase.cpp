/*
 * Prepares what the base editor needs before it is built: the Config with its lamp pictures and
 * switch factories, and a start width that fits the display.
 */
#include "product/ToneDialEditorConfig.h"

#include "modules/QV_core/ui/MappedImage.h"

namespace tonedial
{
juce::Image fullCanvasLamp (const juce::String& assetName, juce::Rectangle<float> area)
{
    const auto lamp = getImageFromAssets (assetName);
    // Only the lamp's own pixels are kept, with where they stand on the otherwise transparent canvas.
    return qv::drawCanvasPiece (2430, 1740, area.getSmallestIntegerContainer().expanded (1), [&] (juce::Graphics& g) {
        // Without the asset the piece stays transparent, so a lit lamp would simply show nothing.
        if (! lamp.isValid())
            return;
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (lamp, area, juce::RectanglePlacement::stretchToFit);
    });
}

int clampStartWidth (int width, juce::Rectangle<int> userArea, float heightToWidthRatio)
{
    // For a width of 2430 on a 1920 x 1080 user area the limit is 972 pixels of height. The face
    // would need 1740, so the width becomes 1357.
    const auto maxHeight = 0.9f * (float) userArea.getHeight();
    if ((float) width * heightToWidthRatio > maxHeight)
        width = (int) (maxHeight / heightToWidthRatio);
    return juce::jmin (width, userArea.getWidth());
}

ToneDialEditorBaseType::Config productEditorConfig()
{
    using Switch = ToneDialEditorBaseType::Switch;
    // Options not set below keep the defaults of Config, so there is no power lamp and no
    // background LED.
    ToneDialEditorBaseType::Config config;
    config.pedalLamp1OnName = "PedalLampOn";
    config.pedalLamp1OffName = "PedalLampOff";
    config.pedalLamp1OnImage = fullCanvasLamp ("PedalLampOn_png", { 947.0f, 615.0f, 252.0f, 225.0f });
    config.pedalLamp1OffImage = getImageFromAssets (config.pedalLamp1OffName);
    config.switch1UpName = "Switch1_Up_jpg";
    config.switch1DownName = "Switch1_Down_jpg";
    config.pedalLamp2OnName = "Pedal2LampOn";
    config.pedalLamp2OffName = "Pedal2LampOff";
    config.pedalLamp2OnImage = fullCanvasLamp ("LED_FX_on_png", { 1264.0f, 617.0f, 255.0f, 223.0f });
    config.pedalLamp2OffImage = getImageFromAssets (config.pedalLamp2OffName);
    config.switch2UpName = "Switch2_Up_jpg";
    config.switch2DownName = "Switch2_Down_jpg";
    // The factories receive the names here, so the names must be filled in first. The switches
    // themselves are created later, in the base constructor.
    config.switch1Factory = std::make_shared<ComponentFactory<Switch, juce::String, juce::String>> (config.switch1UpName, config.switch1DownName);
    config.switch2Factory = std::make_shared<ComponentFactory<Switch, juce::String, juce::String>> (config.switch2UpName, config.switch2DownName);
    return config;
}
} // namespace tonedial
