/*
 * Runs a ConstantModule, whose processed output is the constant wetValue, through its base class's
 * bypass crossfade, silence pause, linked bypass and state saving. runBlocks() feeds a constant
 * input of 1 and appends channel 0 to a Captured, so a ramp can be checked sample by sample, even
 * across block borders. The module's counters tell whether processing or a reset took place.
 * Bypass changes and the silence flag take effect in the blocks processed after them, so tests set
 * them first and run blocks next. The state tests save one module's tree to a blob and restore it
 * into another.
 */
#include <gtest/gtest.h>

#include "modules/TestModules.h"

#include <thread>

using tessik::test::ConstantModule;
using EffectType = TessikProcessorModuleBase::EffectType;

namespace
{
constexpr float inputValue = 1.0f;

// Samples are appended and not replaced, so one object passed to several runs holds them as one
// continuous signal.
struct Captured
{
    std::vector<float> left; // channel 0 of every processed block, concatenated
};

/** Feeds `numBlocks` blocks of constant input through the module and collects channel 0. */
void runBlocks (ConstantModule& module, int numBlocks, int blockSize, Captured& run, int numChannels = 2)
{
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (int b = 0; b < numBlocks; ++b)
    {
        // The block is processed in place, so the input has to be written again before each call.
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), inputValue, blockSize);

        module.processBlock (buffer, midi);
        run.left.insert (run.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }
}

// Points the module's silence flag at `inputIsSilent`, gives it the fade-out time and prepares it.
void prepareWithSilenceFlag (ConstantModule& module, std::atomic<bool>& inputIsSilent, double fadeOutSeconds, double rate, int blockSize)
{
    // The module keeps only a pointer to the flag, which must therefore outlive it; the tests
    // declare the flag before the module. Flag and fade time are in place before prepareToPlay()
    // runs.
    module.fadeOutFlag = &inputIsSilent;
    module.fadeOutTimeSeconds = fadeOutSeconds;
    module.prepareToPlay (rate, blockSize);
}

// While the flag says silence the module does not run and passes its input on; the first block with sound wakes
// it at full level, without a fade-in.
void expectPausedThenWokenAtFullLevel (ConstantModule& module, std::atomic<bool>& inputIsSilent, int blockSize)
{
    // Remembered so that the helper works after any number of earlier blocks.
    const int processCalls = module.processCalls;
    Captured paused;
    runBlocks (module, 2, blockSize, paused);
    EXPECT_EQ (module.processCalls, processCalls);
    // This holds for Insert modules; a paused Parallel module gives 0 instead. ASSERT stops at the
    // first wrong sample rather than reporting hundreds, but it leaves this helper only and the
    // calling test goes on.
    for (float v : paused.left)
        ASSERT_EQ (v, inputValue);

    inputIsSilent = false;
    Captured resumed;
    runBlocks (module, 1, blockSize, resumed);
    for (float v : resumed.left)
        ASSERT_EQ (v, module.wetValue) << "no fade-in: full level from the first block";
}

// The largest jump between neighbouring samples, used to find clicks. It is 0 for an empty or
// one-sample signal, and counting from 1 avoids computing size() - 1 on an empty vector.
float maxStep (const std::vector<float>& v)
{
    float step = 0.0f;
    for (size_t i = 1; i < v.size(); ++i)
        step = std::max (step, std::abs (v[i] - v[i - 1]));
    return step;
}
} // namespace

//==============================================================================
struct CrossfadeCase
{
    EffectType type;
    float bypassedOutput; // what a bypassed module gives for an input of 1
};

// The parametrised runs are registered as EffectTypes/BypassCrossfade, so the unparametrised tests
// below that use the same name form a suite of their own.
class BypassCrossfade : public ::testing::TestWithParam<CrossfadeCase>
{
};

