/*
 * Tests the Metronome engine by rendering blocks and reading the result sample by sample: click
 * spacing, accents, speed trainer, tap tempo, volume and resampling. Many tests replace the sounds
 * with single impulses, so that Renderer can note each click as a position and a level; others use
 * the real sounds or a constant signal. Time is counted in samples, never by a clock. The expected
 * positions rest on one rule: after a start, the first click falls on the last sample of the first
 * block.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <vector>

#include "modules/QV_core/practice/Metronome.h"

namespace
{
    // The two levels differ so that a rendered impulse tells by itself whether the click or the
    // accent played.
    constexpr float clickLevel = 1.0f;
    constexpr float accentLevel = 2.0f;

    /** Replaces every sound set by single impulses (click 1, accent 2, or the given levels), so each
        click shows up as one sample and its position can be read exactly. */
    void installImpulses (Metronome& metronome, float click = clickLevel, float accent = accentLevel, int onlySet = -1)
    {
        for (int set = 0; set < Metronome::numSoundSets; ++set)
        {
            // With onlySet at -1 no set is skipped; otherwise the others keep the sounds they
            // have.
            if (onlySet >= 0 && set != onlySet)
                continue;

            juce::AudioBuffer<float> clickSound (1, 64), accentSound (1, 64);
            clickSound.clear();
            accentSound.clear();
            clickSound.setSample (0, 0, click);
            accentSound.setSample (0, 0, accent);
            // Giving the engine's own rate as the rate of the sounds avoids resampling, which
            // could spread an impulse over several samples. That is why setup with the test's rate
            // has to come before this call.
            metronome.setSoundSet (set, clickSound, metronome.getSampleRate(), accentSound, metronome.getSampleRate());
        }
    }

    struct Click
    {
        juce::int64 position;
        float level;
        // Read once the whole block is done, so with several clicks in one block each carries the
        // tempo left after the last of them.
        int bpmAfterBlock;
    };

    /** Drives the metronome as the processor does and records where each impulse lands. */
    struct Renderer
    {
        Metronome& metronome;
        int blockSize = 512;
        int numChannels = 1;
        juce::int64 position = 0;
        std::vector<Click> clicks;
        juce::AudioBuffer<float> buffer;

        // Index of the loudest sample of the chosen click, the first one if several are equal. It
        // is 0 for the impulses, whose only non-zero sample comes first; subtracting it turns the
        // place of a peak into the place where the sound starts.
        int latency() const
        {
            const auto& sound = metronome.getClickSound (metronome.getChosenSound());
            int best = 0;
            for (int i = 0; i < sound.getNumSamples(); ++i)
                if (std::abs (sound.getSample (0, i)) > std::abs (sound.getSample (0, best)))
                    best = i;
            return best;
        }

        // Carries on from the position the last call reached, so tests can run in pieces and
        // change settings between them. The last block is shortened when the length is not a
        // multiple of blockSize.
        void run (juce::int64 numSamples)
        {
            const auto offset = latency();
            const auto end = position + numSamples;

            while (position < end)
            {
                const auto n = (int) std::min<juce::int64> (blockSize, end - position);
                buffer.setSize (numChannels, n, false, false, true);
                // A block in which nothing sounds is left untouched by the engine, so an impulse
                // from the block before would otherwise be counted again.
                buffer.clear();

                if (metronome.getIsTappingTempo())
                    metronome.processTapTempo (buffer);

                if (metronome.getIsPlaying())
                    metronome.process (buffer);

                // The quietest impulse in these tests is 0.5, so a threshold of 0.25 finds them
                // all and passes over silence.
                for (int i = 0; i < n; ++i)
                    if (std::abs (buffer.getSample (0, i)) > 0.25f)
                        clicks.push_back ({ position + i - offset, buffer.getSample (0, i), metronome.getBpm() });

                position += n;
            }
        }

        // One entry fewer than there are clicks, and empty for none or one.
        std::vector<juce::int64> intervals() const
        {
            std::vector<juce::int64> result;
            for (size_t i = 1; i < clicks.size(); ++i)
                result.push_back (clicks[i].position - clicks[i - 1].position);
            return result;
        }
    };

    std::unique_ptr<Metronome> makeMetronome (double sampleRate, int bpm)
    {
        // The order matters: setup fixes the sample rate that installImpulses then reads.
        auto metronome = std::make_unique<Metronome>();
        metronome->setup (sampleRate, 512);
        installImpulses (*metronome);
        metronome->setBpm (bpm);
        return metronome;
    }
}

