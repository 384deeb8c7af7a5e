#pragma once

#include "modules/QV_core/processor/HalcyraBuffer.h"

// Click engine of the standalone app: tempo, beats, accents, tap tempo.
class Metronome
{
public:
    Metronome();
    ~Metronome();

    // Stores the host rate and brings the click sounds to it.
    void setup (double sampleRate, int samplesPerBlock);

    int getBpm() const noexcept { return juce::roundToInt (bpm.load()); }
    void setBpm (double newBpm) noexcept { bpm.store (juce::jlimit (minBpm, maxBpm, newBpm)); }
    bool getIsPlaying() const noexcept { return isPlaying.load(); }
    void setIsPlaying (bool shouldPlay) noexcept { isPlaying.store (shouldPlay); }
    bool getIsTappingTempo() const noexcept { return isTappingTempo.load(); }

    // Counts samples between taps and derives the tempo from them; never changes the buffer.
    void processTapTempo (juce::AudioBuffer<float>& buffer);

    // Renders the clicks that fall into this block into a cleared buffer.
    void process (juce::AudioBuffer<float>& buffer);

    static constexpr double minBpm = 40.0;
    static constexpr double maxBpm = 300.0;

private:
    std::atomic<double> bpm { 60.0 };
    std::atomic<int> numBeats { 4 };
    std::atomic<int> noteValue { 0 };
    std::atomic<int> soundIndex { 0 };
    int trainerStep = 10, trainerInterval = 1;
    bool trainerOn = false;
    std::atomic<bool> isPlaying { false };
    std::atomic<bool> isTappingTempo { false };
    double sampleRate = 44100.0;

    HalcyraBuffer click, accent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Metronome)
};
