/*
 * Exercises a reusable work buffer and the free functions that copy and resample audio. The tests
 * fill their sources with constants or a slow sine, so the expected sample after a fold, copy or
 * resample can be worked out by hand. They size the work buffer with setBufferConfig before
 * folding or copying into it, whereas loadResampled sets the size itself from the source length
 * and the ratio.
 */
#include "modules/QV_core/processor/HalcyraBuffer.h"

#include <gtest/gtest.h>

namespace
{
juce::AudioBuffer<float> constantBuffer (int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, samples);
    return buffer;
}
} // namespace

TEST (HalcyraBuffer, ShrinkingKeepsTheAllocationAndLeavesSilence)
{
    HalcyraBuffer work;
    work.setBufferConfig (512, 2);
    // Non-zero content, so the silence found after shrinking shows that the resize cleared the
    // samples.
    juce::FloatVectorOperations::fill (work.buffer.getWritePointer (0), 0.5f, 512);
    const auto* before = work.buffer.getReadPointer (0);

    work.setBufferConfig (64, 2);
    EXPECT_EQ (work.buffer.getNumSamples(), 64);
    EXPECT_EQ (work.buffer.getNumChannels(), 2);
    // The same pointer means no reallocation: the 64 samples sit in the memory obtained for 512.
    EXPECT_EQ (work.buffer.getReadPointer (0), before);
    EXPECT_FLOAT_EQ (work.buffer.getMagnitude (0, 64), 0.0f);
}

TEST (HalcyraBuffer, MonoFoldScalesTheSourceBySixDecibelsAndSums)
{
    HalcyraBuffer work;
    work.setBufferConfig (16, 2);
    auto source = constantBuffer (2, 16, 1.0f);

    work.makeMonoFromStereo (source);

    // Minus six decibels as a gain is 10^(-6/20) = 10^-0.3, about 0.50119; two channels of 1.0
    // then sum to about 1.00237.
    const auto half = std::pow (10.0f, -0.3f);
    EXPECT_NEAR (work.buffer.getSample (0, 7), 2.0f * half, 1.0e-6f);
    EXPECT_NEAR (work.buffer.getSample (0, 7), 1.00237f, 1.0e-5f);
    // The fold applies its gain to the source itself, so the caller's stereo buffer comes back at
    // about half level.
    EXPECT_NEAR (source.getSample (0, 3), 0.50119f, 1.0e-5f);
    EXPECT_NEAR (source.getSample (1, 3), 0.50119f, 1.0e-5f);
    EXPECT_FLOAT_EQ (work.buffer.getMagnitude (1, 0, 16), 0.0f);
}

TEST (HalcyraBuffer, AdaptiveCopyTakesAsManyChannelsAsTheBufferHas)
{
    auto source = constantBuffer (2, 32, 0.25f);
    // Raises the second channel to 0.5 so that a swapped or duplicated channel would show.
    source.applyGain (1, 0, 32, 2.0f);

    HalcyraBuffer mono, stereo;
    mono.setBufferConfig (32, 1);
    stereo.setBufferConfig (32, 2);
    mono.copyAdaptiveFrom (source);
    stereo.copyAdaptiveFrom (source);

    EXPECT_FLOAT_EQ (mono.buffer.getSample (0, 5), 0.25f);
    EXPECT_FLOAT_EQ (stereo.buffer.getSample (0, 5), 0.25f);
    EXPECT_FLOAT_EQ (stereo.buffer.getSample (1, 5), 0.5f);
}

TEST (BufferRoutines, CopyForAllChannelConfigsDuplicatesMonoAndSumsStereo)
{
    auto monoSource = constantBuffer (1, 8, 0.3f);
    juce::AudioBuffer<float> stereoDestination (2, 8);
    copyBufferForAllChannelConfigsFromTo (monoSource, stereoDestination);
    EXPECT_FLOAT_EQ (stereoDestination.getSample (0, 4), 0.3f);
    EXPECT_FLOAT_EQ (stereoDestination.getSample (1, 4), 0.3f);

    auto stereoSource = constantBuffer (2, 8, 0.3f);
    stereoSource.applyGain (1, 0, 8, 2.0f);
    juce::AudioBuffer<float> monoDestination (1, 8);
    // This sum is unscaled, unlike makeMonoFromStereo: 0.3 + 0.6 = 0.9.
    copyBufferForAllChannelConfigsFromTo (stereoSource, monoDestination);
    EXPECT_FLOAT_EQ (monoDestination.getSample (0, 4), 0.9f);
}

TEST (BufferRoutines, ResampledLengthsAreTruncatedSourceOverRatio)
{
    struct Case
    {
        double ratio;
        int sourceSamples, expected;
    };

    // The expected length is source / ratio cut to a whole number: 1000 / 0.5 = 2000, and 2 / 3
    // gives 0. A ratio of 0 also yields an empty buffer.
    const Case cases[] = { { 2.0, 1000, 500 }, { 0.5, 1000, 2000 }, { 48000.0 / 44100.0, 48000, 44100 },
                           { 3.0, 2, 0 }, { 0.0, 100, 0 } };

    for (const auto& c : cases)
    {
        auto source = constantBuffer (2, c.sourceSamples, 0.5f);
        HalcyraBuffer loaded;
        loaded.loadResampled (c.ratio, source);
        EXPECT_EQ (loaded.buffer.getNumSamples(), c.expected) << c.ratio;
        EXPECT_EQ (loaded.buffer.getNumChannels(), 2);

        juce::AudioBuffer<float> destination;
        resampleBuffer (source, destination, c.ratio);
        EXPECT_EQ (destination.getNumSamples(), c.expected) << c.ratio;
    }
}

TEST (BufferRoutines, ResamplingKeepsASlowSineAndSilence)
{
    constexpr int numSamples = 4800;
    juce::AudioBuffer<float> sine (1, numSamples);
    for (int i = 0; i < numSamples; ++i)
        sine.setSample (0, i, std::sin (juce::MathConstants<float>::twoPi * 100.0f * (float) i / 48000.0f));

    HalcyraBuffer resampled;
    resampled.loadResampled (48000.0 / 44100.0, sine);

    // Away from the edges output sample i is the input at i x ratio, less the interpolator's own latency.
    const auto ratio = 48000.0 / 44100.0;
    const auto latency = (double) juce::LagrangeInterpolator::getBaseLatency();
    // The step of 37 shares no factor with the sine's 441-sample output period, so the checks fall
    // on varied phases.
    for (int i = 100; i < resampled.buffer.getNumSamples() - 100; i += 37)
        EXPECT_NEAR (resampled.buffer.getSample (0, i),
                     std::sin (juce::MathConstants<double>::twoPi * 100.0 * ((double) i * ratio - latency) / 48000.0), 2.0e-3) << i;

    juce::AudioBuffer<float> silent (1, 1000);
    silent.clear();
    HalcyraBuffer fromSilence;
    fromSilence.loadResampled (2.0, silent);
    EXPECT_FLOAT_EQ (fromSilence.buffer.getMagnitude (0, 0, 500), 0.0f);
}
