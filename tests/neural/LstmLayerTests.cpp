/*
 * Checks an LSTM layer and a dense layer against plainer computations of the same maths, on the
 * instruction-set paths the processor offers. Shared helpers list those paths, load one set of
 * reference weights into a model and generate a repeatable input. On top of them sit comparisons
 * of differing strictness: within a tolerance of a double-precision reference, between two paths,
 * and exactly against a scalar step or another chunk order. Smaller tests cover zero weights,
 * reset, delay, path selection and the dense layer's affine map.
 */
#include "neural/ReferenceLstm.h"
#include "tnn/Model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using tnn::Isa;
using tnn_test::LstmWeights;
using tnn_test::ReferenceLstm;

// Two inputs feed H recurrent units, which a dense layer mixes to one output. Tests reach the LSTM
// as element 0 and the dense layer as element 1.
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
    // The dense layer takes one row of weights per output and a pointer to its biases, so the
    // single output needs a one-row list and the address of one float.
    model.template get<1>().setWeights ({ lw.dense });
    model.template get<1>().setBias (&lw.denseBias);
}

// Keeps the order baseline, AVX2, AVX-512, because a test below expects the last entry to be the
// best path.
std::vector<Isa> availablePaths()
{
    std::vector<Isa> paths;
    for (auto isa : { Isa::baseline, Isa::avx2, Isa::avx512 })
        if (tnn::isaAvailable (isa))
            paths.push_back (isa);
    return paths;
}

// Tells whether a path has its own kernel for this shape and maths provider. Whether the processor
// can run it is a separate question, which availablePaths answers.
template <int H, typename Provider>
constexpr bool hasKernelFor (Isa isa)
{
    switch (isa)
    {
        case Isa::baseline: return true;
        case Isa::avx2: return tnn::detail::Avx2Lstm<2, H, Provider>::available;
        case Isa::avx512: return tnn::detail::Avx512Lstm<2, H, Provider>::available;
    }
    return false;
}

/** Signal-like input: a gained guitar-ish waveform and a slowly moving conditioning value. */
std::pair<float, float> inputAt (int n)
{
    // The two sines reach at most 1.1 together, so after the gain of 2.5 the audio stays within
    // 2.75, while the condition moves between 0 and 1.
    const float audio = 0.8f * std::sin (0.013f * (float) n) + 0.3f * std::sin (0.171f * (float) n + 1.0f);
    const float condition = 0.5f + 0.5f * std::sin (0.0007f * (float) n);
    return { audio * 2.5f, condition };
}

// Runs the model and the reference side by side on the same input and returns the largest absolute
// output difference. The checks inside are EXPECT, since GoogleTest's ASSERT macros return without
// a value and don't compile in a function that returns a double.
template <int H, typename Provider>
double worstDeviationFromReference (Isa isa, unsigned seed, int steps)
{
    auto model = std::make_unique<AmpModel<H, Provider>>();
    // Shapes without a kernel for the path keep running on the baseline.
    EXPECT_TRUE ((model->template get<0>().setIsa (isa) || ! hasKernelFor<H, Provider> (isa)));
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
        // A plain function pointer lets instantiations with different unit counts share one table.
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
    // Both selections must succeed, or the test could end up comparing a path with itself.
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
    // Four gate values per unit. The weights have room for G values for each of the 2 inputs and H
    // units, so 48 units take 50 * 192 = 9600 floats.
    constexpr int G = 4 * H;
    std::vector<float> weights ((size_t) ((2 + H) * G)), bias ((size_t) G);
    unsigned state = 12345u;
    // A linear congruential generator, relying on unsigned wrap-around, gives the same weights in
    // each run. The 24 bits left after the shift fit a float exactly; dividing by 2^24 and
    // subtracting 0.5 gives values from -0.5 up to, but not including, 0.5.
    auto next = [&state] { state = state * 1664525u + 1013904223u; return (float) (state >> 8) / 16777216.0f - 0.5f; };
    for (auto& w : weights)
        w = 0.6f * next();
    for (auto& b : bias)
        b = next();

    // The step functions update these in place, so each of the two runs carries its own state
    // forward from zero.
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

    // The baseline kernels have been checked by now, so the test ends normally instead of being
    // marked as skipped.
    if (! tnn::cpuHasAvx2Fma())
        return;

    using tnn::detail::Avx2Lstm;
    expectChunkOrderChangesNothing<48, tnn::LSTMMathsProvider> (Avx2Lstm<2, 48, tnn::LSTMMathsProvider>::step(),
                                                                Avx2Lstm<2, 48, tnn::LSTMMathsProvider>::stepReversed());
    expectChunkOrderChangesNothing<32, tnn::LSTMPerformanceModeMathsProvider> (
        Avx2Lstm<2, 32, tnn::LSTMPerformanceModeMathsProvider>::step(),
        Avx2Lstm<2, 32, tnn::LSTMPerformanceModeMathsProvider>::stepReversed());

    if (! tnn::cpuHasAvx512())
        return;

    using tnn::detail::Avx512Lstm;
    expectChunkOrderChangesNothing<48, tnn::LSTMMathsProvider> (Avx512Lstm<2, 48, tnn::LSTMMathsProvider>::step(),
                                                                Avx512Lstm<2, 48, tnn::LSTMMathsProvider>::stepReversed());
    expectChunkOrderChangesNothing<32, tnn::LSTMPerformanceModeMathsProvider> (
        Avx512Lstm<2, 32, tnn::LSTMPerformanceModeMathsProvider>::step(),
        Avx512Lstm<2, 32, tnn::LSTMPerformanceModeMathsProvider>::stepReversed());
}

