#include "tdsp/Resampler.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numeric>
#include <random>

namespace
{
using tdsp::StreamResampler;

constexpr double pi = 3.14159265358979323846;

/** Runs one host block through the pair with the internal-rate step left as identity. */
int roundTrip (StreamResampler& r, float* block, int n)
{
    float* channels[] = { block };
    const int up = r.processUp (channels, 1, n);
    r.processDown (channels, 1, n);
    return up;
}

TEST (SincTable, RowsHaveTheDesignedShape)
{
    const auto table = tdsp::calcSincInterpolatorCoefs<8, 32>();
    ASSERT_EQ (table.size(), 264u);

    for (int t = 0; t < 8; ++t)
        EXPECT_NEAR (table[(size_t) t], t == 3 ? 1.0f : 0.0f, 1.0e-7f) << "row 0 tap " << t;

    for (int t = 0; t < 8; ++t)
        EXPECT_EQ (table[16 * 8 + (size_t) t], table[16 * 8 + (size_t) (7 - t)]) << "row 16 tap " << t;

    for (int p = 0; p <= 32; ++p)
    {
        double sum = 0.0;
        for (int t = 0; t < 8; ++t)
            sum += table[(size_t) (p * 8 + t)];
        EXPECT_NEAR (sum, 1.0, 1.0e-7) << "row " << p;
    }

    EXPECT_EQ (table[32 * 8], 0.0f);
    for (int t = 1; t < 8; ++t)
        EXPECT_NEAR (table[(size_t) (32 * 8 + t)], table[(size_t) (t - 1)], 1.0e-7f) << "row 32 tap " << t;
}

TEST (StreamResampler, PassesBlocksThroughWhenRatesMatchOrBeforePreparation)
{
    StreamResampler unprepared;
    EXPECT_TRUE (unprepared.isPassThrough());

    StreamResampler equal;
    EXPECT_EQ (equal.prepare (256, 96000.0, 96000.0, 1), 256);
    EXPECT_TRUE (equal.isPassThrough());

    std::vector<float> block (256);
    std::iota (block.begin(), block.end(), 0.0f);
    const auto original = block;
    for (auto* r : { &unprepared, &equal })
    {
        EXPECT_EQ (roundTrip (*r, block.data(), 256), 256);
        EXPECT_EQ (block, original);
    }
}

TEST (StreamResampler, BlockLengthsFollowTheRateRatio)
{
    struct Case
    {
        double hostRate;
        int blockSize, expectedMax, firstBlock;
        std::vector<int> laterBlocks; // allowed lengths after the first block
    };

    const Case cases[] = {
        { 48000.0, 512, 1024, 1016, { 1024 } },
        { 44100.0, 512, 1115, -1, { 1114, 1115 } },
        { 88200.0, 512, 558, -1, { 557, 558 } },
        { 192000.0, 512, 256, -1, { 256 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hostRate);
        StreamResampler r;
        EXPECT_EQ (r.prepare (c.blockSize, c.hostRate, 96000.0, 1), c.expectedMax);

        std::vector<float> block ((size_t) c.blockSize, 0.25f);
        const int first = roundTrip (r, block.data(), c.blockSize);
        if (c.firstBlock >= 0)
        {
            EXPECT_EQ (first, c.firstBlock);
        }

        int64_t total = first;
        for (int b = 1; b < 400; ++b)
        {
            const int len = roundTrip (r, block.data(), c.blockSize);
            EXPECT_NE (std::find (c.laterBlocks.begin(), c.laterBlocks.end(), len), c.laterBlocks.end()) << "block " << b << ": " << len;
            EXPECT_LE (len, c.expectedMax);
            total += len;
        }

        // Over many blocks the internal stream keeps exact pace with the host stream (less the
        // start-up of four input samples).
        const double expected = 400.0 * c.blockSize * 96000.0 / c.hostRate;
        EXPECT_NEAR ((double) total, expected - 4.0 * 96000.0 / c.hostRate, 1.5);
    }
}

TEST (StreamResampler, MaxOutputSamplesDoesNotOverflowForLongBlocks)
{
    for (int blockSize : { 22369, 22370, 32768, 65536 })
        for (double rate : { 44100.0, 48000.0, 96000.0 * 0.5 })
        {
            StreamResampler r;
            const int64_t expected = ((int64_t) blockSize * 96000 + (int64_t) rate - 1) / (int64_t) rate;
            EXPECT_EQ (r.prepare (blockSize, rate, 96000.0, 1), expected) << blockSize << " at " << rate;
        }
}

TEST (StreamResampler, ConstantInputComesBackUnchanged)
{
    struct Case
    {
        double hostRate;
        int blockSize;
    };

    for (const auto& c : { Case { 48000.0, 512 }, Case { 44100.0, 512 }, Case { 48000.0, 1 }, Case { 44100.0, 32768 },
                           Case { 192000.0, 256 }, Case { 22050.0, 100 } })
    {
        SCOPED_TRACE (std::to_string (c.hostRate) + " / " + std::to_string (c.blockSize));
        StreamResampler r;
        r.prepare (c.blockSize, c.hostRate, 96000.0, 1);

        const int totalSamples = std::max (3 * c.blockSize, (int) c.hostRate / 2);
        std::vector<float> block ((size_t) c.blockSize);
        double worst = 0.0;
        for (int done = 0; done < totalSamples; done += c.blockSize)
        {
            std::fill (block.begin(), block.end(), 1.0f);
            roundTrip (r, block.data(), c.blockSize);
            for (int k = 0; k < c.blockSize; ++k)
                if (done + k > (int) (c.hostRate * 0.05)) // after the low-pass has settled
                    worst = std::max (worst, std::abs (block[(size_t) k] - 1.0));
        }
        EXPECT_LT (worst, 1.0e-5);
    }
}

/** Group delay of the low-pass at the internal rate, in internal-rate samples. */
double lowPassGroupDelay (const tdsp::ButterworthLowPass& lp, double frequency, double rate)
{
    auto phaseAt = [&] (double f)
    {
        const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * f / rate);
        std::complex<double> h = 1.0;
        for (int s = 0; s < tdsp::ButterworthLowPass::numSections; ++s)
        {
            const auto& c = lp.getSection (s);
            h *= ((double) c.b0 + (double) c.b1 * z1 + (double) c.b2 * z1 * z1) / (1.0 + (double) c.a1 * z1 + (double) c.a2 * z1 * z1);
        }
        return std::arg (h);
    };

    const double df = 0.01;
    double d = phaseAt (frequency + df) - phaseAt (frequency - df);
    return -d / (2.0 * pi * 2.0 * df) * rate;
}

TEST (StreamResampler, RoundTripDelaysBySevenHostSamplesPlusTheLowPass)
{
    const double hostRate = 48000.0, frequency = 1000.0;
    StreamResampler r;
    r.prepare (512, hostRate, 96000.0, 1);
    EXPECT_EQ (r.getInterpolationDelayInOutputSamples(), 14);

    const double delay = 7.0 + lowPassGroupDelay (r.getLowPass(), frequency, 96000.0) / 2.0;

    std::vector<float> block (512);
    double worst = 0.0;
    for (int b = 0; b < 40; ++b)
    {
        for (int k = 0; k < 512; ++k)
            block[(size_t) k] = (float) std::sin (2.0 * pi * frequency * (b * 512 + k) / hostRate);
        roundTrip (r, block.data(), 512);
        if (b >= 10)
            for (int k = 0; k < 512; ++k)
                worst = std::max (worst, std::abs (block[(size_t) k] - std::sin (2.0 * pi * frequency * (b * 512 + k - delay) / hostRate)));
    }
    EXPECT_LT (worst, 2.0e-3);
}

TEST (StreamResampler, HandlesBlocksShorterThanPreparedAndKeepsPositionsSmall)
{
    StreamResampler r;
    r.prepare (512, 44100.0, 96000.0, 1);
    std::mt19937 rng (5);
    std::uniform_int_distribution<int> len (0, 512);

    std::vector<float> block (512);
    int64_t hostTotal = 0, internalTotal = 0;
    for (int b = 0; b < 20000; ++b)
    {
        const int n = len (rng);
        std::fill (block.begin(), block.end(), -0.5f);
        internalTotal += roundTrip (r, block.data(), n);
        hostTotal += n;
        if (hostTotal > 44100)
        {
            for (int k = 0; k < n; ++k)
                ASSERT_NEAR (block[(size_t) k], -0.5f, 1.0e-5f) << "block " << b;
        }
        ASSERT_LT (std::abs (r.outputBuffer.indexOffset), 96000 + 2048);
    }
    EXPECT_NEAR ((double) internalTotal, (hostTotal - 4) * 96000.0 / 44100.0, 1.5);
}

TEST (StreamResampler, ProcessingStepSeesTheInternalRateStream)
{
    // A step that zeroes the internal-rate stream silences the output; a gain of 2 doubles it.
    StreamResampler r;
    r.prepare (256, 48000.0, 96000.0, 2);
    std::vector<float> left (256), right (256);
    float* channels[] = { left.data(), right.data() };

    for (int b = 0; b < 50; ++b)
    {
        std::fill (left.begin(), left.end(), 0.3f);
        std::fill (right.begin(), right.end(), -0.1f);
        const int up = r.processUp (channels, 2, 256);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < up; ++i)
                r.getUpsampledChannels()[ch][i] *= 2.0f;
        r.processDown (channels, 2, 256);
    }
    EXPECT_NEAR (left[100], 0.6f, 1.0e-5f);
    EXPECT_NEAR (right[100], -0.2f, 1.0e-5f);
}

