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
    // Starting would wait for the disk to finish the last take, with the interface frozen meanwhile.
    const auto started = recorder == nullptr ? juce::Result::fail ("Recording is only available in the standalone application.")
                         : recorder->isFinishingTake() ? juce::Result::fail ("The last take is still being written to the disk.")
                                                        : recorder->startRecording (tempFile, false);

    takeDidNotStart = started.failed();
    if (takeDidNotStart && recorder != nullptr)
        diskWasFull = recorder->lastFailureWasDiskFull();

    return started;
}

juce::Result RecordingManager::stopRecording()
{
    if (recorder == nullptr)
        return juce::Result::ok();

    const auto stopped = recorder->stopRecording();
    if (stopped.failed())
        diskWasFull = recorder->lastFailureWasDiskFull();

    return stopped;
}

void RecordingManager::stopRecordingInBackground()
{
    if (recorder != nullptr)
        recorder->stopRecordingInBackground();
}

bool RecordingManager::isFinishingTake()
{
    return recorder != nullptr && recorder->isFinishingTake();
}

bool RecordingManager::waitForTakeToFinish (int timeoutMs)
{
    return recorder == nullptr || recorder->waitForTakeToFinish (timeoutMs);
}

juce::Result RecordingManager::getFinishedTakeResult()
{
    if (recorder == nullptr || isFinishingTake())
        return juce::Result::ok();

    const auto& result = recorder->getLastTakeResult();
    if (result.failed())
        diskWasFull = recorder->lastFailureWasDiskFull();

    return result;
}

juce::File RecordingManager::getRecordingFolder() const
{
    // Read as stored: a folder's name may end in a space, and trimming it would name another folder.
    const auto path = readStringSetting ? readStringSetting (REC_FOLDER_DIR) : juce::String();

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
    diskWasFull = false;

    // The temporary file still holds the take before: saving it under the new name would pass it off as this one.
    if (takeDidNotStart)
        return juce::Result::fail ("The last take did not start, so there is no recording to save.");

    // Copied now, it would be cut short; the popup waits for it.
    if (isFinishingTake())
        return juce::Result::fail ("The take is still being written to the disk.");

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

    const auto result = asOgg ? encodeAndSaveToOggFile (target) : copyTakeTo (target);

    if (result.wasOk())
        lastSavedFile = target;

    return result;
}

juce::Result RecordingManager::saveWhole (const juce::File& target,
                                          const std::function<juce::Result (const juce::File&)>& write,
                                          const std::function<juce::Result (const juce::File&)>& check)
{
    // Hidden, and named after its target, so a save cut short by a crash is recognisable and never listed as a take.
    const auto passing = target.getSiblingFile ("." + target.getFileName() + ".part");

    auto result = write (passing);

    if (result.wasOk())
        result = check (passing);

    if (result.wasOk())
        result = qv::moveIntoPlaceWithoutReplacing (passing, target);

    if (result.failed())
        passing.deleteFile();

    return result;
}

juce::Result RecordingManager::copyTakeTo (const juce::File& target)
{
    std::unique_ptr<juce::AudioFormatReader> take (formatManager.createReaderFor (tempFile));

    if (take == nullptr)
        return juce::Result::fail ("The recording could not be read.");

    const auto takeBytes = tempFile.getSize();
    const auto takeFrames = take->lengthInSamples;
    take.reset();

    const auto write = [this] (const juce::File& file)
    {
        juce::FileInputStream in (tempFile);
        if (in.failedToOpen())
            return juce::Result::fail ("The recording could not be read: " + in.getStatus().getErrorMessage());

        auto outcome = std::make_shared<qv::WriteOutcome>();
        qv::CheckedFileOutputStream out (file, copyBufferSize, outcome);
        juce::HeapBlock<char> chunk (copyBufferSize);

        while (out.openedOk() && ! outcome->failed.load() && ! in.isExhausted())
        {
            const auto got = in.read (chunk.get(), copyBufferSize);
            if (got <= 0)
                break;
            out.write (chunk.get(), (size_t) got);
        }

        const auto written = out.finish();
        diskWasFull = outcome->diskWasFull();
        return written;
    };

    const auto check = [takeBytes, takeFrames] (const juce::File& file)
    {
        // By content: the passing name's extension names no format.
        juce::WavAudioFormat wav;
        auto in = file.createInputStream();
        std::unique_ptr<juce::AudioFormatReader> copy (in != nullptr ? wav.createReaderFor (in.release(), true) : nullptr);

        if (file.getSize() != takeBytes || copy == nullptr || copy->lengthInSamples != takeFrames)
            return juce::Result::fail ("The copy of the recording is incomplete: " + juce::String (file.getSize()) + " of "
                                       + juce::String (takeBytes) + " bytes");

        return juce::Result::ok();
    };

    return saveWhole (target, write, check);
}

juce::Result RecordingManager::encodeAndSaveToOggFile (const juce::File& target)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (tempFile));

    if (reader == nullptr)
        return juce::Result::fail ("The recording could not be read.");

    const auto rate = reader->sampleRate;
    const auto channels = (int) reader->numChannels;
    const auto frames = reader->lengthInSamples;

    const auto write = [this, &reader] (const juce::File& file)
    {
        auto outcome = std::make_shared<qv::WriteOutcome>();
        auto stream = std::make_unique<qv::CheckedFileOutputStream> (file, (size_t) oggStreamBufferSize, outcome);

        if (! stream->openedOk())
        {
            diskWasFull = outcome->diskWasFull();
            return juce::Result::fail ("Could not open " + file.getFullPathName() + " for writing: " + outcome->describe());
        }

        juce::OggVorbisAudioFormat oggFormat;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            oggFormat.createWriterFor (stream.get(), reader->sampleRate, reader->numChannels, 16, {}, 0));

        if (writer == nullptr)
            return juce::Result::fail ("Could not create an Ogg Vorbis encoder for this recording.");

        stream.release(); // now owned by the writer

        // JUCE's Ogg writer ignores its stream's failures; the shared outcome keeps them.
        const auto copied = writer->writeFromAudioReader (*reader, 0, -1);
        writer.reset(); // finishes the Ogg stream, syncs and closes the file
        diskWasFull = outcome->diskWasFull();

        if (outcome->failed.load())
            return juce::Result::fail ("Could not write " + file.getFullPathName() + ": " + outcome->describe());

        return copied ? juce::Result::ok() : juce::Result::fail ("Encoding the recording failed.");
    };

    const auto check = [rate, channels, frames] (const juce::File& file)
    {
        juce::OggVorbisAudioFormat ogg;
        auto in = file.createInputStream();
        std::unique_ptr<juce::AudioFormatReader> encoded (in != nullptr ? ogg.createReaderFor (in.release(), true) : nullptr);

        if (encoded == nullptr || encoded->sampleRate != rate || (int) encoded->numChannels != channels
            || encoded->lengthInSamples != frames)
            return juce::Result::fail ("The encoded recording does not read back whole: "
                                       + juce::String (encoded != nullptr ? encoded->lengthInSamples : 0) + " of "
                                       + juce::String (frames) + " frames");

        return juce::Result::ok();
    };

    return saveWhole (target, write, check);
}
