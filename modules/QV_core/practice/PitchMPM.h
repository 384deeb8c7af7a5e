#pragma once

#include <JuceHeader.h>

// McLeod pitch detector used by the tuner.
class PitchMPM
{
public:
    PitchMPM (int windowSize = 2048, float sampleRate = 44100.0f, int maxLag = 2048);
    ~PitchMPM() = default;

    void setSampleRate (float newSampleRate) noexcept { sampleRate = newSampleRate; }
    float getSampleRate() const noexcept { return sampleRate; }
    int getWindowSize() const noexcept { return windowSize; }
    int getMaxLag() const noexcept { return maxLag; }

private:
    int windowSize;
    float sampleRate;
    int maxLag;
    std::vector<float> nsdf;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchMPM)
};
