#pragma once

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

#include "modules/QV_core/platform/CheckedFileOutput.h"

/** Captures the processed output into a 16-bit WAV file while the audio keeps running.

    The audio thread only copies each block into the take's FIFO; the "Recording Thread" drains it to disk. The
    FIFO is sized when the take starts to hold several seconds at the take's rate, so a disk that stalls for a
    while (a USB drive waking up, a busy or a network disk) costs nothing. When it stalls for longer, the blocks
    that do not fit are counted and the disk thread writes as many silent frames in their place: the take keeps
    its timing and says how much it lost.

    The writer lock is held by the audio thread only for the copy and by the message thread only to publish or
    withdraw the take, and a take is never destroyed while the audio thread can still see it.

    Every byte of a take is checked on its way to the disk. When the disk fills up (or anything else stops the
    writing) the take has failed: what reached the disk stays, and finishing it cuts the file to the last whole
    frame with a header that says so.

    Finishing a take (writing out the FIFO, the header, syncing and closing the file) happens on the recording
    thread, so that a stalled disk cannot hold up whoever stops the take unless it chooses to wait.
*/
class Recorder
{
public:
    static constexpr int bitsPerSample = 16;
    static constexpr int streamBufferSize = 32768;
    /** The disk may stall this long without the take losing a sample. */
    static constexpr double stallSecondsWithoutLoss = 5.0;
    /** Room on top of that for what is already waiting, and the chunk being written, when the disk stalls. */
    static constexpr double fifoMarginSeconds = 1.0;
    static constexpr int maxChannels = 8;

    /** Frames per channel of a take's FIFO at this rate. */
    static int fifoFramesFor (double rate) noexcept;

    /** Opens the stream a take's WAV writer writes into, recording failures in the outcome; null when it cannot.
        The recorder's own opens the file with a checked stream; a test may wrap that in one that stalls. */
    using StreamMaker = std::function<std::unique_ptr<juce::OutputStream> (const juce::File&, std::shared_ptr<qv::WriteOutcome>)>;
    static StreamMaker checkedFileStreams();

    Recorder();
    ~Recorder();

    /** Rate of the next take; a take starts only with a rate above 0. */
    void setSampleRate (double rate) noexcept          { sampleRate.store (rate); }
    double getSampleRate() const noexcept               { return sampleRate.load(); }

    /** Channel count of the next take (a running take keeps its own). */
    void setNumChannels (int channels) noexcept         { numChannels.store (juce::jlimit (1, maxChannels, channels)); }
    int getNumChannels() const noexcept                 { return numChannels.load(); }

    /** Message thread, where the audio starts again at this rate (a device restart), after the channel count of
        the next take is set: the rate of the next take. A running take at another rate or channel count ends
        here, finished in the background as a whole file at its own, since a take that went on would mix two;
        getAudioChangeThatEndedTake() then says what changed. One at the same rate and channel count goes on. */
    void audioRestarting (double rate);
    /** Message thread: what changed in the audio when it ended the last take (e.g. "48000 Hz, 2 channels to
        44100 Hz, 2 channels"); empty when nothing did. Cleared when the next take starts. */
    const juce::String& getAudioChangeThatEndedTake() const noexcept { return audioChangeThatEndedTake; }

    /** Message thread, where the audio stops with nothing to follow it (the device stopped or failed, or none is
        open any more): a running take ends here, finished in the background as a whole file, and
        didAudioStopEndTake() then says so. No take starts until the audio starts again (audioRestarting). */
    void audioStopped();
    /** Message thread: whether the audio stopping ended the last take. Cleared when the next take starts. */
    bool didAudioStopEndTake() const noexcept { return audioStopEndedTake; }

    /** Message thread: where the next takes' bytes go. */
    void setStreamMaker (StreamMaker maker)             { streamMaker = maker != nullptr ? std::move (maker) : checkedFileStreams(); }

    /** Message thread: closes any running take (waiting until its file is finished), then starts one into file,
        replacing it. The file's folder is created when missing. The result says why a take did not start. */
    juce::Result startRecording (const juce::File& file, bool unused = false);

    /** Message thread: ends the running take, if any, and waits until its file is finished. Fails when the take
        could not be written completely; the file then holds what reached the disk. */
    juce::Result stopRecording();

    /** Message thread: ends the running take at once; the recording thread finishes its file. Until then
        isFinishingTake() is true; then getLastTakeResult() and getSecondsLostInLastTake() tell how it went. */
    void stopRecordingInBackground();
    /** Message thread: true while a stopped take's file is still being finished. */
    bool isFinishingTake();
    /** Message thread: waits at most timeoutMs (forever when negative) for a stopped take's file to be finished;
        true when it is, or when there was nothing to finish. */
    bool waitForTakeToFinish (int timeoutMs);

    /** Message thread: how the last finished take went: ok, or why it could not be written completely. */
    const juce::Result& getLastTakeResult() const noexcept { return lastTakeResult; }
    /** Message thread: how much of the last finished take the disk was too slow for (silence in the file). */
    juce::int64 getFramesLostInLastTake() const noexcept  { return lastTakeLostFrames; }
    double getSecondsLostInLastTake() const noexcept      { return lastTakeRate > 0.0 ? (double) lastTakeLostFrames / lastTakeRate : 0.0; }

    /** Message thread: true once the running take can no longer be written; stop it to keep what it has. */
    bool hasTakeFailed() const noexcept          { return takeOutcome != nullptr && takeOutcome->failed.load(); }
    /** Message thread: whether the last failed write (of a take or its start) found the disk full. */
    bool lastFailureWasDiskFull() const noexcept { return diskWasFull; }

    /** True while a take is running; safe on the audio thread. */
    bool isRecording() const noexcept                   { return activeTake.load() != nullptr; }

    /** Message thread: frames of the running take that found its FIFO full so far. */
    juce::int64 getFramesLostSoFar() const noexcept;

    /** Audio thread: data must hold at least as many channels as the running take. */
    void addSamples (const float* const* data, int numSamples);

    /** Audio thread: as above, but a block with fewer channels than the take repeats its last
        channel into the missing ones, so a channel-count change cannot make the writer read past data. */
    void addSamples (const float* const* data, int numDataChannels, int numSamples);

private:
    class Take;

    /** Message thread: when the stopped take is finished, takes over its outcome and deletes it. */
    bool collectFinishedTake();

    std::atomic<double> sampleRate { 0.0 };
    std::atomic<int> numChannels { 1 };
    juce::TimeSliceThread backgroundThread { "Recording Thread" };
    StreamMaker streamMaker = checkedFileStreams();             // message thread
    std::unique_ptr<Take> runningTake;                          // message thread
    std::unique_ptr<Take> finishingTake;                        // message thread
    juce::CriticalSection writerLock;
    std::atomic<Take*> activeTake { nullptr };
    int activeNumChannels = 0;                                  // guarded by writerLock
    std::shared_ptr<qv::WriteOutcome> takeOutcome;              // message thread; shared with the take's stream
    bool diskWasFull = false;                                   // message thread
    juce::Result lastTakeResult = juce::Result::ok();           // message thread
    juce::int64 lastTakeLostFrames = 0;                         // message thread
    double lastTakeRate = 0.0;                                  // message thread
    juce::String audioChangeThatEndedTake;                      // message thread
    bool audioStopEndedTake = false;                            // message thread
    std::array<const float*, maxChannels> channelPointers {};   // audio thread, under writerLock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Recorder)
};