TEST (Metronome, StartsWithItsDefaults)
{
    Metronome metronome;
    EXPECT_EQ (metronome.getBpm(), 60);
    EXPECT_EQ (metronome.getNumberOfBeats(), 4);
    EXPECT_EQ (metronome.getNotesValue(), 0);
    EXPECT_EQ (metronome.getChosenSound(), 0);
    EXPECT_EQ (metronome.getTrainerJumpValue(), 10);
    EXPECT_EQ (metronome.getTrainerIntervalValue(), 1);
    EXPECT_FALSE (metronome.getTrainerIsOn());
    EXPECT_FALSE (metronome.getIsPlaying());
    EXPECT_TRUE (metronome.getDotAccent (0));

    for (int i = 1; i < Metronome::maxNumberOfBeats; ++i)
        EXPECT_FALSE (metronome.getDotAccent (i));

    // Beats count from 0, so 13 is the first index past the longest bar. Indices outside the range
    // read as not accented.
    EXPECT_FALSE (metronome.getDotAccent (-1));
    EXPECT_FALSE (metronome.getDotAccent (13));
}

TEST (Metronome, NinetyBpmClicksExactlyEvery29400SamplesWhateverTheBlockSize)
{
    for (int blockSize : { 64, 441, 512, 4096 })
    {
        auto metronome = makeMetronome (44100.0, 90);
        metronome->startPlaying();
        Renderer renderer { *metronome, blockSize };
        // 60 / 90 x 44100 = 29400 samples per beat. The extra block makes room for the late first
        // click: the thirteenth falls on the very last sample rendered.
        renderer.run (29400 * 12 + blockSize);

        ASSERT_GE (renderer.clicks.size(), 12u) << "block " << blockSize;
        // The first click sits on the last sample of the first block.
        EXPECT_EQ (renderer.clicks.front().position, blockSize - 1);

        for (auto interval : renderer.intervals())
            EXPECT_EQ (interval, 29400) << "block " << blockSize;
    }
}

TEST (Metronome, OneHundredTenBpmAlternatesIntervalsToKeepTheExactTempo)
{
    std::vector<juce::int64> reference;

    for (int blockSize : { 64, 441, 512, 1000 })
    {
        auto metronome = makeMetronome (44100.0, 110);
        metronome->startPlaying();
        Renderer renderer { *metronome, blockSize };
        // Long enough for 45 clicks, which gives 44 intervals or four full rounds of eleven.
        renderer.run (24055 * 45);

        const auto intervals = renderer.intervals();
        ASSERT_GE (intervals.size(), 44u);

        for (auto interval : intervals)
            ASSERT_TRUE (interval == 24054 || interval == 24055) << interval;

        // Exact spacing 24054.5454...: six long and five short intervals in every eleven.
        for (size_t start = 0; start + 11 <= intervals.size(); start += 11)
        {
            // Eleven beats last exactly 264600 samples, and 6 x 24055 + 5 x 24054 is just that, so
            // the fraction is used up at the end of every round.
            const auto longOnes = std::count (intervals.begin() + (long) start, intervals.begin() + (long) start + 11, 24055);
            EXPECT_EQ (longOnes, 6) << "block " << blockSize << " from interval " << start;
        }

        // Strictly taking turns would average 24054.5 and run slightly fast, so now and then two
        // long intervals have to follow each other.
        bool sawTwoLongInARow = false;
        for (size_t i = 1; i < intervals.size(); ++i)
            sawTwoLongInARow |= intervals[i] == 24055 && intervals[i - 1] == 24055;
        EXPECT_TRUE (sawTwoLongInARow);

        // The error after 44 beats is still at most one sample, which shows that rounding does not
        // add up.
        const auto span = renderer.clicks[44].position - renderer.clicks[0].position;
        EXPECT_NEAR ((double) span, 44.0 * 60.0 / 110.0 * 44100.0, 1.0);

        // The first block size sets the pattern that the others must repeat interval by interval.
        if (reference.empty())
            reference = intervals;
        else
            EXPECT_TRUE (std::equal (reference.begin(), reference.begin() + 44, intervals.begin())) << "block " << blockSize;
    }
}

