// The built bundle driven through the bare VST3 interfaces as hosts really drive it: channel counts other than
// the negotiated arrangement (Ardour, on a mono track, sets mono in / stereo out and then passes two input
// channels), shared buffers, buses activated one at a time, blocks longer than the announced maximum.
#include "RawVst3Host.h"
#include "common/CapturedStandardOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <limits>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int numBlocks = 60;
constexpr int measuredBlocks = 20;
constexpr int maxBlocks = 20000; // about 107 s of audio, played as fast as the plug-in goes
constexpr float guardValue = 7.0f;
constexpr float staleOutput = 0.5f;

struct Case
{
    const char* name;
    int arrangementIn, arrangementOut; // the negotiated buses (1 mono, 2 stereo)
    int hostIn, hostOut;               // the channel counts passed in every process call
    bool inPlace;                      // output channels share the input channels' memory
};

std::ostream& operator<< (std::ostream& stream, const Case& c)
{
    return stream << c.name;
}

const Case cases[] = {
    { "MonoToMono", 1, 1, 1, 1, false },
    { "MonoToMonoInPlace", 1, 1, 1, 1, true },
    { "MonoToStereo", 1, 2, 1, 2, false },
    { "MonoToStereoInPlace", 1, 2, 1, 2, true },
    { "StereoToMono", 2, 1, 2, 1, false },
    { "StereoToMonoInPlace", 2, 1, 2, 1, true },
    { "StereoToStereo", 2, 2, 2, 2, false },
    { "StereoToStereoInPlace", 2, 2, 2, 2, true },
    // Ardour's mono track: two input channels on the mono input bus.
    { "TwoChannelsOnMonoInputInPlace", 1, 2, 2, 2, true },
    { "TwoChannelsOnMonoInput", 1, 2, 2, 2, false },
    // More host outputs than the arrangement has: the extra one must be cleared, whether it holds what the
    // host left in its own buffer or, in place, the input channel the plug-in does not use.
    { "TwoChannelsOnMonoBuses", 1, 1, 2, 2, false },
    { "TwoChannelsOnMonoBusesInPlace", 1, 1, 2, 2, true },
    { "OneChannelOnStereoInput", 2, 2, 1, 2, false },
    { "OneChannelOnStereoOutput", 2, 2, 2, 1, false },
    { "OneChannelOnEachStereoBusInPlace", 2, 2, 1, 1, true },
};

rawhost::Bundle& bundle()
{
    return rawhost::productBundle();
}

class ChannelCounts : public testing::TestWithParam<Case>
{
};
} // namespace

