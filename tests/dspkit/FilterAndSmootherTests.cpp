/*
 * Tests the signal-processing kit against results that can be worked out by hand or from a
 * formula: filters against their analogue prototypes, smoothers and gain ramps against their
 * length in samples, the level detector against its time constants, buffer arithmetic against
 * small known numbers. The noise gate is instead compared with a second, untouched gate fed the
 * same signal. The tests share no state; the helpers at the top serve the filter response tests.
 */
#include "tdsp/Ballistics.h"
#include "tdsp/Gain.h"
#include "tdsp/LevelDetector.h"
#include "tdsp/SmoothedValue.h"
#include "tdsp/StateVariableFilter.h"
#include "tdsp/VectorOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
using cd = std::complex<double>;

/** Frequency response of a filter from its impulse response. */
template <typename Filter>
cd measuredResponse (Filter filter, double frequency, double sampleRate)
{
    // The filter came by value, so the reset and the impulse leave the caller's filter as it was.
    filter.reset();
    cd sum = 0.0;
    for (int n = 0; n < 65536; ++n)
    {
        const double y = filter.processSample (n == 0 ? 1.0 : 0.0, 0);
        // One term of the Fourier sum at a single frequency. The sum stands for the full response
        // only because the impulse response has died away well within the 65536 samples.
        sum += y * std::polar (1.0, -2.0 * pi * frequency * n / sampleRate);
    }
    return sum;
}

/** The analogue prototype at the frequency the bilinear transform maps f to. */
cd prototypeResponse (tdsp::SVFType type, double f, double fc, double fs, double Q, double gain)
{
    // Scaled so that the cutoff lies at s = j: for f = fc both tangents are equal. The high-pass
    // then gives -1 / (j / Q) = jQ, so its magnitude at the cutoff is Q.
    const cd s (0.0, std::tan (pi * f / fs) / std::tan (pi * fc / fs));
    // A is the square root of the linear gain, because the formulas below reach A * A: the low
    // shelf at s = 0, the high shelf at very high s, the bell at s = j. For 6 dB the gain is about
    // 1.995 and A about 1.413.
    const double A = std::sqrt (gain), rA = std::sqrt (A);
    switch (type)
    {
        case tdsp::SVFType::HighPass:  return s * s / (s * s + s / Q + 1.0);
        case tdsp::SVFType::LowShelf:  return A * (s * s + s * rA / Q + A) / (A * s * s + s * rA / Q + 1.0);
        case tdsp::SVFType::HighShelf: return A * (A * s * s + s * rA / Q + 1.0) / (s * s + s * rA / Q + A);
        case tdsp::SVFType::Bell:      return (s * s + s * A / Q + 1.0) / (s * s + s / (A * Q) + 1.0);
        // A type without a formula here expects silence, so checking one that passes signal fails
        // until its prototype is added.
        default: return 0.0;
    }
}

// Compares the filter with its prototype at six frequencies from 50 Hz to 15 kHz. It runs in
// double precision, so that rounding stays far below the tolerance.
template <tdsp::SVFType type>
void checkAgainstPrototype (const char* name, double fc, double Q, double gainDb)
{
    const double fs = 48000.0;
    tdsp::StateVariableFilter<type, double> filter;
    filter.prepare (fs, 1);
    filter.setCutoffFrequency (fc);
    filter.setQValue (Q);
    filter.setGainDecibels (gainDb);

    for (double f : { 50.0, 200.0, 1000.0, 3000.0, 8000.0, 15000.0 })
    {
        SCOPED_TRACE (std::string (name) + " at " + std::to_string (f) + " Hz");
        const cd expected = prototypeResponse (type, f, fc, fs, Q, std::pow (10.0, gainDb / 20.0));
        const cd actual = measuredResponse (filter, f, fs);
        // The tolerance is absolute for responses up to 1 and relative above, so a boost is not
        // held to a stricter standard than a cut.
        EXPECT_NEAR (std::abs (actual), std::abs (expected), 1.0e-6 * std::max (1.0, std::abs (expected)));
        // The difference of the complex values also catches a wrong phase, which the magnitudes
        // alone would let through.
        EXPECT_NEAR (std::abs (actual - expected), 0.0, 1.0e-6 * std::max (1.0, std::abs (expected)));
    }
}