TEST_P (BypassCrossfade, SwitchingOnFadesOver2400SamplesAt48kThenResetsAndStopsProcessing)
{
    const auto param = GetParam();
    ConstantModule module (param.type);
    module.prepareToPlay (48000.0, 480);

    Captured warmUp;
    runBlocks (module, 2, 480, warmUp);
    // Neither preparing nor ordinary processing may reset the module, so the count of 1 further
    // down belongs to the fade alone.
    ASSERT_EQ (module.resetCalls, 0);
    EXPECT_FLOAT_EQ (warmUp.left.back(), module.wetValue);

    module.setBypass (true);
    Captured fade;
    runBlocks (module, 5, 480, fade); // exactly 2400 samples

    // A linear ramp from the processed value to the bypassed value, ending exactly on it.
    const float wet = module.wetValue;
    for (int i : { 0, 599, 1199, 1799 })
    {
        // Sample i already carries ramp step i + 1: sample 0 has moved by 1/2400, sample 599 is a
        // quarter of the way and sample 1199 exactly half.
        const float progress = float (i + 1) / 2400.0f;
        EXPECT_NEAR (fade.left[(size_t) i], wet + (param.bypassedOutput - wet) * progress, 1.0e-4f) << "sample " << i;
    }
    EXPECT_NEAR (fade.left.back(), param.bypassedOutput, 1.0e-6f);
    // One step of the ramp is the distance between wet and bypassed value divided by 2400. A click
    // at a block border would be far larger than this limit.
    EXPECT_LT (maxStep (fade.left), 2.0f / 2400.0f);

    // reset ran once, in the block where the ramp ended
    EXPECT_EQ (module.resetCalls, 1);
    // Taken after the fade, because the module has to keep running while its output is still being
    // faded out.
    const int processCallsAfterFade = module.processCalls;

    Captured after;
    runBlocks (module, 3, 480, after);
    EXPECT_EQ (module.processCalls, processCallsAfterFade) << "a bypassed module runs nothing";
    for (float v : after.left)
        ASSERT_EQ (v, param.bypassedOutput);

    // And back: the reverse crossfade, without a reset at its end (the module's history is sounding).
    module.setBypass (false);
    Captured back;
    runBlocks (module, 5, 480, back);
    // The way back also starts one step along: its first sample has already left the bypassed
    // value by 1/2400 of the distance.
    EXPECT_NEAR (back.left.front(), param.bypassedOutput + (wet - param.bypassedOutput) / 2400.0f, 1.0e-4f);
    EXPECT_NEAR (back.left.back(), wet, 1.0e-6f);
    EXPECT_EQ (module.resetCalls, 1);
}

// Bypassed, an Insert module passes its input on and a Parallel one gives silence, so the two
// fades end at 1 and at 0.
INSTANTIATE_TEST_SUITE_P (EffectTypes,
                          BypassCrossfade,
                          ::testing::Values (CrossfadeCase { EffectType::Insert, inputValue },
                                             CrossfadeCase { EffectType::Parallel, 0.0f }));

TEST (BypassCrossfade, ChangingBackMidwayRetargetsFromTheCurrentValueWithoutAJump)
{
    ConstantModule module (EffectType::Insert);
    module.prepareToPlay (48000.0, 256);

    Captured run;
    module.setBypass (true);
    runBlocks (module, 4, 256, run); // 1024 of 2400 samples
    module.setBypass (false);
    // 20 blocks are 5120 samples, more than a whole ramp of 2400, so the fade back is complete
    // however long the retargeted ramp takes. Both runs go into the same capture, so the turning
    // point is covered by the step check.
    runBlocks (module, 20, 256, run);

    EXPECT_LT (maxStep (run.left), 2.0f / 2400.0f);
    EXPECT_NEAR (run.left.back(), module.wetValue, 1.0e-6f);
}

TEST (BypassCrossfade, ABypassChangedOnAnotherThreadIsPickedUpByTheNextBlock)
{
    ConstantModule module (EffectType::Insert);
    module.prepareToPlay (48000.0, 480);

    std::thread other ([&module] { module.setBypass (true); });
    // Joining first makes the order certain: the bypass is set before the block starts. The test
    // is about the hand-over between threads, not about simultaneous access.
    other.join();

    Captured run;
    runBlocks (module, 1, 480, run);
    // One block is 480 of 2400 samples, a fifth of the ramp, so the output must lie strictly
    // between the two ends.
    EXPECT_GT (run.left.back(), module.wetValue);
    EXPECT_LT (run.left.back(), inputValue);
}

