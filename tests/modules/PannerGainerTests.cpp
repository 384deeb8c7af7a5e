/*
 * Feeds constant-valued blocks through the panner and gainer processors and compares single output
 * samples with gains worked out by hand. The panner is built on a parameter that the test owns
 * through a holder, while the gainer owns its own parameters and comes from a fixture. Because the
 * input is constant, a sample's index tells when a change took effect: index 0 shows the start of
 * a block, a late index the settled state. Parameters are changed through the host-facing call,
 * twice from a second thread, and the next block must reflect them.
 */
#include <gtest/gtest.h>

#include "dsp/utility/GainerProcessor.h"
#include "dsp/utility/PannerProcessor.h"

#include <thread>

using qv::GainerProcessor;
using qv::PannerProcessor;

namespace
{
// 10^(-3/20) is about 0.70795, slightly more than 1/sqrt(2). Multiplied by sqrt(2) it gives about
// 1.0012, so a hard-panned side is expected just above unity, and the 1e-5 tolerances would reject
// a plain 1.0.
const float minus3dB = std::pow (10.0f, -0.15f);

// Counts value notifications only. A plain int is enough because the test that registers it
// changes the parameter on its own thread.
struct PanListener : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++notifications; }
    void parameterGestureChanged (int, bool) override {}
    int notifications = 0;
};

/** The product's own "pan" parameter. */
juce::AudioParameterFloat& makePan (std::unique_ptr<juce::RangedAudioParameter>& holder)
{
    // Only the first parameter of the list is kept; the others are destroyed with the list. The
    // returned reference lives as long as the holder, so callers declare the holder before the
    // panner. The reference cast throws if the parameter is of another type.
    auto list = PannerProcessor::getParameters();
    holder = std::move (list.front());
    return dynamic_cast<juce::AudioParameterFloat&> (*holder);
}

/** Channel 0 carries `left`, channel 1 carries `right` (constant), one block through the module. */
juce::AudioBuffer<float> runConstant (juce::AudioProcessor& module, float left, float right, int numSamples = 256)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, numSamples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, numSamples);
    juce::MidiBuffer midi;
    module.processBlock (buffer, midi);
    return buffer;
}
} // namespace

//==============================================================================
struct PanCase
{
    // Host-side position from 0 (left) to 1 (right), not the -1 to 1 scale that getTargetPan()
    // reports.
    float normalised;
    float expectedLeft;  // per unit of input channel 0
    float expectedRight;
};

class PannerPositions : public ::testing::TestWithParam<PanCase>
{
};

TEST_P (PannerPositions, SpreadsChannelZeroOverBothSides)
{
    const auto param = GetParam();
    std::unique_ptr<juce::RangedAudioParameter> holder;
    auto& pan = makePan (holder);
    // Set before the panner is built, so that no glide from the centre is pending and sample 0 can
    // be checked as well as sample 255.
    pan.setValueNotifyingHost (param.normalised);

    PannerProcessor panner (pan);
    panner.prepareToPlay (48000.0, 256);
    const auto out = runConstant (panner, 0.8f, -0.3f); // channel 1's own input is discarded

    EXPECT_NEAR (out.getSample (0, 255), 0.8f * param.expectedLeft, 1.0e-5f);
    EXPECT_NEAR (out.getSample (1, 255), 0.8f * param.expectedRight, 1.0e-5f);
    EXPECT_NEAR (out.getSample (0, 0), 0.8f * param.expectedLeft, 1.0e-5f) << "a prepared panner starts in place";
}

// The expected gains follow sqrt(1 - p) on the left and sqrt(p) on the right, times minus3dB *
// sqrt(2). For p = 0.75 that is about 0.501 and 0.867, so an input of 0.8 comes out near 0.400 and
// 0.694. At p = 0.5 the two square roots cancel and minus3dB remains.
INSTANTIATE_TEST_SUITE_P (Positions,
                          PannerPositions,
                          ::testing::Values (PanCase { 0.5f, minus3dB, minus3dB },                  // centre: -3 dB on both sides
                                             PanCase { 0.0f, minus3dB * std::sqrt (2.0f), 0.0f },    // hard left
                                             PanCase { 1.0f, 0.0f, minus3dB * std::sqrt (2.0f) },    // hard right
                                             PanCase { 0.75f,
                                                       minus3dB * std::sqrt (0.25f) * std::sqrt (2.0f),
                                                       minus3dB * std::sqrt (0.75f) * std::sqrt (2.0f) }));