TEST (StateVariableFilter, ResponsesMatchTheirAnaloguePrototypes)
{
    // The high-pass formula does not use the gain, so 0 dB is only a filler.
    checkAgainstPrototype<tdsp::SVFType::HighPass> ("high-pass", 500.0, 0.70710678, 0.0);
    checkAgainstPrototype<tdsp::SVFType::HighPass> ("resonant high-pass", 2000.0, 3.0, 0.0);
    checkAgainstPrototype<tdsp::SVFType::LowShelf> ("low-shelf", 300.0, 0.7, 6.0);
    checkAgainstPrototype<tdsp::SVFType::HighShelf> ("high-shelf", 4000.0, 0.7, -9.0);
    checkAgainstPrototype<tdsp::SVFType::Bell> ("bell boost", 1000.0, 1.5, 8.0);
    checkAgainstPrototype<tdsp::SVFType::Bell> ("bell cut", 2500.0, 0.5, -12.0);
}

TEST (StateVariableFilter, FiveHertzHighPassRemovesDcAndKeepsChannelsApart)
{
    tdsp::HighPassSVF<float> hp;
    hp.prepare (48000.0, 2);
    hp.setCutoffFrequency (5.0f);
    hp.setQValue (0.70710677f);

    float y0 = 1.0f, y1 = 0.0f;
    for (int n = 0; n < 48000; ++n)
    {
        // The channels take turns sample by sample; if they shared any filter state, the constant
        // on channel 0 would show up in the silent channel 1.
        y0 = hp.processSample (1.0f, 0);
        y1 = hp.processSample (0.0f, 1);
    }
    // At 5 Hz and this Q the step dies away by a factor e about every 45 ms, so after one second
    // nearly nothing is left.
    EXPECT_NEAR (y0, 0.0f, 1.0e-3f);
    EXPECT_EQ (y1, 0.0f);
}

TEST (StateVariableFilter, SettledOnAConstantPlaysItAsIfItHadRunForLong)
{
    // Each type, settled on 0.3 on one channel, gives from the first sample what a long run of 0.3 leaves it
    // giving (the high-pass 0, the low-pass 0.3, the shelves and the bell their gain at 0 Hz), and holds it.
    const auto check = [] (auto filter, const char* name)
    {
        // Two channels let one filter serve both sides: channel 1 makes the long run and channel
        // 0, still untouched, is settled.
        filter.prepare (48000.0, 2);
        filter.setCutoffFrequency (200.0f);
        filter.setQValue (0.70710677f);
        // With 6 dB the low shelf turns 0.3 into about 0.599, while the high shelf and the bell
        // leave a constant at 0.3.
        filter.setGainDecibels (6.0f);

        float longRun = 0.0f;
        for (int n = 0; n < 48000; ++n)
            longRun = filter.processSample (0.3f, 1);

        filter.settleOn (0.3f, 0);
        // A hundred samples, not one, so that a state which gives the right first output but then
        // drifts is caught too.
        for (int n = 0; n < 100; ++n)
            ASSERT_NEAR (filter.processSample (0.3f, 0), longRun, 1.0e-6f) << name << " sample " << n;
    };
    check (tdsp::HighPassSVF<float>(), "high-pass");
    check (tdsp::StateVariableFilter<tdsp::SVFType::LowPass, float>(), "low-pass");
    check (tdsp::LowShelfSVF<float>(), "low-shelf");
    check (tdsp::HighShelfSVF<float>(), "high-shelf");
    check (tdsp::BellSVF<float>(), "bell");
}

//==============================================================================
TEST (SmoothedValue, LinearRampTakesTheConfiguredNumberOfSamples)
{
    tdsp::SmoothedValue<float> v (0.0f);
    v.reset (96000.0, 0.05);
    // 96000 samples a second for 0.05 s.
    ASSERT_EQ (v.getRampLengthInSamples(), 4800);
    v.setTargetValue (1.0f);
    // The first value is already one step into the ramp, so sample n is n / 4800. The loop stops
    // at 4799; the 4800th value must be the target exactly and end the smoothing.
    for (int n = 1; n < 4800; ++n)
    {
        ASSERT_NEAR (v.getNextValue(), n / 4800.0f, 5.0e-5f);
        ASSERT_TRUE (v.isSmoothing());
    }
    EXPECT_EQ (v.getNextValue(), 1.0f);
    EXPECT_FALSE (v.isSmoothing());
}

