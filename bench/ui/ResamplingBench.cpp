// What a change of display scale costs on the product's own pictures (972 x 696, the editor at 0.4 of
// the design canvas): one resampling pass over the face and back pictures, one over the four knob
// strips; and the first decode of the four strips, which the editor pays when it opens.

#include "modules/QV_core/ui/ImageAssets.h"
#include "modules/QV_core/ui/Knobs.h"
#include "modules/QV_core/ui/ResamplingThread.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr double scaleAt972 = 972.0 / 2430.0;

const juce::ScopedJuceInitialiser_GUI& juceRunning()
{
    static const juce::ScopedJuceInitialiser_GUI initialiser;
    return initialiser;
}

/** Identifiers of the manifest's present pictures of one bundle. */
juce::StringArray manifestPictures (const juce::String& bundle)
{
    juce::StringArray lines, names;
    juce::File (juce::String (TESSIK_SOURCE_DIR) + "/tools/uiart/manifest.csv").readLines (lines);
    for (const auto& line : lines)
    {
        const auto fields = juce::StringArray::fromTokens (line, ",", "");
        if (fields.size() >= 9 && fields[5] == bundle && fields[8] == "yes")
            names.add (fields[0]);
    }
    return names;
}

struct Holder : QVImageAssetComponent
{
};

/** One image-asset component per picture, at the 972-wide scale. */
std::vector<std::unique_ptr<Holder>> holdersOf (const juce::Array<juce::Image>& pictures, int perHolder)
{
    std::vector<std::unique_ptr<Holder>> holders;
    for (int i = 0; i < pictures.size(); i += perHolder)
    {
        auto& holder = *holders.emplace_back (std::make_unique<Holder>());
        for (int j = i; j < juce::jmin (pictures.size(), i + perHolder); ++j)
            holder.normalImages.add (new juce::Image (pictures[j]));
        holder.setUIScale (scaleAt972);
    }
    return holders;
}

juce::Array<juce::Image> stripFrames()
{
    juce::Array<juce::Image> frames;
    for (const char* prefix : { "DialWithRef0", "dial1_0", "dial2_0", "dial3_0" })
        for (int frame = 0; frame <= 126; ++frame)
            frames.add (getKnobDialImageFromAssetsForNo (frame, prefix));
    return frames;
}

void runPasses (benchmark::State& state, std::vector<std::unique_ptr<Holder>>& holders)
{
    juce::Array<QVImageAssetComponent*> list;
    for (auto& holder : holders)
        list.add (holder.get());
    ResamplingThread thread (list, "Bench Resampling Thread");

    // The pass logs its time on every run; keep the benchmark's own table readable.
    struct Silent : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    } silent;
    auto* previous = juce::Logger::getCurrentLogger();
    juce::Logger::setCurrentLogger (&silent);
    for (auto _ : state)
        thread.run();
    juce::Logger::setCurrentLogger (previous);
}

void BM_ResampleProductPictures (benchmark::State& state)
{
    juceRunning();
    juce::Array<juce::Image> pictures;
    for (const auto& name : manifestPictures ("tonedial"))
        pictures.add (getImageFromAssets (name));
    auto holders = holdersOf (pictures, 1);
    runPasses (state, holders);
    state.counters["pictures"] = (double) pictures.size();
}

void BM_ResampleKnobStrips (benchmark::State& state)
{
    juceRunning();
    auto holders = holdersOf (stripFrames(), 127);
    runPasses (state, holders);
}

void BM_ColdDecodeOfTheFourStrips (benchmark::State& state)
{
    juceRunning();
    for (auto _ : state)
    {
        juce::ImageCache::releaseUnusedImages();
        const auto frames = stripFrames();
        benchmark::DoNotOptimize (frames.size());
    }
}
} // namespace

BENCHMARK (BM_ResampleProductPictures)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ResampleKnobStrips)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (BM_ColdDecodeOfTheFourStrips)->Unit (benchmark::kMillisecond)->Iterations (1);