/** The step a path computes, written out unit by unit: each gate sum runs over the bias, the
    inputs and then the hidden units in order, with two roundings per term on the baseline and
    one (a fused multiply-add) on the AVX2/FMA path; then the path's own activations, and the new
    cell as (f * c) + (i * g). However a kernel arranges its work, it must give exactly these bits.
    (This file is compiled without floating-point contraction.) */
template <int H, typename Provider>
struct PlainStep
{
    // Selects both the rounding of the gate sums and the activation functions.
    Isa arithmetic;
    // Held by reference, so the weights must outlive this object.
    const LstmWeights& lw;
    std::vector<float> h = std::vector<float> ((size_t) H, 0.0f), c = h;

    // Advances h and c by one sample. All gate sums are finished before h changes, so they see the
    // previous hidden state throughout.
    void step (float x0, float x1)
    {
        std::vector<float> z ((size_t) (4 * H));
        for (size_t j = 0; j < z.size(); ++j)
        {
            float sum = lw.b[j];
            auto term = [&] (float weight, float value)
            {
                if (arithmetic == Isa::baseline)
                {
                    // The product is rounded to float before the addition, which gives the
                    // baseline's two roundings.
                    const float product = weight * value;
                    sum = sum + product;
                }
                else
                {
                    // std::fma rounds once, after the exact product has been added.
                    sum = std::fma (weight, value, sum);
                }
            };
            term (lw.w[0][j], x0);
            term (lw.w[1][j], x1);
            for (size_t k = 0; k < (size_t) H; ++k)
                term (lw.u[k][j], h[k]);
            z[j] = sum;
        }

        std::vector<float> i ((size_t) H), f ((size_t) H), g ((size_t) H), o ((size_t) H), t ((size_t) H);
        // z holds four runs of H values in the order i, f, g, o: with 48 units they start at 0,
        // 48, 96 and 144. Only g goes through tanh.
        ASSERT_TRUE (tnn::applySigmoid<Provider> (arithmetic, z.data(), i.data(), H));
        ASSERT_TRUE (tnn::applySigmoid<Provider> (arithmetic, z.data() + H, f.data(), H));
        ASSERT_TRUE (tnn::applyTanh<Provider> (arithmetic, z.data() + 2 * H, g.data(), H));
        ASSERT_TRUE (tnn::applySigmoid<Provider> (arithmetic, z.data() + 3 * H, o.data(), H));
        for (size_t u = 0; u < (size_t) H; ++u)
        {
            // Each product is rounded on its own here, whichever arithmetic the sums used; a fused
            // operation could change the last bit.
            const float kept = f[u] * c[u];
            const float added = i[u] * g[u];
            c[u] = kept + added;
        }
        // The hidden state is made from the new cell, so this must follow the loop above.
        ASSERT_TRUE (tnn::applyTanh<Provider> (arithmetic, c.data(), t.data(), H));
        for (size_t u = 0; u < (size_t) H; ++u)
            h[u] = o[u] * t[u];
    }
};

// Compares raw bytes, so +0 and -0 count as different, unlike with ==.
bool sameBits (const float* a, const float* b, int n)
{
    return std::memcmp (a, b, sizeof (float) * (size_t) n) == 0;
}

