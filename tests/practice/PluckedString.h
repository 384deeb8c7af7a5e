#pragma once

// Plucked strings for the tuner: a tone synthesised from harmonic partials that start together and die away,
// the upper ones sooner, and a run of the tuner over it as the processor and the editor drive it (blocks on
// the audio side, a 30 Hz poll on the message side). Shared by the tuner's tests and its accuracy table.

#include <JuceHeader.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "modules/QV_core/practice/Tuner.h"

namespace pluck
{
/** Frequency of a note counted in semitones from A4 = 440 Hz, detuned by some cents. */
inline double noteFrequency (int semitonesFromA4, double cents = 0.0)
{
    return 440.0 * std::pow (2.0, ((double) semitonesFromA4 + cents / 100.0) / 12.0);
}

/** The display's name of a frequency (index into E, F, F#, ... D#), with A4 = 440 Hz. */
inline int noteIndexOf (double frequency)
{
    const auto semitones = 12.0 * std::log2 (frequency / 440.0);
    const auto nearest = (int) std::round (semitones); // std::round takes halves away from zero, as the display does
    return ((nearest + 41) % 12 + 12) % 12;
}

/** Distance in cents between a reading and the played note, an octave either way not counted: the display
    names a note and its octaves alike. */
inline double centsOffIgnoringOctaves (double reading, double played)
{
    auto cents = std::fmod (1200.0 * std::log2 (reading / played), 1200.0);
    if (cents >= 600.0)
        cents -= 1200.0;
    if (cents < -600.0)
        cents += 1200.0;
    return cents;
}

struct Tone
{
    double frequency;
    double sampleRate;
    double peak = 0.5;
    /** Where along the string it is plucked, as a share of its length: it shapes the partials' levels. */
    double pluckPosition = 0.18;
    /** Partials up to this frequency (and below 0.45 of the rate); a guitar's DI signal carries this much. */
    double highestPartial = 16000.0;
    int maxPartials = 40;
    std::uint32_t seed = 1;
};

/** The tone, `numSamples` long, starting at its pluck. */
inline std::vector<float> render (const Tone& tone, int numSamples)
{
    const auto limit = std::min (tone.highestPartial, 0.45 * tone.sampleRate);
    const auto numPartials = std::max (1, std::min (tone.maxPartials, (int) (limit / tone.frequency)));

    // Low strings ring longer; every partial dies away faster than the one below it.
    const auto fundamentalDecay = juce::jlimit (0.4, 3.0, 2.0 * std::sqrt (82.41 / tone.frequency));
    juce::Random random ((juce::int64) tone.seed * 7919 + (juce::int64) (tone.frequency * 1000.0));

    std::vector<double> sum ((size_t) numSamples, 0.0);

    for (int k = 1; k <= numPartials; ++k)
    {
        const auto level = std::abs (std::sin (juce::MathConstants<double>::pi * k * tone.pluckPosition)) / k;
        const auto decaySeconds = fundamentalDecay / (1.0 + 0.3 * (k - 1));
        const auto phase = juce::MathConstants<double>::twoPi * random.nextDouble();
        const auto step = std::polar (std::exp (-1.0 / (decaySeconds * tone.sampleRate)),
                                      juce::MathConstants<double>::twoPi * k * tone.frequency / tone.sampleRate);
        std::complex<double> oscillator;

        for (int i = 0; i < numSamples; ++i)
        {
            // Set afresh now and then so that the rounding of the long product does not drift the pitch.
            if ((i & 1023) == 0)
                oscillator = std::polar (level * std::exp (-(double) i / (decaySeconds * tone.sampleRate)),
                                         phase + juce::MathConstants<double>::twoPi * k * tone.frequency * i / tone.sampleRate);
            else
                oscillator *= step;

            sum[(size_t) i] += oscillator.imag();
        }
    }

    double highest = 0.0;
    for (auto v : sum)
        highest = std::max (highest, std::abs (v));

    std::vector<float> samples ((size_t) numSamples);
    for (size_t i = 0; i < sum.size(); ++i)
        samples[i] = (float) (tone.peak * sum[i] / highest);
    return samples;
}

/** What the tuner showed over one plucked note. */
struct Run
{
    int polls = 0;
    int readings = 0;        // polls that gave a pitch
    int noPitch = 0;         // polls that analysed a window and found none, after the first reading
    int wrongNames = 0;
    int octavesOff = 0;      // right name, another octave (the display cannot tell)
    double worstCents = 0.0; // largest distance of a reading with the right name, in cents
    double firstReadingMs = -1.0;
    double firstGoodReadingMs = -1.0; // the first with the right name and within a cent
};

struct Schedule
{
    int blockSize = 512;
    double seconds = 1.0;
    /** Silence before the pluck, and where in its block the pluck starts. */
    double silenceSeconds = 0.1;
    int pluckOffsetInBlock = 100;
    /** The editor's timer: 30 Hz, its first tick this long after the pluck. */
    double pollIntervalMs = 1000.0 / 30.0;
    double firstPollMs = 0.0;
    /** Told of every analysed window: the poll's time after the pluck and what the tuner found. */
    std::function<void (double, float)> onAnalysis;
};

/** Tunes a fresh tuner to the rate as the processor's preparation does. */
inline void prepare (Tuner& tuner, double sampleRate)
{
    tuner.prepare (sampleRate);
}

/** Plays `samples` (a pluck, after the schedule's silence) into a tuner that is on, and polls it as the
    editor does: a silent block only counts as no signal; otherwise a waiting window is analysed. */
inline Run play (Tuner& tuner, const std::vector<float>& samples, double sampleRate, double playedFrequency,
                 const Schedule& schedule = {})
{
    Run run;
    tuner.isOn = true;

    const auto silence = (juce::int64) (schedule.silenceSeconds * sampleRate) / schedule.blockSize * schedule.blockSize
                         + schedule.pluckOffsetInBlock;
    const auto total = silence + (juce::int64) samples.size();
    const auto end = silence + (juce::int64) (schedule.seconds * sampleRate);
    const auto expectedName = noteIndexOf (playedFrequency);

    juce::AudioBuffer<float> block (1, schedule.blockSize);
    juce::int64 position = 0;
    auto nextPollMs = schedule.firstPollMs;
    const auto msAt = [&] (juce::int64 sample) { return 1000.0 * (double) (sample - silence) / sampleRate; };

    const auto poll = [&]
    {
        ++run.polls;
        if (tuner.isSilent.load())
            return;

        const auto result = tuner.analysePendingWindow();
        if (! result)
            return;

        if (schedule.onAnalysis)
            schedule.onAnalysis (nextPollMs, *result);

        if (*result <= 0.0f)
        {
            run.noPitch += run.readings > 0 ? 1 : 0;
            return;
        }

        ++run.readings;
        if (run.firstReadingMs < 0.0)
            run.firstReadingMs = nextPollMs;

        if (noteIndexOf (*result) != expectedName)
        {
            ++run.wrongNames;
            return;
        }

        const auto cents = std::abs (centsOffIgnoringOctaves (*result, playedFrequency));
        run.worstCents = std::max (run.worstCents, cents);
        if (cents <= 1.0 && run.firstGoodReadingMs < 0.0)
            run.firstGoodReadingMs = nextPollMs;
        run.octavesOff += std::round (std::log2 (*result / playedFrequency)) != 1.0 ? 1 : 0;
    };

    while (position < std::min (end, total))
    {
        const auto n = (int) std::min<juce::int64> (schedule.blockSize, total - position);

        // A tick before this block ends sees the blocks before it only.
        for (; nextPollMs < msAt (position + n); nextPollMs += schedule.pollIntervalMs)
            poll();

        block.setSize (1, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            const auto t = position + i - silence;
            block.setSample (0, i, t >= 0 ? samples[(size_t) t] : 0.0f);
        }
        tuner.addData (block);
        position += n;
    }
    return run;
}
} // namespace pluck
