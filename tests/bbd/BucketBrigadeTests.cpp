/*
 * Measures a clocked delay line from outside, one sample at a time, popping the output before
 * pushing the input. The delay in samples and the host rate together set the clock, and the tests
 * check that relation as well as its audible results: arrival time, loss of treble and pitch bend.
 * Impulses are judged by their centre of gravity, tones by correlation at one frequency or by
 * counting zero crossings. The filter is also tested alone, and the multichannel wrapper for equal
 * settings with separate signals.
 */
#include "bbd/BucketBrigadeDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using tessik::bbd::BucketBrigadeDelay;
using tessik::bbd::BucketBrigadeLine;
using tessik::bbd::ButterworthLowPass4;

namespace
{
// The line must be empty on entry, since nothing is reset here. Because each pop comes before the
// push, an impulse pushed at index 0 with a delay of d samples appears around index d.
std::vector<float> impulseResponse (BucketBrigadeLine& line, int length)
{
    std::vector<float> out ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        out[(size_t) i] = line.popSample();
        line.pushSample (i == 0 ? 1.0f : 0.0f);
    }
    return out;
}

// Centre of gravity of a response, a delay measure that does not depend on sharp peaks.
double centroid (const std::vector<float>& x)
{
    // For the response 0, 1, 1, 0 this gives (1 + 2) / 2 = 1.5. The sum is the divisor, so the
    // response must not add up to zero.
    double sum = 0.0, weighted = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        sum += x[i];
        weighted += x[i] * (double) i;
    }
    return weighted / sum;
}

// Steady-state gain of the line at one frequency (the component at that frequency only, so aliases
// and images at other frequencies do not count).
double sineGain (BucketBrigadeLine& line, double sampleRate, double frequency, float delaySamples)
{
    // Sets the delay and clears old content, so calls can follow one another on the same line. The
    // new delay stays set afterwards.
    line.setDelaySamples (delaySamples);
    line.reset();
    // Waits for the delay plus 50 ms so that the tone has arrived and the filters have settled. At
    // 48 kHz the 0.2 s window is 9600 samples, a whole number of cycles for the 200 Hz, 6 kHz and
    // 18 kHz used below, so the double-frequency terms cancel.
    const int settle = (int) delaySamples + (int) (0.05 * sampleRate);
    const int measure = (int) (0.2 * sampleRate);
    double re = 0.0, im = 0.0;
    for (int i = 0; i < settle + measure; ++i)
    {
        const double phase = 2.0 * std::numbers::pi * frequency * i / sampleRate;
        const float y = line.popSample();
        line.pushSample ((float) std::sin (phase));
        if (i >= settle)
        {
            // Correlating with both cosine and sine makes the result independent of the phase
            // shift the delay adds.
            re += y * std::cos (phase);
            im += y * std::sin (phase);
        }
    }
    // A unit sine correlated with itself sums to measure / 2, so the factor 2 / measure turns that
    // into a gain of 1.
    return 2.0 * std::sqrt (re * re + im * im) / measure;
}

// A sample of exactly 0 counts as positive, so a crossing through it is counted once: -1, 0, 1
// gives one. The sample at from serves only as a predecessor.
int countRisingZeroCrossings (const std::vector<float>& x, size_t from, size_t to)
{
    int n = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            ++n;
    return n;
}
} // namespace

