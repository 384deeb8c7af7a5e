// Our level followers, noise gate and linear delay against the JUCE classes the product used before
// them: the same samples and levels bit for bit, over rates, block sizes, channel counts, settings
// changed on the way, and non-finite input.

#include "modules/QV_core/processor/LevelMeter.h"
#include "tdsp/Ballistics.h"
#include "tdsp/LinearDelay.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
// Comparing bytes rather than values makes two NaNs with the same bit pattern count as equal,
// which == never would, and makes 0.0f differ from -0.0f, which == treats as equal.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

/** A guitar-like test signal per channel: decaying plucks with silences between them (so that gates
    close and open), a little noise, an occasional loud peak, and optionally one NaN and one
    infinity. */
std::vector<std::vector<float>> testSignal (int channels, int length, unsigned seed, bool withNonFinite)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<std::vector<float>> signal ((size_t) channels, std::vector<float> ((size_t) length));
    for (int ch = 0; ch < channels; ++ch)
        for (int n = 0; n < length; ++n)
        {
            // A pluck starts every 9000 samples and fades for 6000, down to about exp (-4) =
            // 0.018; the other 3000 hold only the 1.0e-6 noise.
            const int inPluck = n % 9000;
            const float envelope = inPluck < 6000 ? std::exp (-(float) inPluck / 1500.0f) : 0.0f;
            auto& x = signal[(size_t) ch][(size_t) n];
            x = envelope * (0.6f * std::sin (0.031f * (float) n * (float) (ch + 1)) + 0.05f * noise (rng)) + 1.0e-6f * noise (rng);
            // The period of 7919 differs from the 9000 of the plucks, so the peaks wander against
            // them: sample 100 lies early in a pluck, sample 8019 in the silence after it.
            if (n % 7919 == 100)
                x = 1.5f;
        }
    if (withNonFinite)
    {
        // With two channels the NaN goes to the first and the infinity to the last. With one
        // channel both land in it, the NaN first: for 22050 samples at 7350 and 11025.
        signal[0][(size_t) length / 3] = std::numeric_limits<float>::quiet_NaN();
        signal.back()[(size_t) length / 2] = std::numeric_limits<float>::infinity();
    }
    return signal;
}

struct Condition
{
    double rate;
    int channels, blockSize;
    bool nonFinite;
};

std::string describe (const Condition& c)
{
    return std::to_string ((int) c.rate) + " Hz, " + std::to_string (c.channels) + " channels, blocks of "
           + std::to_string (c.blockSize) + (c.nonFinite ? ", with NaN and infinity" : "");
}

// Each condition runs half a second, which need not be a whole number of blocks: 48000 samples in
// blocks of 37 end with a block of 11, so blockSize is an upper limit. The rows with non-finite
// samples cover both one and two channels.
const Condition conditions[] = {
    { 44100.0, 1, 512, false }, { 48000.0, 2, 512, false }, { 96000.0, 2, 37, false },
    { 192000.0, 1, 1, false },  { 48000.0, 2, 480, true },  { 44100.0, 1, 64, true },
};

/** Runs a signal block by block through two processors and expects bit-identical output. Where ours
    recovers from a non-finite sample at its next block and JUCE's stays stuck, a channel is compared up to the
    end of the block that holds its first non-finite sample. */
