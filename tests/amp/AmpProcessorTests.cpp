/*
 * Drives an AmpProcessor through its setters, its module state tree and processBlock, then reads
 * back what the DSPs of channels 0 and 1 hold or what happened to the samples. The parameter tests
 * need no prepareToPlay, while the audio tests call it before the first block. Network weights are
 * random but seeded, so audio is judged against a copy of the input or a second processor with the
 * same weights, not against stored samples.
 */
#include <gtest/gtest.h>

#include "AmpTestModels.h"
#include "dsp/amp/AmpProcessor.h"

#include <cmath>

namespace
{
// The fixed seed gives the four model slots seeds 17 to 20, so each processor built here has the
// same weights on every run.
std::unique_ptr<AmpProcessor> makeAmp()
{
    return std::make_unique<AmpProcessor> (amptest::randomDocuments (17));
}

void fill (juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        // Peaks step by channel (0.3, 0.4, 0.5), so channels carry different signals. The
        // generator reseeds its noise on each call, so filling two buffers of equal shape gives
        // identical samples, which the ramp test relies on.
        const auto sig = amptest::guitarLikeSignal (48000.0, buffer.getNumSamples(), 0.3f + 0.1f * (float) ch);
        buffer.copyFrom (ch, 0, sig.data(), buffer.getNumSamples());
    }
}
} // namespace

TEST (AmpProcessorModule, StartsWithItsDefaultTrimsInTheModuleState)
{
    auto amp = makeAmp();
    const auto& state = amp->getModuleState();
    EXPECT_EQ (state.getType().toString(), "Amp");
    EXPECT_EQ (amp->getName(), "Amp");
    EXPECT_DOUBLE_EQ ((double) state[AmpProcessor::ampClipperInId], -3.0);
    EXPECT_DOUBLE_EQ ((double) state[AmpProcessor::ampClipperOutId], 3.0);
    EXPECT_DOUBLE_EQ ((double) state[AmpProcessor::ampDspOutId], 0.0);

    // The listener already applied them to both DSPs.
    for (int ch : { 0, 1 })
    {
        EXPECT_EQ (amp->getDsp (ch).getClipperInputGainDb(), -3.0f);
        EXPECT_EQ (amp->getDsp (ch).getClipperOutputGainDb(), 3.0f);
        EXPECT_EQ (amp->getDsp (ch).getOutputGainDb(), 0.0f);
    }
    EXPECT_TRUE (amp->hasEditor());
}

TEST (AmpProcessorModule, GainParametersStoreOnlyTheOutputGain)
{
    auto amp = makeAmp();
    // Both trims move off their defaults of -3 and 3 first, so the checks below can tell values
    // left alone from values reset by setGainParameters.
    amp->setClipperIOParams (-1.5f, 1.0f);
    amp->setGainParameters (0.0f, 3.0f);

    const auto& state = amp->getModuleState();
    EXPECT_DOUBLE_EQ ((double) state[AmpProcessor::ampDspOutId], 3.0);
    EXPECT_DOUBLE_EQ ((double) state[AmpProcessor::ampClipperInId], -1.5);
    EXPECT_DOUBLE_EQ ((double) state[AmpProcessor::ampClipperOutId], 1.0);
    for (int ch : { 0, 1 })
    {
        EXPECT_EQ (amp->getDsp (ch).getOutputGainDb(), 3.0f);
        EXPECT_EQ (amp->getDsp (ch).getInputGainDb(), 0.0f);
        EXPECT_EQ (amp->getDsp (ch).getClipperInputGainDb(), -1.5f);
    }
}

TEST (AmpProcessorModule, WritingTheModuleStateReachesBothDsps)
{
    auto amp = makeAmp();
    amp->getModuleState().setProperty (AmpProcessor::ampClipperInId, -2.0, nullptr);
    amp->getModuleState().setProperty (AmpProcessor::ampDspOutId, 1.5, nullptr);
    for (int ch : { 0, 1 })
    {
        EXPECT_EQ (amp->getDsp (ch).getClipperInputGainDb(), -2.0f);
        EXPECT_EQ (amp->getDsp (ch).getClipperOutputGainDb(), 3.0f);
        EXPECT_EQ (amp->getDsp (ch).getOutputGainDb(), 1.5f);
    }

    // A restored state blob goes the same way.
    AmpProcessor other (amptest::randomDocuments (17));
    // The second processor still holds its default trims, so -2 and 1.5 can only reach it through
    // the blob.
    juce::MemoryBlock blob;
    amp->getStateInformation (blob);
    other.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (other.getDsp (1).getClipperInputGainDb(), -2.0f);
    EXPECT_EQ (other.getDsp (0).getOutputGainDb(), 1.5f);
}

