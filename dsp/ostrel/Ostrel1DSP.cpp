/*
 * Runs a small dense network over audio in place, with the current sample and a carried state as
 * its two inputs. Construction parses a JSON model document and copies the weights into flat
 * arrays for the kernel; the library model itself is kept for evaluateModel(). Each process call
 * packs the settings and carried values into a ChannelRun, lets the kernel advance it and stores
 * the result, so consecutive blocks join up. Call prepareToPlay() before processing, since the
 * rate ratio and low-pass coefficients are set there.
 */
#include "dsp/ostrel/Ostrel1DSP.h"

#include "dsp/ostrel/Ostrel1Kernel.h"

#include <BinaryData.h>

// The network headers are written for their own warning set, not the plug-in's stricter one.
#if defined(__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wsign-conversion"
 #pragma GCC diagnostic ignored "-Wconversion"
 #pragma GCC diagnostic ignored "-Wshadow"
#endif
#include <tnn/Model.h>
#include <tnn/ModelJson.h>
#include <tnn/Dispatch.h>
#if defined(__GNUC__)
 #pragma GCC diagnostic pop
#endif

#include <atomic>
#include <cmath>
#include <string>

namespace
{
/** The tanh of the cabinet-dynamics model: P / sqrt (1 + P^2) with an odd polynomial P, the reciprocal
    square root refined by one Newton-Raphson step; the same function the 48-unit amplifier uses. */
using Ostrel1MathsProvider = tnn::LSTMMathsProvider;

using Ostrel1Model = tnn::ModelT<float, 2, 1,
                                 tnn::DenseT<float, 2, 16>,
                                 tnn::TanhActivationT<float, 16, Ostrel1MathsProvider>,
                                 tnn::DenseT<float, 16, 16>,
                                 tnn::TanhActivationT<float, 16, Ostrel1MathsProvider>,
                                 tnn::DenseT<float, 16, 1>>;

constexpr double trainingSampleRate = 96000.0;

/** The loop for this processor: AVX2/FMA where available, else the baseline one. */
ostrel::KernelFn chooseKernel() noexcept
{
    if (auto* fn = ostrel::avx2Kernel())
        return fn;
    return &ostrel::Kernel<tnn::simd::F4>::process;
}

void copyWeights (const Ostrel1Model& model, ostrel::NetworkWeights& w) noexcept
{
    // Layers 1 and 3 of the model are the tanh activations and have no weights, so the dense
    // layers are at 0, 2 and 4.
    const auto& d1 = model.get<0>();
    const auto& d2 = model.get<2>();
    const auto& d3 = model.get<4>();
    for (int o = 0; o < 16; ++o)
    {
        // getWeight() takes the input index first. Input 0 is the sample and input 1 the state,
        // the same order in which evaluateModel() fills its array.
        w.inputWeight[o] = d1.getWeight (0, o);
        w.stateWeight[o] = d1.getWeight (1, o);
        w.bias1[o] = d1.getBias (o);
        w.bias2[o] = d2.getBias (o);
        w.weights3[o] = d3.getWeight (o, 0);
        for (int i = 0; i < 16; ++i)
            w.weights2[i][o] = d2.getWeight (i, o);
    }
    w.bias3 = d3.getBias (0);
}
} // namespace

struct Ostrel1DSP::Impl
{
    explicit Impl (std::string_view document)
    {
        // An empty document never reaches the parser, so its error text is set separately below.
        // The weights are copied even after a failed load, but process() does not use them while
        // modelLoaded is false.
        modelLoaded = ! document.empty() && tnn::loadNetworkDocument (model, document, &loadError);
        copyWeights (model, network);

        if (document.empty())
            loadError = "the model document is not embedded";
    }

    Ostrel1Model model;
    ostrel::NetworkWeights network;
    bool modelLoaded = false;
    std::string loadError;
    float rateRatio = 1.0f;
    float modelState = 0.0f;
    // Atomic so that it can be changed from another thread while audio is being processed.
    std::atomic<float> amount { 0.4f };
    float a0 = 1.0f, a1 = 0.0f, b0 = 1.0f, b1 = 0.0f;
    float z[2] = { 0.0f, 0.0f };
    ostrel::KernelFn kernel = chooseKernel();

    ostrel::ChannelRun startRun (float* samples) noexcept;
    void finishRun (const ostrel::ChannelRun& run) noexcept;
};

std::string_view Ostrel1DSP::builtInModelDocument() noexcept
{
    int size = 0;
    // A missing resource gives a null pointer and thus an empty view, which Impl turns into a load
    // error. The view refers to data compiled into the binary, so it stays valid.
    const auto* data = BinaryData::getNamedResource ("Cab1960Vintage_best_data_2x16_json", size);
    return data != nullptr ? std::string_view (data, (size_t) size) : std::string_view();
}