template <typename Ours, typename Theirs>
void expectSameOutput (const Condition& c, Ours&& ours, Theirs&& theirs, const char* what, bool oursRecovers = false)
{
    const int length = (int) (0.5 * c.rate);
    // Both sides work in place, so each gets its own copy of the one signal; sharing a buffer
    // would feed the second side the output of the first.
    auto a = testSignal (c.channels, length, 5, c.nonFinite), b = a;
    std::vector<int> compared ((size_t) c.channels, length);
    if (oursRecovers)
        for (int ch = 0; ch < c.channels; ++ch)
        {
            // The search has to come before the processing loop, which overwrites these samples
            // with output.
            const auto& in = a[(size_t) ch];
            const auto bad = std::find_if (in.begin(), in.end(), [] (float x) { return ! std::isfinite (x); });
            // The limit is rounded up to a block end: a NaN at sample 8000 in blocks of 480 lies
            // in block 16, so samples up to 17 * 480 = 8160 are compared. The min covers a last
            // block that is cut short. A channel without a non-finite sample keeps its full
            // length.
            if (bad != in.end())
                compared[(size_t) ch] = std::min (length, ((int) (bad - in.begin()) / c.blockSize + 1) * c.blockSize);
        }
    for (int start = 0; start < length; start += c.blockSize)
    {
        const int n = std::min (c.blockSize, length - start);
        std::vector<float*> pa, pb;
        for (int ch = 0; ch < c.channels; ++ch)
        {
            // The pointers are moved on to the start of the block, so the callbacks index from 0
            // and need start only to time a change of settings.
            pa.push_back (a[(size_t) ch].data() + start);
            pb.push_back (b[(size_t) ch].data() + start);
        }
        ours (pa.data(), n, start);
        theirs (pb.data(), n, start);
    }

    // The comparison waits until the whole signal has run. A failed ASSERT leaves only this
    // function, so a caller has to check HasFatalFailure to stop its own loops.
    for (int ch = 0; ch < c.channels; ++ch)
        for (int n = 0; n < compared[(size_t) ch]; ++n)
            ASSERT_TRUE (sameBits (a[(size_t) ch][(size_t) n], b[(size_t) ch][(size_t) n]))
                << what << ", " << describe (c) << ": channel " << ch << ", sample " << n << ": "
                << a[(size_t) ch][(size_t) n] << " against " << b[(size_t) ch][(size_t) n];
}
} // namespace

TEST (JuceEquivalence, NoiseGateGatesExactlyAsJucesNoiseGate)
{
    struct Settings
    {
        float ratio, attack, release, threshold, laterThreshold;
    };
    // The product's gate, and settings that reach the instant attack, a threshold of zero gain
    // (at -200 dB) and a threshold moved half way through.
    const Settings settings[] = { { 3.0f, 3.0f, 100.0f, -55.0f, -40.0f },
                                  { 10.0f, 0.0f, 5.0f, -30.0f, -30.0f },
                                  { 1.5f, 20.0f, 500.0f, -250.0f, -60.0f } };

    for (const auto& c : conditions)
        for (const auto& s : settings)
        {
            // New processors for every pairing of condition and settings keep envelope state from
            // leaking into the next run.
            tdsp::NoiseGate ours;
            juce::dsp::NoiseGate<float> theirs;
            ours.setRatio (s.ratio);
            ours.setAttack (s.attack);
            ours.setRelease (s.release);
            ours.setThreshold (s.threshold);
            theirs.setRatio (s.ratio);
            theirs.setAttack (s.attack);
            theirs.setRelease (s.release);
            theirs.setThreshold (s.threshold);
            ours.prepare (c.rate, c.channels);
            theirs.prepare ({ c.rate, (juce::uint32) c.blockSize, (juce::uint32) c.channels });

            const int switchAt = (int) (0.25 * c.rate);
            expectSameOutput (
                c,
                [&] (float* const* ch, int n, int start)
                {
                    // This holds for exactly one block, the one that contains switchAt, and the
                    // change applies from that block's first sample. At 48000 Hz in blocks of 512,
                    // switchAt is 12000 and the threshold moves at 11776. The other side uses the
                    // same test, so both change at the same sample.
                    if (start <= switchAt && switchAt < start + n)
                        ours.setThreshold (s.laterThreshold);
                    ours.process (ch, c.channels, n);
                },
                [&] (float* const* ch, int n, int start)
                {
                    if (start <= switchAt && switchAt < start + n)
                        theirs.setThreshold (s.laterThreshold);
                    for (int k = 0; k < c.channels; ++k)
                        for (int i = 0; i < n; ++i)
                            ch[k][i] = theirs.processSample (k, ch[k][i]);
                },
                "gate", true);
            if (HasFatalFailure())
                return;
        }
}