TEST (Panner, FollowsTheParameterChangedOnAnotherThreadWithAGlide)
{
    std::unique_ptr<juce::RangedAudioParameter> holder;
    auto& pan = makePan (holder);
    PannerProcessor panner (pan);
    panner.prepareToPlay (48000.0, 4800);

    // The join makes the change complete before the target is read, so the check does not depend
    // on timing. No message loop is turned: the target has to follow the notification directly.
    std::thread host ([&pan] { pan.setValueNotifyingHost (0.0f); });
    host.join();
    EXPECT_FLOAT_EQ (panner.getTargetPan(), -1.0f);

    // 4800 samples at 48 kHz last 100 ms, so the ramp ends around sample 2400. Sample 0 must still
    // be near the centre gain, and the right side must have faded out by the last sample.
    const auto gliding = runConstant (panner, 1.0f, 0.0f, 4800); // the panner's own 50 ms ramp
    EXPECT_NEAR (gliding.getSample (0, 0), minus3dB, 1.0e-3f);
    EXPECT_NEAR (gliding.getSample (1, 4799), 0.0f, 1.0e-3f);
    const auto settled = runConstant (panner, 1.0f, 0.0f);
    EXPECT_NEAR (settled.getSample (0, 10), minus3dB * std::sqrt (2.0f), 1.0e-5f);
}

// Uses the ordinary processBlock call, so the panner itself has to honour its bypass parameter.
// Exact equality is asked because the samples should not be touched; channel 1 is the telling one,
// since an active panner discards its input.
TEST (Panner, BypassedKeepsChannelOne)
{
    std::unique_ptr<juce::RangedAudioParameter> holder;
    auto& pan = makePan (holder);
    PannerProcessor panner (pan);
    panner.prepareToPlay (48000.0, 256);
    panner.getBypassParameter()->setValueNotifyingHost (1.0f);
    const auto out = runConstant (panner, 0.8f, -0.3f);
    EXPECT_EQ (out.getSample (0, 5), 0.8f);
    EXPECT_EQ (out.getSample (1, 5), -0.3f);
}

// Spreading needs a second channel to write to, so a one-channel buffer has to pass through
// unchanged. runConstant cannot serve here because it builds two channels.
TEST (Panner, AMonoBufferIsLeftAlone)
{
    std::unique_ptr<juce::RangedAudioParameter> holder;
    auto& pan = makePan (holder);
    PannerProcessor panner (pan);
    panner.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> mono (1, 64);
    juce::FloatVectorOperations::fill (mono.getWritePointer (0), 0.5f, 64);
    juce::MidiBuffer midi;
    panner.processBlock (mono, midi);
    EXPECT_EQ (mono.getSample (0, 63), 0.5f);
}

// A host resets and releases the panner at every activation, restore and teardown; the panner follows the
// parameter then and tells nobody of it (a host takes every notification for the user's edit).
TEST (Panner, ConstructionResetAndReleaseTakeTheValueWithoutNotifying)
{
    std::unique_ptr<juce::RangedAudioParameter> holder;
    auto& pan = makePan (holder);
    // Done before the listener is added, so this deliberate notification is not counted.
    pan.setValueNotifyingHost (0.25f);
    PanListener listener;
    pan.addListener (&listener);
    {
        // The inner scope destroys the panner before the count is read, so a notification from its
        // destructor would be caught too.
        PannerProcessor panner (pan);
        EXPECT_FLOAT_EQ (pan.convertTo0to1 (pan.get()), 0.25f);
        // The target is 2 * 0.25 - 1 = -0.5.
        EXPECT_FLOAT_EQ (panner.getTargetPan(), -0.5f);

        // A value set without telling anyone (as a host's restore may) is taken at the next reset.
        static_cast<juce::AudioProcessorParameter&> (pan).setValue (0.75f);
        panner.reset();
        EXPECT_FLOAT_EQ (panner.getTargetPan(), 0.5f);
        // The call goes through the base class because AudioParameterFloat overrides setValue
        // privately. Unlike setValueNotifyingHost it calls no listeners, so the panner can learn
        // of the value only by reading the parameter itself.
        static_cast<juce::AudioProcessorParameter&> (pan).setValue (0.0f);
        panner.releaseResources();
        EXPECT_FLOAT_EQ (panner.getTargetPan(), -1.0f);
        panner.prepareToPlay (48000.0, 64);
        EXPECT_NEAR (runConstant (panner, 1.0f, 0.0f, 64).getSample (1, 10), 0.0f, 1.0e-6f) << "hard left after the release";
    }
    EXPECT_EQ (listener.notifications, 0);
    // The listener is destroyed before the parameter's holder, so it has to be unregistered while
    // it still exists.
    pan.removeListener (&listener);
}

//==============================================================================
class GainerTest : public ::testing::Test
{
protected:
    GainerProcessor gainer { juce::NormalisableRange<float> (-12.0f, 12.0f, 0.1f, 1.0f), 0.0f };

