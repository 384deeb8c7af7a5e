#pragma once

#include "PitchMPM.h"

// The tuner's capture side: a ring of recent input that feeds the pitch detector.
struct Tuner
{
    static constexpr int ringSize = 4096;
    static constexpr int analysisSize = 2048;

    // Called on the audio thread once per block with the working buffer.
    void addData (juce::AudioBuffer<float>& buffer);

    float referencePitch = 440.0f;
    std::vector<float> ring = std::vector<float> (ringSize, 0.0f);
    int writePosition = 0;
    PitchMPM pitchMPM { analysisSize, 44100.0f, analysisSize };
    juce::AudioBuffer<float> analysisBuffer { 1, analysisSize };

    std::atomic<bool> isSilent { true };
    std::atomic<bool> isOn { false };
    std::atomic<bool> isMuted { false };
    std::atomic<bool> isDataReady { false };
};
