/*
 * Checks which impulse response files a processor accepts, what it keeps of them, and how a
 * response is turned into text and back. The path tests write files into a temporary folder, pass
 * their paths to setCustomIRPath and then compare the stored path, the buffer, the cabinet choice
 * and the error flags, which have to agree after a success and after a refusal. Flags stay raised
 * until they are reset, so a test that reuses a processor resets them first. The cabinet receives
 * a new response only once blocks have been processed. The text tests call the two conversion
 * functions directly, without a processor.
 */
#include "StateTestHelpers.h"

#include "dsp/cab/CabProcessor.h"
#include "dsp/cab/ImpulseResponseData.h"

#include <sys/stat.h>

using namespace statetest;

TEST (CustomIrPath, LengthLimitIsFifteenSecondsOfWhichOneIsUsed)
{
    TempFolder temp;
    constexpr double rate = 8000.0;
    // At 8000 Hz the limit is 15 * 8000 = 120000 frames, which must pass; the second file has
    // 120001 and must not.
    const auto exact = writeWav (temp.folder.getChildFile ("exact.wav"), rate, 1, (juce::int64) (15 * rate));
    const auto over = writeWav (temp.folder.getChildFile ("over.wav"), rate, 1, (juce::int64) (15 * rate) + 1);

    auto processor = makePrepared();
    // A new processor starts on modernCab, so another cabinet is chosen here: a refusal that fell
    // back to the default would show.
    processor->setCabIrValue (CabProcessor::vintageCab);

    EXPECT_FALSE (processor->setCustomIRPath (over.getFullPathName()));
    EXPECT_TRUE (processor->customIrTooLongError.load());
    EXPECT_EQ (processor->getCustomIRPath(), "");
    EXPECT_EQ (processor->cabIrValue.load(), CabProcessor::vintageCab);
    EXPECT_EQ (processor->customIrBuffer.getNumSamples(), 0);

    EXPECT_TRUE (processor->setCustomIRPath (exact.getFullPathName()));
    EXPECT_EQ (processor->getCustomIRPath(), exact.getFullPathName());
    // One second is kept of the fifteen, 8000 of 120000 frames, still at the file's own rate,
    // which is stored beside it.
    EXPECT_EQ (processor->customIrBuffer.getNumSamples(), (int) rate);
    EXPECT_EQ (processor->customIrSampleRate, rate);
    EXPECT_EQ (processor->cabIrValue.load(), CabProcessor::customCab);

    // A later success leaves the raised flag for the editor; the editor clears it.
    EXPECT_TRUE (processor->customIrTooLongError.load());
    processor->resetNeedsToDisplayCustomIrError();
    EXPECT_FALSE (processor->customIrTooLongError.load());

    // The audio side hands the choice and the response to the cabinet.
    processSome (*processor, 2);
    EXPECT_EQ (processor->cabProcessor->getRequestedImpulseResponse(), CabProcessor::customCab);
    EXPECT_EQ (processor->cabProcessor->getCustomImpulseResponse().samples.getNumSamples(), (int) rate);
}

TEST (CustomIrPath, RefusedFilesKeepTheCurrentResponseAndRaiseTheirFlag)
{
    TempFolder temp;
    const auto good = writeWav (temp.folder.getChildFile ("good.wav"), 44100.0, 2, 22050);
    const auto text = temp.folder.getChildFile ("text.wav");
    text.replaceWithText ("RIFF but not really");

    auto processor = makePrepared();
    ASSERT_TRUE (processor->setCustomIRPath (good.getFullPathName()));
    EXPECT_EQ (processor->customIrBuffer.getNumChannels(), 2);

    // In turn: no such file, text that merely begins like a WAV file, a folder, a device and an
    // empty path. They fail at different stages, so either flag is accepted below.
    for (const auto& path : { temp.folder.getChildFile ("missing.wav").getFullPathName(), text.getFullPathName(),
                              temp.folder.getFullPathName(), juce::String ("/dev/null"), juce::String() })
    {
        SCOPED_TRACE (path);
        // Without this reset a flag raised by an earlier path would satisfy the check for the next
        // one.
        processor->resetNeedsToDisplayCustomIrError();
        EXPECT_FALSE (processor->setCustomIRPath (path));
        EXPECT_TRUE (processor->customIrLoadError.load() || processor->customIrReadError.load());
        EXPECT_EQ (processor->getCustomIRPath(), good.getFullPathName());
        EXPECT_EQ (processor->customIrBuffer.getNumSamples(), 22050);
    }
}

