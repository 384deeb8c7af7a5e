#include "modules/QV_core/practice/RecordingManager.h"

#include "modules/QV_core/processor/QVIdentifiers.h"
#include "modules/QV_core/settings/SettingsManager.h"

juce::File RecordingManager::getDefaultTemporaryFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Application Support")
        .getChildFile ("TmpRec.wav");
}

juce::File RecordingManager::getDefaultRecordingFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Tessik Audio")
        .getChildFile ("_Riff ideas");
}

juce::String RecordingManager::makeSafeFileName (const juce::String& typedName)
{
    // Separators go first so that "a/b" cannot become a path; then whatever file systems refuse.
    juce::String printable;

    for (auto c : typedName)
        printable << (c < 0x20 || c == 0x7f ? juce::juce_wchar ('_') : c);

    auto name = juce::File::createLegalFileName (printable.replaceCharacters ("/\\", "__")).trim();

    // A leading "~" would make the name absolute (home folder), leading dots make ".", ".." or a hidden file.
    while (name.startsWithChar ('.') || name.startsWithChar ('~') || name.startsWithChar (' '))
        name = name.substring (1);

    name = name.trimEnd();
    return name.isEmpty() ? juce::String (fallbackName) : name;
}

RecordingManager::RecordingManager (juce::File temporaryFile)
    : tempFile (std::move (temporaryFile))
{
    formatManager.registerBasicFormats();
}

void RecordingManager::readSettingsFrom (SettingsManager& store)
{
    readStringSetting = [&store] (const juce::String& key) { return store.getStringSettingFor (key); };
    readBoolSetting = [&store] (const juce::String& key) { return store.getBoolSettingFor (key); };
}

juce::Result RecordingManager::startRecording()
{
    if (recorder == nullptr)
        return juce::Result::fail ("Recording is only available in the standalone application.");

    return recorder->startRecording (tempFile, false);
}

void RecordingManager::stopRecording()
{
    if (recorder != nullptr)
        recorder->stopRecording();
}

juce::File RecordingManager::getRecordingFolder() const
{
    const auto path = readStringSetting ? readStringSetting (REC_FOLDER_DIR).trim() : juce::String();

    // Only a full path names a folder; an empty or relative setting would land in the
    // working directory or the file-system root.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return getDefaultRecordingFolder();

    return juce::File (path);
}

bool RecordingManager::getSaveAsOgg() const
{
    return readBoolSetting ? readBoolSetting (REC_OGG_FORMAT) : false;
}

juce::Result RecordingManager::saveToFile (juce::StringRef name)
{
    const auto folder = getRecordingFolder();
    const auto asOgg = getSaveAsOgg();
    const juce::String extension (asOgg ? ".ogg" : ".wav");

    if (! tempFile.existsAsFile())
        return juce::Result::fail ("There is no recording to save.");

    if (! folder.isDirectory())
    {
        const auto created = folder.createDirectory();

        if (created.failed())
            return juce::Result::fail ("Could not create the recording folder " + folder.getFullPathName()
                                       + ": " + created.getErrorMessage());
    }

    const auto baseName = makeSafeFileName (juce::String (name));
    auto target = folder.getChildFile (baseName + extension);

    // Any existing entry counts as taken: saving onto a folder of that name would delete or fail on it.
    for (int n = 1; target.exists(); ++n)
        target = folder.getChildFile (baseName + "_" + juce::String (n) + extension);

    // makeSafeFileName already rules this out; a file outside the folder is never written.
    if (target.getParentDirectory() != folder)
        return juce::Result::fail ("The name does not make a file inside the recording folder.");

    const auto result = asOgg ? encodeAndSaveToOggFile (target)
                              : (tempFile.copyFileTo (target)
                                     ? juce::Result::ok()
                                     : juce::Result::fail ("Could not copy the recording to " + target.getFullPathName()));

    if (result.wasOk())
        lastSavedFile = target;

    return result;
}

juce::Result RecordingManager::encodeAndSaveToOggFile (const juce::File& target)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (tempFile));

    if (reader == nullptr)
        return juce::Result::fail ("The recording could not be read.");

    auto stream = target.createOutputStream (oggStreamBufferSize);

    if (stream == nullptr || stream->failedToOpen())
        return juce::Result::fail ("Could not open " + target.getFullPathName() + " for writing.");

    juce::OggVorbisAudioFormat oggFormat;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        oggFormat.createWriterFor (stream.get(), reader->sampleRate, reader->numChannels, 16, {}, 0));

    if (writer == nullptr)
    {
        stream.reset();
        target.deleteFile();
        return juce::Result::fail ("Could not create an Ogg Vorbis encoder for this recording.");
    }

    stream.release(); // now owned by the writer

    const auto copied = writer->writeFromAudioReader (*reader, 0, -1);
    reader.reset();
    writer.reset(); // finishes the Ogg stream and closes the file

    if (! copied)
    {
        target.deleteFile();
        return juce::Result::fail ("Encoding the recording failed.");
    }

    return juce::Result::ok();
}
