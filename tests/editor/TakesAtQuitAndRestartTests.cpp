// A take at the standalone app's two edges: the app quitting during it, and the audio device restarting during
// it. The app's own window and editor on a fake device that the test plays block by block; what the device
// played is what went into the take (the metronome is off), so every saved take is compared sample by sample
// with it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <iostream>

#include "EditorTestHelpers.h"
#include "StandaloneWindowUnderTest.h"
#include "common/ScratchSpace.h"
#include "common/StallingStream.h"
#include "common/WaitFor.h"

using namespace editortest;

namespace
{
constexpr int blockSize = 256;

bool noScreen()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr;
}

// What a 16-bit WAV file holds for this audio: the test's audio through the same writer the recorder uses.
juce::AudioBuffer<float> asSixteenBit (const juce::AudioBuffer<float>& audio, double rate)
{
    juce::MemoryBlock bytes;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            new juce::MemoryOutputStream (bytes, false), rate, (unsigned int) audio.getNumChannels(), 16, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (new juce::MemoryInputStream (bytes, false), true));
    juce::AudioBuffer<float> back (audio.getNumChannels(), audio.getNumSamples());
    reader->read (&back, 0, audio.getNumSamples(), 0, true, true);
    return back;
}

juce::uint32 littleEndian32 (const char* bytes)
{
    juce::uint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | (juce::uint8) bytes[i];
    return value;
}

// The file's RIFF and data sizes say exactly what it holds: frames of this many channels, and nothing missing.
void expectHeaderMatchesTheFile (const juce::File& file, int channels, juce::int64 frames)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = (juce::int64) bytes.getSize();
    ASSERT_GE (size, 44);
    ASSERT_EQ (std::memcmp (data, "RIFF", 4), 0);
    EXPECT_EQ ((juce::int64) littleEndian32 (data + 4), size - 8) << "RIFF size";

    for (juce::int64 at = 12; at + 8 <= size;)
    {
        const auto chunkSize = (juce::int64) littleEndian32 (data + at + 4);
        if (std::memcmp (data + at, "data", 4) == 0)
        {
            EXPECT_EQ (chunkSize, frames * channels * 2) << "data size";
            EXPECT_EQ (at + 8 + chunkSize, size) << "the data chunk ends the file";
            return;
        }
        at += 8 + chunkSize + (chunkSize & 1);
    }
    ADD_FAILURE() << "no data chunk in " << file.getFullPathName();
}