// Each step multiplies by the same factor, here 4 to the power 1/3840. After 1920 steps that makes
// 2, hence 200, and after 960 steps the square root of 2, hence about 141.4. The value at index
// 1919 is the 1920th step.
TEST (SmoothedValue, MultiplicativeRampIsGeometric)
{
    tdsp::SmoothedValue<float, tdsp::Smoothing::Multiplicative> v (100.0f);
    v.reset (48000.0, 0.08); // 3840 samples
    v.setTargetValue (400.0f);
    std::vector<float> values;
    for (int n = 0; n < 3840; ++n)
        values.push_back (v.getNextValue());
    EXPECT_EQ (values.back(), 400.0f);
    EXPECT_NEAR (values[1919], 200.0f, 0.05f); // halfway in time is the geometric mean
    EXPECT_NEAR (values[959], 100.0f * std::sqrt (2.0f), 0.05f);
}

TEST (SmoothedBufferValue, FillsBlocksAppliesMappingAndReportsSmoothing)
{
    tdsp::SmoothedBufferValue<float, tdsp::Smoothing::Multiplicative> delay;
    const double fs = 48000.0;
    // Turns milliseconds into samples: 340 ms gives 340 * 0.001 * 48000 = 16320. The values read
    // back below are mapped ones, while process() and reset (value) take milliseconds.
    delay.mappingFunction = [fs] (float ms) { return ms * 0.001f * (float) fs; };
    delay.prepare (fs, 512);
    delay.setRampLength (0.08);
    delay.reset (340.0f);
    EXPECT_FLOAT_EQ (delay.getCurrentValue(), 16320.0f);

    // The target equals the current value, so there is no ramp, yet the buffer must be filled to
    // its last sample.
    delay.process (340.0f, 512);
    EXPECT_FALSE (delay.isSmoothing());
    EXPECT_FLOAT_EQ (delay.getSmoothedBuffer()[511], 16320.0f);

    int blocks = 0;
    // 3840 / 512 is 7.5, so the ramp ends in the middle of the eighth block, which still counts as
    // smoothing. The limit of 100 keeps a smoother that never settles from hanging the test.
    do
    {
        delay.process (500.0f, 512);
        ++blocks;
    } while (delay.isSmoothing() && blocks < 100);
    EXPECT_EQ (blocks, 9); // 3840 samples ramp: 8 blocks of 512 ramp, the ninth stands still
    EXPECT_FLOAT_EQ (delay.getCurrentValue(), 24000.0f);

    // reset() stops a ramp where it is.
    delay.process (250.0f, 100);
    // Only 100 of the 3840 samples have run, so the value is still near 24000, on its way to
    // 12000.
    const float stopped = delay.getCurrentValue();
    delay.reset();
    EXPECT_EQ (delay.getTargetValue(), stopped);
    EXPECT_FALSE (delay.isSmoothing());
    // The buffer must hold the stopped value without another process(), for code that reads it
    // straight after a reset.
    EXPECT_EQ (delay.getSmoothedBuffer()[0], stopped);
}

TEST (SmoothedBufferValue, LinearSmootherRampsOverItsLength)
{
    tdsp::SmoothedBufferValue<float> knob;
    knob.prepare (96000.0, 1024);
    knob.setRampLength (0.1);
    knob.reset (0.0f);
    int rampedSamples = 0;
    // 9600 / 1024 is 9.375, so the tenth block is ramped only in part but reports smoothing as a
    // whole. The two blocks after it show that the ramp ends.
    for (int b = 0; b < 12; ++b)
    {
        knob.process (1.0f, 1024);
        if (knob.isSmoothing())
            rampedSamples += 1024;
    }
    EXPECT_EQ (rampedSamples, 10 * 1024); // 9600 samples of ramp span ten blocks
    EXPECT_EQ (knob.getCurrentValue(), 1.0f);
}

//==============================================================================
TEST (LevelDetector, AttackAndReleaseFollowTheirTimeConstants)
{
    tdsp::LevelDetector<float> detector;
    detector.prepare (48000.0, 1);
    // Attack and release in milliseconds: 48 and 240 samples at this rate.
    detector.setParameters (1.0f, 5.0f);

    // One attack time constant (48 samples) reaches 1 - 1/e of a step.
    float level = 0.0f;
    // The step is negative and the level still rises towards +1, so the detector follows the size
    // of the signal, not its sign. The expected level is about 0.632.
    for (int n = 0; n < 48; ++n)
        level = detector.processSample (-1.0f);
    EXPECT_NEAR (level, 1.0f - std::exp (-1.0f), 1.0e-4f);

    // A hundred attack time constants bring the level to 1, so that the release below starts from
    // a known height and falls to 1/e, about 0.368, in 240 samples.
    for (int n = 0; n < 4800; ++n)
        detector.processSample (1.0f);
    for (int n = 0; n < 240; ++n)
        level = detector.processSample (0.0f);
    EXPECT_NEAR (level, std::exp (-1.0f), 1.0e-3f);

    detector.reset();
    EXPECT_EQ (detector.getCurrentLevel(), 0.0f);
}