TEST (AmpProcessorModule, OutputGainRampsToItsNewValueOverPointOneSecond)
{
    // The output gain is the chain's last stage: on the same input, the ratio of a module ramping to +3 dB to
    // one staying at 0 dB is the gain.
    AmpProcessor a (amptest::randomDocuments (3)), b (amptest::randomDocuments (3));
    a.prepareToPlay (48000.0, 480);
    b.prepareToPlay (48000.0, 480);
    // Only a changes; b stays at 0 dB as the reference. Coming after prepareToPlay, the change
    // starts its ramp with the first block.
    a.setGainParameters (0.0f, 3.0f);

    juce::AudioBuffer<float> x (1, 480), y (1, 480);
    juce::MidiBuffer midi;
    std::vector<float> ratios;
    // The ramp lasts 0.1 s, or 4800 samples, which is ten blocks; twelve blocks leave the last one
    // fully settled.
    for (int block = 0; block < 12; ++block)
    {
        fill (x);
        fill (y);
        a.processBlock (x, midi);
        b.processBlock (y, midi);
        ratios.push_back (x.getSample (0, 479) / y.getSample (0, 479));
    }

    // The ramp is linear in gain, not in decibels. The target is about 1.4125, so block 0 ends a
    // tenth of the way at 1.041 and block 4 halfway at 1.206; a ramp in decibels would be at 1.189
    // there.
    const float target = std::pow (10.0f, 3.0f / 20.0f);
    EXPECT_NEAR (ratios[0], 1.0f + (target - 1.0f) * 480.0f / 4800.0f, 1.0e-3f);
    EXPECT_NEAR (ratios[4], 1.0f + (target - 1.0f) * 2400.0f / 4800.0f, 1.0e-3f);
    EXPECT_NEAR (ratios[11], target, 1.0e-4f);
}

TEST (AmpProcessorModule, BypassReturnsTheBufferUntouched)
{
    auto amp = makeAmp();
    amp->prepareToPlay (48000.0, 256);
    amp->getBypassParameter()->setValueNotifyingHost (1.0f);

    juce::AudioBuffer<float> buffer (2, 256), original;
    fill (buffer);
    // processBlock overwrites its buffer, so the input has to be copied beforehand.
    original.makeCopyOf (buffer);
    juce::MidiBuffer midi;
    amp->processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));
}

TEST (AmpProcessorModule, ProcessesTwoChannelsAndLeavesFurtherChannelsAlone)
{
    auto amp = makeAmp();
    amp->prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (3, 256), original;
    fill (buffer);
    original.makeCopyOf (buffer);
    juce::MidiBuffer midi;
    amp->processBlock (buffer, midi);

    // One differing sample is enough for true, so a false result proves that all 256 samples of
    // the channel match exactly.
    auto differs = [&] (int ch)
    {
        for (int i = 0; i < 256; ++i)
            if (buffer.getSample (ch, i) != original.getSample (ch, i))
                return true;
        return false;
    };
    EXPECT_TRUE (differs (0));
    EXPECT_TRUE (differs (1));
    EXPECT_FALSE (differs (2));
}

TEST (AmpProcessorModule, ForwardingSettersReachBothDsps)
{
    auto amp = makeAmp();
    amp->setUnidialParam (0.8f, true);
    amp->setModelChoice (1);
    amp->setPerformanceMode (true);
    for (int ch : { 0, 1 })
    {
        // Nothing has been prepared or processed at this point: the getters must report the new
        // settings as soon as the setters return.
        EXPECT_EQ (amp->getDsp (ch).getKnobValue(), 0.8f);
        EXPECT_EQ (amp->getDsp (ch).getRequestedEngineIndex(), 1);
        EXPECT_TRUE (amp->getDsp (ch).getPerformanceMode());
    }
}