// Steps the model and the scalar version in lockstep and compares hidden and cell state after each
// sample. The path must have a kernel for the shape, since setIsa has to succeed.
template <int H, typename Provider>
void expectPathFollowsItsPlainStep (Isa isa)
{
    // The AVX-512 path promises the AVX2/FMA path's bits.
    const Isa arithmetic = isa == Isa::baseline ? Isa::baseline : Isa::avx2;

    // Weights of trained size, and large ones that drive the gates into their clamps; audio-like
    // input, and loud noise.
    for (const auto& [seed, weightScale, inputScale] : { std::tuple { 21u, 0.3f, 1.0f }, std::tuple { 22u, 2.0f, 30.0f } })
    {
        SCOPED_TRACE (std::string (tnn::isaName (isa)) + ", " + std::to_string (H) + " units, seed " + std::to_string (seed));
        const auto lw = LstmWeights::random (H, seed, weightScale);
        auto model = std::make_unique<AmpModel<H, Provider>>();
        ASSERT_TRUE (model->template get<0>().setIsa (isa));
        setWeights (*model, lw);
        PlainStep<H, Provider> plain { arithmetic, lw };

        std::mt19937 rng (seed);
        std::normal_distribution<float> noise (0.0f, inputScale);
        for (int n = 0; n < 1500; ++n)
        {
            const auto [audio, condition] = inputAt (n);
            // The seed also picks the input: 21 keeps the waveform, 22 replaces it with noise
            // whose standard deviation is 30.
            const float in[2] = { seed == 21u ? audio : noise (rng), condition };
            model->forward (in);
            plain.step (in[0], in[1]);
            // A failed ASSERT inside step returns only from step, so the loop has to stop here
            // before it compares half-updated states.
            if (::testing::Test::HasFatalFailure())
                return;
            ASSERT_TRUE (sameBits (model->template get<0>().outs, plain.h.data(), H)) << "hidden state, step " << n;
            ASSERT_TRUE (sameBits (model->template get<0>().getCellState(), plain.c.data(), H)) << "cell state, step " << n;
        }
    }
}

TEST (LstmLayer, EveryPathStepsExactlyAsItsPlainArithmetic)
{
    for (auto isa : availablePaths())
    {
        expectPathFollowsItsPlainStep<48, tnn::LSTMMathsProvider> (isa);
        expectPathFollowsItsPlainStep<32, tnn::LSTMPerformanceModeMathsProvider> (isa);
        expectPathFollowsItsPlainStep<16, tnn::LSTMMathsProvider> (isa);
        expectPathFollowsItsPlainStep<64, tnn::LSTMPerformanceModeMathsProvider> (isa);
    }
}

// No weights are set, so the test also relies on a new model starting with zero weights and state.
// The tanh gate is then 0 for each input, so nothing is added to the cell and the output stays
// exactly 0.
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

// One model runs both passes, so state that reset left behind from the first would show in the
// second.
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

// A refused setIsa must also leave the layer on its baseline path.
TEST (LstmLayer, ShapesWithoutAnAvx2KernelStayOnTheBaseline)
{
    tnn::LSTMLayerT<float, 2, 12, tnn::SampleRateCorrectionMode::NoInterp, tnn::LSTMMathsProvider> layer;
    EXPECT_FALSE (layer.setIsa (Isa::avx2));
    EXPECT_FALSE (layer.setIsa (Isa::avx512));
    EXPECT_EQ (layer.getIsa(), Isa::baseline);
}

TEST (LstmLayer, StartsOnTheFastestPathThisProcessorHas)
{
    tnn::LSTMLayerT<float, 2, 48, tnn::SampleRateCorrectionMode::NoInterp, tnn::LSTMMathsProvider> layer;
    EXPECT_EQ (layer.getIsa(), tnn::bestAvailableIsa());
    // The list ends with the last path found available, so this ties the library's choice to the
    // separate availability checks.
    EXPECT_EQ (tnn::bestAvailableIsa(), availablePaths().back());
}

// Weights are indexed by output, then input. For output 1 they are 0.25, 0, -0.25, -0.5 and -0.75,
// so the sum is 0.25 + 0 - 0.125 - 1.5 + 0.75 = -0.625, and the bias of 0.1 makes it -0.525.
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
    // The last input is 0.5, so the weight 6 adds only 3 and the total is 17.
    EXPECT_FLOAT_EQ (single.outs[0], 1 + 2 + 3 + 4 + 5 + 3 - 1);
}
} // namespace