TEST (BypassCrossfade, ABlockLongerThanTheDryFifoCarriesOnlyTheWetRamp)
{
    ConstantModule module (EffectType::Insert);
    module.prepareToPlay (48000.0, 256); // FIFO of 256 samples

    module.setBypass (true);
    Captured run;
    runBlocks (module, 1, 1024, run);

    EXPECT_EQ (module.processCalls, 1);
    // The 1024 samples are refused as one block, not in part. The last sample is then 1 -
    // 1024/2400, about 0.573, of the wet value, where a dry signal would have added another 0.427.
    EXPECT_EQ (module.getNumRefusedDryBlocks(), 1);
    // no dry part: the output is only the wet value scaled down by the ramp
    EXPECT_NEAR (run.left[1023], module.wetValue * (1.0f - 1024.0f / 2400.0f), 1.0e-4f);
}

TEST (BypassCrossfade, ARampLongerThanTheDefaultFollowsTheSmoothingTime)
{
    ConstantModule module (EffectType::Parallel);
    module.prepareToPlay (48000.0, 480);
    // A module (the reverb) that wants 0.1 s sets it and resets the mixer in its own preparation.
    module.setCrossfadeSeconds (0.1);

    module.setBypass (true);
    Captured run;
    runBlocks (module, 10, 480, run);
    // At 48 kHz 0.1 s is 4800 samples, or 10 blocks. Sample 4319 ends the ninth block and still
    // has a tenth of the wet value; with the default ramp it would long be 0.
    EXPECT_GT (run.left[4799 - 480], 0.0f);
    EXPECT_NEAR (run.left[4799], 0.0f, 1.0e-6f);
    EXPECT_EQ (module.resetCalls, 1);
}

TEST (BypassCrossfade, NarrowingTheBusesDuringACrossfadeKeepsTheDryFifo)
{
    ConstantModule module (EffectType::Insert);
    module.prepareToPlay (48000.0, 480);
    module.setBypass (true);

    Captured run;
    // Two blocks take the ramp to sample 960, so the layout changes in the middle of it.
    runBlocks (module, 2, 480, run);

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (module.setBusesLayout (mono));

    // Three mono blocks supply the remaining 1440 samples. A FIFO emptied or made anew by the
    // layout change would show as a refused block or as a jump in the output.
    runBlocks (module, 3, 480, run, 1);
    EXPECT_EQ (module.getNumRefusedDryBlocks(), 0);
    EXPECT_LT (maxStep (run.left), 2.0f / 2400.0f);
    EXPECT_NEAR (run.left.back(), inputValue, 1.0e-6f);
}

//==============================================================================
TEST (SilenceFade, FadesOver4410SamplesAt44k1ThenResetsAndPassesTheInputUntilTheFlagClears)
{
    std::atomic<bool> inputIsSilent { false };
    ConstantModule module (EffectType::Insert);
    prepareWithSilenceFlag (module, inputIsSilent, 0.1, 44100.0, 441);
    Captured playing;
    runBlocks (module, 1, 441, playing);

    // The test sets the flag by hand while the input stays at 1, so the fade follows the flag and
    // not the signal.
    inputIsSilent = true;
    Captured fade;
    runBlocks (module, 10, 441, fade); // 4410 samples

    EXPECT_NEAR (fade.left[0], module.wetValue * (1.0f - 1.0f / 4410.0f), 1.0e-5f);
    // Sample 2204 is the 2205th of 4410, exactly half way. The fade goes down to 0 and not to the
    // input, unlike a bypass of an Insert module.
    EXPECT_NEAR (fade.left[2204], module.wetValue * 0.5f, 1.0e-4f);
    EXPECT_NEAR (fade.left.back(), 0.0f, 1.0e-6f);
    EXPECT_EQ (module.resetCalls, 1);

    expectPausedThenWokenAtFullLevel (module, inputIsSilent, 441);
}

TEST (SilenceFade, AModuleStartsPausedAsALongSilenceLeavesItAndTheFirstSoundWakesIt)
{
    // A prepared module plays nothing of its own on silence (here its constant, as a filter's cleared state may
    // make something of silence), rather than fading that out; the first sound wakes it at full level.
    std::atomic<bool> inputIsSilent { true };
    ConstantModule module (EffectType::Insert);
    prepareWithSilenceFlag (module, inputIsSilent, 0.1, 48000.0, 480);

    expectPausedThenWokenAtFullLevel (module, inputIsSilent, 480);
    // The one call is the block that woke the module; the two paused blocks before it added none.
    EXPECT_EQ (module.processCalls, 1);
}

