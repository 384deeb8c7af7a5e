/*
 * Checks how a user's impulse response gets in from a WAV file, from bytes embedded in a saved
 * state and from the text form of those bytes, and how silence is trimmed off it. The helpers
 * build WAV data in memory, either with JUCE's writer or by hand where a test wants a header or
 * samples out of the ordinary, and TempWav puts it on disk for the file reader. Refusal cases go
 * through both the file and the embedded route and must end in the same error. The text tests make
 * a round trip and then try empty and broken input.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "dsp/cab/CustomImpulseResponse.h"

namespace
{
// Repeats every 100 samples and scales with the channel, so a mixed-up channel or offset shows:
// sample 7 is -0.43 on the first channel and -0.86 on the second. From the third channel on,
// values pass -1, which 32-bit float holds but 16-bit would clip.
juce::AudioBuffer<float> ramp (int channels, int length)
{
    juce::AudioBuffer<float> b (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample (ch, i, (float) ((i % 100) - 50) / 100.0f * (float) (ch + 1));
    return b;
}

// Writes a WAV with JUCE's own writer.
juce::MemoryBlock wavBytes (const juce::AudioBuffer<float>& b, double rate, int bits = 32)
{
    juce::MemoryBlock block;
    juce::WavAudioFormat wav;
    // Owned by the writer once that exists, hence no delete here.
    auto* stream = new juce::MemoryOutputStream (block, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, rate, (unsigned int) b.getNumChannels(), bits, {}, 0));
    writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    // Must come before the return: destroying the writer puts the final lengths into the WAV
    // header and lets the stream trim the block to its real size.
    writer.reset();
    return block;
}

// A WAV header with whatever rate and frame count the test needs (float, one channel).
juce::MemoryBlock rawFloatWav (double rate, const std::vector<float>& samples)
{
    juce::MemoryOutputStream out;
    const auto dataBytes = (juce::uint32) (samples.size() * 4);
    out.write ("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, so two samples give 44.
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    // Format 3 is IEEE float, followed by one channel.
    out.writeShort (3);
    out.writeShort (1);
    out.writeInt ((int) rate);
    // Bytes per second: one channel of 4-byte samples, so 48000 Hz gives 192000.
    out.writeInt ((int) rate * 4);
    out.writeShort (4);
    out.writeShort (32);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    for (auto s : samples)
        out.writeFloat (s);
    return out.getMemoryBlock();
}

// Keeps a file on disk for as long as the object lives, so it must stay in scope until the reading
// is done.
class TempWav
{
public:
    explicit TempWav (const juce::MemoryBlock& bytes)
    {
        file.replaceWithData (bytes.getData(), bytes.getSize());
    }
    ~TempWav() { file.deleteFile(); }
    juce::File file { juce::File::createTempFile (".wav") };
};
} // namespace

TEST (CustomImpulseResponse, MonoFileShorterThanASecondIsTakenWhole)
{
    // 24000 frames at 48000 Hz last half a second.
    TempWav f (wavBytes (ramp (1, 24000), 48000.0));

    const auto result = qv::readCustomImpulseResponseFile (f.file);
    ASSERT_TRUE (result.ok()) << result.message;
    EXPECT_EQ (result.ir.samples.getNumChannels(), 1);
    EXPECT_EQ (result.ir.samples.getNumSamples(), 24000);
    EXPECT_EQ (result.ir.sampleRate, 48000.0);
    EXPECT_FLOAT_EQ (result.ir.samples.getSample (0, 10), ramp (1, 24000).getSample (0, 10));
}

TEST (CustomImpulseResponse, LongerFilesKeepTheFirstSecondAndAtMostTwoChannels)
{

    for (const auto channels : { 2, 4 })
    {
        // Three seconds, 132300 frames, of which the first 44100 should remain.
        TempWav f (wavBytes (ramp (channels, 44100 * 3), 44100.0));
        const auto result = qv::readCustomImpulseResponseFile (f.file);
        ASSERT_TRUE (result.ok()) << result.message;
        EXPECT_EQ (result.ir.samples.getNumChannels(), 2);
        EXPECT_EQ (result.ir.samples.getNumSamples(), 44100);
        EXPECT_FLOAT_EQ (result.ir.samples.getSample (1, 7), ramp (2, 8).getSample (1, 7));
    }
}

// The bytes come from a function so that each case builds its data when its test runs, not when
// the tests are registered.
struct RefusalCase
{
    const char* name;
    std::function<juce::MemoryBlock()> bytes;
    qv::CustomIrError expected;
};

class CustomIrRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P (CustomIrRefusals, FileIsRefusedWithItsError)
{
    TempWav f (GetParam().bytes());
    const auto result = qv::readCustomImpulseResponseFile (f.file);
    EXPECT_EQ (result.error, GetParam().expected) << result.message;
    EXPECT_TRUE (result.ir.isEmpty());
    EXPECT_TRUE (result.message.startsWith ("Error"));

    // The same bytes embedded in a saved state are refused the same way.
    const auto embedded = GetParam().bytes();
    EXPECT_EQ (qv::decodeImpulseResponseWav (embedded.getData(), embedded.getSize()).error, GetParam().expected);
}

// 16 * 8000 samples at 8000 Hz last 16 seconds, just past the limit, and the low rate keeps the
// file small. The text is appended as its 29 characters without a terminator. The NaN sits in the
// second sample, so looking at the first alone would not find it.
INSTANTIATE_TEST_SUITE_P (
    Files, CustomIrRefusals,
    testing::Values (
        RefusalCase { "longerThan15s", [] { return wavBytes (ramp (1, 16 * 8000), 8000.0, 16); }, qv::CustomIrError::tooLong },
        RefusalCase { "notAudio", [] { juce::MemoryBlock b; b.append ("this is not a wav file at all", 29); return b; }, qv::CustomIrError::loadFailed },
        RefusalCase { "noSamples", [] { return rawFloatWav (48000.0, {}); }, qv::CustomIrError::readFailed },
        RefusalCase { "absurdlyLowRate", [] { return rawFloatWav (1.0, { 1.0f, 0.5f }); }, qv::CustomIrError::unusableWav },
        RefusalCase { "absurdlyHighRate", [] { return rawFloatWav (50000000.0, { 1.0f, 0.5f }); }, qv::CustomIrError::unusableWav },
        RefusalCase { "notANumber", [] { return rawFloatWav (48000.0, { 1.0f, std::numeric_limits<float>::quiet_NaN() }); }, qv::CustomIrError::readFailed },
        RefusalCase { "infinite", [] { return rawFloatWav (48000.0, { std::numeric_limits<float>::infinity() }); }, qv::CustomIrError::readFailed }),
    [] (const testing::TestParamInfo<RefusalCase>& info) { return std::string (info.param.name); });

TEST (CustomImpulseResponse, MissingFileIsALoadError)
{
    const auto result = qv::readCustomImpulseResponseFile (juce::File ("/nonexistent/dir/ir.wav"));
    EXPECT_EQ (result.error, qv::CustomIrError::loadFailed);
    EXPECT_EQ (result.message, "Error: IR file does not exist");
}

TEST (CustomImpulseResponse, Base64KeepsTheFirstChannelAndTheRate)
{
    // Two channels go in, and the second must be dropped on the way to text.
    qv::ImpulseResponse ir { ramp (2, 3000), 44100.0 };
    const auto text = qv::impulseResponseToBase64 (ir);
    ASSERT_TRUE (text.isNotEmpty());

    juce::MemoryBlock check;
    ASSERT_TRUE (check.fromBase64Encoding (text)); // JUCE's own text form, not RFC 4648

    const auto back = qv::impulseResponseFromBase64 (text);
    ASSERT_TRUE (back.ok()) << back.message;
    EXPECT_EQ (back.ir.sampleRate, 44100.0);
    ASSERT_EQ (back.ir.samples.getNumChannels(), 1);
    ASSERT_EQ (back.ir.samples.getNumSamples(), 3000);
    // Compared exactly: values such as -0.49 would not survive 16-bit rounding. The step of 97
    // lands on a different point of the 100-sample ramp each time.
    for (int i = 0; i < 3000; i += 97)
        EXPECT_EQ (back.ir.samples.getSample (0, i), ir.samples.getSample (0, i));
}

TEST (CustomImpulseResponse, EmptyAndUndecodableSavedData)
{
    // Nothing saved is a valid state: an empty response gives empty text, and empty text reads
    // back as success with an empty response. Zero bytes of WAV data, by contrast, are an error.
    EXPECT_TRUE (qv::impulseResponseToBase64 ({}).isEmpty());
    const auto empty = qv::impulseResponseFromBase64 ({});
    EXPECT_TRUE (empty.ok());
    EXPECT_TRUE (empty.ir.isEmpty());
    EXPECT_EQ (qv::impulseResponseFromBase64 ("12.garbage!!").error, qv::CustomIrError::loadFailed);
    // A count beyond any impulse response a state may carry is refused before anything is allocated.
    EXPECT_EQ (qv::impulseResponseFromBase64 ("2000000000.AAAA").error, qv::CustomIrError::loadFailed);
    EXPECT_EQ (qv::decodeImpulseResponseWav (nullptr, 0).error, qv::CustomIrError::loadFailed);
}

TEST (CustomImpulseResponse, TrimKeepsTheSpanAboveMinus80dB)
{
    // Both channels share one span: it starts at sample 3 because of the first channel and ends at
    // 6 because of the second, so old sample 6 becomes sample 3.
    juce::AudioBuffer<float> ir (2, 10);
    ir.clear();
    ir.setSample (0, 3, 0.5f);
    ir.setSample (1, 2, 1.0e-5f); // below the threshold: ignored
    ir.setSample (1, 6, 0.2f);
    qv::trimImpulseResponse (ir);
    ASSERT_EQ (ir.getNumSamples(), 4); // samples 3..6
    EXPECT_EQ (ir.getSample (0, 0), 0.5f);
    EXPECT_EQ (ir.getSample (1, 3), 0.2f);

    // -120 dB, yet the loudest sample in the buffer: the threshold is not relative to the peak. A
    // response wholly below it shrinks to a single zero sample, not to an empty buffer.
    juce::AudioBuffer<float> quiet (1, 10);
    quiet.clear();
    quiet.setSample (0, 4, 1.0e-6f);
    qv::trimImpulseResponse (quiet);
    ASSERT_EQ (quiet.getNumSamples(), 1);
    EXPECT_EQ (quiet.getSample (0, 0), 0.0f);
}
