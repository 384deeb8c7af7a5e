// The tuner popup on the product's pictures.
//   BM_TunerPopupColdOpen/<editor width>: build the popup with nothing in the image cache, lay it out at the
//     editor's width (full size, the app's start size, the smallest) and paint it once (every picture decoded,
//     and below full size the body and legends scaled for the size); target 150 ms on the CI machine.
//   decoded_MB (counter of the same run): what the tuner's pictures take decoded; target 12 MB.
//   BM_TunerPoll: one poll of the editor with a window waiting (low-pass, detector, name, lamps and a repaint request);
//     target 5 ms on the message thread.
#include <benchmark/benchmark.h>

#include <JuceHeader.h>

#include <cmath>

#include "modules/QV_core/editor/TessikEditorBase.h"
#include "product/ToneDialProcessor.h"
#include "tests/common/NullProcessor.h"

namespace
{
juce::ScopedJuceInitialiser_GUI& juceRuntime()
{
    static juce::ScopedJuceInitialiser_GUI runtime;
    return runtime;
}

using tessiktest::NullProcessor;

double decodedBytes (const juce::Image& image)
{
    if (! image.isValid())
        return 0.0;
    return (double) image.getWidth() * image.getHeight() * (image.getFormat() == juce::Image::RGB ? 3 : 4);
}

void BM_TunerPopupColdOpen (benchmark::State& state)
{
    juceRuntime();
    NullProcessor processor;
    juce::AudioProcessorValueTreeState parameters (processor, nullptr);
    double bytes = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        juce::ImageCache::releaseUnusedImages();
        state.ResumeTiming();

        TunerPopupWindow popup (parameters);
        const auto width = 0.957f * (float) state.range (0);
        popup.setBoundsFloat (0.0f, 0.0f, width, 0.317f * width);
        auto& display = *popup.tunerComponent;
        display.setNote (880.0f);
        auto shot = popup.createComponentSnapshot (popup.getLocalBounds(), false, 1.0f);
        benchmark::DoNotOptimize (shot);

        state.PauseTiming();
        bytes = decodedBytes (display.backgroundImage) + decodedBytes (display.arrowImage)
              + decodedBytes (getTunerImageFromAssets ("TunerMuteButton")) + decodedBytes (getTunerImageFromAssets ("TunerDelete"));
        for (const char* arrow : { "up_normal", "up_hover", "up_down", "down_normal", "down_hover", "down_down" })
            bytes += decodedBytes (getTunerImageFromAssets (arrow));
        for (const auto& note : display.noteImages)
            bytes += decodedBytes (note);
        for (int lamp = 0; lamp < qv::tuner::numLamps; ++lamp)
            bytes += decodedBytes (getTunerDiodeImageFromAssets (lamp));
        state.ResumeTiming();
    }
    state.counters["decoded_MB"] = bytes / 1.0e6;
}
BENCHMARK (BM_TunerPopupColdOpen)->Unit (benchmark::kMillisecond)->Iterations (20)->Arg (2430)->Arg (972)->Arg (486);

class PollingEditor : public TessikEditorBase
{
public:
    explicit PollingEditor (ToneDialProcessor& p) : TessikEditorBase (p, p.parameters, true, true)
    {
        heightToWidthRatio = 1740.0f / 2430.0f;
        supportedSizes = getProportionalSizes (486, 4860);
        initEditor();
    }

    void setBitmapSizeAndOffset() override { bitmapWidth = 2430; }
};

void BM_TunerPoll (benchmark::State& state)
{
    juceRuntime();
    auto processor = std::make_unique<ToneDialProcessor>();
    PollingEditor editor (*processor);
    editor.setSize (2430, 1740);
    editor.tunerButton.onClick();

    // A window as the audio thread hands it over: a hop of A3 at 44.1 kHz, which the tuner reads as A4.
    auto& tuner = processor->tuner;
    tuner.prepare (44100.0);
    juce::AudioBuffer<float> hop (1, Tuner::hopSize);
    for (int i = 0; i < hop.getNumSamples(); ++i)
        hop.setSample (0, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 218.0f * (float) i / 44100.0f));

    for (auto _ : state)
    {
        state.PauseTiming();
        tuner.addData (hop);
        state.ResumeTiming();

        editor.getTunerPitch();
    }
    if (tuner.isDataReady.load() || editor.tunerPopup.tunerComponent->currentNote != "A")
        state.SkipWithError ("the poll did not analyse the window");
}
BENCHMARK (BM_TunerPoll)->Unit (benchmark::kMillisecond);
} // namespace