TEST (Metronome, SubdivisionsSpaceTheClicksAndOnlyBeatClicksCarryAccents)
{
    // Spacing is 60 / bpm x rate / clicksPerBeat: 29400 / 2 = 14700, 28800 / 4 = 7200 and 28800 /
    // 3 = 9600. The number of switches counts from quarters, and the third switch leads to three
    // clicks per beat, not eight.
    struct Case { int switches; int clicksPerBeat; double rate; int bpm; juce::int64 spacing; };
    const Case cases[] = {
        { 1, 2, 44100.0, 90, 14700 },
        { 2, 4, 48000.0, 100, 7200 },
        { 3, 3, 48000.0, 100, 9600 },
    };

    for (const auto& c : cases)
    {
        auto metronome = makeMetronome (c.rate, c.bpm);
        for (int i = 0; i < c.switches; ++i)
            metronome->switchNotesValue();
        ASSERT_EQ (Metronome::getClicksPerBeat (metronome->getNotesValue()), c.clicksPerBeat);

        metronome->startPlaying();
        Renderer renderer { *metronome, 256 };
        renderer.run (c.spacing * 33);

        ASSERT_GE (renderer.clicks.size(), 32u);

        for (auto interval : renderer.intervals())
            EXPECT_EQ (interval, c.spacing) << c.clicksPerBeat << " per beat";

        // Four beats, only beat 0 accented: one accent per bar, on the first click of the bar.
        const auto clicksPerBar = (size_t) (4 * c.clicksPerBeat);

        // 32 clicks cover four bars at two per beat, two bars at four, and two bars and two thirds
        // at three.
        for (size_t i = 0; i < 32; ++i)
            EXPECT_FLOAT_EQ (renderer.clicks[i].level, i % clicksPerBar == 0 ? accentLevel : clickLevel)
                << c.clicksPerBeat << " per beat, click " << i;
    }
}

TEST (Metronome, NotesValueAndSoundSetWrapAround)
{
    Metronome metronome;
    // There are four note values but three sound sets, so the first list returns to 0 on the
    // fourth switch and the second on the third.
    const int expectedNotes[] = { 1, 2, 3, 0, 1 };
    for (auto expected : expectedNotes)
    {
        metronome.switchNotesValue();
        EXPECT_EQ (metronome.getNotesValue(), expected);
    }

    const int expectedSounds[] = { 1, 2, 0, 1 };
    for (auto expected : expectedSounds)
    {
        metronome.switchChosenSound();
        EXPECT_EQ (metronome.getChosenSound(), expected);
    }
}

TEST (Metronome, AccentedBeatsPlayTheAccentAndRaiseTheAccentFlag)
{
    auto metronome = makeMetronome (44100.0, 120);
    // Beat 0 is accented from the start, so the bar now has accents on beats 0 and 2.
    metronome->switchDotAccent (2);
    EXPECT_TRUE (metronome->getDotAccent (2));
    metronome->startPlaying();

    Renderer renderer { *metronome, 512 };
    std::vector<std::pair<bool, bool>> flagsPerClick;
    std::vector<int> beats;

    while (flagsPerClick.size() < 8)
    {
        const auto before = renderer.clicks.size();
        // Beats are 22050 samples apart, so a block holds one click at most and the flags and beat
        // read after it belong to that click.
        renderer.run (512);

        if (renderer.clicks.size() != before)
        {
            flagsPerClick.emplace_back (metronome->getIsCurrentlyClicking(), metronome->getIsCurrentlyClickingAccent());
            beats.push_back (metronome->getCurrentBeat());
        }
    }

    // The first impulse of each click lands one block after its start (the start block ends at it).
    for (size_t i = 0; i < 8; ++i)
    {
        const auto accented = i % 4 == 0 || i % 4 == 2;
        EXPECT_FLOAT_EQ (renderer.clicks[i].level, accented ? accentLevel : clickLevel) << i;
        EXPECT_EQ (beats[i], (int) (i % 4)) << i;
    }

    // Flags are read and cleared: a second read without a new click gives false.
    EXPECT_FALSE (metronome->getIsCurrentlyClicking());
    EXPECT_FALSE (metronome->getIsCurrentlyClickingAccent());

    int accentFlags = 0, clickFlags = 0;
    for (auto [click, accent] : flagsPerClick)
    {
        // Each click raises exactly one of the two flags: an accent does not count as a plain
        // click as well.
        EXPECT_NE (click, accent);
        accentFlags += accent ? 1 : 0;
        clickFlags += click ? 1 : 0;
    }
    EXPECT_EQ (accentFlags, 4);
    EXPECT_EQ (clickFlags, 4);
}

TEST (Metronome, BeatCountIsLimitedToTwoToThirteen)
{
    Metronome metronome;
    const std::pair<int, int> cases[] = { { 1, 2 }, { 20, 13 }, { 7, 7 }, { -3, 2 }, { 13, 13 }, { 2, 2 } };

    for (auto [asked, stored] : cases)
    {
        metronome.setNumberOfBeats (asked);
        EXPECT_EQ (metronome.getNumberOfBeats(), stored) << asked;
    }
}

