#include "modules/QV_core/practice/Recorder.h"

#include <cerrno>
#include <cmath>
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

//==============================================================================
// One take from its start until its file is finished. The audio thread pushes blocks into the FIFO under the
// recorder's writer lock; the recording thread drains it into the WAV writer and, once the take is stopped,
// finishes the file.
//
// Blocks that find the FIFO full are lost, but never silently: the audio thread counts them and, before the next
// frames it can keep, leaves a note of how many frames went missing at that point of the stream. The drain
// writes that many silent frames there, so everything after the gap stays in time.
class Recorder::Take final : public juce::TimeSliceClient
{
public:
    Take (std::unique_ptr<juce::AudioFormatWriter> wavWriter, int channels, double rate, juce::File takeFile,
          std::shared_ptr<qv::WriteOutcome> takeOutcome)
        : numChannels (channels), sampleRate (rate), fifoFrames (fifoFramesFor (rate)), file (std::move (takeFile)),
          outcome (std::move (takeOutcome)), writer (std::move (wavWriter)), fifo (fifoFrames),
          fifoBuffer (channels, fifoFrames), silence (channels, drainChunk)
    {
        silence.clear();
    }

    //==========================================================================
    // Audio thread, under the writer lock.
    void push (const float* const* data, int numSamples) noexcept
    {
        const auto free = fifo.getFreeSpace();
        auto toKeep = juce::jmin (numSamples, free);

        // The gap goes ahead of the frames that follow it; without room for its note they are lost as well.
        if (toKeep > 0 && framesMissing > 0)
        {
            if (gapNotes.getFreeSpace() == 0)
                toKeep = 0;
            else
            {
                const auto scope = gapNotes.write (1);
                gaps[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = { framesPushed, framesMissing };
                framesMissing = 0;
            }
        }

        if (toKeep > 0)
        {
            const auto scope = fifo.write (toKeep);

            for (int ch = 0; ch < numChannels; ++ch)
            {
                if (scope.blockSize1 > 0)
                    fifoBuffer.copyFrom (ch, scope.startIndex1, data[ch], scope.blockSize1);
                if (scope.blockSize2 > 0)
                    fifoBuffer.copyFrom (ch, scope.startIndex2, data[ch] + scope.blockSize1, scope.blockSize2);
            }

            framesPushed += toKeep;
        }

        if (const auto lost = numSamples - toKeep; lost > 0)
        {
            framesMissing += lost;
            framesLost.fetch_add (lost);
        }
    }

    // Message thread, under the writer lock, once the audio thread can no longer push: what was lost at the very
    // end has no frames after it to carry its note, so it goes at the end of the file.
    void requestFinish() noexcept
    {
        framesMissingAtEnd = framesMissing;
        framesMissing = 0;
        stopRequested.store (true);
    }

    //==========================================================================
    // Recording thread.
    int useTimeSlice() override
    {
        if (finished.load())
            return -1;

        // Read before draining: every frame pushed before the stop is then in the FIFO.
        const auto stopping = stopRequested.load();
        drain();

        if (! stopping)
            return drainIntervalMs;

        writeSilence (framesMissingAtEnd);
        finish();
        return -1; // the thread lets go of a finished take
    }

    //==========================================================================
    // Any thread.
    bool isFinished() const noexcept { return finished.load(); }
    bool waitUntilFinished (int timeoutMs) { return finished.load() || finishedEvent.wait ((double) timeoutMs) || finished.load(); }
    juce::int64 getFramesLost() const noexcept { return framesLost.load(); }

    // Message thread, once finished.
    const juce::Result& getResult() const noexcept { return result; }
    double getSampleRate() const noexcept { return sampleRate; }
    bool outcomeWasDiskFull() const noexcept { return outcome->diskWasFull(); }

    const int numChannels;

private:
    static constexpr int drainChunk = 8192;
    static constexpr int drainIntervalMs = 10;
    static constexpr int maxGapNotes = 64;

    struct Gap
    {
        juce::int64 atFrame = 0;  // frames pushed before it
        juce::int64 frames = 0;
    };

    // Writes everything waiting, each gap's silence at its place.
    void drain()
    {
        for (;;)
        {
            // The frames first: a gap noted before them is then visible too.
            const auto ready = fifo.getNumReady();

            while (gapNotes.getNumReady() > 0)
            {
                const auto& gap = gaps[(size_t) nextGapIndex()];
                if (gap.atFrame > framesDrained)
                    break;
                writeSilence (gap.frames);
                gapNotes.finishedRead (1);
            }

            if (ready == 0)
                return;

            auto toWrite = juce::jmin (ready, drainChunk);

            if (gapNotes.getNumReady() > 0)
                toWrite = (int) juce::jmin ((juce::int64) toWrite, gaps[(size_t) nextGapIndex()].atFrame - framesDrained);

            int start1, size1, start2, size2;
            fifo.prepareToRead (toWrite, start1, size1, start2, size2);

            // Frames leave the FIFO only once written: while the disk stalls they still count against its room.
            write (fifoBuffer, start1, size1);
            write (fifoBuffer, start2, size2);
            fifo.finishedRead (size1 + size2);
            framesDrained += size1 + size2;
        }
    }

    int nextGapIndex() const
    {
        int start1, size1, start2, size2;
        gapNotes.prepareToRead (1, start1, size1, start2, size2);
        return size1 > 0 ? start1 : start2;
    }

    void write (const juce::AudioBuffer<float>& source, int start, int numFrames)
    {
        // A stream that failed takes nothing more; the FIFO is still drained so the audio thread is not held up.
        if (numFrames > 0 && ! outcome->failed.load())
            writer->writeFromAudioSampleBuffer (source, start, numFrames);
    }

    void writeSilence (juce::int64 numFrames)
    {
        while (numFrames > 0)
        {
            const auto chunk = (int) juce::jmin (numFrames, (juce::int64) drainChunk);
            write (silence, 0, chunk);
            numFrames -= chunk;
        }
    }

    void finish()
    {
        // Writes the final header sizes, then the checked stream syncs and closes the file.
        writer.reset();

        if (outcome->failed.load())
        {
            auto message = "The take could not be written completely (" + outcome->describe() + ")";

            if (const auto cut = finishCutShortWav (file); cut.failed())
                message << "; what reached the disk could not be kept: " << cut.getErrorMessage();
            else
                message << "; " << file.getFullPathName() << " keeps what reached the disk";

            result = juce::Result::fail (message);
        }

        finished.store (true);
        finishedEvent.signal();
    }

    const double sampleRate;
    const int fifoFrames;
    const juce::File file;
    const std::shared_ptr<qv::WriteOutcome> outcome;
    std::unique_ptr<juce::AudioFormatWriter> writer;         // recording thread

    juce::AbstractFifo fifo;
    juce::AudioBuffer<float> fifoBuffer;
    juce::AbstractFifo gapNotes { maxGapNotes };
    std::array<Gap, (size_t) maxGapNotes> gaps {};
    juce::AudioBuffer<float> silence;

    juce::int64 framesPushed = 0;                            // audio thread
    juce::int64 framesMissing = 0;                           // audio thread; lost since the last note
    std::atomic<juce::int64> framesLost { 0 };
    juce::int64 framesMissingAtEnd = 0;                      // written before stopRequested, read after it
    std::atomic<bool> stopRequested { false };

    juce::int64 framesDrained = 0;                           // recording thread
    juce::Result result = juce::Result::ok();                // recording thread until finished
    std::atomic<bool> finished { false };
    juce::WaitableEvent finishedEvent { true };

    JUCE_DECLARE_NON_COPYABLE (Take)
};

//==============================================================================
int Recorder::fifoFramesFor (double rate) noexcept
{
    return (int) std::ceil (juce::jmax (1.0, rate) * (stallSecondsWithoutLoss + fifoMarginSeconds));
}

Recorder::StreamMaker Recorder::checkedFileStreams()
{
    return [] (const juce::File& file, std::shared_ptr<qv::WriteOutcome> outcome) -> std::unique_ptr<juce::OutputStream>
    {
        // Kept even when its folder is deleted during the take: the bytes go back under the name at the end.
        auto stream = std::make_unique<qv::CheckedFileOutputStream> (file, (size_t) streamBufferSize, std::move (outcome), true);
        if (! stream->openedOk())
            return {};
        return stream;
    };
}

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

