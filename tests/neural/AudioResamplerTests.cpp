/*
 * Checks that a resampler runs a caller's step on audio at an internal rate and returns the result
 * in the host block. A helper pushes a constant signal through block by block, gathering the
 * lengths the step sees and the samples that come back. The tests compare both with what the two
 * rates predict, and cover the case where no conversion is needed.
 */
#include "dsp/common/AudioResampler.h"

#include <gtest/gtest.h>

namespace
{
struct Run
{
    // Gets one entry per call of the step, so a host block that is processed in pieces can add
    // several.
    std::vector<int> internalBlockLengths;
    std::vector<float> output;
};

/** Feeds `total` samples of a constant in host blocks of `hostBlock` through the resampler, with
    an internal-rate step that records block lengths and multiplies by `gain`. */
Run runConstant (qv::AudioResampler& r, int hostBlock, int total, float value, float gain = 1.0f)
{
    Run run;
    std::vector<float> data ((size_t) hostBlock);
    for (int done = 0; done < total; done += hostBlock)
    {
        // The result is written into this same buffer, so the constant must be put back before
        // each block.
        std::fill (data.begin(), data.end(), value);
        float* channels[] = { data.data() };
        juce::dsp::AudioBlock<float> block (channels, 1, (size_t) hostBlock);
        r.process (block, [&] (juce::dsp::AudioBlock<float>& internal)
                   {
                       run.internalBlockLengths.push_back ((int) internal.getNumSamples());
                       internal.multiplyBy (gain);
                   });
        run.output.insert (run.output.end(), data.begin(), data.end());
    }
    return run;
}

TEST (AudioResampler, UnpreparedOrEqualRatesHandTheHostBlockToTheStep)
{
    qv::AudioResampler unprepared, equal;
    EXPECT_EQ (equal.prepareToPlay (128, 96000.0, 96000.0, 1), 128);

    for (auto* r : { &unprepared, &equal })
    {
        std::vector<float> data (128, 0.5f);
        float* channels[] = { data.data() };
        juce::dsp::AudioBlock<float> block (channels, 1, 128);
        const float* seen = nullptr;
        r->process (block, [&] (juce::dsp::AudioBlock<float>& b) { seen = b.getChannelPointer (0); b.multiplyBy (2.0f); });
        EXPECT_EQ (seen, data.data());
        EXPECT_EQ (data[0], 1.0f);
    }
}

TEST (AudioResampler, InternalBlocksAtCommonHostRates)
{
    qv::AudioResampler r48;
    EXPECT_EQ (r48.prepareToPlay (512, 48000.0, 96000.0, 1), 1024);
    const auto run48 = runConstant (r48, 512, 512 * 20, 1.0f);
    // The first block comes out 8 samples short of 1024; after it, each host block must yield the
    // full 512 * 2.
    EXPECT_EQ (run48.internalBlockLengths.front(), 1016);
    for (size_t b = 1; b < run48.internalBlockLengths.size(); ++b)
        EXPECT_EQ (run48.internalBlockLengths[b], 1024);

    qv::AudioResampler r44;
    // 512 * 96000 / 44100 is about 1114.56, so the largest block is rounded up to 1115 and later
    // ones vary between 1114 and 1115.
    EXPECT_EQ (r44.prepareToPlay (512, 44100.0, 96000.0, 1), 1115);
    const auto run44 = runConstant (r44, 512, 512 * 20, 1.0f);
    for (size_t b = 1; b < run44.internalBlockLengths.size(); ++b)
        EXPECT_TRUE (run44.internalBlockLengths[b] == 1114 || run44.internalBlockLengths[b] == 1115);
}

TEST (AudioResampler, ConstantPassesAndTheStepActsOnTheStream)
{
    struct Case
    {
        int preparedBlock, hostBlock;
    };

    // Blocks of 1, long blocks, and host blocks longer than prepared (processed in pieces).
    for (const auto& c : { Case { 1, 1 }, Case { 32768, 32768 }, Case { 256, 1000 }, Case { 512, 300 } })
    {
        SCOPED_TRACE (std::to_string (c.preparedBlock) + " / " + std::to_string (c.hostBlock));
        qv::AudioResampler r;
        r.prepareToPlay (c.preparedBlock, 48000.0, 96000.0, 1);
        const auto run = runConstant (r, c.hostBlock, std::max (4 * c.hostBlock, 9600), 0.25f, 2.0f);
        // The first 2400 samples, 50 ms at 48 kHz, are left out while the output settles; then
        // 0.25 times the gain of 2 must read 0.5.
        for (size_t i = 2400; i < run.output.size(); ++i)
            ASSERT_NEAR (run.output[i], 0.5f, 1.0e-5f) << "sample " << i;
    }
}
} // namespace