TEST (Metronome, LoweringTheBeatsBelowTheNextBeatRestartsTheBar)
{
    auto metronome = makeMetronome (44100.0, 300);
    metronome->setNumberOfBeats (6);
    metronome->startPlaying();

    Renderer renderer { *metronome, 512 };
    std::vector<int> beats;

    auto runUntilClicks = [&] (size_t count)
    {
        // At 300 bpm beats are 8820 samples apart, far more than a block, so no beat is missed
        // between two readings.
        while (renderer.clicks.size() < count)
        {
            const auto before = renderer.clicks.size();
            renderer.run (512);
            if (renderer.clicks.size() != before)
                beats.push_back (metronome->getCurrentBeat());
        }
    };

    runUntilClicks (5); // beats 0..4; the next beat is 5
    metronome->setNumberOfBeats (3);
    runUntilClicks (9);

    // Beat 5 was already due when the bar was cut to three, so it still sounds; the count then
    // goes back to 0 and runs 0, 1, 2.
    const std::vector<int> expected { 0, 1, 2, 3, 4, 5, 0, 1, 2 };
    EXPECT_EQ (beats, expected);
}

TEST (Metronome, SpeedTrainerRaisesTheTempoEveryIntervalAndStopsAt300)
{
    // One tempo is listed per bar. With a jump of 5 every two bars the tempo holds for two
    // entries, and 295 + 10 stops at 300.
    struct Case { int startBpm; int jump; int interval; std::vector<int> bpmAtBarStarts; };
    const Case cases[] = {
        { 100, 10, 1, { 100, 110, 120, 130 } },
        { 100, 5, 2, { 100, 100, 105, 105, 110 } },
        { 295, 10, 1, { 295, 300, 300, 300 } },
    };

    for (const auto& c : cases)
    {
        auto metronome = makeMetronome (44100.0, c.startBpm);
        metronome->setTrainerJumpValue (c.jump);
        metronome->setTrainerIntervalValue (c.interval);
        metronome->setTrainerIsOn (true);
        metronome->startPlaying();

        Renderer renderer { *metronome, 512 };
        std::vector<int> bpmAfterClick;

        while (bpmAfterClick.size() < c.bpmAtBarStarts.size() * 4)
        {
            const auto before = renderer.clicks.size();
            renderer.run (512);
            if (renderer.clicks.size() != before)
                bpmAfterClick.push_back (metronome->getBpm());
        }

        // Tempo in force after the first beat of each bar (the step happens on that click).
        for (size_t bar = 0; bar < c.bpmAtBarStarts.size(); ++bar)
            EXPECT_EQ (bpmAfterClick[bar * 4], c.bpmAtBarStarts[bar]) << "start " << c.startBpm << " bar " << bar;

        // The click after a step is spaced at the new tempo.
        const auto intervals = renderer.intervals();
        const auto expectedSpacing = [] (int bpm) { return 60.0 / bpm * 44100.0; };
        // Interval 4 starts on the first click of the second bar, interval 3 on the last click of
        // the first. With 100 bpm raised to 110, interval 3 is still 26460 samples and interval 4
        // is already about 24055, so a step on a click governs the gap that follows it.
        EXPECT_NEAR ((double) intervals[4], expectedSpacing (bpmAfterClick[4]), 1.0);
        EXPECT_NEAR ((double) intervals[3], expectedSpacing (bpmAfterClick[3]), 1.0);
    }
}