    auto outcome = std::make_shared<qv::WriteOutcome>();
    auto stream = streamMaker (file, outcome);

    if (stream == nullptr)
    {
        diskWasFull = outcome->diskWasFull();
        return juce::Result::fail ("Could not open " + file.getFullPathName() + " for writing: " + outcome->describe());
    }

    const auto channels = numChannels.load();
    juce::WavAudioFormat wavFormat;
    auto* takeStream = stream.get();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wavFormat.createWriterFor (takeStream, rate, (unsigned int) channels, bitsPerSample, {}, 0));

    if (writer == nullptr)
        return juce::Result::fail ("Could not create a WAV writer for " + file.getFullPathName());

    stream.release(); // now owned by the writer

    // The header goes to the disk at once: a disk that is already full refuses the take now, not silently later.
    takeStream->flush();

    if (outcome->failed.load())
    {
        writer.reset();
        file.deleteFile();
        diskWasFull = outcome->diskWasFull();
        return juce::Result::fail ("Could not write " + file.getFullPathName() + ": " + outcome->describe());
    }

    // The FIFO is allocated here, on the message thread, never on the audio thread.
    runningTake = std::make_unique<Take> (std::move (writer), channels, rate, file, outcome);
    takeOutcome = std::move (outcome);
    backgroundThread.addTimeSliceClient (runningTake.get());

    audioChangeThatEndedTake.clear();
    audioStopEndedTake = false;

    const juce::ScopedLock sl (writerLock);
    activeNumChannels = channels;
    activeTake.store (runningTake.get());
    return juce::Result::ok();
}

