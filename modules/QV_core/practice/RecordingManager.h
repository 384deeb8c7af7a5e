#pragma once

#include <JuceHeader.h>

#include <functional>

#include "modules/QV_core/practice/Recorder.h"

class SettingsManager;

/** Editor-side front end of the recorder.

    Every take goes into one temporary WAV file; when the user confirms a name, the take is copied
    into the recording folder as WAV or encoded there as Ogg Vorbis, as the settings say.

    A save is whole or it is not there: the file is written under a passing name beside its target, every
    write checked and synced, its size or frame count compared with the take, and only then given its name.
    A failed save leaves nothing under the chosen name and the take where it was, for the next attempt.

    The two settings are read through readStringSetting / readBoolSetting at the moment of saving,
    so the owner can wire them to the settings store (or a test can feed them directly). Until they
    are assigned, the folder reads as "" (the default folder is used) and the format as WAV.
*/
class RecordingManager
{
public:
    static constexpr int oggStreamBufferSize = 16384;
    static constexpr size_t copyBufferSize = 65536;
    /** Name used when the typed name has no usable character left. */
    static constexpr const char* fallbackName = "recording";

    /** The temporary take: the user's application-data folder / "Application Support" / "TmpRec.wav". */
    static juce::File getDefaultTemporaryFile();

    /** Where takes go when no folder is set: Documents / "Tessik Audio" / "_Riff ideas". */
    static juce::File getDefaultRecordingFolder();

    /** Turns a typed name into one plain file name inside the folder: no separators, no leading
        dots or tildes (so "..", "~/x" or "/x" cannot leave the folder), no characters that
        file systems refuse. An empty result becomes fallbackName. */
    static juce::String makeSafeFileName (const juce::String& typedName);

    explicit RecordingManager (juce::File temporaryFile = getDefaultTemporaryFile());

    void setup (Recorder* recorderToUse) noexcept           { recorder = recorderToUse; }

    /** Reads "rec-folder-dir" and "rec-ogg-format" from this store from now on; the store must
        outlive the manager (the process-wide store does). */
    void readSettingsFrom (SettingsManager& store);
    Recorder* getRecorder() const noexcept                  { return recorder; }

    /** Starts a take on the temporary file; fails when no recorder is set up, the last take's file is still
        being finished, or the take cannot start. A take that did not start leaves nothing to save, whatever an
        older take left in the temporary file. */
    juce::Result startRecording();
    /** Ends the take and waits for its file; fails when it could not be written completely (the temporary file
        keeps what could). */
    juce::Result stopRecording();
    /** Ends the take at once; its file is finished in the background (see isFinishingTake). */
    void stopRecordingInBackground();
    /** True while the stopped take's file is still being finished: it cannot be saved yet. */
    bool isFinishingTake();
    /** Waits at most timeoutMs for the stopped take's file; true once it is finished. */
    bool waitForTakeToFinish (int timeoutMs);
    /** Once finished: ok, or why the take could not be written completely. */
    juce::Result getFinishedTakeResult();
    /** Once finished: seconds of the take the disk was too slow for, silent in the file. */
    double getSecondsLostInTake() const noexcept           { return recorder != nullptr ? recorder->getSecondsLostInLastTake() : 0.0; }
    /** True once the running take can no longer be written: it should be stopped. */
    bool takeHasFailed() const noexcept                     { return recorder != nullptr && recorder->hasTakeFailed(); }
    /** True while a take runs; false once anything (the stop, or the audio device restarting) ended it. */
    bool isRecording() const noexcept                       { return recorder != nullptr && recorder->isRecording(); }
    /** What changed when an audio device restart ended the last take, e.g. "48000 Hz, 2 channels to 44100 Hz,
        2 channels"; empty when the take ended otherwise. */
    juce::String getAudioChangeThatEndedTake() const        { return recorder != nullptr ? recorder->getAudioChangeThatEndedTake() : juce::String(); }
    /** The audio stopped with nothing to follow it: a running take ends there (see Recorder::audioStopped). */
    void audioStopped()                                     { if (recorder != nullptr) recorder->audioStopped(); }
    /** Whether an audio device runs to record from: none before one started, nor once the audio stopped. */
    bool hasAudioToRecord() const noexcept                  { return recorder != nullptr && recorder->getSampleRate() > 0.0; }
    /** Whether the audio stopping ended the last take. */
    bool didAudioStopEndTake() const noexcept               { return recorder != nullptr && recorder->didAudioStopEndTake(); }

    /** Saves the take under name in the recording folder (creating the folder when missing);
        a taken name gets "_1", "_2", ... On success lastSavedFile is the new file. */
    juce::Result saveToFile (juce::StringRef name);

    /** Encodes the take into target as Ogg Vorbis (lowest quality option, 16-bit source). */
    juce::Result encodeAndSaveToOggFile (const juce::File& target);

    /** Whether the last failure of a take, its start or a save came from a full disk. */
    bool lastFailureWasDiskFull() const noexcept            { return diskWasFull; }

    /** The folder saveToFile writes into with the current settings. */
    juce::File getRecordingFolder() const;
    bool getSaveAsOgg() const;

    const juce::File& getTemporaryFile() const noexcept     { return tempFile; }
    const juce::File& getLastSavedFile() const noexcept     { return lastSavedFile; }

    std::function<juce::String (const juce::String& key)> readStringSetting;
    std::function<bool (const juce::String& key)> readBoolSetting;

private:
    // Writes target through a passing name in its folder: write (into the file it is given), then check,
    // then the name. Anything short of that removes the passing file.
    juce::Result saveWhole (const juce::File& target, const std::function<juce::Result (const juce::File&)>& write,
                            const std::function<juce::Result (const juce::File&)>& check);
    juce::Result copyTakeTo (const juce::File& target);

    juce::AudioFormatManager formatManager;
    Recorder* recorder = nullptr;
    juce::File tempFile;
    juce::File lastSavedFile;
    bool takeDidNotStart = false;
    bool diskWasFull = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingManager)
};