// The saved take is a whole 16-bit WAV file at this rate holding exactly what was played.
void expectTakeIsWhatPlayed (const juce::File& file, const juce::AudioBuffer<float>& played, double rate)
{
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    const auto channels = played.getNumChannels(), frames = played.getNumSamples();
    EXPECT_EQ ((int) reader->numChannels, channels);
    EXPECT_EQ (reader->sampleRate, rate);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    ASSERT_EQ (reader->lengthInSamples, frames);
    expectHeaderMatchesTheFile (file, channels, frames);

    // Not a take of silence, which any file of the right length would match.
    EXPECT_GT (played.getMagnitude (0, frames), 0.01f);

    const auto expected = asSixteenBit (played, rate);
    juce::AudioBuffer<float> back (channels, frames);
    reader->read (&back, 0, frames, 0, true, true);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ (back.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << " frame " << i;
}

juce::Image snapshotInto (juce::Component& component, const char* name)
{
    const auto image = component.createComponentSnapshot (component.getLocalBounds());
    const auto file = juce::File (TESSIK_BINARY_DIR).getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    EXPECT_TRUE (out.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    return image;
}

bool showsRedIn (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getRed() > 180 && c.getGreen() < 120 && c.getBlue() < 120)
                return true;
    return false;
}

// The app's window, its own editor and a fake device at this rate with the guitar input and one or two outputs
// (a mono or a stereo take); takes go into a scratch folder.
struct Session
{
    Session (double rate, int outputs)
    {
        auto& manager = holder().deviceManager;
        auto setup = manager.getAudioDeviceSetup();
        setup.sampleRate = rate;
        setup.bufferSize = blockSize;
        setup.outputChannels.clear();
        setup.outputChannels.setRange (0, outputs, true);
        setup.useDefaultOutputChannels = false;
        EXPECT_TRUE (manager.setAudioDeviceSetup (setup, true).isEmpty());

        holder().shouldMuteInput = false;

        auto* content = dynamic_cast<juce::TessikStandaloneFilterWindow::MainContentComponent*> (app.window->getContentComponent());
        editor = content != nullptr ? dynamic_cast<TessikEditorBase*> (content->editor.get()) : nullptr;
        if (editor == nullptr)
            throw std::runtime_error ("no editor in the window");
        editor->recordingManager.readStringSetting = [this] (const juce::String&) { return takes.getFullPathName(); };
        editor->recordingManager.readBoolSetting = [this] (const juce::String&) { return ogg; };
        editor->recordingPopup.currentLocalTime = [] { return may9At1507(); };
        pumpMessages(); // the mute choice reaches the holder
    }

    ~Session()
    {
        stall->release();
    }

    juce::TessikStandalonePluginHolder& holder() { return app.holder(); }
    Recorder& recorder() { return app.processor().recorder; }
    tessiktest::FakeDevice& device() { return tessiktest::FakeDevice::current (holder().deviceManager); }

    // Plays device blocks; what the device played is added to `played` while `capturing`.
    void play (int blocks)
    {
        auto& fake = device();
        for (int b = 0; b < blocks; ++b)
        {
            fake.pump (blockSize);
            if (! capturing)
                continue;

            const auto start = played.getNumSamples();
            if (start == 0)
                played.setSize (fake.output.getNumChannels(), 0);
            played.setSize (played.getNumChannels(), start + blockSize, true, false, true);
            for (int ch = 0; ch < played.getNumChannels(); ++ch)
                played.copyFrom (ch, start, fake.output, ch, 0, blockSize);
        }
    }

    void startTake()
    {
        editor->startRecordingButton.triggerClick();
        pumpMessages();
        ASSERT_TRUE (recorder().isRecording());
    }

    // Holds the take's disk: the recording thread waits in a write from then on.
    void holdTheDisk()
    {
        stall->stall();
        play (1);
        ASSERT_TRUE (stall->waitUntilAWriteIsHeld()) << "the recording thread never wrote";
    }

    // The stop button's click arrives through the message loop; then the popup waits for the take's file.
    bool waitForTheSavePopup()
    {
        auto& popup = editor->recordingPopup;
        return testwait::pumpUntil ([&popup] { return popup.isVisible() && ! popup.isWaitingForTake(); });
    }

    juce::File takeNamed (const juce::String& name) const { return takes.getChildFile (name + (ogg ? ".ogg" : ".wav")); }

    int filesIn (const juce::File& folder) const { return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"); }

    scratch::Folder scratch;
    const juce::File takes = scratch.folder.getChildFile ("takes");
    bool ogg = false;
    std::shared_ptr<scratch::DiskStall> stall = std::make_shared<scratch::DiskStall>();
    StandaloneWindow app;
    LogCapture log; // after the window, whose processor installs a logger of its own
    TessikEditorBase* editor = nullptr;
    bool capturing = true;
    juce::AudioBuffer<float> played;
};

} // namespace

//==============================================================================
namespace
{
struct RestartCase
{
    const char* name;
    double rate;
    int outputs;
    double newRate;
    int newOutputs;
    int newBufferSize;
    const char* change; // as the log says it; empty: the take goes on
};

struct RecorderAcrossDeviceRestart : testing::TestWithParam<RestartCase>
{
};

std::string nameOfRestart (const testing::TestParamInfo<RestartCase>& info) { return info.param.name; }
} // namespace

// The audio device restarts during a take, as when the player picks another rate, output or buffer size in the
// settings. At another rate or channel count the take ends at the change: the save popup says why and saves the
// part before it, one rate, sample-exact. At the same rate and channel count the take goes on.
TEST_P (RecorderAcrossDeviceRestart, ATakeNeverMixesTwoRatesOrChannelCounts)
{
    if (noScreen())
        GTEST_SKIP() << "no screen";

    const auto& c = GetParam();
    Session s (c.rate, c.outputs);
    ASSERT_NO_FATAL_FAILURE (s.startTake());
    s.play (120);

    const auto ends = juce::String (c.change).isNotEmpty();
    auto& manager = s.holder().deviceManager;
    auto setup = manager.getAudioDeviceSetup();
    setup.sampleRate = c.newRate;
    setup.bufferSize = c.newBufferSize;
    setup.outputChannels.clear();
    setup.outputChannels.setRange (0, c.newOutputs, true);
    ASSERT_TRUE (manager.setAudioDeviceSetup (setup, true).isEmpty());
    ASSERT_EQ (s.device().getCurrentSampleRate(), c.newRate);
    ASSERT_EQ (s.device().getActiveOutputChannels().countNumberOfSetBits(), c.newOutputs);

    s.capturing = ! ends;
    s.play (80);
    auto& popup = s.editor->recordingPopup;

    if (! ends)
    {
        pumpMessages (200);
        EXPECT_TRUE (s.recorder().isRecording());
        EXPECT_FALSE (popup.isVisible());
        s.editor->stopRecordingButton.triggerClick();
    }

    // The strip notices on its own that the take ended.
    ASSERT_TRUE (s.waitForTheSavePopup());
    EXPECT_FALSE (s.recorder().isRecording());
    EXPECT_FALSE (s.editor->stopRecordingButton.isVisible());
    pumpMessages(); // the proposal's change notice enables "Save"

    if (ends)
    {
        EXPECT_TRUE (popup.problemLabel.isVisible());
        EXPECT_EQ (popup.problemLabel.getText(), "Recording stopped: the audio device changed");
        EXPECT_TRUE (s.log.contains (juce::String ("Recording stopped where the audio device changed from ") + c.change))
            << s.log.lines.joinIntoString ("\n");
        const auto image = snapshotInto (*s.editor, (juce::String ("editor_recorder_device_changed_") + c.name + ".png").toRawUTF8());
        EXPECT_TRUE (showsRedIn (image, popup.problemLabel.getBoundsInParent() + popup.getPosition()));
    }
    else
    {
        EXPECT_FALSE (popup.problemLabel.isVisible()) << popup.problemLabel.getText();
    }

    popup.saveButton.onClick();
    EXPECT_FALSE (popup.isVisible());
    expectTakeIsWhatPlayed (s.editor->recordingManager.getLastSavedFile(), s.played, c.rate);

    // The next take is at the device's new rate and channel count, and nothing ended it.
    s.capturing = true;
    s.played.setSize (0, 0);
    ASSERT_NO_FATAL_FAILURE (s.startTake());
    s.play (30);
    s.editor->stopRecordingButton.triggerClick();
    ASSERT_TRUE (s.waitForTheSavePopup());
    EXPECT_FALSE (popup.problemLabel.isVisible()) << popup.problemLabel.getText();
    pumpMessages();
    popup.saveButton.onClick();
    expectTakeIsWhatPlayed (s.editor->recordingManager.getLastSavedFile(), s.played, c.newRate);
}

INSTANTIATE_TEST_SUITE_P (
    Restarts, RecorderAcrossDeviceRestart,
    testing::Values (RestartCase { "From48kTo44k", 48000.0, 2, 44100.0, 2, blockSize, "48000 Hz, 2 channels to 44100 Hz, 2 channels" },
                     RestartCase { "From44kTo48kMono", 44100.0, 1, 48000.0, 1, blockSize, "44100 Hz, 1 channel to 48000 Hz, 1 channel" },
                     RestartCase { "StereoToMono", 48000.0, 2, 48000.0, 1, blockSize, "48000 Hz, 2 channels to 48000 Hz, 1 channel" },
                     RestartCase { "AnotherBufferSizeGoesOn", 48000.0, 2, 48000.0, 2, 512, "" }),
    nameOfRestart);
