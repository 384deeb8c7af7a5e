#pragma once

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <memory>

#include "modules/QV_core/platform/CheckedFileOutput.h"

/** Captures the processed output into a 16-bit WAV file while the audio keeps running.

    The audio thread only copies each block into the FIFO of a threaded writer; the
    "Recording Thread" drains it to disk. The writer lock is held by the audio thread only for that
    copy and by the message thread only to publish or withdraw the writer, and a writer is never
    destroyed while the audio thread can still see it.

    Every byte of a take is checked on its way to the disk. When the disk fills up (or anything else stops the
    writing) the take has failed: what reached the disk stays, and stopping it cuts the file to the last whole
    frame with a header that says so.
*/
class Recorder
{
public:
    static constexpr int bitsPerSample = 16;
    static constexpr int streamBufferSize = 32768;
    static constexpr int fifoSizeSamples = 32768;
    static constexpr int maxChannels = 8;

    Recorder();
    ~Recorder();

    /** Rate of the next take; a take starts only with a rate above 0. */
    void setSampleRate (double rate) noexcept          { sampleRate.store (rate); }
    double getSampleRate() const noexcept               { return sampleRate.load(); }

    /** Channel count of the next take (a running take keeps its own). */
    void setNumChannels (int channels) noexcept         { numChannels.store (juce::jlimit (1, maxChannels, channels)); }
    int getNumChannels() const noexcept                 { return numChannels.load(); }

    /** Message thread: closes any running take, then starts one into file, replacing it.
        The file's folder is created when missing. The result says why a take did not start. */
    juce::Result startRecording (const juce::File& file, bool unused = false);

    /** Message thread: ends the running take, if any, and finalises its file. Fails when the take could not
        be written completely; the file then holds what reached the disk. */
    juce::Result stopRecording();

    /** Message thread: true once the running take can no longer be written; stop it to keep what it has. */
    bool hasTakeFailed() const noexcept          { return takeOutcome != nullptr && takeOutcome->failed.load(); }
    /** Message thread: whether the last failed write (of a take or its start) found the disk full. */
    bool lastFailureWasDiskFull() const noexcept { return diskWasFull; }

    /** True while a take is running; safe on the audio thread. */
    bool isRecording() const noexcept                   { return activeWriter.load() != nullptr; }

    /** Audio thread: data must hold at least as many channels as the running take. */
    void addSamples (const float* const* data, int numSamples);

    /** Audio thread: as above, but a block with fewer channels than the take repeats its last
        channel into the missing ones, so a channel-count change cannot make the writer read past data. */
    void addSamples (const float* const* data, int numDataChannels, int numSamples);

private:
    std::atomic<double> sampleRate { 0.0 };
    std::atomic<int> numChannels { 1 };
    juce::TimeSliceThread backgroundThread { "Recording Thread" };
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> threadedWriter;
    juce::CriticalSection writerLock;
    std::atomic<juce::AudioFormatWriter::ThreadedWriter*> activeWriter { nullptr };
    int activeNumChannels = 0;                                  // guarded by writerLock
    juce::File takeFile;                                        // message thread
    std::shared_ptr<qv::WriteOutcome> takeOutcome;              // message thread; shared with the take's stream
    bool diskWasFull = false;                                   // message thread
    std::array<const float*, maxChannels> channelPointers {};   // audio thread, under writerLock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Recorder)
};
