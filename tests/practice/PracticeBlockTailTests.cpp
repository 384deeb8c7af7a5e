/*
 * Passes blocks through qv::recordThenMixClicks to check that a take gets the output without the
 * clicks, that an idle recorder and metronome change nothing, and that clicks and tap tempo work
 * through the same call. Each block is filled or cleared, handed over, and examined in place
 * afterwards. The recording test also stops its take and reads the file back against the known
 * test signal.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "modules/QV_core/practice/PracticeBlockTail.h"
#include "practice/PracticeTestUtils.h"

using namespace practice_test;

TEST (PracticeBlockTail, TakesHoldTheOutputWhileTheOutputAlsoGetsTheClicks)
{
    ScratchFolder scratch;
    const auto file = scratch.folder.getChildFile ("take.wav");

    Recorder recorder;
    recorder.setSampleRate (44100.0);
    recorder.setNumChannels (2);

    Metronome metronome;
    metronome.setup (44100.0, 512);
    metronome.setBpm (300); // a click every 8820 samples
    metronome.startPlaying();

    HalcyraBuffer clickBuffer;
    clickBuffer.setBufferConfig (512, 2);

    ASSERT_TRUE (recorder.startRecording (file).wasOk());

    juce::AudioBuffer<float> output (2, 512);
    double clickEnergy = 0.0;
    const int numBlocks = 100;
    const AudioClock clock (44100.0);

    for (int b = 0; b < numBlocks; ++b)
    {
        fillTakeBlock (output, (juce::int64) b * 512);
        clock.waitForBlockAt ((juce::int64) b * 512);
        qv::recordThenMixClicks (recorder, metronome, clickBuffer, output);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                // fillTakeBlock puts each sample half a 16-bit step above what the file gives
                // back, so adding that half step restores the dry sample: -30000 goes out as
                // -29999.5 / 32768. These values are exact in float, so the difference is the
                // click alone.
                const auto difference = output.getSample (ch, i) - (takeValueAsRead (ch, b * 512 + i) + 0.5f / 32768.0f);
                clickEnergy += (double) difference * difference;
            }
    }

    recorder.stopRecording();

    // The output carries the clicks (several of them in 51200 samples) on both channels...
    EXPECT_GT (clickEnergy, 1.0);

    // ...and the take is exactly the output as it was before they were added.
    auto reader = openWav (file);
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->lengthInSamples, numBlocks * 512);
    juce::AudioBuffer<float> take (2, numBlocks * 512);
    reader->read (&take, 0, numBlocks * 512, 0, true, true);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numBlocks * 512; ++i)
            ASSERT_EQ (take.getSample (ch, i), takeValueAsRead (ch, i)) << ch << " " << i;
}

TEST (PracticeBlockTail, WithoutMetronomeOrTakeTheOutputIsUntouched)
{
    Recorder recorder;
    Metronome metronome;
    HalcyraBuffer clickBuffer;

    juce::AudioBuffer<float> output (1, 256);
    fillTakeBlock (output, 0);
    juce::AudioBuffer<float> before;
    before.makeCopyOf (output);

    qv::recordThenMixClicks (recorder, metronome, clickBuffer, output);

    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (output.getSample (0, i), before.getSample (0, i));
}

TEST (PracticeBlockTail, ClicksFillAnOutputFlaggedClearAndTapTempoCounts)
{
    Recorder recorder;
    Metronome metronome;
    metronome.setup (44100.0, 441);
    metronome.startPlaying();
    HalcyraBuffer clickBuffer;

    juce::AudioBuffer<float> output (2, 441);
    // clear() also sets the buffer's cleared flag, by which JUCE treats the content as silence, so
    // mixing clicks in has to reset it.
    output.clear();
    qv::recordThenMixClicks (recorder, metronome, clickBuffer, output);
    EXPECT_FALSE (output.hasBeenCleared()); // the start click lands on the last sample

    // Taps 0.5 s apart through the block tail give 120 bpm.
    metronome.clickTapTempo();
    // 50 blocks of 441 samples are 22050 samples, half a second at 44100 Hz, and 60 / 0.5 is 120.
    // The loop is unpaced, so the interval comes from samples processed, not from wall time.
    for (int b = 0; b < 50; ++b)
    {
        output.clear();
        qv::recordThenMixClicks (recorder, metronome, clickBuffer, output);
    }
    metronome.clickTapTempo();
    output.clear();
    qv::recordThenMixClicks (recorder, metronome, clickBuffer, output);
    EXPECT_EQ (metronome.getBpm(), 120);
}