TEST (Metronome, SpeedTrainerStepsLandOnTheBarLineWhereverItIsSwitchedOn)
{
    struct Case
    {
        const char* name;
        // clicksBeforeSwitch counts the clicks already heard when the trainer goes on,
        // subdivisions included: 7 sixteenths are all of beat 1 and three of beat 2.
        int notesSwitches, beats, interval, clicksBeforeSwitch, blockSize;
    };
    const Case cases[] = {
        { "eighths, on at beat 1", 1, 4, 1, 1, 32 },
        { "sixteenths, on at beat 2", 2, 4, 1, 4, 32 },
        { "sixteenths, on after beat 2's third", 2, 4, 2, 7, 512 },
        { "triplets in 3, on at beat 3", 3, 3, 1, 6, 64 },
        { "eighths in 7, on mid-bar", 1, 7, 2, 9, 1 },
        { "quarters, on at beat 2", 0, 4, 1, 1, 4096 },
        { "sixteenths, on just before the bar line", 2, 4, 1, 15, 32 },
    };
    constexpr double rate = 44100.0;
    constexpr int startBpm = 100, jump = 10, steps = 3;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto metronome = makeMetronome (rate, startBpm);
        for (int i = 0; i < c.notesSwitches; ++i)
            metronome->switchNotesValue();
        metronome->setNumberOfBeats (c.beats);
        metronome->setTrainerJumpValue (jump);
        metronome->setTrainerIntervalValue (c.interval);
        metronome->startPlaying();

        Renderer renderer { *metronome, c.blockSize };
        while ((int) renderer.clicks.size() < c.clicksBeforeSwitch)
            renderer.run (c.blockSize);
        // A block with two clicks could overshoot the wanted count, so every case has blocks
        // shorter than its click spacing: 4096 goes with quarters, which are 26460 samples apart.
        ASSERT_EQ ((int) renderer.clicks.size(), c.clicksBeforeSwitch);
        metronome->setTrainerIsOn (true);

        const auto clicksPerBeat = Metronome::getClicksPerBeat (metronome->getNotesValue());
        const auto clicksPerBar = clicksPerBeat * c.beats;
        // Two more rounds than steps leave room for the wait until the first bar line. The first
        // case renders 1 + 5 x 8 = 41 clicks, with its first bar line at click 8 and steps at 16,
        // 24, 32 and 40.
        const auto wanted = (size_t) (c.clicksBeforeSwitch + (steps + 2) * c.interval * clicksPerBar);
        while (renderer.clicks.size() < wanted)
            renderer.run (c.blockSize);

        // Bar lines are the accented clicks (only beat 0 is accented). The first one after switching on starts
        // the count; a step follows every `interval` whole bars, on the bar line.
        std::vector<size_t> stepClicks;
        // Clicks are indexed from 0, so this is the first click after the trainer went on, and it
        // may be a bar line itself.
        size_t firstBarLine = (size_t) c.clicksBeforeSwitch;
        while (renderer.clicks[firstBarLine].level != accentLevel)
            ++firstBarLine;
        for (auto step = firstBarLine + (size_t) (c.interval * clicksPerBar); step < renderer.clicks.size();
             step += (size_t) (c.interval * clicksPerBar))
            stepClicks.push_back (step);
        ASSERT_GE (stepClicks.size(), (size_t) steps);

        // Each interval between clicks is spaced at the tempo of the steps taken by its first click.
        int tempo = startBpm;
        size_t nextStep = 0;
        for (size_t i = 0; i + 1 < renderer.clicks.size(); ++i)
        {
            // The step is added before the spacing is worked out, since a click that takes a step
            // already starts an interval at the new tempo.
            if (nextStep < stepClicks.size() && i == stepClicks[nextStep])
            {
                EXPECT_FLOAT_EQ (renderer.clicks[i].level, accentLevel) << "step " << nextStep << " is not on a bar line";
                tempo += jump;
                ++nextStep;
            }
            // Eighths at 100 bpm are 13230 samples apart and at 110 bpm about 12027, so a step one
            // click early or late is far outside the tolerance of one sample.
            const auto spacing = 60.0 * rate / (tempo * clicksPerBeat);
            const auto interval = (double) (renderer.clicks[i + 1].position - renderer.clicks[i].position);
            ASSERT_NEAR (interval, spacing, 1.0) << "after click " << i << " (bar line at " << firstBarLine << ")";
        }
        // Also covers a step on the very last click, which the loop cannot check because no
        // interval follows it, as with click 40 in the first case.
        EXPECT_EQ (metronome->getBpm(), startBpm + (int) stepClicks.size() * jump);
    }
}

TEST (Metronome, TrainerStepRaisesTheBpmUpdateFlagOnce)
{
    auto metronome = makeMetronome (44100.0, 200);
    metronome->setTrainerIsOn (true);
    metronome->startPlaying();
    Renderer renderer { *metronome, 512 };

    // Ends with the block in which the first step happens; the default jump of 10 then gives 210.
    while (metronome->getBpm() == 200)
        renderer.run (512);

    EXPECT_EQ (metronome->getBpm(), 210);
    EXPECT_TRUE (metronome->getNeedsBpmUpdate());
    // Reading the flag clears it, so one step is reported only once.
    EXPECT_FALSE (metronome->getNeedsBpmUpdate());
}

namespace
{
    /** Taps at the given sample times (block-aligned), processing tap blocks as the processor does. */
    std::vector<int> tapAt (Metronome& metronome, const std::vector<juce::int64>& tapTimes, int blockSize = 441)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        std::vector<int> tempoAfterTap;
        juce::int64 now = 0;

        for (auto tapTime : tapTimes)
        {
            // A tap falls on the first block boundary at or after its time, so times that are
            // multiples of the block size are met exactly. Time starts at 0 again with each call.
            while (now < tapTime)
            {
                if (metronome.getIsTappingTempo())
                    metronome.processTapTempo (block);
                now += blockSize;
            }

            // The engine works out the tempo while it processes a block, so the tap comes first
            // and the tempo is read after the block.
            metronome.clickTapTempo();
            metronome.processTapTempo (block);
            now += blockSize;
            tempoAfterTap.push_back (metronome.getBpm());
        }

        return tempoAfterTap;
    }
}