TEST (BucketBrigadeLine, ImpulseArrivesAfterTheRequestedDelay)
{
    struct Case { int stages; double rate; float delay; };
    const Case cases[] = {
        { 65536, 48000.0, 1440.0f },   // 30 ms
        { 65536, 48000.0, 16320.0f },  // 340 ms
        { 65536, 48000.0, 43680.0f },  // 910 ms, clock below two ticks per sample
        { 65536, 44100.0, 4410.0f },
        { 65536, 96000.0, 48000.0f },
        { 4096, 48000.0, 2000.0f },    // fewer stages: clock below the host rate
        { 1024, 48000.0, 300.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.stages << " stages, " << c.rate << " Hz, " << c.delay << " samples");
        BucketBrigadeLine line (c.stages);
        // Cutoff and delay are set before prepare here, while other tests set them after it; both
        // orders must work.
        line.setFilterCutoffHz (9000.0f);
        line.setDelaySamples (c.delay);
        line.prepare (c.rate);
        // The 400 samples beyond the delay catch the tail that the filters spread out.
        const auto ir = impulseResponse (line, (int) c.delay + 400);

        // The requested delay is the centre of the response, so its onset comes somewhat earlier;
        // the last 40 samples before the centre are therefore left out.
        for (int i = 0; i < (int) c.delay - 40; ++i)
            ASSERT_NEAR (ir[(size_t) i], 0.0f, 1.0e-6f) << "output before the delay at " << i;

        // The filter and averaging delays are taken out of the clocked transit.
        EXPECT_NEAR (centroid (ir), c.delay, 1.0);
    }
}

TEST (BucketBrigadeLine, ClockFollowsTheDelayTime)
{
    BucketBrigadeLine line;
    line.prepare (48000.0);
    const double buckets = line.getNumBuckets();
    ASSERT_EQ (buckets, 32768.0);

    for (float delay : { 1440.0f, 16320.0f, 43680.0f, 96000.0f })
    {
        line.setDelaySamples (delay);
        // Part of the delay is fixed latency, and the buckets have to cover only the rest.
        const double transit = delay - line.getFixedLatencySamples();
        EXPECT_NEAR (line.getClockRateHz() * transit / 48000.0, buckets, 1.0) << delay;
    }
    // 30 ms with 65536 stages: the clock runs above 1 MHz, as on the hardware.
    line.setDelaySamples (1440.0f);
    // 32768 buckets in 30 ms need about 1.09 MHz, and deducting the fixed latency raises that a
    // little.
    EXPECT_GT (line.getClockRateHz(), 1.0e6);
}

TEST (BucketBrigadeLine, PassesTheBandAndDarkensWithLongerDelays)
{
    BucketBrigadeLine line;
    line.prepare (48000.0);
    line.setFilterCutoffHz (9000.0f);

    // Passband: 200 Hz passes at unity gain at every delay.
    for (float delay : { 1440.0f, 16320.0f, 43680.0f })
        EXPECT_NEAR (sineGain (line, 48000.0, 200.0, delay), 1.0, 0.02) << delay;

    // The anti-aliasing and reconstruction filters remove what lies well above their cutoff.
    EXPECT_LT (sineGain (line, 48000.0, 18000.0, 1440.0f), 0.01);

    // The bandwidth follows the clock: 6 kHz loses more the slower the clock runs.
    const double shortDelay = sineGain (line, 48000.0, 6000.0, 1440.0f);
    // Ignoring the fixed latency, 32768 buckets give a clock of about 96 kHz here, 36 kHz at 43680
    // samples and 16 kHz at 96000. The cutoff stays at 9 kHz throughout, so the growing loss comes
    // from the clock.
    const double mediumDelay = sineGain (line, 48000.0, 6000.0, 16320.0f);
    const double longDelay = sineGain (line, 48000.0, 6000.0, 43680.0f);
    const double veryLongDelay = sineGain (line, 48000.0, 6000.0, 96000.0f);
    EXPECT_GT (shortDelay, 0.8);
    EXPECT_LT (mediumDelay, shortDelay);
    EXPECT_LT (longDelay, mediumDelay * 0.9);
    EXPECT_LT (veryLongDelay, longDelay * 0.7);
}

