#include "Recorder.h"

Recorder::Recorder()
{
    backgroundThread.startThread();
}

Recorder::~Recorder()
{
    {
        const juce::ScopedLock sl (writerLock);
        activeWriter.store (nullptr);
    }

    threadedWriter.reset();
    backgroundThread.stopThread (1000);
}

void Recorder::addSamples (const float* const* channels, int numSamples)
{
    const juce::ScopedLock sl (writerLock);

    if (auto* writer = activeWriter.load())
        writer->write (channels, numSamples);
}