TEST (CustomIrPath, ThreeChannelFileGivesItsFirstTwo)
{
    TempFolder temp;
    const auto file = writeWav (temp.folder.getChildFile ("three.wav"), 48000.0, 3, 4800);
    auto processor = makePrepared();
    ASSERT_TRUE (processor->setCustomIRPath (file.getFullPathName()));
    // A third channel is dropped and does not get the file refused. At 48000 Hz, 4800 frames are a
    // tenth of a second, so the length is not cut.
    EXPECT_EQ (processor->customIrBuffer.getNumChannels(), 2);
    EXPECT_EQ (processor->customIrBuffer.getNumSamples(), 4800);
}

TEST (ImpulseResponseText, IsAOneChannelFloatWavInJuceBase64)
{
    juce::AudioBuffer<float> stereo (2, 300);
    for (int i = 0; i < 300; ++i)
    {
        // The channels differ so that the comparison at the end can tell the first channel from a
        // mix: at frame 0 the first holds 0 and the average would be 0.125.
        stereo.setSample (0, i, std::sin ((float) i * 0.1f) * 0.5f);
        stereo.setSample (1, i, 0.25f);
    }

    const auto text = audioBufferToBase64 (stereo, 44100.0);
    ASSERT_TRUE (text.isNotEmpty());

    juce::MemoryBlock block;
    ASSERT_TRUE (block.fromBase64Encoding (text));
    // JUCE's Base64 text begins with the decoded size in bytes and a dot, and decoding depends on
    // that number.
    EXPECT_EQ (text.upToFirstOccurrenceOf (".", false, false).getIntValue(), (int) block.getSize());
    juce::WavAudioFormat wav;
    // The stream reads the block in place (false means no copy), so the block has to outlive the
    // reader. The reader owns the stream.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (block, false), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, 300);

    // Read at the rate it was written with, nothing is resampled, and 32-bit floats lose nothing
    // in the file, so exact equality can be asked for.
    const auto back = base64ToAudioBuffer (text, 44100.0);
    ASSERT_EQ (back.getNumChannels(), 1);
    ASSERT_EQ (back.getNumSamples(), 300);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ (back.getSample (0, i), stereo.getSample (0, i));

    // Nothing in gives nothing out, both ways: no header-only WAV for an empty buffer, and no
    // samples for an empty text.
    EXPECT_EQ (audioBufferToBase64 (juce::AudioBuffer<float>(), 44100.0), "");
    EXPECT_EQ (base64ToAudioBuffer ("", 44100.0).getNumSamples(), 0);
}

TEST (ImpulseResponseText, ReadAtAnotherRateIsResampled)
{
    juce::AudioBuffer<float> ir (1, 4410);
    // A new AudioBuffer holds undefined samples, so it is cleared before the single impulse is
    // set.
    ir.clear();
    ir.setSample (0, 0, 1.0f);
    const auto text = audioBufferToBase64 (ir, 44100.0);
    const auto at88k = base64ToAudioBuffer (text, 88200.0);
    // A tenth of a second stays a tenth of a second: 4410 frames at 44100 Hz become about 8820 at
    // 88200 Hz, give or take two for the resampler's rounding.
    EXPECT_NEAR (at88k.getNumSamples(), 8820, 2);
}

