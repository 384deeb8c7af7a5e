#include "ProcessorTestHelpers.h"
#include "common/HostAnnouncements.h"

#include "dsp/amp/AmpProcessor.h"
#include "dsp/delay/MaxonDelayProcessor.h"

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

namespace
{
/** Plays the processor in blocks of 256 at 48 kHz and ticks its three meters as their timers would on the
    message thread (about every 16 ms, so every third block), or looks at them as the wake-up watch does while
    they rest. Returns after `seconds` of audio. */
struct MeteredPlay
{
    explicit MeteredPlay (ToneDialProcessor& processorToPlay) : processor (processorToPlay) {}

    void play (double seconds, const std::function<void (juce::AudioBuffer<float>&, int)>& fill)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        const auto blocks = (int) std::ceil (seconds * sampleRate / blockSize);
        for (int b = 0; b < blocks; ++b, played += blockSize)
        {
            block.clear();
            fill (block, played);
            processor.processBlock (block, midi);
            if (b % 3 != 2)
                continue;
            for (auto* meter : meters())
            {
                if (meter->isPublishing())
                    meter->timerCallback();
                else
                    meter->checkWhileResting();
            }
        }
    }

    std::vector<qv::TreeConnectedLevelMeterProcessor<2>*> meters() const
    {
        return { &processor.inputMeter, &processor.postGateMeter, &processor.outputMeter };
    }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;
    ToneDialProcessor& processor;
    int played = 0;
};
} // namespace

// A device that plays silence for hours must leave every meter at rest: a meter whose published level cannot
// fall to nothing (a model's bias, a tail decaying into the smallest floats) keeps its 60 Hz timer and the
// editor's meters ticking for ever. Also after a note, once the delay's and the reverb's tails have gone.
TEST (MetersAtRest, EveryMeterRestsOnTheProductsOwnSilentOutput)
{
    struct Case
    {
        const char* name;
        bool effectsOn;
        double noteSeconds;
    };
    for (const auto& c : { Case { "silence from the start", false, 0.0 }, Case { "silence from the start, effects on", true, 0.0 },
                           Case { "a note, then silence", false, 1.0 }, Case { "a note with delay and reverb, then silence", true, 1.0 } })
    {
        SCOPED_TRACE (c.name);
        auto processor = makeProcessor (2, 2, MeteredPlay::sampleRate, MeteredPlay::blockSize);
        setParameter (*processor, "reverbOn", c.effectsOn ? 1.0f : 0.0f);
        setParameter (*processor, qv::MaxonDelayProcessor::DELAY_POWER_ID.getParamID(), c.effectsOn ? 1.0f : 0.0f);

        MeteredPlay play (*processor);
        if (c.noteSeconds > 0.0)
        {
            play.play (c.noteSeconds, [] (juce::AudioBuffer<float>& block, int start) { fillGuitarLike (block, start, MeteredPlay::sampleRate); });
            EXPECT_TRUE (processor->outputMeter.isPublishing()) << "the note shows on the output meter";
        }

        // Long enough for the reverb's and the delay's tails and the meters' decay.
        play.play (20.0, [] (juce::AudioBuffer<float>&, int) {});
        const char* names[] = { "input", "post-gate", "output" };
        const auto meters = play.meters();
        for (size_t m = 0; m < meters.size(); ++m)
            EXPECT_TRUE (meters[m]->isResting()) << names[m] << " meter still publishing; last block's peaks "
                                                 << meters[m]->getPeakLevel (0) << ", " << meters[m]->getPeakLevel (1);
    }
}

// A host takes every change the plug-in announces for the user's edit: it records automation, marks the project
// changed and Ardour keeps the announced value over the one it restored. What the processor does by itself (its
// defaults, module initialisation, release and prepare, the offline switch, a restore of the state it holds,
// playing) announces nothing.
TEST (HostAnnouncements, NothingTheProcessorDoesByItself)
{
    auto processor = makeProcessor (1, 2, 48000.0, 256);
    tessiktest::HostAnnouncements host (*processor);

    processor->setDefaultUltraQualitySetting();
    processor->initializeModules();
    processor->releaseResources();
    processor->setNonRealtime (true);
    processor->prepareToPlay (44100.0, 512);
    processor->setNonRealtime (false);
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    processor->reset();
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 8; ++i)
    {
        fillGuitarLike (block, i * 512, 44100.0);
        processor->processBlock (block, midi);
    }
    processor->releaseResources();

    EXPECT_TRUE (host.lines().isEmpty()) << host.lines().joinIntoString ("\n");
}

// The user's FX switch moves both effect switches, each as one whole edit.
TEST (HostAnnouncements, TheFxSwitchMovesEachEffectInAGestureOfItsOwn)
{
    auto processor = makeProcessor (2, 2);
    tessiktest::HostAnnouncements host (*processor);
    processor->fxSwitchState->setFxState (false);
    const juce::StringArray expected { "begin reverbOn", "change reverbOn", "end reverbOn",
                                       "begin Delay-On", "change Delay-On", "end Delay-On" };
    EXPECT_EQ (host.lines(), expected) << host.lines().joinIntoString ("\n");
}