TEST (SilenceFade, WithoutAFadeTimeTheModuleStopsInTheSameBlockWithoutReset)
{
    // The flag is set from the start and the fade time is 0, so there is nothing to fade and no
    // block to process. Being Parallel, the module gives 0 where an Insert module would pass its
    // input.
    std::atomic<bool> inputIsSilent { true };
    ConstantModule module (EffectType::Parallel);
    prepareWithSilenceFlag (module, inputIsSilent, 0.0, 44100.0, 64);

    Captured run;
    runBlocks (module, 2, 64, run);
    EXPECT_EQ (module.processCalls, 0);
    EXPECT_EQ (module.resetCalls, 0);
    for (float v : run.left)
        ASSERT_EQ (v, 0.0f);
}

//==============================================================================
TEST (LinkedBypass, FollowsTheOtherModulesBypassAtTheStartOfTheNextBlockAndBothCrossfade)
{
    ConstantModule cab (EffectType::Insert, "Cab");
    ConstantModule dynamics (EffectType::Insert, "Ostrel");
    // The link goes one way: dynamics reads cab's bypass parameter, and nothing is linked from cab
    // to dynamics.
    dynamics.linkedBypassParameter = cab.getSharedBypassParameter();
    cab.prepareToPlay (48000.0, 480);
    dynamics.prepareToPlay (48000.0, 480);

    cab.setBypass (true);
    // Setting cab's bypass does not touch dynamics yet; it takes the value over when it processes
    // its next block.
    EXPECT_FALSE (dynamics.isBypassed());

    Captured cabRun, dynRun;
    runBlocks (cab, 1, 480, cabRun);
    runBlocks (dynamics, 1, 480, dynRun);

    EXPECT_TRUE (dynamics.isBypassed());
    // Both have done 480 of 2400 samples, so they stand at the same fifth of the ramp.
    EXPECT_NEAR (dynRun.left.back(), cabRun.left.back(), 1.0e-6f) << "both crossfade from the same block";

    cab.setBypass (false);
    // Cab runs no block here: the link reads the parameter, not the progress of cab's fade.
    // isBypassed() gives the new setting although the fade back has only begun.
    runBlocks (dynamics, 1, 480, dynRun);
    EXPECT_FALSE (dynamics.isBypassed());
}

TEST (LinkedBypass, AnExpiredLinkLeavesTheOwnBypassAlone)
{
    ConstantModule dynamics;
    {
        ConstantModule cab;
        // Cab is bypassed before it is destroyed at the end of this scope, so a link that still
        // followed its parameter would bypass dynamics too and the checks below would fail.
        cab.setBypass (true);
        dynamics.linkedBypassParameter = cab.getSharedBypassParameter();
    }
    dynamics.prepareToPlay (48000.0, 64);
    Captured run;
    runBlocks (dynamics, 1, 64, run);
    EXPECT_FALSE (dynamics.isBypassed());
    EXPECT_EQ (run.left.back(), dynamics.wetValue);
}

