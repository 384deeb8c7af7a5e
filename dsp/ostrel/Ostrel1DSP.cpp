#include "dsp/ostrel/Ostrel1DSP.h"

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

// The state of a trained model stays within a few units; this bound only keeps a diverging or
// non-finite state (from a broken document or a non-finite input) from living on until the next reset.
constexpr float stateLimit = 16.0f;
} // namespace

struct Ostrel1DSP::Impl
{
    explicit Impl (std::string_view document)
    {
        modelLoaded = ! document.empty() && tnn::loadNetworkDocument (model, document, &loadError);

        if (document.empty())
            loadError = "the model document is not embedded";
    }

    Ostrel1Model model;
    bool modelLoaded = false;
    std::string loadError;
    float rateRatio = 1.0f;
    float modelState = 0.0f;
    std::atomic<float> amount { 0.4f };
    float a0 = 1.0f, a1 = 0.0f, b0 = 1.0f, b1 = 0.0f;
    float z[2] = { 0.0f, 0.0f };
};

std::string_view Ostrel1DSP::builtInModelDocument() noexcept
{
    int size = 0;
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
    impl->rateRatio = (float) (trainingSampleRate / sampleRate);
    reset();

    // Bilinear transform of 1 / (1 + s / wc) with the cutoff prewarped, in single precision.
    const auto fs = (float) sampleRate;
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
    impl->z[0] = impl->z[1] = 0.0f;
    impl->modelState = 0.0f;
    impl->model.reset();
}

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
    alignas (16) float in[4] = { input, state, 0.0f, 0.0f };
    return impl->model.forward (in);
}

void Ostrel1DSP::process (float* samples, int numSamples) noexcept
{
    if (numSamples < 1 || ! impl->modelLoaded)
        return;

    auto& m = *impl;
    const auto amount = m.amount.load (std::memory_order_relaxed);
    const auto ratio = m.rateRatio;
    const auto b0 = m.b0, b1 = m.b1, a1 = m.a1;
    auto state = m.modelState;
    auto z1 = m.z[1];
    alignas (16) float in[4] = { 0.0f, 0.0f, 0.0f, 0.0f };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = samples[i];
        in[0] = x;
        in[1] = state;
        const auto f = m.model.forward (in);
        const auto y = state + f * ratio;

        // Transposed direct form II.
        const auto v = b0 * y + z1;
        z1 = b1 * y - a1 * v;

        state = v;

        if (! (std::abs (state) <= stateLimit)) // also catches NaN
        {
            state = std::isfinite (state) ? std::copysign (stateLimit, state) : 0.0f;
            z1 = std::isfinite (z1) ? z1 : 0.0f;
        }

        samples[i] = (state - x) * amount + x;
    }

    m.modelState = state;
    m.z[1] = z1;
}