TEST (StreamResampler, StartedOverOnAProcessedLevelPlaysItFromTheFirstSample)
{
    // A processing step that puts out a constant 0.25 whatever comes in (an amplifier model at rest on silence):
    // started over on that level, the conversion back plays 0.25 from the first host sample on, converting up
    // (the low-pass after the step rests on it too) and down; from prepare alone, it starts from the silence it
    // holds.
    for (const double hostRate : { 44100.0, 48000.0, 192000.0 })
    {
        SCOPED_TRACE (hostRate);
        for (const bool startedOver : { false, true })
        {
            StreamResampler r;
            r.prepare (64, hostRate, 96000.0, 1);
            std::vector<float> block (64, 0.0f);
            float* channels[] = { block.data() };
            if (startedOver)
                r.startOverOn (0.25f);

            float largestDifference = 0.0f;
            for (int b = 0; b < 8; ++b)
            {
                std::fill (block.begin(), block.end(), 0.0f);
                const int up = r.processUp (channels, 1, 64);
                std::fill_n (r.getUpsampledChannels()[0], up, 0.25f);
                r.processDown (channels, 1, 64);
                for (const float y : block)
                    largestDifference = std::max (largestDifference, std::abs (y - 0.25f));
            }
            if (startedOver)
                EXPECT_LT (largestDifference, 1.0e-6f);
            else
                EXPECT_GT (largestDifference, 0.1f);
        }
    }
}

