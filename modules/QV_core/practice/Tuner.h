#pragma once

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <optional>
#include <vector>

#include "modules/QV_core/practice/PitchMPM.h"

/** Audio-side record of the tuner, owned by the processor base.

    The audio thread feeds every processed block through addData(); while the tuner is on it collects
    a mono signal at the host rate into a ring and, each time another hopSize samples have come in and
    the message thread has taken the previous window, hands the latest stretch of the ring to
    analysisBuffer. The first window after a fresh start is hopSize samples long; later ones reach back
    as far as the detector can use, about 90 ms at any rate.

    The message thread low-passes that window and keeps every decimation-th sample, decimation being
    the whole number of times 22.05 kHz fits the rate: so the detector always sees 22 to 24 kHz, whose
    2048 samples cover the lowest string several times over, and no partial above the low-pass folds
    back onto the ones that carry the pitch. The detector is told twice that rate, so its value stays
    one octave above the played note as it always was: the display names a note and its octave alike,
    and the 42 Hz floor keeps meaning 21 Hz played.

    isDataReady is the hand-over token: the audio thread writes analysisBuffer only while it is false,
    the message thread reads it only while it is true and clears it after the analysis.
*/
struct Tuner
{
    /** Captured samples between hand-overs, and the length of the first window. */
    static constexpr int hopSize = 4096;
    /** Samples the detector analyses at most, after decimation. */
    static constexpr int analysisSize = 2048;
    static constexpr int maxDecimation = 16;
    /** Decimated samples of history before a window that the low-pass reads. */
    static constexpr int filterGuard = 40;
    /** Captured samples kept: a whole window and the low-pass's history at the highest decimation. */
    static constexpr int historySize = (analysisSize + filterGuard) * maxDecimation;
    static constexpr float silenceThreshold = 0.0001f;

    /** From the processor's preparation, while the audio thread is stopped: the host rate. A new rate
        starts the history afresh, since samples at the old one would blur the next window. */
    void prepare (double sampleRate);

    /** Audio thread, once per block, before any gain or processing of the block. */
    void addData (juce::AudioBuffer<float>& block);

    /** Message thread: analyses the pending window, if any. Returns the detected value in Hz (one octave
        above the played note), PitchMPM::noPitch for no pitch, or nothing when no new window was waiting. */
    std::optional<float> analysePendingWindow();

    /** How many captured samples make one analysed sample at a rate: 2 at 44.1 and 48 kHz, 4 at 88.2 and
        96 kHz, 8 at 176.4 and 192 kHz. */
    static int decimationFor (double sampleRate) noexcept;

    float referencePitch = 440.0f;
    std::array<float, historySize> ring;
    int ringWriteIndex = 0;
    /** Captured samples the ring holds (up to historySize), and those since the last hand-over. */
    int ringFill = 0;
    int capturedSinceHandOver = 0;
    PitchMPM pitchDetector { analysisSize, 44100.0f };
    /** The handed-over window at the host rate, its length and the rate and decimation it was taken at. */
    juce::AudioBuffer<float> analysisBuffer { 1, historySize };
    int analysisLength = 0;
    double analysisRate = 44100.0;
    int analysisDecimation = 2;
    std::atomic<bool> isSilent { true };
    std::atomic<bool> isOn { false };
    std::atomic<bool> isMuted { false };
    std::atomic<bool> isDataReady { false };

private:
    void capture (const float* left, const float* right, int numSamples) noexcept;
    void handOver() noexcept;
    void designLowPass (double sampleRate, int decimation);

    // Audio side.
    double captureRate = 44100.0;
    int captureDecimation = 2;

    // Message side.
    std::vector<float> lowPass;
    double lowPassRate = 0.0;
    int lowPassDecimation = 0;
    std::vector<float> decimated = std::vector<float> ((size_t) analysisSize);
};
