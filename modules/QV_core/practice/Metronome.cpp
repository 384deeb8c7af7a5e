#include "Metronome.h"

Metronome::Metronome() = default;

Metronome::~Metronome()
{
    isPlaying.store (false);
}

void Metronome::setup (double newSampleRate, int)
{
    sampleRate = newSampleRate;
}

void Metronome::processTapTempo (juce::AudioBuffer<float>&)
{
}

void Metronome::process (juce::AudioBuffer<float>&)
{
}
