#pragma once

#include <JuceHeader.h>

#include <functional>

#include "modules/QV_core/ui/ImageAssetComponent.h"

namespace qv
{
/** The picture scaled by `scale` with the Lanczos-3 resizer, each side truncated and at least one pixel.
    At scale 1 the result shares the source's pixels: filtering at scale 1 reproduces every pixel, and
    a copy would double the memory of the full-canvas pictures. An invalid picture gives an invalid one.
    A piece of a transparent canvas (qv::canvasPlacementOf) gives the piece of the scaled canvas that it
    reaches, the same pixels as scaling the whole canvas, or an invalid picture when it reaches none. */
juce::Image resampleImage (const juce::Image& source, double scale);
} // namespace qv

/** Rebuilds the display-scaled pictures of a fixed list of image-asset components, one full pass per
    run(). The editor calls run() directly on the message thread when the display scale changes (the
    layout waits for it); started as a thread, it stops between pictures when asked to exit.
*/
class ResamplingThread : public juce::Thread
{
public:
    /** The components are not owned and must outlive this object. */
    ResamplingThread (juce::Array<QVImageAssetComponent*>& components, const char* name);
    ~ResamplingThread() override;

    void run() override;

    /** Called at the end of every complete pass. */
    std::function<void()> onFinished = [] {};

private:
    juce::Array<QVImageAssetComponent*> components;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResamplingThread)
};