TEST (StreamResampler, EveryPositionMeetsTheKernelInsideItsTable)
{
    // Positions just under a whole sample, far into a long block, are where a fraction rounded to float reached
    // row numPhases, whose next row lies past the table (read on the audio thread, garbage in the output).
    const double positions[] = { 0.0, 0.5, 3.0 - 1.0e-12, std::nextafter (8000.0, 0.0), std::nextafter (1.0e6, 0.0),
                                 std::nextafter (123456789.0, 0.0), 12345.03125, 7.0 + 31.5 / 32.0 };
    for (const double position : positions)
    {
        SCOPED_TRACE (position);
        const auto point = StreamResampler::kernelPointAt (position);
        EXPECT_GE (point.row, 0);
        EXPECT_LT (point.row, StreamResampler::numPhases);
        EXPECT_GE (point.mu, 0.0f);
        EXPECT_LE (point.mu, 1.0f);
        EXPECT_NEAR ((double) point.sample + (point.row + (double) point.mu) / StreamResampler::numPhases, position, 1.0e-7);
    }
}

TEST (StreamResampler, TheBlockSizeDoesNotChangeTheConversion)
{
    // A tone at 5 kHz there and back through an identity step at 44.1 kHz (the rates meet at a phase that
    // moves with every sample), in blocks of 32 and of 8,192: the positions deep in a long block keep the
    // whole phase (in float they kept 10 bits of it, and the two differed by -70 dB re the tone).
    const double rate = 44100.0;
    std::vector<float> tone (8192 * 4);
    for (size_t n = 0; n < tone.size(); ++n)
        tone[n] = 0.5f * (float) std::sin (2.0 * pi * 5000.0 * (double) n / rate);

    std::vector<float> out[2];
    int k = 0;
    for (const int blockSize : { 32, 8192 })
    {
        StreamResampler r;
        r.prepare (blockSize, rate, 96000.0, 1);
        out[k] = tone;
        for (size_t start = 0; start < tone.size(); start += (size_t) blockSize)
            roundTrip (r, out[k].data() + start, blockSize);
        ++k;
    }

    float largest = 0.0f;
    for (size_t n = 0; n < tone.size(); ++n)
        largest = std::max (largest, std::abs (out[0][n] - out[1][n]));
    EXPECT_LT (largest, 0.5f * 1.0e-5f); // -100 dB re the tone
}

