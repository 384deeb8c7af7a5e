/*
 * Runs the whole module through processBlock in blocks of 512 samples and checks the signal path:
 * input gain from the drive, one DSP per channel, then an output gain that takes the drive back
 * out and adds the boost. Settings arrive through setters or a saved state blob and are read back
 * from the gains, the channel DSPs or the module tree. The last tests cover the linked bypass and
 * the fade-out on silent input, both of which end in an untouched signal.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "dsp/ostrel/Ostrel1Processor.h"

namespace
{
constexpr int blockSize = 512;

// Works in whole blocks, so the result can be longer than asked: 4800 samples become 10 blocks, or
// 5120. The channels get the same input and channel 0 is returned. The index passed to input
// restarts at 0 with each call, so a caller that continues a signal adds its own offset.
std::vector<float> run (Ostrel1Processor& module, const std::function<float (int)>& input, int numSamples, int channels = 2)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < numSamples; start += blockSize)
    {
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, input (start + i));
        module.processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
            out.push_back (buffer.getSample (0, i));
    }
    return out;
}

float tone (int i, double rate = 48000.0)
{
    return 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 196.0 * i / rate);
}
} // namespace

TEST (Ostrel1Processor, DefaultsReachTheGainsAndTheModuleTree)
{
    Ostrel1Processor module;
    const auto& tree = module.getModuleState();
    EXPECT_EQ (tree.getType().toString(), "Ostrel1");
    EXPECT_EQ (module.getName(), "Ostrel1");
    EXPECT_DOUBLE_EQ ((double) tree.getProperty (Ostrel1Processor::ostrelDriveId), 20.0);
    // This is 0.4f widened to double; the property was stored from a float, so comparing with 0.4
    // would fail.
    EXPECT_DOUBLE_EQ ((double) tree.getProperty (Ostrel1Processor::ostrelAmountId), 0.4000000059604645);
    EXPECT_DOUBLE_EQ ((double) tree.getProperty (Ostrel1Processor::ostrelOutBoostId), 3.0);
    EXPECT_NEAR (module.getInputGain(), 10.0f, 1.0e-5f);
    // 3 dB of boost minus 20 dB of drive is -17 dB, or 0.14125.
    EXPECT_NEAR (module.getOutputGain(), 0.14125375f, 1.0e-7f);
    EXPECT_FLOAT_EQ (module.getChannelDsp (0).getAmount(), 0.4f);
    EXPECT_FLOAT_EQ (module.getChannelDsp (1).getAmount(), 0.4f);
}

TEST (Ostrel1Processor, AmountZeroRaisesTheInputByExactlyTheOutBoost)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        Ostrel1Processor module;
        module.setAmount (0.0f);
        module.prepareToPlay (rate, blockSize);
        const auto in = module.getInputGain();
        const auto outGain = module.getOutputGain();
        const auto out = run (module, [&] (int i) { return tone (i, rate); }, 4 * blockSize);
        for (int i = 0; i < (int) out.size(); ++i)
        {
            // Exact only with this grouping: the two gains are applied one after the other, and
            // tone * (in * outGain) could round differently.
            ASSERT_EQ (out[(size_t) i], (tone (i, rate) * in) * outGain) << i;
            ASSERT_NEAR (out[(size_t) i], tone (i, rate) * 1.4125375f, 1.0e-6f) << i; // +3 dB
        }
    }
}

TEST (Ostrel1Processor, OutputIsBoundedAtEveryRate)
{
    for (const auto rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        Ostrel1Processor module;
        module.setAmount (1.0f);
        module.prepareToPlay (rate, blockSize);
        // The tone peaks at 0.9 here, and the default 20 dB drive raises that to about 9 at the
        // model's input.
        const auto out = run (module, [&] (int i) { return 3.0f * tone (i, rate); }, (int) rate / 2);
        float peak = 0.0f;
        for (auto v : out)
        {
            ASSERT_TRUE (std::isfinite (v)) << rate;
            peak = std::max (peak, std::abs (v));
        }
        EXPECT_LT (peak, 2.0f) << rate;
        EXPECT_GT (peak, 1.0e-3f) << rate;
    }
}

TEST (Ostrel1Processor, TrimsStayInTheirRangesAndAnOutBoostAtOrBelowMinus100dBSilences)
{
    Ostrel1Processor module;
    // A drive below 0 dB is raised to 0 dB: the output gain, which makes up for the drive, would otherwise
    // lift the model's output without input by as much as the drive was cut.
    module.setTrimDB (-100.0f, 3.0f);
    EXPECT_EQ (module.getInputGain(), 1.0f);
    EXPECT_NEAR (module.getOutputGain(), 1.4125375f, 1.0e-6f);
    EXPECT_DOUBLE_EQ ((double) module.getModuleState().getProperty (Ostrel1Processor::ostrelDriveId), 0.0);
    // Both values are over their limits and are held at 30 dB and 6 dB, which gives an input gain
    // of 31.62.
    module.setTrimDB (60.0f, 30.0f);
    EXPECT_NEAR (module.getInputGain(), 31.622776f, 1.0e-4f);
    EXPECT_NEAR (module.getOutputGain(), 0.0630957f, 1.0e-6f); // 6 - 30 dB
    module.setTrimDB (20.0f, -80.0f);
    // -80 dB of boost minus 20 dB of drive reaches -100 dB, where the gain becomes exactly zero.
    // The tree still keeps the -80 that was set.
    EXPECT_EQ (module.getOutputGain(), 0.0f);
    EXPECT_DOUBLE_EQ ((double) module.getModuleState().getProperty (Ostrel1Processor::ostrelOutBoostId), -80.0);
}

TEST (Ostrel1Processor, ModuleStateChangesReachTheDsp)
{
    Ostrel1Processor module;
    // An unrelated property must leave the gains as they were.
    module.getModuleState().setProperty ("somethingElse", 1.0, nullptr);
    EXPECT_NEAR (module.getInputGain(), 10.0f, 1.0e-5f);

    Ostrel1Processor source;
    source.setAmount (0.9f);
    source.setTrimDB (6.0f, 0.0f);
    juce::MemoryBlock blob;
    source.getStateInformation (blob);
    // Drive 6 dB and boost 0 dB differ from the defaults, so the gains below, 6 dB up and 6 dB
    // down, can only come from the restored state.
    module.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_FLOAT_EQ (module.getChannelDsp (0).getAmount(), 0.9f);
    EXPECT_FLOAT_EQ (module.getChannelDsp (1).getAmount(), 0.9f);
    EXPECT_NEAR (module.getInputGain(), 1.9952623f, 1.0e-5f);
    EXPECT_NEAR (module.getOutputGain(), 0.5011872f, 1.0e-6f);
}

TEST (Ostrel1Processor, MonoBufferRunsOnlyTheFirstChannel)
{
    Ostrel1Processor module;
    module.prepareToPlay (48000.0, blockSize);
    run (module, [] (int i) { return tone (i); }, 2048, 1);
    EXPECT_NE (module.getChannelDsp (0).getModelState(), 0.0f);
    EXPECT_EQ (module.getChannelDsp (1).getModelState(), 0.0f);
}

TEST (Ostrel1Processor, FollowsTheLinkedBypass)
{
    auto cabBypass = std::make_shared<juce::AudioParameterBool> (juce::ParameterID { "bypass", 0 }, "Bypass", false);
    Ostrel1Processor module;
    module.linkedBypassParameter = cabBypass;
    module.prepareToPlay (48000.0, blockSize);
    run (module, [] (int i) { return tone (i); }, blockSize);
    EXPECT_FALSE (module.isBypassed());

    cabBypass->setValueNotifyingHost (1.0f);
    // The module takes over the parameter while it processes, so one block has to run before
    // isBypassed is checked.
    run (module, [] (int i) { return tone (i); }, blockSize);
    EXPECT_TRUE (module.isBypassed());

    // 0.05 s is 2400 samples at 48 kHz. After this run the crossfade is over, and the next block
    // must equal the input exactly, without drive or boost.
    run (module, [] (int i) { return tone (i); }, 4800); // past the 0.05 s crossfade
    const auto passed = run (module, [] (int i) { return tone (i); }, blockSize);
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (passed[(size_t) i], tone (i)) << i;
}

TEST (Ostrel1Processor, InputSilenceFadesOutOverATenthOfASecondThenSkipsTheModel)
{
    // Declared before the processors because one of them keeps its address; it is therefore
    // destroyed after them.
    std::atomic<bool> silent { false };
    Ostrel1Processor faded, reference;
    faded.fadeOutFlag = &silent;
    faded.fadeOutTimeSeconds = 0.1;
    faded.prepareToPlay (44100.0, blockSize);
    reference.prepareToPlay (44100.0, blockSize);

    auto input = [] (int i) { return tone (i, 44100.0); };
    // Both modules first run the same 8 blocks, so their states agree when the fade begins and the
    // reference shows what the faded output would have been.
    run (faded, input, 4096);
    run (reference, input, 4096);
    silent = true;
    const auto fadedOut = run (faded, [&] (int i) { return input (4096 + i); }, 8192);
    const auto referenceOut = run (reference, [&] (int i) { return input (4096 + i); }, 8192);

    const int fadeLength = 4410;
    for (int i = 0; i < fadeLength; ++i)
    {
        // The ramp drops from the first sample on, to 4409 / 4410, and reaches 0 at i = 4409, the
        // last sample of the fade.
        const auto ramp = 1.0f - (float) (i + 1) / (float) fadeLength;
        ASSERT_NEAR (fadedOut[(size_t) i], referenceOut[(size_t) i] * ramp, 1.0e-4f) << i;
    }
    // Faded out and reset.
    // The rest of the block in which the fade ends stays silent; from the next block on the input
    // passes untouched and the model does not run.
    const int nextBlock = (fadeLength / blockSize + 1) * blockSize;
    // 4410 / 512 is 8, so the fade ends in the ninth block and the next one starts at 9 * 512 =
    // 4608, leaving 198 silent samples.
    for (int i = fadeLength; i < nextBlock; ++i)
        ASSERT_EQ (fadedOut[(size_t) i], 0.0f) << i;
    for (int i = nextBlock; i < 8192; ++i)
        ASSERT_EQ (fadedOut[(size_t) i], input (4096 + i)) << i;
    EXPECT_EQ (faded.getChannelDsp (0).getModelState(), 0.0f);

    // With the flag cleared the model must run again within the next block, starting from the
    // reset state.
    silent = false;
    run (faded, input, blockSize);
    EXPECT_NE (faded.getChannelDsp (0).getModelState(), 0.0f);
}