Ostrel1DSP::Ostrel1DSP() : Ostrel1DSP (builtInModelDocument()) {}

Ostrel1DSP::Ostrel1DSP (std::string_view modelDocument) : impl (std::make_unique<Impl> (modelDocument)) {}

Ostrel1DSP::~Ostrel1DSP() = default;

bool Ostrel1DSP::isModelLoaded() const noexcept { return impl->modelLoaded; }
std::string Ostrel1DSP::getLoadError() const { return impl->loadError; }

void Ostrel1DSP::prepareToPlay (double sampleRate) noexcept
{
    // The rate must be above zero. At 48000 Hz the ratio is 2, at 96000 Hz it is 1.
    impl->rateRatio = (float) (trainingSampleRate / sampleRate);
    reset();

    // Bilinear transform of 1 / (1 + s / wc) with the cutoff prewarped, in single precision.
    const auto fs = (float) sampleRate;
    // The cutoff is a fixed 0.42 of the sample rate, so fs cancels out and the coefficients are
    // the same at every rate, apart from rounding: T is about 3.895, b0 and b1 about 0.796, a1
    // about 0.591. The gain at 0 Hz is (b0 + b1) / (1 + a1) = 1.
    const auto wc = 0.42f * fs * 6.2831855f;
    const auto T = std::tan (wc / (2.0f * fs));
    const auto K = wc / T;
    const auto g = 1.0f / (K / wc + 1.0f);
    impl->b0 = g;
    impl->b1 = g;
    impl->a1 = (1.0f - K / wc) * g;
    impl->a0 = 1.0f;
}

void Ostrel1DSP::reset() noexcept
{
    // Clears only what carries over from past samples; amount, rate ratio and coefficients stay.
    impl->z[0] = impl->z[1] = 0.0f;
    impl->modelState = 0.0f;
    impl->model.reset();
}

// Stored without limiting. A new amount takes effect with the next process call, because
// startRun() reads it once per run.
void Ostrel1DSP::setAmount (float newAmount) noexcept { impl->amount.store (newAmount, std::memory_order_relaxed); }
float Ostrel1DSP::getAmount() const noexcept { return impl->amount.load (std::memory_order_relaxed); }
float Ostrel1DSP::getRateRatio() const noexcept { return impl->rateRatio; }
float Ostrel1DSP::getModelState() const noexcept { return impl->modelState; }

Ostrel1DSP::LowPassCoefficients Ostrel1DSP::getLowPassCoefficients() const noexcept
{
    return { impl->b0, impl->b1, impl->a0, impl->a1 };
}

float Ostrel1DSP::evaluateModel (float input, float state) noexcept
{
    // The network has two inputs; the zeros fill the array up to one aligned group of four floats.
    // This path uses the library model instead of the kernel and leaves modelState alone.
    alignas (16) float in[4] = { input, state, 0.0f, 0.0f };
    return impl->model.forward (in);
}

ostrel::ChannelRun Ostrel1DSP::Impl::startRun (float* samples) noexcept
{
    // The values must follow the field order of ChannelRun. The weights are passed by address, so
    // the run must not outlive this object.
    return { &network, samples, amount.load (std::memory_order_relaxed), rateRatio, b0, b1, a1, modelState, z[1] };
}

void Ostrel1DSP::Impl::finishRun (const ostrel::ChannelRun& run) noexcept
{
    // Without this, the next block would start from the old state and the signal would jump at the
    // block boundary.
    modelState = run.state;
    z[1] = run.z1;
}

void Ostrel1DSP::process (float* samples, int numSamples) noexcept
{
    // Without a loaded model the samples pass through unchanged.
    if (numSamples < 1 || ! impl->modelLoaded)
        return;

    auto run = impl->startRun (samples);
    impl->kernel (&run, 1, numSamples);
    impl->finishRun (run);
}

void Ostrel1DSP::processPair (Ostrel1DSP& first, float* firstSamples, Ostrel1DSP& second, float* secondSamples, int numSamples) noexcept
{
    // The pair loop needs both models. If one is missing, the channels run singly, and the one
    // that has a model is still processed.
    if (! first.impl->modelLoaded || ! second.impl->modelLoaded)
    {
        first.process (firstSamples, numSamples);
        second.process (secondSamples, numSamples);
        return;
    }

    if (numSamples < 1)
        return;

    // The two objects must be different: with the same one twice, both runs would start from the
    // same state and the second result would overwrite the first. Each run points to its own
    // weights, so the models may differ.
    ostrel::ChannelRun runs[2] = { first.impl->startRun (firstSamples), second.impl->startRun (secondSamples) };
    first.impl->kernel (runs, 2, numSamples);
    first.impl->finishRun (runs[0]);
    second.impl->finishRun (runs[1]);
}