TEST (BucketBrigadeLine, ChangingTheClockBendsThePitchOfWhatIsInside)
{
    // A real clocked line plays its content faster when the delay is shortened: halving the delay
    // plays the stored 500 Hz at 1 kHz until the line has emptied, instead of jumping in the signal.
    const double rate = 48000.0;
    BucketBrigadeLine line;
    line.setDelaySamples (9600.0f);
    line.prepare (rate);

    std::vector<float> out;
    // The first 9600 samples fill the line, the next 9600 play at the normal pitch, and the last
    // 4800 are the time in which the stored content drains at double speed.
    const int total = 9600 + 9600 + 4800;
    for (int i = 0; i < total; ++i)
    {
        // At this point the line holds 9600 samples, 100 cycles of 500 Hz. Played out in 4800
        // samples, 0.1 s, they sound at 1 kHz.
        if (i == 2 * 9600)
            line.setDelaySamples (4800.0f);
        out.push_back (line.popSample());
        line.pushSample ((float) std::sin (2.0 * std::numbers::pi * 500.0 * i / rate));
    }

    // Both windows leave out 200 samples at either end, away from the change and from the moment
    // the line has emptied.
    const size_t windowStart = 2 * 9600 + 200, windowEnd = 2 * 9600 + 4600;
    // 4400 samples last about 0.092 s, so one crossing more or less shifts the result by about 11
    // Hz; the tolerances allow for a few.
    const double seconds = (double) (windowEnd - windowStart) / rate;
    const double before = countRisingZeroCrossings (out, 9600 + 200, 9600 + 4600) / seconds;
    const double after = countRisingZeroCrossings (out, windowStart, windowEnd) / seconds;
    EXPECT_NEAR (before, 500.0, 30.0);
    EXPECT_NEAR (after, 1000.0, 40.0);
}

TEST (BucketBrigadeLine, SpeedingUpAnAlmostStoppedClockActsAtOnce)
{
    BucketBrigadeLine line (256);
    line.prepare (48000.0);
    line.setDelaySamples (line.getMaxDelaySamples()); // a tick every 10000 samples
    for (int i = 0; i < 100; ++i)
    {
        line.popSample();
        line.pushSample (0.0f);
    }
    // The wait for the next tick was set by the slow clock. If it kept its old length, the impulse
    // could stay stuck for thousands of samples, far beyond the 400 recorded below.
    line.setDelaySamples (200.0f);
    std::vector<float> ir;
    for (int i = 0; i < 400; ++i)
    {
        ir.push_back (line.popSample());
        line.pushSample (i == 0 ? 1.0f : 0.0f);
    }
    EXPECT_NEAR (centroid (ir), 200.0, 1.0);
}

TEST (BucketBrigadeLine, ResetEmptiesTheLine)
{
    BucketBrigadeLine line;
    line.setDelaySamples (2000.0f);
    line.prepare (48000.0);
    // 1500 samples are fewer than the delay of 2000, so the pushed level is still inside when the
    // line is reset.
    for (int i = 0; i < 1500; ++i)
    {
        line.popSample();
        line.pushSample (0.7f);
    }
    line.reset();
    // Twice the delay is read back, and exact zeros are required, so filter memory must be cleared
    // along with the buckets.
    for (int i = 0; i < 4000; ++i)
    {
        ASSERT_EQ (line.popSample(), 0.0f) << i;
        line.pushSample (0.0f);
    }
}

TEST (BucketBrigadeLine, RejectsInvalidSettingsAndStaysFinite)
{
    BucketBrigadeLine line;
    line.prepare (48000.0);
    line.setDelaySamples (5000.0f);
    const double clock = line.getClockRateHz();

    // NaN and infinity are ignored and the earlier delay and clock stay in force, while finite
    // values out of range, further down, are held at the nearest limit.
    line.setDelaySamples (std::nanf (""));
    EXPECT_EQ (line.getDelaySamples(), 5000.0f);
    line.setDelaySamples (INFINITY);
    EXPECT_EQ (line.getDelaySamples(), 5000.0f);
    EXPECT_EQ (line.getClockRateHz(), clock);

    line.setDelaySamples (-3.0f);
    EXPECT_EQ (line.getDelaySamples(), line.getMinDelaySamples());
    // The shortest delay is also where the clock runs fastest, so the tick limit is checked here;
    // the extra 1 Hz absorbs rounding.
    EXPECT_LE (line.getClockRateHz(), BucketBrigadeLine::maxTicksPerSample * 48000.0 + 1.0);
    line.setDelaySamples (1.0e30f);
    EXPECT_EQ (line.getDelaySamples(), line.getMaxDelaySamples());

    line.setFilterCutoffHz (9000.0f);
    // Unlike a negative delay, a negative cutoff is not moved to a limit: it is dropped just like
    // NaN, and 9000 remains.
    line.setFilterCutoffHz (std::nanf (""));
    line.setFilterCutoffHz (-5.0f);
    EXPECT_EQ (line.getFilterCutoffHz(), 9000.0f);
}

