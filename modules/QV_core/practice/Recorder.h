#pragma once

#include <JuceHeader.h>

// Captures the processed output of the standalone app into a WAV file on a background thread.
class Recorder
{
public:
    Recorder();
    ~Recorder();

    void setNumChannels (int newNumChannels) noexcept { numChannels.store (newNumChannels); }
    int getNumChannels() const noexcept { return numChannels.load(); }
    void setSampleRate (double newSampleRate) noexcept { sampleRate.store (newSampleRate); }

    bool isRecording() const noexcept { return activeWriter.load() != nullptr; }

    // Audio thread: hands the samples to the threaded writer while a recording runs.
    void addSamples (const float* const* channels, int numSamples);

private:
    std::atomic<int> numChannels { 1 };
    std::atomic<double> sampleRate { 44100.0 };
    juce::TimeSliceThread backgroundThread { "Recording Thread" };
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> threadedWriter;
    std::atomic<juce::AudioFormatWriter::ThreadedWriter*> activeWriter { nullptr };
    juce::CriticalSection writerLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Recorder)
};
