// The tuner over the whole neck: plucked strings from drop A (55 Hz) to the 24th fret of the high E
// (1318.5 Hz), in tune, 10 cents flat and 25 cents sharp, at every common rate, played into the tuner in
// host blocks and read by the editor's 30 Hz poll. bench/tuner's tuner_accuracy_table prints the same runs
// as a table.
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>

#include "practice/PluckedString.h"

namespace
{
struct Conditions
{
    int blockSize;
    double firstPollMs;
};

/** The latest a first reading may come: at the first tick after the block that completes a hop of captured
    samples (counted from the block the pluck starts in), as it always has; for a note whose two periods do
    not fit into that first window, at the tick after the second window, which follows the first tick and
    another hop. */
double latestFirstReadingMs (double rate, double played, const pluck::Schedule& schedule)
{
    const auto blockEndMs = [&] (int blocks)
    { return 1000.0 * (blocks * schedule.blockSize - schedule.pluckOffsetInBlock) / rate; };
    const auto blocksFor = [&] (int samples) { return (samples + schedule.blockSize - 1) / schedule.blockSize; };
    const auto tickAtOrAfter = [&] (double ms)
    {
        const auto ticks = std::ceil ((ms - schedule.firstPollMs) / schedule.pollIntervalMs - 1.0e-9);
        return schedule.firstPollMs + ticks * schedule.pollIntervalMs;
    };

    const auto firstTick = tickAtOrAfter (blockEndMs (blocksFor (Tuner::hopSize)));

    const auto decimation = Tuner::decimationFor (rate);
    const auto period = rate / decimation / played;
    // The first window loses the low-pass's length at its start; a tenth of it is margin enough.
    if (2.0 * std::ceil (period) + PitchMPM::refinementReach <= 0.9 * Tuner::hopSize / decimation)
        return firstTick;

    auto blocks = blocksFor (2 * Tuner::hopSize);
    while (blockEndMs (blocks) <= firstTick)
        ++blocks;
    return tickAtOrAfter (blockEndMs (blocks));
}
} // namespace

class TunerOnPluckedStrings : public ::testing::TestWithParam<double>
{
};

TEST_P (TunerOnPluckedStrings, NamesEveryNoteAndReadsItWithinACentFromTheFirstReading)
{
    const auto rate = GetParam();
    // Host blocks and the editor timer's phase vary from note to note.
    const Conditions conditions[] = { { 512, 0.0 }, { 64, 11.0 }, { 441, 23.0 }, { 1024, 31.0 }, { 256, 5.0 } };
    int caseIndex = 0;

    for (int semitone = -36; semitone <= 19; ++semitone)
    {
        for (double detune : { 0.0, -10.0, 25.0 })
        {
            const auto played = pluck::noteFrequency (semitone, detune);
            const auto& c = conditions[(size_t) (caseIndex++ % 5)];
            pluck::Schedule schedule;
            schedule.blockSize = c.blockSize;
            schedule.firstPollMs = c.firstPollMs;
            schedule.pluckOffsetInBlock = c.blockSize / 5;
            schedule.seconds = 0.5;

            Tuner tuner;
            tuner.prepare (rate);
            const auto samples = pluck::render ({ played, rate }, (int) (0.55 * rate));
            const auto run = pluck::play (tuner, samples, rate, played, schedule);

            SCOPED_TRACE (juce::String (played, 2).toStdString() + " Hz at " + juce::String (rate).toStdString()
                          + " Hz, blocks of " + std::to_string (c.blockSize));
            ASSERT_GT (run.readings, 0);
            EXPECT_EQ (run.wrongNames, 0) << "of " << run.readings;
            EXPECT_EQ (run.noPitch, 0);
            EXPECT_LE (run.worstCents, 1.0);
            EXPECT_EQ (run.octavesOff, 0);
            EXPECT_LE (run.firstReadingMs, latestFirstReadingMs (rate, played, schedule) + 1.0e-6);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (CommonRates, TunerOnPluckedStrings, ::testing::Values (44100.0, 48000.0, 88200.0, 96000.0, 192000.0),
                          [] (const auto& info) { return std::to_string ((int) info.param) + "Hz"; });
