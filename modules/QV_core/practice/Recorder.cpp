#include "modules/QV_core/practice/Recorder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
juce::uint32 readLittleEndian32 (const juce::uint8* bytes) noexcept
{
    return (juce::uint32) bytes[0] | ((juce::uint32) bytes[1] << 8) | ((juce::uint32) bytes[2] << 16)
         | ((juce::uint32) bytes[3] << 24);
}

// A take whose writing stopped early holds fewer frames than its header may claim, perhaps part of a frame at
// the end. Cuts it to its last whole frame and writes the sizes of what is there into the RIFF and data
// chunks, so that every reader sees exactly the frames that reached the disk. Overwriting the header needs
// no new room on a full disk.
juce::Result finishCutShortWav (const juce::File& file)
{
    juce::HeapBlock<juce::uint8> header (4096, true);
    const auto fileSize = file.getSize();
    juce::int64 headerBytes = 0;

    if (juce::FileInputStream in (file); in.openedOk())
        headerBytes = in.read (header.get(), 4096);

    if (headerBytes < 12 || std::memcmp (header.get(), "RIFF", 4) != 0 || std::memcmp (header.get() + 8, "WAVE", 4) != 0)
        return juce::Result::fail ("the file has no WAV header");

    juce::int64 dataStart = -1;
    int blockAlign = 0;

    for (juce::int64 offset = 12; offset + 8 <= headerBytes;)
    {
        const auto* chunk = header.get() + offset;
        const auto size = (juce::int64) readLittleEndian32 (chunk + 4);

        if (std::memcmp (chunk, "fmt ", 4) == 0 && offset + 8 + 14 <= headerBytes)
            blockAlign = (int) chunk[8 + 12] | ((int) chunk[8 + 13] << 8);

        if (std::memcmp (chunk, "data", 4) == 0)
        {
            dataStart = offset + 8;
            break;
        }

        offset += 8 + size + (size & 1);
    }

    if (dataStart < 0 || blockAlign <= 0)
        return juce::Result::fail ("the WAV header has no format or data chunk");

    const auto frames = juce::jmax ((juce::int64) 0, fileSize - dataStart) / blockAlign;
    const auto dataBytes = frames * blockAlign;
    const auto newSize = dataStart + dataBytes;

    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return juce::Result::fail (juce::String ("the file cannot be opened: ") + juce::String (std::strerror (errno)));

    const auto putSize = [fd] (juce::int64 at, juce::int64 value)
    {
        juce::uint8 bytes[4];
        for (int i = 0; i < 4; ++i)
            bytes[i] = (juce::uint8) (((juce::uint64) value >> (8 * i)) & 0xff);
        return ::pwrite (fd, bytes, 4, (off_t) at) == 4;
    };

    auto ok = ::ftruncate (fd, (off_t) newSize) == 0 && putSize (4, newSize - 8) && putSize (dataStart - 4, dataBytes);
    ok = ::fsync (fd) == 0 && ok;
    const auto error = errno;
    ::close (fd);

    return ok ? juce::Result::ok() : juce::Result::fail (juce::String ("the header cannot be written: ") + juce::String (std::strerror (error)));
}
} // namespace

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

    // Kept even when its folder is deleted during the take: the bytes go back under the name at the end.
    auto outcome = std::make_shared<qv::WriteOutcome>();
    auto stream = std::make_unique<qv::CheckedFileOutputStream> (file, (size_t) streamBufferSize, outcome, true);

    if (! stream->openedOk())
    {
        diskWasFull = outcome->diskWasFull();
        return juce::Result::fail ("Could not open " + file.getFullPathName() + " for writing: " + outcome->describe());
    }

    const auto channels = numChannels.load();
    juce::WavAudioFormat wavFormat;
    auto* checkedStream = stream.get();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wavFormat.createWriterFor (checkedStream, rate, (unsigned int) channels, bitsPerSample, {}, 0));

    if (writer == nullptr)
        return juce::Result::fail ("Could not create a WAV writer for " + file.getFullPathName());

    stream.release(); // now owned by the writer

    // The header goes to the disk at once: a disk that is already full refuses the take now, not silently later.
    checkedStream->flush();

    if (outcome->failed.load())
    {
        writer.reset();
        file.deleteFile();
        diskWasFull = outcome->diskWasFull();
        return juce::Result::fail ("Could not write " + file.getFullPathName() + ": " + outcome->describe());
    }

    threadedWriter = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (
        writer.release(), backgroundThread, fifoSizeSamples);
    takeFile = file;
    takeOutcome = std::move (outcome);

    const juce::ScopedLock sl (writerLock);
    activeNumChannels = channels;
    activeWriter.store (threadedWriter.get());
    return juce::Result::ok();
}

juce::Result Recorder::stopRecording()
{
    {
        const juce::ScopedLock sl (writerLock);
        activeWriter.store (nullptr);
        activeNumChannels = 0;
    }

    // Destroyed outside the lock: this flushes the FIFO, writes the final header sizes and syncs the file.
    auto finished = std::move (threadedWriter);
    finished.reset();

    const auto outcome = std::move (takeOutcome);

    if (outcome == nullptr || ! outcome->failed.load())
        return juce::Result::ok();

    diskWasFull = outcome->diskWasFull();
    auto message = "The take could not be written completely (" + outcome->describe() + ")";

    if (const auto cut = finishCutShortWav (takeFile); cut.failed())
        message << "; what reached the disk could not be kept: " << cut.getErrorMessage();
    else
        message << "; " << takeFile.getFullPathName() << " keeps what reached the disk";

    return juce::Result::fail (message);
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
