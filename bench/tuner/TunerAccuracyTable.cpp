// The tuner over the whole neck: every note from 55 Hz (drop A) to 1318.5 Hz (the 24th fret of the high E),
// in tune, 10 cents flat and 25 cents sharp, plucked at each common rate, played into the tuner in blocks of
// 512 and read by the editor's 30 Hz poll for a second. Prints one line per rate and detune: the worst
// distance in cents, wrong names, readings without a pitch after the first, readings an octave off, the
// earliest and latest first reading after the pluck, the latest first reading within a cent, and the worst
// note. With --notes, one line per note as well.
#include <JuceHeader.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/practice/PluckedString.h"

int main (int argc, char** argv)
{
    // --case <rate> <frequency> [<pluck offset in its block> [<block size> [<first poll, ms>]]]: every
    // analysis of one note.
    if (argc >= 4 && std::strcmp (argv[1], "--case") == 0)
    {
        const auto rate = std::atof (argv[2]);
        const auto played = std::atof (argv[3]);
        Tuner tuner;
        pluck::prepare (tuner, rate);
        pluck::Schedule schedule { 512, 1.0 };
        if (argc >= 5)
            schedule.pluckOffsetInBlock = std::atoi (argv[4]);
        if (argc >= 6)
            schedule.blockSize = std::atoi (argv[5]);
        if (argc >= 7)
            schedule.firstPollMs = std::atof (argv[6]);
        schedule.onAnalysis = [played] (double ms, float value)
        {
            std::printf ("%6.0f ms  %10.4f Hz  %+8.3f ct\n", ms, value,
                         value > 0.0f ? pluck::centsOffIgnoringOctaves (value, played) : 0.0);
        };
        pluck::play (tuner, pluck::render ({ played, rate }, (int) (1.1 * rate)), rate, played, schedule);
        return 0;
    }

    const bool perNote = argc > 1 && std::strcmp (argv[1], "--notes") == 0;
    const double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    const double detunes[] = { 0.0, -10.0, 25.0 };

    std::printf ("%8s %7s %10s %9s %8s %7s %9s %9s %9s  %s\n", "rate", "cents", "worst(ct)", "wrong", "nopitch", "octave",
                 "first min", "first max", "good max", "worst note");

    for (auto rate : rates)
    {
        for (auto detune : detunes)
        {
            double worst = 0.0, firstMin = 1.0e9, firstMax = 0.0, goodMax = 0.0, worstNote = 0.0;
            int wrong = 0, noPitch = 0, octaves = 0, readings = 0, silentNotes = 0;

            // A1 (55 Hz) is 36 semitones below A4, E6 (1318.5 Hz) 19 above.
            for (int semitone = -36; semitone <= 19; ++semitone)
            {
                const auto played = pluck::noteFrequency (semitone, detune);
                Tuner tuner;
                pluck::prepare (tuner, rate);
                const auto samples = pluck::render ({ played, rate }, (int) (1.1 * rate));
                const auto run = pluck::play (tuner, samples, rate, played, { 512, 1.0 });

                readings += run.readings;
                wrong += run.wrongNames;
                noPitch += run.noPitch;
                octaves += run.octavesOff;
                if (run.firstReadingMs < 0.0)
                    ++silentNotes;
                else
                {
                    firstMin = std::min (firstMin, run.firstReadingMs);
                    firstMax = std::max (firstMax, run.firstReadingMs);
                }
                goodMax = std::max (goodMax, run.firstGoodReadingMs < 0.0 ? 1.0e9 : run.firstGoodReadingMs);
                if (run.worstCents > worst)
                {
                    worst = run.worstCents;
                    worstNote = played;
                }
                if (perNote)
                    std::printf ("    %6.0f %+4.0f %8.2f Hz: %6.3f ct, %d/%d wrong, %d no pitch, first %.0f ms, "
                                 "first within a cent %.0f ms\n",
                                 rate, detune, played, run.worstCents, run.wrongNames, run.readings, run.noPitch,
                                 run.firstReadingMs, run.firstGoodReadingMs);
            }

            std::printf ("%8.0f %+7.0f %10.3f %4d/%-4d %8d %7d %9.0f %9.0f %9.0f  %.2f Hz%s\n", rate, detune, worst, wrong,
                         readings, noPitch, octaves, firstMin, firstMax, goodMax, worstNote,
                         silentNotes > 0 ? "  (notes without a reading!)" : "");
            std::fflush (stdout);
        }
    }
    return 0;
}
