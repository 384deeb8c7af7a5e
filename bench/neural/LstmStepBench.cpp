// Nanoseconds per amplifier-model step (LSTM + linear output), for each code path, next to a
// plain scalar step (straight loops over the weights in the trained document's layout, std::exp
// and std::tanh) built with the same flags. Every fast-path benchmark also times alternating
// batches of its step and the scalar step and reports the best of each and their ratio
// ("speedup"); targets: 17x with AVX2/FMA, 7x on the baseline path. The AVX-512 path (same bits
// as AVX2/FMA) is what processors that have it run.

#include "tnn/Model.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
// The weights in the trained document's own layout: one row per gate unit.
template <int H>
struct ScalarLstm
{
    float w[4 * H][2], u[4 * H][H], b[4 * H], dense[H], denseBias = 0.0f;
    float h[H] = {}, c[H] = {};

    static float sigmoid (float x) { return 1.0f / (1.0f + std::exp (-x)); }

    float step (float x0, float x1)
    {
        float z[4 * H];
        for (int j = 0; j < 4 * H; ++j)
        {
            float s = b[j] + w[j][0] * x0 + w[j][1] * x1;
            for (int k = 0; k < H; ++k)
                s += u[j][k] * h[k];
            z[j] = s;
        }
        float y = denseBias;
        for (int k = 0; k < H; ++k)
        {
            const float i = sigmoid (z[k]), f = sigmoid (z[k + H]), g = std::tanh (z[k + 2 * H]), o = sigmoid (z[k + 3 * H]);
            c[k] = f * c[k] + i * g;
            h[k] = o * std::tanh (c[k]);
            y += dense[k] * h[k];
        }
        return y;
    }
};

template <int H>
struct Weights
{
    std::vector<std::vector<float>> w, u;
    std::vector<float> b, dense;
    float denseBias;

    Weights()
    {
        std::mt19937 rng (42);
        std::uniform_real_distribution<float> d (-0.3f, 0.3f);
        w.assign (2, std::vector<float> (4 * H));
        u.assign (H, std::vector<float> (4 * H));
        b.resize (4 * H);
        dense.resize (H);
        for (auto& r : w) for (auto& v : r) v = d (rng);
        for (auto& r : u) for (auto& v : r) v = d (rng);
        for (auto& v : b) v = d (rng);
        for (auto& v : dense) v = d (rng);
        denseBias = d (rng);
    }
};

/** A precomputed input signal, so that the timed loops measure the step alone. */
float inputSample (int n)
{
    static const std::vector<float> table = []
    {
        std::vector<float> t (1024);
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = 0.5f * std::sin (0.01f * (float) i);
        return t;
    }();
    return table[(size_t) (n & 1023)];
}

template <int H>
std::unique_ptr<ScalarLstm<H>> makeScalar()
{
    Weights<H> wt;
    auto s = std::make_unique<ScalarLstm<H>>();
    for (int j = 0; j < 4 * H; ++j)
    {
        s->w[j][0] = wt.w[0][(size_t) j];
        s->w[j][1] = wt.w[1][(size_t) j];
        s->b[j] = wt.b[(size_t) j];
        for (int k = 0; k < H; ++k)
            s->u[j][k] = wt.u[(size_t) k][(size_t) j];
    }
    for (int k = 0; k < H; ++k)
        s->dense[k] = wt.dense[(size_t) k];
    s->denseBias = wt.denseBias;
    return s;
}

/** Best-of-several timing of alternating batches of the fast and the scalar step, so that both
    see the same machine state; the minimum is robust against other load on the machine. */
template <int H, typename StepFn>
std::pair<double, double> alternatingBestNanoseconds (StepFn&& fastStep, ScalarLstm<H>& scalar)
{
    constexpr int batches = 15, fastSteps = 4000, scalarSteps = 500;
    double bestFast = 1.0e30, bestScalar = 1.0e30;
    float sink = 0.0f;
    int n = 0;

    for (int b = 0; b < batches; ++b)
    {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < fastSteps; ++i)
            sink += fastStep (inputSample (n++ & 1023));
        auto t1 = std::chrono::steady_clock::now();
        bestFast = std::min (bestFast, std::chrono::duration<double, std::nano> (t1 - t0).count() / fastSteps);

        t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < scalarSteps; ++i)
            sink += scalar.step (inputSample (n++ & 1023), 0.5f);
        t1 = std::chrono::steady_clock::now();
        bestScalar = std::min (bestScalar, std::chrono::duration<double, std::nano> (t1 - t0).count() / scalarSteps);
    }

    benchmark::DoNotOptimize (sink);
    return { bestFast, bestScalar };
}

template <int H>
void BM_ScalarReferenceStep (benchmark::State& state)
{
    auto s = makeScalar<H>();
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize (s->step (inputSample (n++ & 1023), 0.5f));
}

template <int H, typename Provider>
void BM_ModelStep (benchmark::State& state)
{
    using Model = tnn::ModelT<float, 2, 1, tnn::LSTMLayerT<float, 2, H, tnn::SampleRateCorrectionMode::NoInterp, Provider>,
                              tnn::DenseT<float, H, 1>>;
    const auto isa = (tnn::Isa) state.range (0);
    auto model = std::make_unique<Model>();
    if (! model->template get<0>().setIsa (isa))
    {
        state.SkipWithError ("path not available on this processor");
        return;
    }

    Weights<H> wt;
    model->template get<0>().setWVals (wt.w);
    model->template get<0>().setUVals (wt.u);
    model->template get<0>().setBVals (wt.b);
    model->template get<1>().setWeights ({ wt.dense });
    model->template get<1>().setBias (&wt.denseBias);

    float in[2] = { 0.0f, 0.5f };
    int n = 0;
    for (auto _ : state)
    {
        in[0] = inputSample (n++ & 1023);
        benchmark::DoNotOptimize (model->forward (in));
    }

    auto scalar = makeScalar<H>();
    const auto [fastNs, scalarNs] = alternatingBestNanoseconds<H> ([&] (float x)
                                                                   {
                                                                       in[0] = x;
                                                                       return model->forward (in);
                                                                   },
                                                                   *scalar);
    state.counters["best_step_ns"] = fastNs;
    state.counters["best_scalar_ns"] = scalarNs;
    state.counters["speedup"] = scalarNs / fastNs;
    state.SetLabel (tnn::isaName (isa));
}
} // namespace

BENCHMARK_TEMPLATE (BM_ScalarReferenceStep, 48);
BENCHMARK_TEMPLATE (BM_ScalarReferenceStep, 32);
BENCHMARK_TEMPLATE (BM_ModelStep, 48, tnn::LSTMMathsProvider)->Arg ((int) tnn::Isa::baseline)->Arg ((int) tnn::Isa::avx2)->Arg ((int) tnn::Isa::avx512);
BENCHMARK_TEMPLATE (BM_ModelStep, 32, tnn::LSTMPerformanceModeMathsProvider)->Arg ((int) tnn::Isa::baseline)->Arg ((int) tnn::Isa::avx2)->Arg ((int) tnn::Isa::avx512);