TEST (Metronome, TapTempoAveragesTheRecentIntervals)
{
    Metronome metronome;
    metronome.setup (44100.0, 441);

    // Taps 0.5 s, 0.5 s and 0.25 s apart.
    const auto tempi = tapAt (metronome, { 0, 22050, 44100, 55125 });
    EXPECT_EQ (tempi[0], 60); // one tap: no tempo yet
    EXPECT_EQ (tempi[1], 120);
    EXPECT_EQ (tempi[2], 120);
    // The three intervals average 1.25 / 3 = 0.4167 s, which is 144 bpm.
    EXPECT_EQ (tempi[3], 144);
    EXPECT_TRUE (metronome.getNeedsBpmUpdate());
}

TEST (Metronome, TapTempoClampsAndCapsThePause)
{
    struct Case { std::vector<juce::int64> taps; int expected; };
    // The last case shows that the pause is capped before averaging: 2 s and 0.5 s average 1.25 s,
    // or 48 bpm, while 5 s and 0.5 s would give about 22 and end up at the lower limit of 40.
    const Case cases[] = {
        { { 0, 441 }, 300 },                           // 6000 bpm measured
        { { 0, 44100 * 5 }, 40 },                      // the pause counts as two seconds: 30 bpm
        { { 0, 44100 * 5, 44100 * 5 + 22050 }, 48 },   // average of 2 s (capped) and 0.5 s
    };

    for (const auto& c : cases)
    {
        Metronome metronome;
        metronome.setup (44100.0, 441);
        EXPECT_EQ (tapAt (metronome, c.taps).back(), c.expected) << c.taps.size() << " taps, last at " << c.taps.back();
    }
}

TEST (Metronome, TwoTapsInOneBlockKeepTheTempoInsteadOfDividingByZero)
{
    Metronome metronome;
    metronome.setup (44100.0, 441);
    // 97 is neither the default nor a limit, so a reset to 60 or a clamp to 300 would show.
    metronome.setBpm (97);

    juce::AudioBuffer<float> block (1, 441);
    metronome.clickTapTempo();
    metronome.clickTapTempo();
    metronome.processTapTempo (block);

    EXPECT_EQ (metronome.getBpm(), 97);
    EXPECT_FALSE (metronome.getNeedsBpmUpdate());
}

TEST (Metronome, LeavingTapModeStartsTheNextMeasurementAfresh)
{
    Metronome metronome;
    metronome.setup (44100.0, 441);

    // Taps a quarter of a second apart, which is 240 bpm.
    tapAt (metronome, { 0, 11025, 22050 });
    EXPECT_EQ (metronome.getBpm(), 240);

    metronome.stopTapTempo();
    EXPECT_FALSE (metronome.getIsTappingTempo());

    // A fresh pair 1 s apart gives 60, not a mix with the old 0.25 s intervals.
    const auto tempi = tapAt (metronome, { 0, 44100 });
    // Averaged with the two old intervals, the new one would give (0.25 + 0.25 + 1) / 3 = 0.5 s,
    // or 120 bpm.
    EXPECT_EQ (tempi.back(), 60);
}

TEST (Metronome, VolumeRampsOverOneBlockAndMinus100IsSilence)
{
    auto metronome = std::make_unique<Metronome>();
    metronome->setup (44100.0, 512);

    // A long constant "click" shows the gain of every sample.
    juce::AudioBuffer<float> dc (1, 44100);
    juce::FloatVectorOperations::fill (dc.getWritePointer (0), 0.5f, 44100);
    for (int set = 0; set < 3; ++set)
        metronome->setSoundSet (set, dc, 44100.0, dc, 44100.0);

    // At 40 bpm beats are 66150 samples apart and the sound lasts 44100, so every block checked
    // below lies inside the first click.
    metronome->setBpm (40);
    metronome->startPlaying();

    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    metronome->process (block); // click starts at the last sample
    block.clear();
    metronome->process (block);
    EXPECT_FLOAT_EQ (block.getSample (0, 100), 0.5f);
    EXPECT_FLOAT_EQ (block.getSample (1, 100), 0.5f); // mono sound on both channels

    // The volume set is the volume reported at once; the clicks ramp to it over the next block.
    metronome->setGainValue (-6.0f);
    EXPECT_EQ (metronome->getGainValue(), -6.0f);
    block.clear();
    metronome->process (block);
    EXPECT_EQ (metronome->getGainValue(), -6.0f);

    // -6 dB is a factor of about 0.501, so the level drops from 0.5 to about 0.251.
    const auto target = 0.5f * std::pow (10.0f, -6.0f / 20.0f);
    EXPECT_NEAR (block.getSample (0, 0), 0.5f, 1.0e-6f);
    // One step of the ramp is about 0.0005, so the tolerance lets the last sample stop a step or
    // so short of the target.
    EXPECT_NEAR (block.getSample (0, 511), target, 0.002f);
    for (int i = 1; i < 512; ++i)
        ASSERT_LE (block.getSample (0, i), block.getSample (0, i - 1));

    block.clear();
    metronome->process (block);
    EXPECT_NEAR (block.getSample (0, 0), target, 1.0e-6f);
    EXPECT_NEAR (block.getSample (0, 511), target, 1.0e-6f);

    metronome->setGainValue (-100.0f);
    block.clear();
    metronome->process (block); // ramps down to nothing
    block.clear();
    metronome->process (block);
    // Exactly zero: plain conversion of -100 dB would leave a factor of 0.00001, so the lowest
    // volume has to be treated as off.
    EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);
}

