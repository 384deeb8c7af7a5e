/*
 * Makes scaled copies of the images held by image components, on a background thread or directly
 * on the caller's. run walks the components, rescale rebuilds one component's scaled list from its
 * originals, and resampleImage scales one picture, handling a piece of a larger canvas separately.
 * A component's imageLock is held while its list is rebuilt, so code reading that list must take
 * the same lock.
 */
#include "modules/QV_core/ui/ResamplingThread.h"

#include "modules/QV_core/ui/MappedImage.h"
#include "tlanczos/Resize.h"

namespace qv
{
namespace
{
tlanczos::Layout layoutOf (const juce::Image::BitmapData& data)
{
    tlanczos::Layout layout;
    layout.channels = data.pixelStride;
    // Only ARGB pictures report an alpha channel; -1 marks the other formats as having none.
    layout.alphaIndex = data.pixelFormat == juce::Image::ARGB ? (int) juce::PixelARGB::indexA : -1;
    return layout;
}

/** A piece of a transparent canvas scaled as its whole canvas would be: the scaled canvas's pixels that the
    piece reaches, as a piece of the scaled canvas. Nothing reached gives an invalid picture (nothing to draw). */
juce::Image resamplePiece (const juce::Image& source, CanvasPlacement placement, double scale)
{
    const int canvasWidth = tlanczos::scaledSize (placement.canvasWidth, scale);
    const int canvasHeight = tlanczos::scaledSize (placement.canvasHeight, scale);
    // An unchanged canvas size needs no work. The returned juce::Image is a handle to the same
    // pixels, so drawing into it would alter the source as well.
    if (canvasWidth == placement.canvasWidth && canvasHeight == placement.canvasHeight)
        return source;

    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const auto layout = layoutOf (in);
    const tlanczos::PlacedPicture placed { { in.data, in.width, in.height, in.lineStride },
                                           placement.position.x,
                                           placement.position.y,
                                           placement.canvasWidth,
                                           placement.canvasHeight };
    const auto area = tlanczos::footprint (placed, canvasWidth, canvasHeight, layout);
    if (area.isEmpty())
        return {};

    auto result = makeCanvasPiece (source.getFormat(), area.width, area.height, { { area.x, area.y }, canvasWidth, canvasHeight });
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    tlanczos::resizeArea (placed, canvasWidth, canvasHeight, { out.data, out.width, out.height, out.lineStride }, area.x, area.y, layout);
    return result;
}
} // namespace

juce::Image resampleImage (const juce::Image& source, double scale)
{
    if (! source.isValid())
        return {};
    if (const auto placement = canvasPlacementOf (source); placement.isValid())
        return resamplePiece (source, placement, scale);

    const int width = tlanczos::scaledSize (source.getWidth(), scale);
    const int height = tlanczos::scaledSize (source.getHeight(), scale);
    if (width == source.getWidth() && height == source.getHeight())
        return source;

    // The false leaves the new pixels uncleared, so the resize below has to write the whole
    // picture.
    juce::Image result (source.getFormat(), width, height, false, qv::MappedImageType());
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    tlanczos::resize ({ in.data, in.width, in.height, in.lineStride }, { out.data, out.width, out.height, out.lineStride }, layoutOf (in));
    return result;
}
} // namespace qv

ResamplingThread::ResamplingThread (juce::Array<QVImageAssetComponent*>& componentsToServe, const char* name)
    : juce::Thread (name), components (componentsToServe)
{
}

ResamplingThread::~ResamplingThread()
{
    // The exit request is noticed only between images, so the image in progress has to finish
    // within these four seconds.
    stopThread (4000); // only when it was started as a thread; a direct run() leaves nothing running
}

bool ResamplingThread::rescale (QVImageAssetComponent& component, const std::function<bool()>& shouldStop)
{
    const juce::ScopedLock lock (component.imageLock);
    auto& normal = component.getNormalImages();
    auto& resampled = component.getResampledImages();
    // Read once, so the images of one pass share a scale even if uiScale changes meanwhile.
    const double scale = component.uiScale.load();

    resampled.clear (true);
    for (auto* image : normal)
    {
        // The old copies are already gone here: stopping before the third image leaves two new
        // ones in the list and returns false.
        if (shouldStop())
            return false;
        // Skipped entries leave no gap: originals A, null, C give two copies, with C's at index 1
        // instead of 2.
        if (image == nullptr || ! image->isValid())
            continue;
        resampled.add (new juce::Image (qv::resampleImage (*image, scale)));
    }
    return true;
}

void ResamplingThread::rescale (QVImageAssetComponent& component)
{
    rescale (component, [] { return false; });
}

void ResamplingThread::run()
{
    const auto start = juce::Time::getMillisecondCounterHiRes();

    for (auto* component : components)
    {
        if (threadShouldExit())
            return;
        if (component == nullptr)
            continue;

        if (! rescale (*component, [this] { return threadShouldExit(); }))
            return;
    }

    juce::Logger::writeToLog (getThreadName() + " took " + juce::String (juce::Time::getMillisecondCounterHiRes() - start) + "ms");
    // Reached only after a full pass, on the thread that executes run; a stopped pass neither logs
    // nor reports.
    onFinished();
}
