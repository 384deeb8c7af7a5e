/*
 * Shows a knob as one picture of a film strip and moves it by keys. The value gives a frame index,
 * fillFrame fills that entry of the decoded or the scaled list if it is empty, and the paint code
 * draws it. useScaledFrames and releaseFrames swap the lists under imageLock, and
 * resamplingFinished says which list counts when the display is not a retina one.
 */
#include "modules/QV_core/ui/Knobs.h"

#include "modules/QV_core/ui/ImageAssets.h"
#include "modules/QV_core/ui/MappedImage.h"

juce::Image getKnobDialImageFromAssetsForNo (int frame, std::string prefix)
{
    const auto name = qv::filmStripFrameName (frame, std::move (prefix));
    const auto key = qv::imageCacheKey ("KnobAsset_" + juce::String (name), "@tonedial_assets");
    if (auto image = juce::ImageCache::getFromHashCode (key); image.isValid())
        return image;

    const RawData raw (name.c_str());
    // A missing asset is not cached, so the next call looks for it again.
    if (raw.data == nullptr || raw.size <= 0)
        return {};
    // Mapped: the frame leaves nothing resident in the heap once the cache lets it go.
    auto image = qv::toMappedImage (juce::ImageFileFormat::loadFrom (raw.data, (size_t) raw.size));
    releaseResidentPages (raw.data, raw.size);
    juce::ImageCache::addImageToCache (image, key);
    return image;
}

MainKnob::MainKnob (const juce::String& prefix, int lastFrame) : lastFrameIndex (lastFrame), framePrefix (prefix.toStdString())
{
    setWantsKeyboardFocus (true);
    // One empty image for each index, the last included, so that a frame's number is also its
    // place in the list.
    for (int frame = 0; frame <= lastFrameIndex; ++frame)
        normalImages.add (new juce::Image());
}

int MainKnob::currentFrame()
{
    // With lastFrameIndex 127, a proportion of 0.5 gives 63.5 and so frame 63.
    return (int) ((double) lastFrameIndex * valueToProportionOfLength (getValue()));
}

void MainKnob::fillFrame (int index)
{
    if (! isRetina && resamplingFinished.load())
    {
        // An entry that is already valid is kept, so painting the same position again makes
        // nothing new.
        if (auto* image = resampledImages[index]; image != nullptr && ! image->isValid() && scaledFrames != nullptr)
            *image = scaledFrames->frame (index);
        return;
    }
    if (auto* image = normalImages[index]; image != nullptr && ! image->isValid())
        *image = getKnobDialImageFromAssetsForNo (index, framePrefix);
}

juce::Image MainKnob::drawnFrame()
{
    const auto index = currentFrame();
    fillFrame (index);
    // The choice of list must stay the same as in fillFrame, or the entry just filled would not be
    // the one returned.
    auto* image = (! isRetina && resamplingFinished.load() ? resampledImages : normalImages)[index];
    return image != nullptr ? *image : juce::Image();
}

void MainKnob::paint (juce::Graphics& g)
{
    const auto index = currentFrame();
    fillFrame (index);
    paintAssetImage (g, index, floatBounds);
}

void MainKnob::useScaledFrames (double scale)
{
    const juce::ScopedLock lock (imageLock);
    setUIScale (scale);
    if (! usesScaledFrames (scale))
    {
        // The flag goes down before the list is emptied and comes up again only once the new
        // entries stand.
        setResamplingFinished (false);
        // The frames of the old scale go before the new ones come.
        resampledImages.clear();
        scaledFrames = qv::FilmStripFrames::get (framePrefix, lastFrameIndex, scale);
        for (int frame = 0; frame <= lastFrameIndex; ++frame)
            resampledImages.add (new juce::Image());
    }
    // The images are emptied but their entries stay, so fillFrame can decode into them again.
    for (auto* image : normalImages)
        *image = {};
    setResamplingFinished (true);
    worker->makeRest (scaledFrames, juce::jlimit (0, juce::jmax (0, lastFrameIndex), currentFrame()));
}

void MainKnob::releaseFrames()
{
    const juce::ScopedLock lock (imageLock);
    setResamplingFinished (false);
    resampledImages.clear();
    scaledFrames = nullptr;
    for (auto* image : normalImages)
        *image = {};
}

bool MainKnob::usesScaledFrames (double scale) const
{
    // An exact comparison: a scale that differs in the last digit counts as another one and
    // rebuilds the list.
    return scaledFrames != nullptr && scaledFrames->scale == scale;
}

bool MainKnob::keyPressed (const juce::KeyPress& key)
{
    if (! keySteps.isSet())
        juce::Slider::keyPressed (key);
    else if (qv::stepByKey (*this, keySteps, key))
        return true;

    // Shift with a page key, which stepByKey turns down, ends here. Page keys alone go on to the
    // interval step below when no coarse step is set.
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

    // No clamp is needed for the interval steps, as the slider holds the value within its range.
    setValue (target, juce::sendNotificationSync);
    return true;
}