//==============================================================================
TEST (ModuleStateBlob, IsTheUtf8XmlOfTheTreeWithDeclarationAndCrLf)
{
    ConstantModule module (EffectType::Insert, "Cab");
    module.getModuleState().setProperty ("convolutionOut", 5.0, nullptr);

    juce::MemoryBlock blob;
    module.getStateInformation (blob);
    // The comparison covers the exact bytes: CRLF line ends, a blank line after the declaration
    // and 5.0 written with its decimal.
    EXPECT_EQ (blob.toString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Cab convolutionOut=\"5.0\"/>\r\n");

    ConstantModule empty (EffectType::Insert, "Gainer");
    // The blob still holds the Cab text; the equality below also shows that saving replaces the
    // contents instead of adding to them.
    empty.getStateInformation (blob);
    EXPECT_EQ (blob.toString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Gainer/>\r\n");
}

TEST (ModuleStateBlob, RestoresDeclaredPropertiesOnlyAndRemovesMissingOnes)
{
    ConstantModule source (EffectType::Insert, "Cab");
    source.getModuleState().setProperty ("a", 1.5, nullptr);
    source.getModuleState().setProperty ("unknown", 7, nullptr);
    source.getModuleState().appendChild (juce::ValueTree ("Child").setProperty ("k", "v", nullptr), nullptr);
    juce::MemoryBlock blob;
    source.getStateInformation (blob);

    ConstantModule target (EffectType::Insert, "Cab");
    target.declareStateProperty ("a");
    // Declared and set on the target but absent from the blob, so restoring has to remove it
    // rather than leave the old 3 in place.
    target.declareStateProperty ("stale");
    target.getModuleState().setProperty ("stale", 3, nullptr);
    ASSERT_TRUE (target.restoreModuleState (blob.getData(), (int) blob.getSize()));

    // What the module does not read (a property it never declared, any child) would only be saved again.
    const auto& tree = target.getModuleState();
    EXPECT_EQ (tree.getType().toString(), "Cab");
    EXPECT_DOUBLE_EQ ((double) tree["a"], 1.5);
    EXPECT_FALSE (tree.hasProperty ("stale"));
    EXPECT_FALSE (tree.hasProperty ("unknown"));
    EXPECT_EQ (tree.getNumChildren(), 0);
    EXPECT_TRUE (target.getLastStateError().isEmpty());
}

TEST (ModuleStateBlob, ACorruptEmptyOrForeignBlobKeepsThePreviousStateAndReportsWhy)
{
    ConstantModule module (EffectType::Insert, "SimpleEQ");
    module.getModuleState().setProperty ("lowShelfFreq", 200.0, nullptr);

    ConstantModule other (EffectType::Insert, "Cab");
    other.getModuleState().setProperty ("convolutionOut", 5.0, nullptr);
    juce::MemoryBlock foreign;
    other.getStateInformation (foreign);

    // The tag name is the right one and the text breaks off inside an attribute, so the refusal is
    // due to the parsing and not to the type.
    const juce::String garbage ("<SimpleEQ lowShelfFreq=\"0");
    const std::vector<std::pair<const char*, juce::MemoryBlock>> blobs {
        { "not XML", juce::MemoryBlock (garbage.toRawUTF8(), garbage.getNumBytesAsUTF8()) },
        { "empty", juce::MemoryBlock() },
        { "another module's", foreign },
    };

    // The foreign blob is well-formed XML, but its root is Cab where the module expects SimpleEQ.
    // The blobs are tried one after another on the same module, so the 200 must survive all three.
    for (const auto& [what, blob] : blobs)
    {
        EXPECT_FALSE (module.restoreModuleState (blob.getData(), (int) blob.getSize())) << what;
        EXPECT_TRUE (module.getLastStateError().isNotEmpty()) << what;
        // The same blob goes through the host's entry point as well. It returns nothing, so only
        // the unchanged state can show that it was refused.
        module.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_DOUBLE_EQ ((double) module.getModuleState()["lowShelfFreq"], 200.0) << what;
        // Still one property: convolutionOut from the foreign blob has not been merged in.
        EXPECT_EQ (module.getModuleState().getNumProperties(), 1) << what;
    }
}

TEST (ModuleBase, AnswersAsAPlainGraphNode)
{
    ConstantModule module (EffectType::Insert, "Cab");
    module.setModuleName ("Cabinet");
    EXPECT_EQ (module.getName(), "Cabinet");
    // Renaming the module leaves the tree's type alone. Saved blobs are matched by that type, so
    // they stay readable under a new display name.
    EXPECT_EQ (module.getModuleState().getType().toString(), "Cab");
    EXPECT_FALSE (module.acceptsMidi());
    EXPECT_FALSE (module.producesMidi());
    EXPECT_FALSE (module.hasEditor());
    EXPECT_EQ (module.getNumPrograms(), 1);
    EXPECT_EQ (module.getTailLengthSeconds(), 0.0);
    ASSERT_NE (module.getBypassParameter(), nullptr);
    EXPECT_EQ (module.getBypassParameter()->getName (64), "Bypass");
    EXPECT_TRUE (module.getParameters().isEmpty()) << "the bypass parameter is not in the module's list";
}
