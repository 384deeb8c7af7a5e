#include "modules/QV_core/ui/ResamplingThread.h"

#include "modules/QV_core/ui/MappedImage.h"
#include "tlanczos/Resize.h"

namespace qv
{
juce::Image resampleImage (const juce::Image& source, double scale)
{
    if (! source.isValid())
        return {};

    const int width = tlanczos::scaledSize (source.getWidth(), scale);
    const int height = tlanczos::scaledSize (source.getHeight(), scale);
    if (width == source.getWidth() && height == source.getHeight())
        return source;

    const auto format = source.getFormat();
    juce::Image result (format, width, height, false, qv::MappedImageType());
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);

    tlanczos::Layout layout;
    layout.channels = in.pixelStride;
    layout.alphaIndex = format == juce::Image::ARGB ? (int) juce::PixelARGB::indexA : -1;
    tlanczos::resize ({ in.data, in.width, in.height, in.lineStride }, { out.data, out.width, out.height, out.lineStride }, layout);
    return result;
}
} // namespace qv

ResamplingThread::ResamplingThread (juce::Array<QVImageAssetComponent*>& componentsToServe, const char* name)
    : juce::Thread (name), components (componentsToServe)
{
}

ResamplingThread::~ResamplingThread()
{
    stopThread (4000); // only when it was started as a thread; a direct run() leaves nothing running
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

        const juce::ScopedLock lock (component->imageLock);
        auto& normal = component->getNormalImages();
        auto& resampled = component->getResampledImages();
        const double scale = component->uiScale.load();

        resampled.clear (true);
        for (auto* image : normal)
        {
            if (threadShouldExit())
                return;
            if (image == nullptr || ! image->isValid())
                continue;
            resampled.add (new juce::Image (qv::resampleImage (*image, scale)));
        }
    }

    juce::Logger::writeToLog (getThreadName() + " took " + juce::String (juce::Time::getMillisecondCounterHiRes() - start) + "ms");
    onFinished();
}