void Recorder::audioRestarting (double rate)
{
    setSampleRate (rate);

    if (runningTake == nullptr)
        return;

    const auto channels = numChannels.load();
    const auto takeRate = runningTake->getSampleRate();
    const auto takeChannels = runningTake->numChannels;

    // Device rates are whole numbers of hertz; anything further off is another rate.
    if (std::abs (takeRate - rate) < 1.0e-6 && takeChannels == channels)
        return;

    const auto describe = [] (double r, int c) { return juce::String (r, 0) + " Hz, " + juce::String (c) + (c == 1 ? " channel" : " channels"); };
    audioChangeThatEndedTake = describe (takeRate, takeChannels) + " to " + describe (rate, channels);
    stopRecordingInBackground();
}

void Recorder::audioStopped()
{
    // Without audio there is no rate to record at: a take started now would stay empty.
    setSampleRate (0.0);

    if (runningTake == nullptr)
        return;

    audioStopEndedTake = true;
    audioChangeThatEndedTake.clear();
    stopRecordingInBackground();
}

void Recorder::stopRecordingInBackground()
{
    if (runningTake == nullptr)
        return;

    {
        const juce::ScopedLock sl (writerLock);
        activeTake.store (nullptr);
        activeNumChannels = 0;
        runningTake->requestFinish();
    }

    // A take stopped before the one before it was finished cannot happen: starting waits for that.
    jassert (finishingTake == nullptr);
    finishingTake = std::move (runningTake);
    takeOutcome.reset();
    backgroundThread.moveToFrontOfQueue (finishingTake.get());
}

bool Recorder::collectFinishedTake()
{
    if (finishingTake == nullptr)
        return true;

    if (! finishingTake->isFinished())
        return false;

    // Returns once the recording thread has let go of it.
    backgroundThread.removeTimeSliceClient (finishingTake.get());
    lastTakeResult = finishingTake->getResult();
    lastTakeLostFrames = finishingTake->getFramesLost();
    lastTakeRate = finishingTake->getSampleRate();
    diskWasFull = lastTakeResult.failed() && finishingTake->outcomeWasDiskFull();
    finishingTake.reset();
    return true;
}

bool Recorder::isFinishingTake()
{
    return ! collectFinishedTake();
}

bool Recorder::waitForTakeToFinish (int timeoutMs)
{
    if (finishingTake != nullptr)
        finishingTake->waitUntilFinished (timeoutMs);

    return collectFinishedTake();
}

juce::Result Recorder::stopRecording()
{
    const auto hadTake = runningTake != nullptr || finishingTake != nullptr;
    stopRecordingInBackground();
    waitForTakeToFinish (-1);
    return hadTake ? lastTakeResult : juce::Result::ok();
}

juce::int64 Recorder::getFramesLostSoFar() const noexcept
{
    return runningTake != nullptr ? runningTake->getFramesLost() : 0;
}

void Recorder::addSamples (const float* const* data, int numSamples)
{
    if (data == nullptr || numSamples <= 0)
        return;

    const juce::ScopedLock sl (writerLock);

    if (auto* take = activeTake.load())
        take->push (data, numSamples);
}

void Recorder::addSamples (const float* const* data, int numDataChannels, int numSamples)
{
    if (data == nullptr || numDataChannels <= 0 || numSamples <= 0)
        return;

    const juce::ScopedLock sl (writerLock);

    if (auto* take = activeTake.load())
    {
        if (numDataChannels >= activeNumChannels)
        {
            take->push (data, numSamples);
            return;
        }

        for (int ch = 0; ch < activeNumChannels; ++ch)
            channelPointers[(size_t) ch] = data[juce::jmin (ch, numDataChannels - 1)];

        take->push (channelPointers.data(), numSamples);
    }
}