TEST (BucketBrigadeLine, OutputStaysFiniteAtEverySampleRateAndDelay)
{
    for (double rate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
    {
        for (float seconds : { 0.001f, 0.03f, 0.91f, 6.0f })
        {
            BucketBrigadeLine line;
            line.setFilterCutoffHz (9000.0f); // above Nyquist at 8 kHz: must be held below it
            line.prepare (rate);
            line.setDelaySamples (seconds * (float) rate);
            double peak = 0.0;
            for (int i = 0; i < 20000; ++i)
            {
                const float y = line.popSample();
                ASSERT_TRUE (std::isfinite (y)) << rate << " Hz, " << seconds << " s";
                peak = std::max (peak, (double) std::abs (y));
                // A full-scale square wave that flips every 37 samples. Its steep edges make the
                // filters overshoot, so the peak limit lies well above 1.
                line.pushSample ((i / 37) % 2 ? 1.0f : -1.0f);
            }
            EXPECT_LT (peak, 4.0) << rate << " Hz, " << seconds << " s";
        }
    }
}

TEST (ButterworthLowPass4, HasItsCornerAtTheCutoff)
{
    const double rate = 48000.0;
    ButterworthLowPass4 filter;
    filter.setCutoff (9000.0, rate);

    // Resets the filter for each frequency, skips the first 10000 samples as transient, and takes
    // amplitude from the mean square of the rest: a sine of amplitude A has mean square A * A / 2,
    // hence the factor 2.
    auto gainAt = [&] (double f) {
        filter.reset();
        double sumSq = 0.0;
        for (int i = 0; i < 20000; ++i)
        {
            const float y = filter.process ((float) std::sin (2.0 * std::numbers::pi * f * i / rate));
            if (i >= 10000)
                sumSq += (double) y * y;
        }
        return std::sqrt (2.0 * sumSq / 10000.0);
    };

    EXPECT_NEAR (gainAt (100.0), 1.0, 0.01);
    // A Butterworth filter of any order is 3 dB down at its cutoff, a gain of 0.707.
    EXPECT_NEAR (gainAt (9000.0), std::sqrt (0.5), 0.02);
    EXPECT_LT (gainAt (20000.0), 0.03);
}

TEST (BucketBrigadeDelay, LinesShareTheClockButNotTheirSignals)
{
    BucketBrigadeDelay delay;
    delay.prepare (48000.0, 2);
    ASSERT_EQ (delay.getNumChannels(), 2);
    delay.setDelaySamples (3000.0f);
    delay.setFilterCutoffHz (9000.0f);
    EXPECT_EQ (delay.getLine (0).getDelaySamples(), 3000.0f);
    EXPECT_EQ (delay.getLine (1).getClockRateHz(), delay.getLine (0).getClockRateHz());

    double energy0 = 0.0, energy1 = 0.0;
    // 3500 samples are enough for the impulse to come out after 3000. Only channel 0 receives it,
    // so channel 1 must stay at exactly zero.
    for (int i = 0; i < 3500; ++i)
    {
        const float y0 = delay.popSample (0), y1 = delay.popSample (1);
        energy0 += (double) y0 * y0;
        energy1 += (double) y1 * y1;
        delay.pushSample (0, i == 0 ? 1.0f : 0.0f);
        delay.pushSample (1, 0.0f);
    }
    EXPECT_GT (energy0, 0.01);
    EXPECT_EQ (energy1, 0.0);

    delay.reset();
    EXPECT_EQ (delay.popSample (0), 0.0f);
}