    // Takes decibels and hands over the normalised value; -6 dB becomes (-6 + 12) / 24 = 0.25. The
    // conversion first snaps to the range, so a request beyond it arrives as the nearest end.
    void setGainDb (float dB)
    {
        auto& p = gainer.getGainParameter();
        p.setValueNotifyingHost (p.convertTo0to1 (dB));
    }
};

TEST_F (GainerTest, HasItsOwnGainAndPolarityParameters)
{
    const auto& params = gainer.getParameters();
    ASSERT_EQ (params.size(), 2);
    EXPECT_EQ (gainer.getGainParameter().getParameterID(), "gainDB");
    EXPECT_EQ (gainer.getGainParameter().getName (32), "Gain (dB)");
    EXPECT_EQ (gainer.getGainParameter().range.start, -12.0f);
    EXPECT_EQ (gainer.getGainParameter().range.end, 12.0f);
    EXPECT_EQ (gainer.getGainParameter().get(), 0.0f);
    EXPECT_EQ (gainer.getPolarityParameter().getParameterID(), "flipPolarity");
    EXPECT_FALSE (gainer.getPolarityParameter().get());
    EXPECT_TRUE (gainer.hasEditor());
}

// The gainer has no ramp, unlike the panner: after the change to -6 dB (a factor of about 0.501),
// samples 0, 1 and 127 must already carry the full new gain.
TEST_F (GainerTest, AGainChangeScalesTheWholeNextBlockFromItsFirstSample)
{
    gainer.prepareToPlay (48000.0, 128);
    EXPECT_FLOAT_EQ (runConstant (gainer, 0.5f, 0.5f).getSample (0, 0), 0.5f);

    std::thread host ([this] { setGainDb (-6.0f); });
    host.join();

    const auto out = runConstant (gainer, 0.5f, -0.5f);
    const float expected = juce::Decibels::decibelsToGain (-6.0f);
    for (int i : { 0, 1, 127 })
    {
        EXPECT_FLOAT_EQ (out.getSample (0, i), 0.5f * expected);
        EXPECT_FLOAT_EQ (out.getSample (1, i), -0.5f * expected);
    }
}

TEST_F (GainerTest, TheRangeLimitsTheGain)
{
    gainer.prepareToPlay (48000.0, 64);
    // Pairs the requested gain with the one expected to be applied: 30 dB ends at 12 dB (a factor
    // of about 3.98) and -40 dB at -12 dB (about 0.251).
    for (auto [requested, applied] : { std::pair { 12.0f, 12.0f }, std::pair { 30.0f, 12.0f }, std::pair { -12.0f, -12.0f }, std::pair { -40.0f, -12.0f } })
    {
        setGainDb (requested);
        EXPECT_NEAR (runConstant (gainer, 1.0f, 1.0f).getSample (0, 10), juce::Decibels::decibelsToGain (applied), 1.0e-5f) << requested;
    }
}

// 6 dB is a factor of about 1.995, so 0.25 becomes about -0.499 and -0.5 about 0.998. Opposite
// input signs show that the sign is flipped rather than forced negative.
TEST_F (GainerTest, FlippedPolarityInvertsEveryChannelAfterTheGain)
{
    gainer.prepareToPlay (48000.0, 64);
    setGainDb (6.0f);
    gainer.getPolarityParameter().setValueNotifyingHost (1.0f);
    const auto out = runConstant (gainer, 0.25f, -0.5f);
    const float g = juce::Decibels::decibelsToGain (6.0f);
    EXPECT_FLOAT_EQ (out.getSample (0, 3), -0.25f * g);
    EXPECT_FLOAT_EQ (out.getSample (1, 3), 0.5f * g);
}

// Gain and polarity are both set away from neutral first, so the exact comparison fails if either
// still acts during bypass.
TEST_F (GainerTest, BypassedLeavesTheBufferUntouched)
{
    gainer.prepareToPlay (48000.0, 64);
    setGainDb (-12.0f);
    gainer.getPolarityParameter().setValueNotifyingHost (1.0f);
    gainer.getBypassParameter()->setValueNotifyingHost (1.0f);
    const auto out = runConstant (gainer, 0.25f, -0.5f);
    EXPECT_EQ (out.getSample (0, 3), 0.25f);
    EXPECT_EQ (out.getSample (1, 3), -0.5f);
}

TEST_F (GainerTest, TheGenericEditorOpens)
{
    // createEditor() hands over ownership. The editor is destroyed at the end of the test body,
    // before the fixture's gainer that it belongs to.
    std::unique_ptr<juce::AudioProcessorEditor> editor (gainer.createEditor());
    ASSERT_NE (editor, nullptr);
    editor->setLookAndFeel (nullptr);
}
