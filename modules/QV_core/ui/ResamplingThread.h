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

    /** One component's share of a pass: its display-scaled pictures rebuilt at its scale, under its lock
        (for a component whose pictures arrive after the pass, such as a panel decoded when first shown). */
    static void rescale (QVImageAssetComponent& component);

    /** Called at the end of every complete pass. */
    std::function<void()> onFinished = [] {};

private:
    /** rescale, stopping between pictures when asked; false when it stopped. */
    static bool rescale (QVImageAssetComponent& component, const std::function<bool()>& shouldStop);

    juce::Array<QVImageAssetComponent*> components;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResamplingThread)
};