//==============================================================================
// A NaN sample left the gate's followers NaN for good (the gate shut, its output NaN), an infinite one or one
// whose square overflows left them infinite (the gate open for good). From the next block on, such a gate
// sounds exactly as a fresh one: plucks pass, the silences between them are gated.
TEST (NoiseGate, RecoversFromANonFiniteOrOverflowingSampleAtTheNextBlock)
{
    // The first three values are not finite themselves. The last is, but its square, 1e60, is
    // beyond the largest float, about 3.4e38.
    struct Bad
    {
        const char* name;
        float sample;
    };
    const Bad bads[] = { { "NaN", std::numeric_limits<float>::quiet_NaN() },
                         { "infinity", std::numeric_limits<float>::infinity() },
                         { "minus infinity", -std::numeric_limits<float>::infinity() },
                         { "a sample whose square overflows", 1.0e30f } };
    constexpr int blockSize = 256, numBlocks = 200; // about a second: plucks and gated silences

    // Plucks on the first channel only, a faint hum (-80 dB) between them; the second channel stays silent.
    const auto signalAt = [] (int n, int ch)
    {
        // Each half second is a pluck of 12000 samples and then as much hum. The pluck's envelope
        // falls from 0.5 to about 0.009 (-41 dB), still above the gate's -60 dB threshold, and the
        // hum lies 20 dB below it.
        const int inPluck = n % 24000;
        if (ch != 0)
            return 0.0f;
        return (inPluck < 12000 ? 0.5f * std::exp (-(float) inPluck / 3000.0f) : 1.0e-4f) * std::sin (0.05f * (float) n);
    };

    for (const auto& bad : bads)
        for (const int channels : { 1, 2 })
        {
            SCOPED_TRACE (std::string (bad.name) + ", " + std::to_string (channels) + " channels");
            // The hit gate gets the bad sample and the fresh one does not; apart from that both
            // have the same settings and input.
            tdsp::NoiseGate hit, fresh;
            for (auto* gate : { &hit, &fresh })
            {
                gate->setThreshold (-60.0f);
                gate->prepare (48000.0, channels);
            }

            std::vector<std::vector<float>> block ((size_t) channels, std::vector<float> (blockSize, 0.0f));
            std::vector<float*> pointers;
            for (auto& channel : block)
                pointers.push_back (channel.data());
            // The bad sample sits inside an otherwise silent block. That block's output is not
            // checked, since recovery is due only from the next block.
            block[0][100] = bad.sample;
            hit.process (pointers.data(), channels, blockSize);

            int passed = 0, gated = 0;
            for (int b = 0; b < numBlocks; ++b)
            {
                // A copy has storage of its own, so its channel pointers are collected anew in
                // each round.
                auto other = block;
                std::vector<float*> otherPointers;
                for (auto& channel : other)
                    otherPointers.push_back (channel.data());
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        block[(size_t) ch][(size_t) i] = other[(size_t) ch][(size_t) i] = signalAt (b * blockSize + i, ch);
                // The gates work in place, so the input is kept aside for the comparisons below.
                const auto input = block;

                hit.process (pointers.data(), channels, blockSize);
                fresh.process (otherPointers.data(), channels, blockSize);

                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const auto y = block[(size_t) ch][(size_t) i], x = input[(size_t) ch][(size_t) i];
                        // Needed beside the equality check: two equal infinities would pass that
                        // one.
                        ASSERT_TRUE (std::isfinite (y)) << "block " << b << ", channel " << ch;
                        ASSERT_EQ (y, other[(size_t) ch][(size_t) i]) << "block " << b << ", channel " << ch << ", sample " << i;
                        // Only a pluck exceeds 0.1, and an output exactly equal to the input means
                        // that the gate is fully open.
                        if (ch == 0 && std::abs (x) > 0.1f && y == x)
                            ++passed;
                        // Counts faint samples brought down by more than half, about 6 dB. Zeros
                        // are left out, as they cannot show any attenuation.
                        if (ch == 0 && std::abs (x) > 0.0f && std::abs (x) < 1.0e-3f && std::abs (y) < 0.5f * std::abs (x))
                            ++gated;
                    }
            }
            // Two gates that were both stuck open or both shut would agree in every sample; these
            // counts prove that the gate really opened and closed.
            EXPECT_GT (passed, 0) << "no pluck came through";
            EXPECT_GT (gated, 0) << "the hum between the plucks was never gated";
        }
}

