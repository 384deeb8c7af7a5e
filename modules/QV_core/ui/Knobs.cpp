#include "modules/QV_core/ui/Knobs.h"

#include "modules/QV_core/ui/ImageAssets.h"
#include "modules/QV_core/ui/MappedImage.h"

juce::Image getKnobDialImageFromAssetsForNo (int frame, std::string prefix)
{
    if (frame < 100)
        prefix += "0";
    if (frame <= 9)
        prefix += "0";
    const auto name = prefix + std::to_string (frame) + "_png";

    const auto key = qv::imageCacheKey ("KnobAsset_" + juce::String (name), "@tonedial_assets");
    if (auto image = juce::ImageCache::getFromHashCode (key); image.isValid())
        return image;

    const RawData raw (name.c_str());
    if (raw.data == nullptr || raw.size <= 0)
        return {};
    // Frames are decoded on worker threads and kept by the image cache: mapped, they leave nothing resident
    // in those threads' heaps once the cache lets them go.
    auto image = qv::toMappedImage (juce::ImageFileFormat::loadFrom (raw.data, (size_t) raw.size));
    releaseResidentPages (raw.data, raw.size);
    juce::ImageCache::addImageToCache (image, key);
    return image;
}

MainKnob::MainKnob (const juce::String& framePrefix, int lastFrame) : lastFrameIndex (lastFrame)
{
    setWantsKeyboardFocus (true);
    for (int frame = 0; frame <= lastFrameIndex; ++frame)
        normalImages.add (new juce::Image (getKnobDialImageFromAssetsForNo (frame, framePrefix.toStdString())));
}

int MainKnob::currentFrame()
{
    return (int) ((double) lastFrameIndex * valueToProportionOfLength (getValue()));
}

void MainKnob::paint (juce::Graphics& g)
{
    paintAssetImage (g, currentFrame(), floatBounds);
}

bool MainKnob::keyPressed (const juce::KeyPress& key)
{
    juce::Slider::keyPressed (key);

    const auto mods = key.getModifiers();
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    const double interval = getInterval();
    double target;
    if (key.isKeyCode (juce::KeyPress::deleteKey))
        target = getDoubleClickReturnValue();
    else if (key.isKeyCode (juce::KeyPress::homeKey))
        target = getMinimum();
    else if (key.isKeyCode (juce::KeyPress::endKey))
        target = getMaximum();
    else if (key.isKeyCode (juce::KeyPress::pageUpKey) && interval != 0.0)
        target = getValue() + interval;
    else if (key.isKeyCode (juce::KeyPress::pageDownKey) && interval != 0.0)
        target = getValue() - interval;
    else
        return false;

    setValue (target, juce::sendNotificationSync);
    return true;
}