TEST (StreamResampler, AStreamStartedOverConvertsWhatFollowsAsAFreshOneDoes)
{
    // Whatever ran before (here a burst of noise of a length that leaves the two rates at another phase, in
    // blocks of another size), a stream started over converts the next signal sample for sample as a stream
    // that was just prepared and started over on the same level.
    const auto convert = [] (StreamResampler& r, std::vector<float> x, int blockSize)
    {
        for (size_t start = 0; start < x.size(); start += (size_t) blockSize)
        {
            const int n = (int) std::min ((size_t) blockSize, x.size() - start);
            float* channels[] = { x.data() + start };
            const int up = r.processUp (channels, 1, n);
            for (int i = 0; i < up; ++i)
                r.getUpsampledChannels()[0][i] = 0.5f * r.getUpsampledChannels()[0][i] + 0.25f;
            r.processDown (channels, 1, n);
        }
        return x;
    };

    for (const double hostRate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (hostRate);
        std::vector<float> noise (1001), tone (4096);
        std::mt19937 rng (3);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        for (auto& v : noise)
            v = dist (rng);
        for (size_t n = 0; n < tone.size(); ++n)
            tone[n] = 0.3f * (float) std::sin (0.07 * (double) n);

        StreamResampler fresh, used;
        fresh.prepare (256, hostRate, 96000.0, 1);
        used.prepare (256, hostRate, 96000.0, 1);
        convert (used, noise, 77);

        fresh.startOverOn (0.25f);
        used.startOverOn (0.25f);
        EXPECT_EQ (convert (used, tone, 256), convert (fresh, tone, 256));
    }
}
} // namespace

/** The low-pass as four sections run one after another over the block, state snapped at its end. */
struct SectionBySectionLowPass
{
    explicit SectionBySectionLowPass (const tdsp::ButterworthLowPass& designed) : lp (designed) {}

    void process (float* samples, int n, int channel)
    {
        for (int s = 0; s < tdsp::ButterworthLowPass::numSections; ++s)
        {
            const auto& c = lp.getSection (s);
            float& v1 = state[channel][s][0];
            float& v2 = state[channel][s][1];
            for (int i = 0; i < n; ++i)
            {
                const float x = samples[i];
                const float y = c.b0 * x + v1;
                v1 = c.b1 * x - c.a1 * y + v2;
                v2 = c.b2 * x - c.a2 * y;
                samples[i] = y;
            }
            for (float* v : { &v1, &v2 })
                if (*v >= -1.0e-8f && *v <= 1.0e-8f)
                    *v = 0.0f;
        }
    }

    const tdsp::ButterworthLowPass& lp;
    float state[2][tdsp::ButterworthLowPass::numSections][2] = {};
};

TEST (ButterworthLowPass, FiltersEveryBlockSizeBitForBitAsSectionAfterSection)
{
    // A loud burst that then dies away into values small enough for the state to snap to zero,
    // a channel of its own for each of two signals, and block sizes around the number of sections.
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> signal[2];
    for (int ch = 0; ch < 2; ++ch)
    {
        signal[ch].resize (6000);
        for (size_t i = 0; i < signal[ch].size(); ++i)
            signal[ch][i] = i < 2000 ? noise (rng) * (ch == 0 ? 0.9f : 0.3f) : (i < 2100 ? 1.0e-9f * noise (rng) : 0.0f);
    }

    for (const int blockSize : { 1, 2, 3, 4, 5, 7, 64, 511, 6000 })
    {
        tdsp::ButterworthLowPass lp;
        lp.design (44100.0f * 0.49f, 96000.0);
        lp.prepare (2);
        SectionBySectionLowPass reference (lp);

        bool snapped = false;
        for (int ch = 0; ch < 2; ++ch)
        {
            auto fast = signal[ch];
            auto slow = signal[ch];
            for (int start = 0; start < (int) fast.size(); start += blockSize)
            {
                const int n = std::min (blockSize, (int) fast.size() - start);
                lp.process (fast.data() + start, n, ch);
                reference.process (slow.data() + start, n, ch);
            }
            for (size_t i = 0; i < fast.size(); ++i)
                ASSERT_EQ (std::bit_cast<uint32_t> (fast[i]), std::bit_cast<uint32_t> (slow[i])) << "block size " << blockSize << ", channel " << ch << ", sample " << i;
            snapped = snapped || reference.state[ch][0][0] == 0.0f;
        }
        EXPECT_TRUE (snapped) << "the signal never let the state snap to zero";
    }
}
