#pragma once

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <optional>

#include "modules/QV_core/practice/PitchMPM.h"

/** Audio-side record of the tuner, owned by the processor base.

    The audio thread feeds every processed block through addData(); while the tuner is on it
    collects a mono signal into a ring and hands every full ring to analysisBuffer for the message
    thread, which runs the pitch detector on it. The hand-over keeps every second captured sample,
    so the window spans the whole ring while the detector keeps the full host rate: the detected
    value is therefore one octave above the played note, which names the same note.

    isDataReady is the hand-over token: the audio thread writes analysisBuffer only while it is
    false, the message thread reads it only while it is true and clears it after the analysis.
*/
struct Tuner
{
    static constexpr int ringSize = 4096;
    static constexpr int analysisSize = 2048;
    static constexpr float silenceThreshold = 0.0001f;

    /** Audio thread, once per block, before any gain or processing of the block. */
    void addData (juce::AudioBuffer<float>& block);

    /** Message thread: analyses the pending window, if any. Returns the detected value in Hz,
        PitchMPM::noPitch for no pitch, or nothing when no new window was waiting. */
    std::optional<float> analysePendingWindow();

    float referencePitch = 440.0f;
    std::array<float, ringSize> ring;
    int ringWriteIndex = 0;
    PitchMPM pitchDetector { analysisSize, 44100.0f };
    juce::AudioBuffer<float> analysisBuffer { 1, analysisSize };
    std::atomic<bool> isSilent { true };
    std::atomic<bool> isOn { false };
    std::atomic<bool> isMuted { false };
    std::atomic<bool> isDataReady { false };

private:
    void handOver();
};