// Whatever the host passes, the channels of the negotiated output bus that it passed carry the processed
// guitar, channels beyond the arrangement are cleared, and nothing is written past the channels it passed.
TEST_P (ChannelCounts, EveryOutputChannelOfTheArrangementSounds)
{
    const auto& c = GetParam();
    ASSERT_TRUE (bundle().isLoaded()) << bundle().error();

    rawhost::Plugin plugin (bundle().createComponent());
    ASSERT_TRUE (plugin.isValid());
    ASSERT_TRUE (plugin.setArrangement (c.arrangementIn, c.arrangementOut));
    ASSERT_TRUE (plugin.start (sampleRate, blockSize));

    // Each pointer array has one more entry than the host announces, pointing at a guard buffer: a plug-in
    // that reads or writes past the announced channels meets it.
    std::vector<std::vector<float>> inputMemory ((size_t) c.hostIn, std::vector<float> (blockSize));
    std::vector<std::vector<float>> outputMemory ((size_t) c.hostOut, std::vector<float> (blockSize));
    std::vector<float> guard (blockSize, guardValue);

    std::vector<float*> inputs, outputs;
    for (auto& channel : inputMemory)
        inputs.push_back (channel.data());
    for (int ch = 0; ch < c.hostOut; ++ch)
        outputs.push_back (c.inPlace && ch < c.hostIn ? inputMemory[(size_t) ch].data() : outputMemory[(size_t) ch].data());
    inputs.push_back (guard.data());
    outputs.push_back (guard.data());

    // Per block, the peak of each output channel; the verdict is on the last measuredBlocks blocks. Right after
    // activation the message thread may still be rewiring for the new layout, with processing suspended: on a
    // busy machine that can outlast the first numBlocks blocks, so the host plays on until the output settles
    // into what the arrangement promises (or the generous limit is reached).
    std::vector<std::vector<float>> blockPeaks;
    const auto windowPeaks = [&]
    {
        std::vector<float> peaks ((size_t) c.hostOut, 0.0f);
        for (auto b = blockPeaks.size() - (size_t) std::min<size_t> (blockPeaks.size(), measuredBlocks); b < blockPeaks.size(); ++b)
            for (size_t ch = 0; ch < peaks.size(); ++ch)
                peaks[ch] = std::max (peaks[ch], blockPeaks[b][ch]);
        return peaks;
    };
    const auto settled = [&] (const std::vector<float>& peaks)
    {
        for (int ch = 0; ch < c.hostOut; ++ch)
            if ((ch < c.arrangementOut) != (peaks[(size_t) ch] > 0.01f))
                return false;
        return true;
    };
    bool allFinite = true;

    for (int block = 0; block < maxBlocks; ++block)
    {
        // A guitar-like tone on the first input channel only; any further host channel is silent, so a
        // plug-in that read the wrong channel would play silence. An input channel that is also an output
        // beyond the arrangement holds stale samples instead: silent, it would pass for cleared.
        for (int i = 0; i < blockSize; ++i)
        {
            const auto t = (double) (block * blockSize + i) / sampleRate;
            inputMemory[0][(size_t) i] = (float) (0.3 * std::sin (2.0 * M_PI * 196.0 * t) + 0.1 * std::sin (2.0 * M_PI * 392.0 * t));
        }
        for (size_t ch = 1; ch < inputMemory.size(); ++ch)
        {
            const bool sharedWithExtraOutput = c.inPlace && (int) ch < c.hostOut && (int) ch >= c.arrangementOut;
            std::fill (inputMemory[ch].begin(), inputMemory[ch].end(), sharedWithExtraOutput ? staleOutput : 0.0f);
        }
        for (size_t ch = 0; ch < outputMemory.size(); ++ch)
            if (! c.inPlace || (int) ch >= c.hostIn)
                std::fill (outputMemory[ch].begin(), outputMemory[ch].end(), staleOutput);

        ASSERT_EQ (plugin.process (inputs.data(), c.hostIn, outputs.data(), c.hostOut, blockSize), Steinberg::kResultOk);

        auto& peaksOfBlock = blockPeaks.emplace_back ((size_t) c.hostOut, 0.0f);
        for (int ch = 0; ch < c.hostOut; ++ch)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = outputs[(size_t) ch][i];
                allFinite = allFinite && std::isfinite (sample);
                peaksOfBlock[(size_t) ch] = std::max (peaksOfBlock[(size_t) ch], std::abs (sample));
            }
        }

        if (block + 1 >= numBlocks && settled (windowPeaks()))
            break;
    }

    const auto peaks = windowPeaks();
    EXPECT_TRUE (allFinite);
    for (int ch = 0; ch < c.hostOut; ++ch)
    {
        if (ch < c.arrangementOut)
            EXPECT_GT (peaks[(size_t) ch], 0.01f) << "output channel " << ch << " is silent";
        else
            EXPECT_EQ (peaks[(size_t) ch], 0.0f) << "output channel " << ch << " lies beyond the arrangement";
    }

    EXPECT_TRUE (std::all_of (guard.begin(), guard.end(), [] (float s) { return s == guardValue; }))
        << "written past the channels the host passed";
}

INSTANTIATE_TEST_SUITE_P (Vst3Host, ChannelCounts, testing::ValuesIn (cases),
                          [] (const testing::TestParamInfo<Case>& info) { return std::string (info.param.name); });

// A host activates the buses one at a time, and the plug-in rewires for each step: whichever comes first,
// nothing is printed about connections, and the plug-in sounds afterwards.
TEST (BusActivation, EitherOrderLeavesTheLogQuiet)
{
    ASSERT_TRUE (bundle().isLoaded()) << bundle().error();

    for (const bool outputFirst : { false, true })
    {
        for (const auto& [ins, outs] : { std::pair { 1, 2 }, std::pair { 2, 2 }, std::pair { 1, 1 } })
        {
            SCOPED_TRACE (std::to_string (ins) + " in, " + std::to_string (outs) + " out, " + (outputFirst ? "output" : "input") + " bus first");
            tessiktest::CapturedStandardOutput output;
            {
                rawhost::Plugin plugin (bundle().createComponent());
                ASSERT_TRUE (plugin.isValid());
                ASSERT_TRUE (plugin.setArrangement (ins, outs));
                ASSERT_TRUE (plugin.start (sampleRate, blockSize, Steinberg::Vst::kRealtime, outputFirst));
            }
            EXPECT_EQ (output.text().find ("Adding connection"), std::string::npos) << output.text();
        }
    }
}

