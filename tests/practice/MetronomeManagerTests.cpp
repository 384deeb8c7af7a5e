/*
 * Tests MetronomeManager as the layer between a player's controls and a Metronome: settings go
 * down to the engine, and poll carries clicks and tempo changes back up through callbacks. The
 * tests call poll by hand and feed audio blocks themselves, so nothing waits for real time. They
 * also cover the manager with no engine set, the idle count that ends tap mode, and when the
 * manager's own timer runs.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <vector>

#include "modules/QV_core/practice/MetronomeManager.h"

TEST (MetronomeManager, WithoutAMetronomeEveryCallIsSafeAndGettersFallBack)
{
    MetronomeManager manager;
    int callbacks = 0;
    manager.onMetronomeClick = [&] (int) { ++callbacks; };
    manager.onBpmUpdate = [&] (int) { ++callbacks; };

    manager.startMetronome();
    manager.setBpm (200);
    manager.setNumberOfBeats (7);
    manager.clickTapTempo();
    manager.switchNotesValue();
    manager.switchDotAccent (3);
    manager.switchChosenSound();
    manager.setTrainerJumpValue (5);
    manager.setTrainerIntervalValue (5);
    manager.setTrainerIsOn (true);
    manager.setGainValue (-12.0f);
    manager.poll();
    manager.stopMetronome();

    // These fallbacks belong to the manager and differ from a new engine's values, which are 60
    // bpm, a trainer jump of 10 and an interval of 1. None of the setters above changed them, so
    // nothing is stored for a later engine to pick up here.
    EXPECT_FALSE (manager.getIsMetronomePlaying());
    EXPECT_EQ (manager.getBpm(), 120);
    EXPECT_EQ (manager.getNumberOfBeats(), 4);
    EXPECT_EQ (manager.getNotesValue(), 0);
    EXPECT_FALSE (manager.getDotAccent (3));
    EXPECT_EQ (manager.getChosenSound(), 0);
    EXPECT_EQ (manager.getTrainerJumpValue(), 2);
    EXPECT_EQ (manager.getTrainerIntervalValue(), 2);
    EXPECT_FALSE (manager.getTrainerIsOn());
    EXPECT_EQ (manager.getGainValue(), 0.0f);
    EXPECT_EQ (callbacks, 0);
}

TEST (MetronomeManager, ForwardsSettingsToTheEngine)
{
    Metronome metronome;
    MetronomeManager manager;
    manager.setup (&metronome);

    manager.setBpm (133);
    // Above the engine's limit of 13; reading it back through the manager gives the limited value,
    // not the one asked for.
    manager.setNumberOfBeats (20);
    manager.switchNotesValue();
    // Beat 3 starts without an accent, so one switch turns it on.
    manager.switchDotAccent (3);
    manager.switchChosenSound();
    manager.setTrainerJumpValue (4);
    manager.setTrainerIntervalValue (3);
    manager.setTrainerIsOn (true);
    manager.setGainValue (-12.0f);

    EXPECT_EQ (metronome.getBpm(), 133);
    EXPECT_EQ (manager.getNumberOfBeats(), 13);
    EXPECT_EQ (manager.getNotesValue(), 1);
    EXPECT_TRUE (manager.getDotAccent (3));
    EXPECT_EQ (manager.getChosenSound(), 1);
    EXPECT_EQ (manager.getTrainerJumpValue(), 4);
    EXPECT_EQ (manager.getTrainerIntervalValue(), 3);
    EXPECT_TRUE (manager.getTrainerIsOn());
    EXPECT_EQ (manager.getGainValue(), -12.0f); // what the player set, though nothing plays yet

    manager.startMetronome();
    EXPECT_TRUE (manager.getIsMetronomePlaying());
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    metronome.process (block);
    EXPECT_EQ (manager.getGainValue(), -12.0f);
    manager.stopMetronome();
    EXPECT_FALSE (metronome.getIsPlaying());
}

TEST (MetronomeManager, PollReportsBeatClicksAndAccentsButNotSubdivisions)
{
    Metronome metronome;
    metronome.setup (44100.0, 512);
    metronome.setBpm (240);
    // Beats are 11025 samples apart and clicks about 5512, so a block of 512 never holds two
    // clicks.
    metronome.switchNotesValue(); // two clicks per beat

    MetronomeManager manager;
    manager.setup (&metronome);
    std::vector<std::pair<char, int>> events;
    manager.onMetronomeClick = [&] (int beat) { events.emplace_back ('c', beat); };
    manager.onMetronomeClickAccent = [&] (int beat) { events.emplace_back ('a', beat); };

    manager.startMetronome();
    juce::AudioBuffer<float> block (1, 512);

    // Poll after every block so each click is seen on its own.
    for (int i = 0; i < 44100 * 2 / 512; ++i)
    {
        // 172 blocks make 88064 samples. The first click is at sample 511 and the sixteenth near
        // 83198, while a seventeenth would come near 88711, just after the end.
        block.clear();
        metronome.process (block);
        manager.poll();
    }

    // Two seconds at 240 bpm: eight beats (sixteen clicks), reported as beats only.
    const std::vector<std::pair<char, int>> expected {
        { 'a', 0 }, { 'c', 1 }, { 'c', 2 }, { 'c', 3 }, { 'a', 0 }, { 'c', 1 }, { 'c', 2 }, { 'c', 3 }
    };
    EXPECT_EQ (events, expected);

    // A stopped engine is not polled for clicks.
    manager.stopMetronome();
    events.clear();
    manager.poll();
    EXPECT_TRUE (events.empty());
}

TEST (MetronomeManager, TapModeEndsOneHundredTwentyTicksAfterTheLastTap)
{
    Metronome metronome;
    metronome.setup (44100.0, 441);
    MetronomeManager manager;
    manager.setup (&metronome);

    manager.clickTapTempo();
    for (int i = 0; i < 100; ++i)
        manager.poll();

    // Had the count gone on from the first tap, the 100 polls before this one and those below
    // would together reach the limit, and tap mode would already be over at the first check.
    manager.clickTapTempo(); // restarts the idle count
    for (int i = 0; i < MetronomeManager::tapIdleTicksLimit - 1; ++i)
        manager.poll();
    EXPECT_TRUE (metronome.getIsTappingTempo());

    manager.poll();
    EXPECT_FALSE (metronome.getIsTappingTempo());
}

TEST (MetronomeManager, ReportsAnEngineTempoChangeOnce)
{
    Metronome metronome;
    metronome.setup (44100.0, 441);
    MetronomeManager manager;
    manager.setup (&metronome);
    std::vector<int> updates;
    manager.onBpmUpdate = [&] (int bpm) { updates.push_back (bpm); };

    juce::AudioBuffer<float> block (1, 441);
    manager.clickTapTempo();
    // The block with the first tap and the 49 after it make 50 x 441 = 22050 samples, half a
    // second between taps and so 120 bpm.
    metronome.processTapTempo (block);
    for (int i = 0; i < 49; ++i)
        metronome.processTapTempo (block);
    manager.clickTapTempo();
    metronome.processTapTempo (block);

    manager.poll();
    // The second poll finds the change already reported, which keeps the list at one entry.
    manager.poll();
    ASSERT_EQ (updates.size(), 1u);
    EXPECT_EQ (updates[0], 120);
}

TEST (MetronomeManager, PollsFromItsOwnTimerOnlyWhilePlayingOrCountingTaps)
{
    Metronome metronome;
    MetronomeManager manager;
    manager.setup (&metronome);
    EXPECT_FALSE (manager.isTimerRunning()) << "a silent metronome raises no flag: nothing to poll";

    manager.startMetronome();
    ASSERT_TRUE (manager.isTimerRunning());
    EXPECT_EQ (manager.getTimerInterval(), 1000 / MetronomeManager::pollRateHz);
    manager.poll();
    EXPECT_TRUE (manager.isTimerRunning()) << "still playing";

    manager.stopMetronome();
    manager.poll();
    EXPECT_FALSE (manager.isTimerRunning()) << "the first poll after the stop ends the polling";

    manager.clickTapTempo();
    EXPECT_TRUE (manager.isTimerRunning()) << "a tap needs the poll that ends tap mode";
    // The limit in the loop condition keeps the test from running forever if tap mode did not end.
    for (int i = 0; i < MetronomeManager::tapIdleTicksLimit && metronome.getIsTappingTempo(); ++i)
        manager.poll();
    EXPECT_FALSE (metronome.getIsTappingTempo());
    EXPECT_FALSE (manager.isTimerRunning());
}

TEST (MetronomeManager, PointedAtAPlayingMetronomeItPolls)
{
    Metronome metronome;
    metronome.startPlaying();
    MetronomeManager manager;
    EXPECT_FALSE (manager.isTimerRunning());
    // Playing began before the manager knew the engine, so setup itself has to notice it and start
    // the timer.
    manager.setup (&metronome);
    EXPECT_TRUE (manager.isTimerRunning());
}