//==============================================================================
TEST (Gain, RampsLinearlyAndJumpsOnReset)
{
    tdsp::Gain<float> gain;
    gain.prepare (48000.0, 256);
    gain.setRampDurationSeconds (0.05); // 2400 samples
    gain.setGainLinear (1.0f);
    // Jumps to the gain of 1 just set, so that the next gain starts a full ramp from 1 down to 0.
    gain.reset();
    gain.setGainLinear (0.0f);

    // Different levels show that both channels follow the same ramp: halfway, at the 1200th
    // sample, the gain is 0.5, which gives 0.5 on the left and 1 on the right.
    std::vector<float> left (2400, 1.0f), right (2400, 2.0f);
    float* channels[] = { left.data(), right.data() };
    gain.process (tdsp::BufferView<float> (channels, 2, 2400));
    EXPECT_NEAR (left[1199], 0.5f, 1.0e-4f);
    EXPECT_NEAR (right[1199], 1.0f, 2.0e-4f);
    EXPECT_NEAR (left[2399], 0.0f, 1.0e-6f);

    gain.setGainDecibels (-6.0f);
    gain.reset();
    // The first run left its ramp in this buffer; ones make the output equal to the gain.
    std::fill (left.begin(), left.end(), 1.0f);
    gain.process (tdsp::BufferView<float> (left.data(), 10));
    // -6 dB is 10 to the power -6/20, about 0.501. Finding it in the very first sample shows that
    // reset() skipped the ramp.
    EXPECT_NEAR (left[0], std::pow (10.0f, -0.3f), 1.0e-6f);
    // -100 dB counts as silence and gives exactly zero; just above it, -99 dB still gives a small
    // gain, about 0.000011.
    EXPECT_EQ (tdsp::decibelsToGain (-100.0f), 0.0f);
    EXPECT_GT (tdsp::decibelsToGain (-99.0f), 0.0f);
}

//==============================================================================
TEST (VectorOps, IntegerPowerAndBufferArithmetic)
{
    std::vector<float> x { -1.0f, -0.5f, 0.0f, 0.3f, 0.9f, 1.0f }, y (x.size());
    // The destination comes first, then the source. An odd power keeps the sign, so the negative
    // inputs must stay negative.
    tdsp::vec::integerPower (y.data(), x.data(), 15, (int) x.size());
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR (y[i], std::pow (x[i], 15.0f), 1.0e-6f);

    tdsp::Buffer<float> a (2, 8), b (2, 8);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < 8; ++n)
        {
            // Each value tells its place: channel 1, sample 3 holds 13.
            a.getWritePointer (ch)[n] = (float) (ch * 10 + n);
            b.getWritePointer (ch)[n] = 1.0f;
        }

    // Here the source comes first and the sum lands in the second buffer: 13 + 1 = 14.
    tdsp::vec::addBufferData (tdsp::BufferView<float> (a), tdsp::BufferView<float> (b));
    EXPECT_EQ (b.getReadPointer (1)[3], 14.0f);
    // The window starts at sample 2 of the source and is written from sample 0 of the destination,
    // so the first value is 2. Sample 4 keeps its earlier sum, 4 + 1 = 5.
    tdsp::vec::copyBufferData (tdsp::BufferView<float> (a, 2, 4), tdsp::BufferView<float> (b));
    EXPECT_EQ (b.getReadPointer (0)[0], 2.0f);
    EXPECT_EQ (b.getReadPointer (0)[4], 5.0f); // beyond the 4-sample source window: untouched
    tdsp::vec::applyGain (tdsp::BufferView<float> (b), 0.5f);
    // The copy put 12, from channel 1, sample 2, at this place, and the gain halves it.
    EXPECT_EQ (b.getReadPointer (1)[0], 6.0f);

    // A view made afterwards must take the reduced size, not the 2 by 8 the buffer was built with.
    b.setCurrentSize (1, 3);
    EXPECT_EQ (tdsp::BufferView<float> (b).getNumChannels(), 1);
    EXPECT_EQ (tdsp::BufferView<float> (b).getNumSamples(), 3);
}
} // namespace
