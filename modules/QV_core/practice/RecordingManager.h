#pragma once

#include <JuceHeader.h>

#include <functional>

#include "modules/QV_core/practice/Recorder.h"

class SettingsManager;

/** Editor-side front end of the recorder.

    Every take goes into one temporary WAV file; when the user confirms a name, the take is copied
    into the recording folder as WAV or encoded there as Ogg Vorbis, as the settings say.

    The two settings are read through readStringSetting / readBoolSetting at the moment of saving,
    so the owner can wire them to the settings store (or a test can feed them directly). Until they
    are assigned, the folder reads as "" (the default folder is used) and the format as WAV.
*/
class RecordingManager
{
public:
    static constexpr int oggStreamBufferSize = 16384;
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

    /** Starts a take on the temporary file; fails when no recorder is set up or the take cannot start. */
    juce::Result startRecording();
    void stopRecording();

    /** Saves the take under name in the recording folder (creating the folder when missing);
        a taken name gets "_1", "_2", ... On success lastSavedFile is the new file. */
    juce::Result saveToFile (juce::StringRef name);

    /** Encodes the take into target as Ogg Vorbis (lowest quality option, 16-bit source). */
    juce::Result encodeAndSaveToOggFile (const juce::File& target);

    /** The folder saveToFile writes into with the current settings. */
    juce::File getRecordingFolder() const;
    bool getSaveAsOgg() const;

    const juce::File& getTemporaryFile() const noexcept     { return tempFile; }
    const juce::File& getLastSavedFile() const noexcept     { return lastSavedFile; }

    std::function<juce::String (const juce::String& key)> readStringSetting;
    std::function<bool (const juce::String& key)> readBoolSetting;

private:
    juce::AudioFormatManager formatManager;
    Recorder* recorder = nullptr;
    juce::File tempFile;
    juce::File lastSavedFile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingManager)
};
