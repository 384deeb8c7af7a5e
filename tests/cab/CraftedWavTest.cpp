// Crafted WAV files as the cabinet reads a user's file and the response a saved state embeds: a sound file
// loads whatever its metadata holds, anything else is refused saying why, and either way only a few
// kilobytes besides the samples are read.
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "common/CraftedWavs.h"
#include "common/ScratchSpace.h"
#include "dsp/cab/CheckedWav.h"
#include "dsp/cab/CustomImpulseResponse.h"

namespace
{
// A real Ogg Vorbis stream: JUCE's WAV reader decoded one wherever a WAV header named it.
std::string oggVorbisStream()
{
    // Declared outside the inner scope because the writer must be destroyed before the block is
    // read: its destructor writes the end of the Ogg stream, and the memory stream it owns then
    // trims the block to the bytes written.
    juce::MemoryBlock block;
    {
        // The writer takes over the raw stream and deletes it with itself. The stream appends to
        // the block by reference, so the block has to outlive both.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::OggVorbisAudioFormat().createWriterFor (new juce::MemoryOutputStream (block, false), 48000.0, 1, 16, {}, 5));
        juce::AudioBuffer<float> samples (1, craftedwav::frames);
        for (int i = 0; i < craftedwav::frames; ++i)
            samples.setSample (0, i, craftedwav::sampleAt (i));
        writer->writeFromAudioSampleBuffer (samples, 0, craftedwav::frames);
    }
    // The length is passed explicitly because encoded audio holds zero bytes, at which a plain C
    // string would end.
    return { (const char*) block.getData(), block.getSize() };
}

// Counts the bytes read through it.
class CountingStream final : public juce::InputStream
{
public:
    // Neither argument is copied: the string must outlive the stream, and the counter belongs to
    // the caller, who can still read it after the stream has been moved into a reader.
    explicit CountingStream (const std::string& bytes, juce::int64& countIn) : source (bytes.data(), bytes.size(), false), count (countIn) {}

    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    bool isExhausted() override { return source.isExhausted(); }
    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition (juce::int64 position) override { return source.setPosition (position); }

    // Adds what the source delivered, not what was asked for, so a read cut short by the end
    // counts only its real bytes. Moving with setPosition costs nothing, while JUCE's default
    // skipNextBytes reads its way forward through here and is counted.
    int read (void* dest, int numBytes) override
    {
        const auto got = source.read (dest, numBytes);
        count += got;
        return got;
    }

private:
    juce::MemoryInputStream source;
    juce::int64& count;
};

// One verdict for the three ways in (file, raw bytes, text), so they cannot drift apart. It
// returns void because ASSERT_* needs that; a failed one leaves this helper only, not the calling
// test.
void expectOutcome (const qv::CustomIrResult& result, const craftedwav::Case& c)
{
    if (! c.loads)
    {
        EXPECT_FALSE (result.ok());
        EXPECT_TRUE (result.ir.isEmpty());
        EXPECT_TRUE (result.message.startsWith ("Error")) << result.message;
        // A case without a reason only has to be refused with some error; one with a reason pins
        // both the error kind and the exact wording.
        if (! c.reason.empty())
        {
            EXPECT_EQ (result.error, qv::CustomIrError::unusableWav) << result.message;
            EXPECT_EQ (result.reason, juce::String (c.reason));
        }
        return;
    }

    ASSERT_TRUE (result.ok()) << result.message;
    EXPECT_EQ (result.ir.sampleRate, 48000.0);
    ASSERT_EQ (result.ir.samples.getNumChannels(), 1);
    ASSERT_EQ (result.ir.samples.getNumSamples(), c.loadedFrames);
    // Every seventh frame is compared, starting at 0. The tolerance leaves room for about one
    // rounding step of a float near 1.
    for (int i = 0; i < c.loadedFrames; i += 7)
        ASSERT_NEAR (result.ir.samples.getSample (0, i), craftedwav::sampleAt (i), 2.0e-7f) << i;
}
} // namespace

class CraftedWav : public testing::TestWithParam<craftedwav::Case>
{
};

TEST_P (CraftedWav, FileLoadsOrIsRefusedSayingWhy)
{
    scratch::Folder temp;
    const auto file = temp.folder.getChildFile ("crafted.wav");
    ASSERT_TRUE (file.replaceWithData (GetParam().bytes.data(), GetParam().bytes.size()));
    expectOutcome (qv::readCustomImpulseResponseFile (file), GetParam());
}

