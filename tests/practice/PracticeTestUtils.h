#pragma once

#include "common/ScratchSpace.h"

#include <JuceHeader.h>

#include "modules/QV_core/practice/Recorder.h"

#include <chrono>
#include <thread>
#include <vector>

namespace practice_test
{
    /** A folder of this process's own, removed with its content at the end of the test. */
    using ScratchFolder = scratch::Folder;

    /** Paces a test's audio thread as a sound card would: a third of a second may go in at once, then real
        time, so that the disk thread meets a take as it would in the app, even on a loaded machine (ctest -j). */
    class AudioClock
    {
    public:
        explicit AudioClock (double sampleRate) : rate (sampleRate) {}

        /** Waits until the block that starts at sample `samplesFedSoFar` is due. */
        void waitForBlockAt (juce::int64 samplesFedSoFar) const
        {
            const auto due = (double) (samplesFedSoFar - leadFrames) / rate;
            if (due > 0.0)
                std::this_thread::sleep_until (start + std::chrono::duration_cast<std::chrono::steady_clock::duration> (
                                                           std::chrono::duration<double> (due)));
        }

    private:
        static constexpr juce::int64 leadFrames = 16384;
        double rate;
        std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    };

    /** Sample value i of channel ch of a test take: a distinct, exactly 16-bit value per sample. */
    inline int takeValue (int ch, juce::int64 i)
    {
        return (int) ((i * 37 + ch * 10007) % 60000) - 30000;
    }

    /** Builds block [start, start + n) of the test take as float channels. Each value sits in the
        middle of its 16-bit step, so the writer's quantisation has exactly one right answer. */
    inline void fillTakeBlock (juce::AudioBuffer<float>& block, juce::int64 start)
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (ch, i, ((float) takeValue (ch, start + i) + 0.5f) / 32768.0f);
    }

    /** What a 16-bit file holds for sample i of channel ch of the test take, read back as float. */
    inline float takeValueAsRead (int ch, juce::int64 i)
    {
        return (float) takeValue (ch, i) / 32768.0f;
    }

    inline std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        auto stream = file.createInputStream();

        if (stream == nullptr)
            return {};

        return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (stream.release(), true));
    }
}