TEST (Metronome, ABlockWithoutSoundStaysFlaggedClear)
{
    auto metronome = makeMetronome (44100.0, 60);
    metronome->startPlaying();

    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    metronome->process (block); // the start click lands at the last sample
    EXPECT_FALSE (block.hasBeenCleared());

    // The impulse sound is 64 samples long: after it, nothing sounds until the next beat.
    for (int i = 0; i < 3; ++i)
    {
        block.clear();
        metronome->process (block);
    }
    // clear() sets this flag and asking the buffer for write access drops it, so it only survives
    // if the engine leaves a silent block alone.
    EXPECT_TRUE (block.hasBeenCleared());
}

TEST (Metronome, ReportsTheVolumeSetWhileStopped)
{
    Metronome metronome;
    metronome.setGainValue (-9.5f);
    EXPECT_EQ (metronome.getGainValue(), -9.5f);
    EXPECT_FALSE (metronome.getIsPlaying());
}

namespace
{
    /** Everything the metronome plays for `numSamples` from a start, with the real click sounds, in blocks
        of the given size; sample 0 is where the first click starts (on the first block's last sample). */
    std::vector<float> renderFromStart (double rate, int bpm, int notesSwitches, int blockSize, int numSamples)
    {
        Metronome metronome;
        metronome.setup (rate, blockSize);
        metronome.setBpm (bpm);
        // With beats 0 and 1 both accented and the rest plain, accent follows accent and click
        // follows accent, so both sounds take part in the comparison.
        metronome.switchDotAccent (1);
        for (int i = 0; i < notesSwitches; ++i)
            metronome.switchNotesValue();
        metronome.startPlaying();

        std::vector<float> out;
        juce::AudioBuffer<float> block (1, blockSize);
        // The blockSize - 1 samples before the first click are cut off below, so they are rendered
        // on top of the wanted length.
        const auto total = numSamples + blockSize - 1;

        while ((int) out.size() < total)
        {
            block.clear();
            metronome.process (block);
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
        }

        // Lines up renders of different block sizes on the first click: blocks of 512 lose 511
        // samples, blocks of one sample lose none.
        out.erase (out.begin(), out.begin() + (blockSize - 1));
        // Whole blocks overshoot the wanted length, so this only ever trims.
        out.resize ((size_t) numSamples);
        return out;
    }
}

TEST (Metronome, EveryClickStartsAtItsSampleWhateverTheBlockSize)
{
    struct Case { double rate; int bpm; int notesSwitches; };
    // Sixteenths at 300 bpm (one every 2205 samples at 44.1 kHz), triplets at 110 bpm with a carried fraction,
    // eighths at 240 bpm at 96 kHz, quarters at 40 bpm.
    const Case cases[] = { { 44100.0, 300, 2 }, { 48000.0, 110, 3 }, { 96000.0, 240, 1 }, { 44100.0, 40, 0 } };

    for (const auto& c : cases)
    {
        const auto length = (int) (3.0 * c.rate);
        // One sample per block is the reference: every click in a block of its own.
        const auto reference = renderFromStart (c.rate, c.bpm, c.notesSwitches, 1, length);

        // 2205 is exactly one sixteenth at 300 bpm and 2206 one sample more, which puts clicks on
        // and just across block edges; 4095 and 4096 can hold two of them.
        for (int blockSize : { 2, 3, 7, 64, 127, 441, 512, 1000, 2205, 2206, 4095, 4096 })
        {
            const auto out = renderFromStart (c.rate, c.bpm, c.notesSwitches, blockSize, length);

            int firstDifference = -1;
            // The samples are compared for exact equality, so a click shifted by one sample or a
            // tail cut short at a block edge shows up.
            for (int i = 0; i < length && firstDifference < 0; ++i)
                if (out[(size_t) i] != reference[(size_t) i])
                    firstDifference = i;

            // Counting from quarters at 0, up to three switches give a note value equal to their
            // number, so it can be passed on directly.
            EXPECT_EQ (firstDifference, -1) << c.bpm << " bpm, " << Metronome::getClicksPerBeat (c.notesSwitches)
                                            << " per beat at " << c.rate << " Hz, blocks of " << blockSize;
        }
    }
}