TEST_P (CraftedWav, SavedStateDataLoadsOrIsRefusedTheSameWay)
{
    const auto& bytes = GetParam().bytes;
    expectOutcome (qv::decodeImpulseResponseWav (bytes.data(), bytes.size()), GetParam());

    // The same bytes once more as JUCE's text form: the extra decoding step may neither change the
    // outcome nor hide the reason for a refusal.
    juce::MemoryBlock block (bytes.data(), bytes.size());
    expectOutcome (qv::impulseResponseFromBase64 (block.toBase64Encoding()), GetParam());
}

// Whatever a file holds, its walk reads a few kilobytes, and the WAV reader reads the samples and nothing else.
TEST_P (CraftedWav, OnlyTheFormatAndTheSamplesAreRead)
{
    // Declared before the stream, which keeps a reference to it.
    juce::int64 count = 0;
    auto stream = std::make_unique<CountingStream> (GetParam().bytes, count);
    const auto walk = qv::walkWavChunks (*stream, qv::CustomIrLimits::maxFileChannels);
    // The bound is fixed at 16384 bytes and does not grow with the file, so a walk that read
    // through a large chunk instead of seeking past it would fail here.
    EXPECT_LE (count, 16 * 1024);
    EXPECT_EQ (walk.isUsable(), GetParam().loads) << walk.detail;

    // A failed walk must not yield a reader, even though the stream is handed over all the same.
    if (! walk.isUsable())
    {
        EXPECT_EQ (qv::createCheckedWavReader (std::move (stream), walk), nullptr);
        return;
    }

    // Taken before the reader is created, so that whatever its construction reads is charged to
    // the reader and not to the walk.
    const auto walked = count;
    auto reader = qv::createCheckedWavReader (std::move (stream), walk);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->metadataValues.size(), 0) << "no metadata chunk reaches the reader";
    EXPECT_EQ (reader->lengthInSamples, GetParam().loadedFrames);

    // The flags ask for the left channel only, which suits the single-channel buffer.
    juce::AudioBuffer<float> samples (1, (int) reader->lengthInSamples);
    ASSERT_TRUE (reader->read (&samples, 0, samples.getNumSamples(), 0, true, false));
    EXPECT_LE (count - walked, walk.dataBytes);
}

// The cases are built before any test runs, Ogg stream included. Googletest needs each name to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Cases, CraftedWav, testing::ValuesIn (craftedwav::cases (oggVorbisStream())),
                          [] (const testing::TestParamInfo<craftedwav::Case>& info) { return info.param.name; });

// The parameterised tests above run as suite "Cases/CraftedWav", so this plain TEST may share the
// name without mixing two fixtures in one suite.
TEST (CraftedWav, TheOggCaseHoldsARealStream)
{
    // Otherwise the refusal would only show that garbage is refused.
    const auto ogg = oggVorbisStream();
    ASSERT_GT (ogg.size(), 100u);
    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::OggVorbisAudioFormat().createReaderFor (new juce::MemoryInputStream (ogg.data(), ogg.size(), false), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, craftedwav::frames);
}

TEST (CraftedWav, FilesOfMoreChannelsGiveTheirFirstTwoUpToTheLimit)
{
    using namespace craftedwav;
    scratch::Folder temp;

    // Three channels, the most allowed, and one more than that, so both sides of the limit are
    // covered.
    for (const auto channels : { 3, qv::CustomIrLimits::maxFileChannels, qv::CustomIrLimits::maxFileChannels + 1 })
    {
        SCOPED_TRACE (channels);
        // Format tag 3 is IEEE float in a WAV header, here with 32 bits a sample.
        const auto bytes = riff (chunk ("fmt ", fmtBody (3, (std::uint32_t) channels, rate, 32)) + chunk ("data", floatSamples (frames, channels)));
        const auto file = temp.folder.getChildFile (juce::String (channels) + ".wav");
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

        const auto fromFile = qv::readCustomImpulseResponseFile (file);
        if (channels > qv::CustomIrLimits::maxFileChannels)
        {
            EXPECT_EQ (fromFile.error, qv::CustomIrError::unusableWav);
            EXPECT_EQ (fromFile.reason, "WAV of " + juce::String (channels) + " channels not supported");
        }
        else
        {
            ASSERT_TRUE (fromFile.ok()) << fromFile.message;
            ASSERT_EQ (fromFile.ir.samples.getNumChannels(), 2);
            // Frame 2 of the second channel lies at interleaved index 2 * channels + 1, which is 7
            // for three channels, so this checks the stride as well as the channel.
            EXPECT_EQ (fromFile.ir.samples.getSample (1, 2), sampleAt (2));
        }

        // A saved state holds one channel; more than the two a cabinet uses is not ours.
        EXPECT_EQ (qv::decodeImpulseResponseWav (bytes.data(), bytes.size()).reason,
                   "WAV of " + juce::String (channels) + " channels not supported");
    }
}