namespace
{
// Writes 32-bit float samples, which keep denormals and values far above 1.0 that an integer
// format would round to zero or clip. The writer is destroyed on return, which completes the file
// before the caller opens it.
juce::File writeFloatWav (const juce::File& file, double sampleRate, const std::function<float (int)>& sampleAt, int numSamples)
{
    // JUCE's output stream appends to a file that exists, so an old one has to go first.
    file.deleteFile();
    juce::AudioBuffer<float> buffer (1, numSamples);
    for (int i = 0; i < numSamples; ++i)
        buffer.setSample (0, i, sampleAt (i));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), sampleRate, 1, 32, {}, 0));
    EXPECT_NE (writer, nullptr);
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
    return file;
}
} // namespace

TEST (CustomIrPath, ResponsesWithoutSoundAreRefusedAndLoudOnesPlay)
{
    TempFolder temp;
    // Frame 0 is the peak, as exp(0) is 1; later frames alternate in sign and fade. -80 dB is
    // 1.0e-4, so a peak of 5.0e-5 (about -86 dB) is refused and 3.0e-4 (about -70 dB) passes.
    // 3.0e38 is just under the float limit of about 3.4e38, so adding two such samples would
    // already give infinity.
    auto decaying = [] (float peak) { return [peak] (int i) { return peak * std::exp (-0.01f * (float) i) * (i % 2 == 0 ? 1.0f : -0.7f); }; };

    struct Case
    {
        const char* name;
        std::function<float (int)> sampleAt;
        bool accepted;
    };

    const Case cases[] = {
        { "all zeros", [] (int) { return 0.0f; }, false },
        { "only denormals", [] (int i) { return i % 3 == 0 ? 1.0e-40f : -2.0e-41f; }, false },
        { "below -80 dB", decaying (5.0e-5f), false },
        { "an ordinary response", decaying (0.8f), true },
        { "quiet but above -80 dB", decaying (3.0e-4f), true },
        { "near the largest float", decaying (3.0e38f), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // At another rate than the processor's, so the response is also resampled.
        const auto file = writeFloatWav (temp.folder.getChildFile (juce::String (c.name) + ".wav"), 44100.0, c.sampleAt, 4410);

        // A new processor for each case starts with the silent flag down and modernCab chosen,
        // which the checks below rely on.
        auto processor = makePrepared();
        EXPECT_EQ (processor->setCustomIRPath (file.getFullPathName()), c.accepted);
        EXPECT_EQ (processor->customIrSilentError.load(), ! c.accepted);

        const auto peak = processSome (*processor, 12);
        ASSERT_TRUE (std::isfinite (peak));
        // Accepted, it sounds; refused, the cabinet before it keeps sounding. Never silence.
        EXPECT_GT (peak, 1.0e-3f);
        EXPECT_EQ (processor->cabIrValue.load(), c.accepted ? CabProcessor::customCab : CabProcessor::modernCab);
    }
}

TEST (CustomIrPath, OnlyRegularFilesAreOpened)
{
    TempFolder temp;
    const auto fifo = temp.folder.getChildFile ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // The link has an ordinary .wav name, so the refusal has to come from what it points to.
    const auto zeroLink = temp.folder.getChildFile ("zero.wav");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zeroLink, true));

    // Each would block the interface (a FIFO without a writer) or read without end.
    for (const auto& file : { fifo, zeroLink })
    {
        SCOPED_TRACE (file.getFileName());
        auto processor = makePrepared();
        EXPECT_FALSE (processor->setCustomIRPath (file.getFullPathName()));
        EXPECT_TRUE (processor->customIrLoadError.load());
        EXPECT_EQ (processor->customIrBuffer.getNumSamples(), 0);

        // The reading function is also called directly, to show that it refuses these files itself
        // and does not depend on a check in setCustomIRPath.
        EXPECT_FALSE (qv::readCustomImpulseResponseFile (file).ok());
    }
}