TEST (JuceEquivalence, LinearDelayDelaysExactlyAsJucesDelayLine)
{
    // The product's latencies (whole samples), fractions, and no delay at all.
    for (const float delay : { 0.0f, 3.0f, 8.0f, 13.0f, 20.0f, 2.25f, 99.5f })
        for (const auto& c : conditions)
        {
            tdsp::LinearDelay ours;
            // The capacity of 100 samples matches ours.prepare and has to cover the longest delay
            // tried, 99.5, which interpolates between the samples 99 and 100 back.
            juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> theirs { 100 };
            ours.prepare (100, c.channels);
            ours.setDelay (delay);
            theirs.prepare ({ c.rate, (juce::uint32) c.blockSize, (juce::uint32) c.channels });
            theirs.setDelay (delay);

            // A delay has no feedback, so a non-finite sample passes out again and the full length
            // is compared, unlike for the gate. The temporary string behind the last argument
            // lives until the call returns.
            expectSameOutput (
                c,
                [&] (float* const* ch, int n, int)
                {
                    for (int k = 0; k < c.channels; ++k)
                        ours.process (ch[k], n, k);
                },
                [&] (float* const* ch, int n, int)
                {
                    for (int k = 0; k < c.channels; ++k)
                        for (int i = 0; i < n; ++i)
                        {
                            // The push has to come before the pop: a delay of 0 returns the sample
                            // just pushed, and a delay of 2.25 gives 0.75 of the sample 2 back
                            // plus 0.25 of the one 3 back.
                            theirs.pushSample (k, ch[k][i]);
                            ch[k][i] = theirs.popSample (k);
                        }
                },
                ("delay of " + std::to_string (delay)).c_str());
            if (HasFatalFailure())
                return;
        }
}

TEST (JuceEquivalence, MeterLevelsAreExactlyThoseOfJucesBallisticsFilters)
{
    for (const auto& c : conditions)
    {
        // The assertions below name only channel and block, so the trace adds the condition to a
        // failure message.
        SCOPED_TRACE (describe (c));
        const juce::dsp::ProcessSpec spec { c.rate, (juce::uint32) c.blockSize, (juce::uint32) c.channels };
        qv::SimpleLevelAnalyzer2 ours (2);
        ours.prepare (spec);
        juce::dsp::BallisticsFilter<float> peak, rms;
        peak.setLevelCalculationType (juce::dsp::BallisticsFilterLevelCalculationType::peak);
        rms.setLevelCalculationType (juce::dsp::BallisticsFilterLevelCalculationType::RMS);
        peak.prepare (spec);
        rms.prepare (spec);
        // The meters' ballistics, then others set after preparing.
        for (auto* f : { &ours.peakFilter, &ours.rmsFilter })
        {
            f->setAttackTime (1.0f);
            f->setReleaseTime (10.0f);
        }
        for (auto* f : { &peak, &rms })
        {
            f->setAttackTime (1.0f);
            f->setReleaseTime (10.0f);
        }

        const int length = (int) (0.5 * c.rate);
        auto signal = testSignal (c.channels, length, 9, c.nonFinite);
        juce::AudioBuffer<float> peaks (c.channels, c.blockSize), squares (c.channels, c.blockSize);
        for (int start = 0; start < length; start += c.blockSize)
        {
            const int n = std::min (c.blockSize, length - start);
            // True once, for the first block that starts after the middle: with 24000 samples in
            // blocks of 512 that is 12288, in blocks of 480 it is 12480, since 12000 itself does
            // not count. Both sides change before the block is processed, with the followers'
            // levels carried over.
            if (start > length / 2 && start - c.blockSize <= length / 2)
            {
                ours.peakFilter.setReleaseTime (300.0f);
                ours.rmsFilter.setAttackTime (0.0f);
                peak.setReleaseTime (300.0f);
                rms.setAttackTime (0.0f);
            }

            std::vector<float*> channels;
            for (auto& ch : signal)
                channels.push_back (ch.data() + start);
            // The JUCE filters read the same memory after this call, so the comparison relies on
            // ours leaving the input samples as they are.
            ours.process (juce::dsp::AudioBlock<float> (channels.data(), (size_t) c.channels, (size_t) n));

            for (int ch = 0; ch < c.channels; ++ch)
            {
                for (int i = 0; i < n; ++i)
                {
                    peaks.setSample (ch, i, peak.processSample (ch, channels[(size_t) ch][i]));
                    // Despite its name, squares holds levels, not squares: in RMS mode
                    // processSample already returns the square root.
                    squares.setSample (ch, i, rms.processSample (ch, channels[(size_t) ch][i]));
                }
                // Ours reports one level per block, so it is held against the largest follower
                // output of that block. The range stops at n because the buffers are reused, and
                // after a short last block the rest still holds values of the block before.
                ASSERT_TRUE (sameBits (ours.getPeakLevel (ch), peaks.getMagnitude (ch, 0, n)))
                    << "peak, channel " << ch << ", block at " << start;
                ASSERT_TRUE (sameBits (ours.getRmsLevel (ch), squares.getMagnitude (ch, 0, n)))
                    << "RMS, channel " << ch << ", block at " << start;
            }
        }
    }
}
