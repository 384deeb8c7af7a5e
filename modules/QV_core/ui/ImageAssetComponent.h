#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <functional>

#include "modules/QV_core/ui/FloatPrecision.h"

/** Mixed into every component that draws embedded bitmaps. Each bitmap is kept twice: as decoded, and
    rescaled to the current display scale by the resampler, which may run off the message thread (hence
    the lock and the atomics). On retina displays the decoded images are drawn scaled instead.
*/
class QVImageAssetComponent
{
public:
    QVImageAssetComponent() = default;
    virtual ~QVImageAssetComponent() = default;

    virtual void getAsset() {}
    virtual void setIsRetina (bool retina) { isRetina = retina; }
    virtual void setUIScale (double scale) { uiScale.store (scale); }
    /** For a component that rescales images kept outside the two lists. */
    virtual void getResampledAssets() {}
    virtual void setResamplingFinished (bool finished) { resamplingFinished.store (finished); }
    virtual juce::OwnedArray<juce::Image>& getResampledImages() { return resampledImages; }
    virtual juce::OwnedArray<juce::Image>& getNormalImages() { return normalImages; }

    /** Draws a display-scaled image 1:1 at the component's origin. */
    std::function<void (juce::Graphics&, juce::Image&)> simpleDrawResampled = [] (juce::Graphics& g, juce::Image& image) {
        g.drawImageAt (image, 0, 0);
    };

    /** Draws a decoded image stretched into the exact float rectangle. */
    std::function<void (juce::Graphics&, juce::Image&, juce::Rectangle<float>)> drawWithRect =
        [] (juce::Graphics& g, juce::Image& image, juce::Rectangle<float> area) {
            g.drawImage (image, area, juce::RectanglePlacement::stretchToFit);
        };

    juce::CriticalSection imageLock;
    bool isRetina = true;
    std::atomic<double> uiScale { 1.0 };
    std::atomic<bool> resamplingFinished { false };
    juce::OwnedArray<juce::Image> normalImages;
    juce::OwnedArray<juce::Image> resampledImages;

    /** The kit's paint rule for image number `index`: the display-scaled copy when one is ready and the
        display is not retina (nothing when that copy is missing: no fall-back to the large image),
        otherwise the decoded image stretched into `area`. Missing or invalid images draw nothing. The
        lock is not taken: owners clear resamplingFinished before the list is rebuilt. */
    void paintAssetImage (juce::Graphics& g, int index, juce::Rectangle<float> area);

    /** One display-scaled picture by the rule (a piece of a canvas at its place on it). */
    void drawResampledPicture (juce::Graphics& g, juce::Image& image);
    /** One decoded picture stretched into `area` (a piece of a canvas into its share of it). */
    void drawDecodedPicture (juce::Graphics& g, juce::Image& image, juce::Rectangle<float> area);

private:
    JUCE_DECLARE_NON_COPYABLE (QVImageAssetComponent)
};

/** A plain picture: one image, drawn by the kit's paint rule. */
class FloatPrecisionImage : public FloatPrecisionComponent, public QVImageAssetComponent
{
public:
    explicit FloatPrecisionImage (juce::Image image);

    void paint (juce::Graphics& g) override;
};
