// The per-sample loop of the cabinet-dynamics stage on every code path this processor has: the
// baseline loop is otherwise never run where AVX2/FMA exists.
#include <gtest/gtest.h>

#include "dsp/ostrel/Ostrel1DSP.h"
#include "dsp/ostrel/Ostrel1Kernel.h"

#include <tnn/Dispatch.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
/** A random network that, like a trained one, pulls the state back towards a function of the
    input (an integrator of random increments would only run into the state bound). */
ostrel::NetworkWeights randomNetwork (unsigned seed)
{
    // The fixed seed makes runs repeatable. The weights depend on the order of the draws, so
    // adding or moving one changes the ones after it.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    ostrel::NetworkWeights w;
    for (int o = 0; o < 16; ++o)
    {
        w.inputWeight[o] = d (rng);
        // The pull back comes from the signs: state weights lie in 0.5 to 1.5, the diagonal of
        // weights2 in 0.7 to 0.9, and weights3 between -0.02 and -0.01. A rising state therefore
        // tends to lower the increment.
        w.stateWeight[o] = 1.0f + d (rng);
        w.bias1[o] = d (rng);
        w.bias2[o] = 0.2f * d (rng);
        w.weights3[o] = -0.01f * (1.5f + d (rng));
        for (int i = 0; i < 16; ++i)
            w.weights2[i][o] = (i == o ? 0.8f : 0.0f) + 0.2f * d (rng);
    }
    w.bias3 = 0.01f * d (rng);
    return w;
}

/** The stage in double precision with the exact tanh. */
std::vector<double> referenceRun (const ostrel::NetworkWeights& w, const std::vector<float>& x, const ostrel::ChannelRun& r)
{
    // Starts from rest and takes the input from x, so r supplies just the ratio, amount and
    // coefficients, and its samples pointer may be null.
    std::vector<double> y (x.size());
    double state = 0.0, z1 = 0.0;
    for (size_t n = 0; n < x.size(); ++n)
    {
        double h1[16], out = w.bias3;
        for (int o = 0; o < 16; ++o)
            h1[o] = std::tanh ((double) w.bias1[o] + (double) w.inputWeight[o] * x[n] + (double) w.stateWeight[o] * state);
        for (int o = 0; o < 16; ++o)
        {
            // The first index of weights2 is the source unit and the second the destination. Each
            // sum needs the whole of h1, hence the separate loop before.
            double s = w.bias2[o];
            for (int i = 0; i < 16; ++i)
                s += (double) w.weights2[i][o] * h1[i];
            out += (double) w.weights3[o] * std::tanh (s);
        }
        const double u = state + out * r.ratio;
        const double v = r.b0 * u + z1;
        z1 = r.b1 * u - r.a1 * v;
        state = v;
        y[n] = (state - x[n]) * r.amount + x[n];
    }
    return y;
}

std::vector<float> signal (int n, float level, double step)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = level * (float) (std::sin (step * i) + 0.3 * std::sin (3.7 * step * i));
    return x;
}
} // namespace

TEST (Ostrel1Kernel, EveryPathFollowsTheNetworkAndPairsEqualSingleRuns)
{
    struct Path
    {
        const char* name;
        ostrel::KernelFn fn;
    };
    // The baseline is named directly, so it is tested even where the faster kernel exists; that
    // one joins when avx2Kernel returns a non-null pointer.
    std::vector<Path> paths { { "baseline", &ostrel::Kernel<tnn::simd::F4>::process } };
    if (auto* avx2 = ostrel::avx2Kernel())
        paths.push_back ({ "avx2", avx2 });

    Ostrel1DSP stage;
    stage.prepareToPlay (48000.0);
    const auto c = stage.getLowPassCoefficients();

    constexpr int n = 2000;
    const ostrel::NetworkWeights nets[2] = { randomNetwork (1), randomNetwork (2) };
    const std::vector<float> inputs[2] = { signal (n, 2.0f, 0.02), signal (n, 3.0f, 0.007) };
    auto startRun = [&] (int ch, float* samples) {
        // Filled by position, so the order must match the fields of ChannelRun. The two closing
        // zeros start the run from rest.
        return ostrel::ChannelRun { &nets[ch], samples, 0.6f, 2.0f, c.b0, c.b1, c.a1, 0.0f, 0.0f };
    };

    for (const auto& path : paths)
    {
        SCOPED_TRACE (path.name);
        std::vector<float> single[2] = { inputs[0], inputs[1] }, paired[2] = { inputs[0], inputs[1] };

        for (int ch = 0; ch < 2; ++ch)
        {
            auto run = startRun (ch, single[ch].data());
            path.fn (&run, 1, n);
        }

        ostrel::ChannelRun runs[2] = { startRun (0, paired[0].data()), startRun (1, paired[1].data()) };
        // Blocks grow 1, 4, 13, 40, 121, 364, 1093, which makes 1636 samples; the next, 3280, is
        // cut to the remaining 364. The step adds the block just run before it computes the next
        // size.
        for (int done = 0, block = 1; done < n; done += block, block = block * 3 + 1)
        {
            block = std::min (block, n - done);
            // Only the sample pointers are set again between blocks. The rest of each run is kept,
            // because it carries the state from one call to the next.
            runs[0].samples = paired[0].data() + done;
            runs[1].samples = paired[1].data() + done;
            path.fn (runs, 2, block);
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (paired[ch], single[ch]) << "channel " << ch;
            const auto expected = referenceRun (nets[ch], inputs[ch], startRun (ch, nullptr));
            double worst = 0.0, change = 0.0;
            for (size_t i = 0; i < expected.size(); ++i)
            {
                worst = std::max (worst, std::abs (single[ch][i] - expected[i]));
                // Guards the test itself: a network that barely altered the input would let a
                // kernel that does nothing come close to the reference.
                change = std::max (change, std::abs (expected[i] - inputs[ch][i]));
            }
            EXPECT_LT (worst, 2.0e-5) << "channel " << ch;
            EXPECT_GT (change, 0.1) << "channel " << ch << ": the network should shape the signal";
        }
    }
}
