#include "neural/ReferenceLstm.h"
#include "tnn/Model.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using tnn::Isa;
using tnn_test::LstmWeights;
using tnn_test::ReferenceLstm;

template <int H, typename Provider>
using AmpModel = tnn::ModelT<float, 2, 1,
                             tnn::LSTMLayerT<float, 2, H, tnn::SampleRateCorrectionMode::NoInterp, Provider>,
                             tnn::DenseT<float, H, 1>>;

template <typename Model>
void setWeights (Model& model, const LstmWeights& lw)
{
    auto& lstm = model.template get<0>();
    lstm.setWVals (lw.w);
    lstm.setUVals (lw.u);
    lstm.setBVals (lw.b);
    model.template get<1>().setWeights ({ lw.dense });
    model.template get<1>().setBias (&lw.denseBias);
}

std::vector<Isa> availablePaths()
{
    std::vector<Isa> paths { Isa::baseline };
    if (tnn::cpuHasAvx2Fma())
        paths.push_back (Isa::avx2);
    return paths;
}

/** Signal-like input: a gained guitar-ish waveform and a slowly moving conditioning value. */
std::pair<float, float> inputAt (int n)
{
    const float audio = 0.8f * std::sin (0.013f * (float) n) + 0.3f * std::sin (0.171f * (float) n + 1.0f);
    const float condition = 0.5f + 0.5f * std::sin (0.0007f * (float) n);
    return { audio * 2.5f, condition };
}

template <int H, typename Provider>
double worstDeviationFromReference (Isa isa, unsigned seed, int steps)
{
    auto model = std::make_unique<AmpModel<H, Provider>>();
    // Shapes without an AVX2 kernel keep running on the baseline.
    constexpr bool hasAvx2Kernel = tnn::detail::Avx2Lstm<2, H, Provider>::available;
    EXPECT_TRUE (model->template get<0>().setIsa (isa) || ! hasAvx2Kernel);
    const auto lw = LstmWeights::random (H, seed);
    setWeights (*model, lw);
    EXPECT_TRUE (model->template get<0>().prepare (1));
    model->reset();

    ReferenceLstm ref (lw);
    double worst = 0.0;
    for (int n = 0; n < steps; ++n)
    {
        const auto [x0, x1] = inputAt (n);
        const float in[2] = { x0, x1 };
        const float y = model->forward (in);
        worst = std::max (worst, std::abs ((double) y - ref.step (x0, x1)));
    }
    return worst;
}

TEST (LstmLayer, FollowsDoublePrecisionReferenceOverThousandsOfSteps)
{
    struct Case
    {
        const char* name;
        double (*run) (Isa, unsigned, int);
        double tolerance;
    };

    // The tolerance reflects each provider's accuracy, amplified by the recurrence.
    const Case cases[] = {
        { "48 units", &worstDeviationFromReference<48, tnn::LSTMMathsProvider>, 2.0e-5 },
        { "32 units", &worstDeviationFromReference<32, tnn::LSTMPerformanceModeMathsProvider>, 5.0e-3 },
        { "16 units", &worstDeviationFromReference<16, tnn::LSTMMathsProvider>, 2.0e-5 },
        { "12 units (baseline-only shape)", &worstDeviationFromReference<12, tnn::LSTMMathsProvider>, 2.0e-5 },
    };

    for (auto isa : availablePaths())
        for (const auto& c : cases)
            for (unsigned seed : { 1u, 2u, 3u })
            {
                SCOPED_TRACE (std::string (c.name) + " " + tnn::isaName (isa) + " seed " + std::to_string (seed));
                EXPECT_LT (c.run (isa, seed, 5000), c.tolerance);
            }
}

TEST (LstmLayer, PathsAgreeStepByStep)
{
    if (! tnn::cpuHasAvx2Fma())
        GTEST_SKIP() << "no AVX2/FMA on this processor";

    auto a = std::make_unique<AmpModel<48, tnn::LSTMMathsProvider>>();
    auto b = std::make_unique<AmpModel<48, tnn::LSTMMathsProvider>>();
    ASSERT_TRUE (a->get<0>().setIsa (Isa::baseline));
    ASSERT_TRUE (b->get<0>().setIsa (Isa::avx2));
    const auto lw = LstmWeights::random (48, 7);
    setWeights (*a, lw);
    setWeights (*b, lw);

    for (int n = 0; n < 4000; ++n)
    {
        const auto [x0, x1] = inputAt (n);
        const float in[2] = { x0, x1 };
        ASSERT_NEAR (a->forward (in), b->forward (in), 2.0e-5f) << "step " << n;
    }
}

/** Runs steps alternately through the forward and the reversed chunk order and, from the same
    state, through the forward order only; both must agree bit for bit. */
template <int H, typename Provider>
void expectChunkOrderChangesNothing (tnn::detail::LstmStepFn forward, tnn::detail::LstmStepFn reversed)
{
    constexpr int G = 4 * H;
    std::vector<float> weights ((size_t) ((2 + H) * G)), bias ((size_t) G);
    unsigned state = 12345u;
    auto next = [&state] { state = state * 1664525u + 1013904223u; return (float) (state >> 8) / 16777216.0f - 0.5f; };
    for (auto& w : weights)
        w = 0.6f * next();
    for (auto& b : bias)
        b = next();

    std::vector<float> h1 ((size_t) H, 0.0f), c1 ((size_t) H, 0.0f), h2 = h1, c2 = c1;
    for (int n = 0; n < 200; ++n)
    {
        const auto [x0, x1] = inputAt (n);
        const float in[2] = { x0, x1 };
        (n % 2 == 0 ? forward : reversed) (weights.data(), bias.data(), h1.data(), c1.data(), in);
        forward (weights.data(), bias.data(), h2.data(), c2.data(), in);
        ASSERT_EQ (h1, h2) << "step " << n;
        ASSERT_EQ (c1, c2) << "step " << n;
    }
}

