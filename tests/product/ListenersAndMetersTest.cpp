#include "ProcessorTestHelpers.h"

#include "dsp/amp/AmpProcessor.h"

using namespace producttest;

TEST (FamilyListeners, QualityAndOfflineRenderingChooseTheModelSize)
{
    auto processor = makeProcessor (2, 2);
    auto& amp = *processor->ampProcessor;

    setParameter (*processor, "DSP-Quality", 0.0f);
    EXPECT_TRUE (amp.getDsp (0).getPerformanceMode());
    EXPECT_TRUE (amp.getDsp (1).getPerformanceMode());

    processor->setNonRealtime (true);
    EXPECT_FALSE (amp.getDsp (0).getPerformanceMode());

    processor->setNonRealtime (false);
    EXPECT_TRUE (amp.getDsp (0).getPerformanceMode());

    setParameter (*processor, "DSP-Quality", 1.0f);
    EXPECT_FALSE (amp.getDsp (1).getPerformanceMode());
}

TEST (FamilyListeners, TheKnobReachesBothAmplifiersAtATenthOfItsValue)
{
    auto processor = makeProcessor (2, 2);
    for (const float knob : { 0.0f, 4.0f, 10.0f })
    {
        setParameter (*processor, "Amp-Gain", knob);
        EXPECT_NEAR (processor->ampProcessor->getDsp (0).getKnobValue(), knob * 0.1f, 1.0e-6f);
        EXPECT_NEAR (processor->ampProcessor->getDsp (1).getKnobValue(), knob * 0.1f, 1.0e-6f);
    }
}

TEST (FamilyListeners, ThePedalSwitchChoosesTheEngine)
{
    auto processor = makeProcessor (2, 2);
    setParameter (*processor, "Channel", 0.0f);
    EXPECT_EQ (processor->ampProcessor->getDsp (0).getRequestedEngineIndex(), 0);
    setParameter (*processor, "Channel", 1.0f);
    EXPECT_EQ (processor->ampProcessor->getDsp (1).getRequestedEngineIndex(), 1);
}

TEST (FamilyListeners, ReverbSwitchDrivesTheReverbBypass)
{
    auto processor = makeProcessor (2, 2);
    auto* bypass = processor->reverbProcessor->getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    setParameter (*processor, "reverbOn", 0.0f);
    EXPECT_EQ (bypass->getValue(), 1.0f);
    setParameter (*processor, "reverbOn", 1.0f);
    EXPECT_EQ (bypass->getValue(), 0.0f);
}

TEST (GuiStateTree, FreshProcessorHoldsTheFamilyAndProductDefaults)
{
    ToneDialProcessor processor;
    const auto& gui = processor.guiState;

    EXPECT_DOUBLE_EQ ((double) gui["meterDecayTime"], 200.0);
    EXPECT_DOUBLE_EQ ((double) gui["crossOver1"], (double) 0.3f);
    EXPECT_DOUBLE_EQ ((double) gui["crossOver2"], (double) 0.6f);
    EXPECT_FALSE ((bool) gui["ampDspBypass"]);
    EXPECT_FALSE ((bool) gui["ostrelBypass"]);
    EXPECT_DOUBLE_EQ ((double) gui["ampClipperIn"], -1.5);
    EXPECT_DOUBLE_EQ ((double) gui["ampClipperOut"], 1.0);
    EXPECT_DOUBLE_EQ ((double) gui["ampDspOut"], 3.0);
    EXPECT_DOUBLE_EQ ((double) gui["ostrelDrive"], 22.0);
    EXPECT_DOUBLE_EQ ((double) gui["ostrelAmount"], (double) 0.32f);
    EXPECT_DOUBLE_EQ ((double) gui["ostrelOutBoost"], 3.0);
    EXPECT_TRUE ((bool) gui["lastReverbState"]);
    EXPECT_TRUE ((bool) gui["lastDelayState"]);
}

TEST (GuiStateTree, MeterDecayTimeReachesInputAndOutputMetersOnly)
{
    ToneDialProcessor processor;
    processor.guiState.setProperty ("meterDecayTime", 0.0, nullptr);
    EXPECT_DOUBLE_EQ (processor.inputMeter.getDecayFactor(), 1.0);
    EXPECT_DOUBLE_EQ (processor.outputMeter.getDecayFactor(), 1.0);
    EXPECT_NEAR (processor.postGateMeter.getDecayFactor(), std::exp (-16.0 / 200.0), 1.0e-9);
}

TEST (GuiStateTree, FxSwitchBringsBackTheEffectsThatWereOn)
{
    ToneDialProcessor processor;
    auto& fx = *processor.fxSwitchState;

    setParameter (processor, "reverbOn", 0.0f);
    fx.updateStoredState (fx.reverb, false);
    fx.setFxState (false);
    EXPECT_FALSE (processor.delayOnParameter->get());

    fx.setFxState (true);
    EXPECT_TRUE (processor.delayOnParameter->get());
    EXPECT_FALSE (processor.reverbOnParameter->get());

    processor.guiState.setProperty ("lastReverbState", false, nullptr);
    processor.guiState.setProperty ("lastDelayState", false, nullptr);
    fx.setFxState (true);
    EXPECT_TRUE (processor.delayOnParameter->get());
    EXPECT_TRUE (processor.reverbOnParameter->get());
}

TEST (ProductState, ChildStateRoundTripsAndRefusesInvalidData)
{
    ToneDialProcessor source, target;
    source.additionalState.setProperty ("goToElevenButtonState", true, nullptr);

    juce::MemoryBlock block;
    source.getChildClassStateInformation (block);
    target.setChildClassStateInformation (block.getData(), (int) block.getSize());
    EXPECT_TRUE ((bool) target.additionalState["goToElevenButtonState"]);

    const char junk[] = "not a state";
    target.setChildClassStateInformation (junk, (int) sizeof (junk));
    EXPECT_TRUE ((bool) target.additionalState["goToElevenButtonState"]);
}
