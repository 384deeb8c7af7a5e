#include "modules/QV_core/practice/Recorder.h"

Recorder::Recorder()
{
    backgroundThread.startThread();
}

Recorder::~Recorder()
{
    stopRecording();
    backgroundThread.stopThread (4000);
}

juce::Result Recorder::startRecording (const juce::File& file, bool)
{
    stopRecording();

    const auto rate = sampleRate.load();

    if (! (rate > 0.0))
        return juce::Result::fail ("The audio device has not been started, so there is no sample rate to record at.");

    if (file == juce::File())
        return juce::Result::fail ("No file was given for the recording.");

    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory())
    {
        const auto created = folder.createDirectory();

        if (created.failed())
            return juce::Result::fail ("Could not create the folder " + folder.getFullPathName() + ": "
                                       + created.getErrorMessage());
    }

    if (file.exists() && ! file.deleteFile())
        return juce::Result::fail ("Could not replace " + file.getFullPathName());

    auto stream = file.createOutputStream (streamBufferSize);

    if (stream == nullptr || stream->failedToOpen())
        return juce::Result::fail ("Could not open " + file.getFullPathName() + " for writing.");

    const auto channels = numChannels.load();
    juce::WavAudioFormat wavFormat;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wavFormat.createWriterFor (stream.get(), rate, (unsigned int) channels, bitsPerSample, {}, 0));

    if (writer == nullptr)
        return juce::Result::fail ("Could not create a WAV writer for " + file.getFullPathName());

    stream.release(); // now owned by the writer

    threadedWriter = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (
        writer.release(), backgroundThread, fifoSizeSamples);

    const juce::ScopedLock sl (writerLock);
    activeNumChannels = channels;
    activeWriter.store (threadedWriter.get());
    return juce::Result::ok();
}

void Recorder::stopRecording()
{
    {
        const juce::ScopedLock sl (writerLock);
        activeWriter.store (nullptr);
        activeNumChannels = 0;
    }

    // Destroyed outside the lock: this flushes the FIFO and writes the final header sizes.
    auto finished = std::move (threadedWriter);
    finished.reset();
}

void Recorder::addSamples (const float* const* data, int numSamples)
{
    const juce::ScopedLock sl (writerLock);

    if (auto* writer = activeWriter.load())
        writer->write (data, numSamples);
}

void Recorder::addSamples (const float* const* data, int numDataChannels, int numSamples)
{
    if (data == nullptr || numDataChannels <= 0 || numSamples <= 0)
        return;

    const juce::ScopedLock sl (writerLock);

    if (auto* writer = activeWriter.load())
    {
        if (numDataChannels >= activeNumChannels)
        {
            writer->write (data, numSamples);
            return;
        }

        for (int ch = 0; ch < activeNumChannels; ++ch)
            channelPointers[(size_t) ch] = data[juce::jmin (ch, numDataChannels - 1)];

        writer->write (channelPointers.data(), numSamples);
    }
}