TEST (LstmLayer, ChunkOrderChangesNoBit)
{
    using tnn::detail::LstmKernel;
    using tnn::simd::F4;
    expectChunkOrderChangesNothing<48, tnn::LSTMMathsProvider> (&LstmKernel<F4, 2, 48, tnn::LSTMMathsProvider>::step,
                                                                &LstmKernel<F4, 2, 48, tnn::LSTMMathsProvider>::stepReversed);
    expectChunkOrderChangesNothing<32, tnn::LSTMPerformanceModeMathsProvider> (
        &LstmKernel<F4, 2, 32, tnn::LSTMPerformanceModeMathsProvider>::step,
        &LstmKernel<F4, 2, 32, tnn::LSTMPerformanceModeMathsProvider>::stepReversed);

    if (! tnn::cpuHasAvx2Fma())
        return;

    using tnn::detail::Avx2Lstm;
    expectChunkOrderChangesNothing<48, tnn::LSTMMathsProvider> (Avx2Lstm<2, 48, tnn::LSTMMathsProvider>::step(),
                                                                Avx2Lstm<2, 48, tnn::LSTMMathsProvider>::stepReversed());
    expectChunkOrderChangesNothing<32, tnn::LSTMPerformanceModeMathsProvider> (
        Avx2Lstm<2, 32, tnn::LSTMPerformanceModeMathsProvider>::step(),
        Avx2Lstm<2, 32, tnn::LSTMPerformanceModeMathsProvider>::stepReversed());
}

TEST (LstmLayer, ZeroWeightsGiveZeroOutputAndState)
{
    for (auto isa : availablePaths())
    {
        SCOPED_TRACE (tnn::isaName (isa));
        auto model = std::make_unique<AmpModel<48, tnn::LSTMMathsProvider>>();
        ASSERT_TRUE (model->get<0>().setIsa (isa));
        for (int n = 0; n < 500; ++n)
        {
            const float in[2] = { 10.0f * std::sin ((float) n), (float) n };
            ASSERT_EQ (model->forward (in), 0.0f);
        }
        for (int k = 0; k < 48; ++k)
        {
            EXPECT_EQ (model->get<0>().outs[k], 0.0f);
            EXPECT_EQ (model->get<0>().getCellState()[k], 0.0f);
        }
    }
}

TEST (LstmLayer, ResetClearsStateAndReplaysIdentically)
{
    auto model = std::make_unique<AmpModel<32, tnn::LSTMPerformanceModeMathsProvider>>();
    setWeights (*model, LstmWeights::random (32, 11));

    std::vector<float> first, second;
    for (auto* out : { &first, &second })
    {
        model->reset();
        for (int n = 0; n < 300; ++n)
        {
            const auto [x0, x1] = inputAt (n);
            const float in[2] = { x0, x1 };
            out->push_back (model->forward (in));
        }
    }
    EXPECT_EQ (first, second);
}

TEST (LstmLayer, OnlyTheOneSampleDelayIsSupported)
{
    tnn::LSTMLayerT<float, 2, 16, tnn::SampleRateCorrectionMode::NoInterp, tnn::LSTMMathsProvider> layer;
    EXPECT_TRUE (layer.prepare (1));
    EXPECT_FALSE (layer.prepare (2));
}

TEST (LstmLayer, ShapesWithoutAnAvx2KernelStayOnTheBaseline)
{
    tnn::LSTMLayerT<float, 2, 12, tnn::SampleRateCorrectionMode::NoInterp, tnn::LSTMMathsProvider> layer;
    EXPECT_FALSE (layer.setIsa (Isa::avx2));
    EXPECT_EQ (layer.getIsa(), Isa::baseline);
}

TEST (DenseLayer, ComputesAffineMapForSeveralShapes)
{
    tnn::DenseT<float, 5, 7> wide;
    tnn::DenseT<float, 6, 1> single;
    std::vector<std::vector<float>> w (7, std::vector<float> (5));
    std::vector<float> b (7);
    for (int o = 0; o < 7; ++o)
    {
        b[(size_t) o] = 0.1f * (float) o;
        for (int i = 0; i < 5; ++i)
            w[(size_t) o][(size_t) i] = (float) (o - i) * 0.25f;
    }
    wide.setWeights (w);
    wide.setBias (b.data());
    const float x[5] = { 1.0f, -2.0f, 0.5f, 3.0f, -1.0f };
    wide.forward (x);
    for (int o = 0; o < 7; ++o)
    {
        float expected = b[(size_t) o];
        for (int i = 0; i < 5; ++i)
            expected += w[(size_t) o][(size_t) i] * x[i];
        EXPECT_NEAR (wide.outs[o], expected, 1.0e-6f);
    }

    single.setWeights ({ { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f } });
    const float bias = -1.0f;
    single.setBias (&bias);
    const float y[6] = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f };
    single.forward (y);
    EXPECT_FLOAT_EQ (single.outs[0], 1 + 2 + 3 + 4 + 5 + 3 - 1);
}
} // namespace