namespace
{
struct AnnouncedMaximum
{
    const char* name;
    int announced;              // what the host passes as maxSamplesPerBlock
    int pieceSize;              // the pieces the same samples are passed in for comparison
    std::vector<int> longBlocks; // host blocks longer than the usual ones
    int rounds;
};

std::ostream& operator<< (std::ostream& stream, const AnnouncedMaximum& c)
{
    return stream << c.name;
}

// A maximum of 0 or less is none: the wrapper prepares its default of 1024 samples and cuts by that. One far
// beyond any block a host passes in one call is met as the largest prepared block, 65,536 samples.
const AnnouncedMaximum announcedMaxima[] = {
    { "Announced256", blockSize, blockSize, {}, 6 },
    { "AnnouncedZero", 0, 1024, {}, 6 },
    { "AnnouncedNegative", -1, 1024, {}, 6 },
    { "AnnouncedFourMillion", 4194304, 65536, { 65536, 65537, 3 * 65536 + 11 }, 2 },
    { "AnnouncedIntMax", std::numeric_limits<int>::max(), 65536, { 65536, 65537, 3 * 65536 + 11 }, 2 },
};

class LongBlocks : public testing::TestWithParam<AnnouncedMaximum>
{
};
} // namespace

// A host that passes more samples than the maximum it set up (or that set up none): each such block is
// processed as the same samples passed in blocks of the prepared size would be, and nothing is written past the
// host's buffers.
TEST_P (LongBlocks, AreProcessedLikeTheSameSamplesInBlocksOfThePreparedSize)
{
    const auto& c = GetParam();
    ASSERT_TRUE (bundle().isLoaded()) << bundle().error();

    rawhost::Plugin overLong (bundle().createComponent()), inPieces (bundle().createComponent());
    ASSERT_TRUE (overLong.isValid() && inPieces.isValid());
    for (auto* plugin : { &overLong, &inPieces })
        ASSERT_TRUE (plugin->setArrangement (1, 2));
    ASSERT_TRUE (overLong.start (sampleRate, c.announced));
    ASSERT_TRUE (inPieces.start (sampleRate, c.pieceSize));

    constexpr int guardLength = 64;
    std::vector<int> hostBlocks { 1000, blockSize, 2560, 7, blockSize + 1, 4 * blockSize, 5000 };
    hostBlocks.insert (hostBlocks.end(), c.longBlocks.begin(), c.longBlocks.end());
    int position = 0;
    float largestDifference = 0.0f, peak = 0.0f;

    for (int round = 0; round < c.rounds; ++round)
    {
        for (const auto n : hostBlocks)
        {
            // Host buffers of exactly n samples, with a guard behind each.
            std::vector<float> input ((size_t) (n + guardLength), guardValue), left (input), right (input);
            std::vector<float> pieceInput ((size_t) c.pieceSize), pieceLeft ((size_t) c.pieceSize), pieceRight ((size_t) c.pieceSize);
            for (int i = 0; i < n; ++i)
                input[(size_t) i] = (float) (0.3 * std::sin (2.0 * M_PI * 196.0 * (double) (position + i) / sampleRate));

            float* ins[] = { input.data() };
            float* outs[] = { left.data(), right.data() };
            ASSERT_EQ (overLong.process (ins, 1, outs, 2, n), Steinberg::kResultOk);

            for (int offset = 0; offset < n; offset += c.pieceSize)
            {
                const auto length = std::min (c.pieceSize, n - offset);
                std::copy_n (input.begin() + offset, length, pieceInput.begin());
                float* pieceIns[] = { pieceInput.data() };
                float* pieceOuts[] = { pieceLeft.data(), pieceRight.data() };
                ASSERT_EQ (inPieces.process (pieceIns, 1, pieceOuts, 2, length), Steinberg::kResultOk);

                for (int i = 0; i < length; ++i)
                {
                    largestDifference = std::max ({ largestDifference, std::abs (pieceLeft[(size_t) i] - left[(size_t) (offset + i)]),
                                                    std::abs (pieceRight[(size_t) i] - right[(size_t) (offset + i)]) });
                    peak = std::max (peak, std::abs (left[(size_t) (offset + i)]));
                }
            }

            for (const auto* buffer : { &input, &left, &right })
                ASSERT_TRUE (std::all_of (buffer->begin() + n, buffer->end(), [] (float s) { return s == guardValue; }))
                    << "written past a host buffer of " << n << " samples";
            position += n;
        }
    }

    EXPECT_TRUE (std::isfinite (peak));
    EXPECT_GT (peak, 0.01f);
    EXPECT_EQ (largestDifference, 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Vst3Host, LongBlocks, testing::ValuesIn (announcedMaxima),
                          [] (const testing::TestParamInfo<AnnouncedMaximum>& info) { return std::string (info.param.name); });