TEST (Metronome, SixteenthsAt300BpmKeepTheirTempoInLargeBlocks)
{
    for (int blockSize : { 4096, 8192 })
    {
        // makeMetronome announces blocks of 512 to setup, while those processed here are far
        // larger; one of 8192 samples can hold four clicks.
        auto metronome = makeMetronome (44100.0, 300);
        metronome->switchNotesValue();
        metronome->switchNotesValue(); // four per beat: spacing 2205
        metronome->startPlaying();

        Renderer renderer { *metronome, blockSize };
        renderer.run (44100 * 10);

        // 20 clicks a second, each 2205 samples after the one before, from the first block's last sample on.
        ASSERT_EQ ((int) renderer.clicks.size(), (44100 * 10 - blockSize) / 2205 + 1) << "blocks of " << blockSize;
        for (auto interval : renderer.intervals())
            ASSERT_EQ (interval, 2205) << "blocks of " << blockSize;
    }
}

TEST (Metronome, SwitchingTheSoundSetTakesEffectAtTheNextClickWithoutDecoding)
{
    auto metronome = std::make_unique<Metronome>();
    metronome->setup (44100.0, 512);
    // Click and accent get the same level within a set, so the level tells only which set played,
    // whatever the beat.
    installImpulses (*metronome, 1.0f, 1.0f, 0);
    installImpulses (*metronome, 0.75f, 0.75f, 1);
    installImpulses (*metronome, 0.5f, 0.5f, 2);
    metronome->setBpm (120);
    metronome->startPlaying();

    Renderer renderer { *metronome, 512 };
    // Each run of 44100 samples holds two clicks, so clicks 0, 2 and 4 are the first ones after
    // the start and after each switch.
    renderer.run (22050 * 2);
    metronome->switchChosenSound();
    renderer.run (22050 * 2);
    metronome->switchChosenSound();
    renderer.run (22050 * 2);

    ASSERT_GE (renderer.clicks.size(), 6u);
    EXPECT_FLOAT_EQ (renderer.clicks[0].level, 1.0f);
    EXPECT_FLOAT_EQ (renderer.clicks[2].level, 0.75f);
    EXPECT_FLOAT_EQ (renderer.clicks[4].level, 0.5f);

    // The spacing does not notice the switch.
    for (auto interval : renderer.intervals())
        EXPECT_EQ (interval, 22050);
}

TEST (Metronome, RestartingBeginsAgainOnBeatZeroAtTheEndOfTheFirstBlock)
{
    auto metronome = makeMetronome (44100.0, 120);
    metronome->startPlaying();
    Renderer renderer { *metronome, 512 };
    renderer.run (22050 + 3000); // two clicks, the next beat is 2
    metronome->stopPlaying();
    EXPECT_FALSE (metronome->getIsPlaying());

    renderer.clicks.clear();
    // The renderer's position runs on across the stop, so the restart is measured from here.
    const auto restartAt = renderer.position;
    metronome->startPlaying();
    renderer.run (512 * 2);

    ASSERT_EQ (renderer.clicks.size(), 1u);
    EXPECT_EQ (renderer.clicks[0].position, restartAt + 511);
    // Going on with the old bar would have brought beat 2, which has no accent.
    EXPECT_FLOAT_EQ (renderer.clicks[0].level, accentLevel);
    EXPECT_EQ (metronome->getCurrentBeat(), 0);
}

TEST (Metronome, SetupResamplesTheSoundsToTheHostRate)
{
    Metronome metronome;
    // The sounds are there before any setup call, so this is their length as first loaded.
    const auto lengthAt44k = metronome.getClickSound (0).getNumSamples();
    ASSERT_GT (lengthAt44k, 0);

    metronome.setup (88200.0, 512);
    for (int set = 0; set < Metronome::numSoundSets; ++set)
    {
        // Twice the rate needs twice the samples for the same duration.
        EXPECT_EQ (metronome.getClickSound (set).getNumSamples(), lengthAt44k * 2) << set;
        EXPECT_GT (metronome.getAccentSound (set).getNumSamples(), 0) << set;
    }

    metronome.setup (44100.0, 512);
    // Returning to the first rate must bring back the first length, so a change of rate leaves
    // nothing behind in it.
    EXPECT_EQ (metronome.getClickSound (0).getNumSamples(), lengthAt44k);
}
