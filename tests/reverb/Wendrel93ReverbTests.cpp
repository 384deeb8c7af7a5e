/*
 * Tests the JUCE module around the reverb: its saved state, the parameters derived from size, the
 * mix gain, channel layouts, pre-delay, bypass, reset and editor. ProductReverb supplies most
 * tests with a module that has the shipped document loaded and its buses set; those that process
 * audio then call prepareToPlay and push buffers through processBlock, usually by way of run,
 * which overwrites them in place. Parameter changes go through setValue, which notifies listeners,
 * and derived values are read straight afterwards. The last test leaves the module aside and
 * compares PreDelay with JUCE's delay line.
 */
#include <JuceHeader.h>

#include "BinaryData.h"
#include "dsp/reverb/Wendrel93Reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using ReverbModule = qv::Wendrel93ReverbParallel;

namespace
{
juce::MemoryBlock shippedDocument()
{
    int size = 0;
    const char* data = BinaryData::getNamedResource ("Reverb_xml", size);
    // An unknown resource name gives a null pointer, turned here into an empty block. The first
    // state test asserts a non-zero size, so a missing resource shows up there.
    return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}

// The two host parameters the product hands the module (same ids, names and ranges).
struct ProductParameters
{
    // Owned here while the module gets plain pointers, so this object has to outlive the module.
    // Both parameters run from 0 to 100 in whole steps and start at 35.
    std::unique_ptr<juce::AudioParameterFloat> mix = std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "reverb", 1 }, "Reverb Level", juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f, 1.0f), 35.0f);
    std::unique_ptr<juce::AudioParameterFloat> size = std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "reverbSize", 1 }, "Reverb Size", juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f, 1.0f), 35.0f);

    // The order is mix, size, low cut, high cut. The module supplies its own parameters for the
    // two null entries.
    ReverbModule::ExposedParameters exposed() const { return { mix.get(), size.get(), nullptr, nullptr }; }
};

void setValue (juce::RangedAudioParameter& p, float value)
{
    // Takes a value in the parameter's own units and stores it as 0..1: 80 on a 0..100 range
    // becomes 0.8. The notifying call matters, as listeners are told of the change before it
    // returns.
    p.setValueNotifyingHost (p.convertTo0to1 (value));
}

// A module as the product builds it: product mix and size, "Reverb.xml" loaded.
struct ProductReverb
{
    // Declared before the module so that it is destroyed after it: members go in reverse order,
    // and the module still points at these parameters while it is torn down.
    ProductParameters parameters;
    std::unique_ptr<ReverbModule> module;

    explicit ProductReverb (int numIns = 2, int numOuts = 2)
    {
        // State is loaded and the layout set here, but prepareToPlay is left to the tests, which
        // pick the rate and block size and may move parameters first.
        module = std::make_unique<ReverbModule> (parameters.exposed());
        const auto doc = shippedDocument();
        module->setStateInformation (doc.getData(), (int) doc.getSize());

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numIns));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numOuts));
        // EXPECT, as the ASSERT macros cannot be used in a constructor.
        EXPECT_TRUE (module->setBusesLayout (layout));
    }
};

// Runs the module over `audio` in blocks, as the graph does.
void run (juce::AudioProcessor& module, juce::AudioBuffer<float>& audio, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, audio.getNumSamples() - start);
        // Refers to the caller's memory from start onwards without copying, so what the module
        // writes lands directly in audio.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
        module.processBlock (block, midi);
    }
}

juce::AudioBuffer<float> impulse (int numChannels, int length)
{
    juce::AudioBuffer<float> b (numChannels, length);
    // A new AudioBuffer has undefined contents, so without this the signal would hold more than
    // the impulse.
    b.clear();
    for (int c = 0; c < numChannels; ++c)
        b.setSample (c, 0, 1.0f);
    return b;
}

// The same seed gives the same samples. One generator runs on through all channels, so each
// channel gets different noise, scaled from 0..1 to -1..1.
juce::AudioBuffer<float> noise (int numChannels, int length, int seed)
{
    juce::Random rng (seed);
    juce::AudioBuffer<float> b (numChannels, length);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < length; ++i)
            b.setSample (c, i, rng.nextFloat() * 2.0f - 1.0f);
    return b;
}

// Looks at a single channel and returns the buffer length when nothing exceeds the threshold, so
// silence cannot be taken for an onset at sample 0.
int firstSound (const juce::AudioBuffer<float>& b, int channel = 0)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (channel, i)) > 1.0e-9f)
            return i;
    return b.getNumSamples();
}

// Covers one channel over the half-open range [from, to).
double energy (const juce::AudioBuffer<float>& b, int channel, int from, int to)
{
    double e = 0.0;
    for (int i = from; i < to; ++i)
        e += (double) b.getSample (channel, i) * b.getSample (channel, i);
    return e;
}
} // namespace

//==============================================================================
TEST (Wendrel93ReverbState, ShippedDocumentIsInTheFormatTheModuleWrites)
{
    // Loaded into a module set up as the product sets it (Size at 50 %, which is where the shipped
    // Room Ms and RT20 come from) and saved again, the document comes back line for line: same
    // declaration, CR LF line ends, attribute wrapping and parameter order. Two values may differ in
    // their last float digits, because a parameter snaps the stored value to its step.
    ProductReverb r;
    // Moves size from 35 to 50 first, so that the room and decay computed from it agree with the
    // stored 81 ms and 1.39 s: 17 + 127 * 0.5 = 80.5 and 0.19 + 2.39 * 0.5 = 1.385, each rounded
    // to its step.
    setValue (*r.parameters.size, 50.0f);
    const auto doc = shippedDocument();
    ASSERT_GT (doc.getSize(), 0u);
    r.module->setStateInformation (doc.getData(), (int) doc.getSize());

    juce::MemoryBlock saved;
    r.module->getStateInformation (saved);

    const auto expected = doc.toString(), actual = saved.toString();
    EXPECT_TRUE (expected.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Wendrel93ReverbDevParams>\r\n"));
    // With all CR LF pairs removed, a remaining LF would be one that stood without its CR.
    EXPECT_FALSE (expected.replace ("\r\n", "").containsChar ('\n'));

    juce::StringArray expectedLines, actualLines;
    // Splits at each of the two characters, so a CR LF also yields an empty entry. Both texts are
    // split alike, which keeps their entries aligned.
    expectedLines.addTokens (expected, "\r\n", {});
    actualLines.addTokens (actual, "\r\n", {});
    // Has to stop the test on a mismatch, as the loop below uses one index for both lists.
    ASSERT_EQ (actualLines.size(), expectedLines.size()) << actual;

    for (int i = 0; i < expectedLines.size(); ++i)
    {
        const auto& e = expectedLines[i];
        const auto& a = actualLines[i];
        if (e == a)
            continue;
        // Differing lines must still agree up to and including value=. A line without that text is
        // returned whole, so any difference in it fails here.
        EXPECT_EQ (a.upToFirstOccurrenceOf ("value=", true, false), e.upToFirstOccurrenceOf ("value=", true, false));
        // Reads the number between the quotes that follow value=.
        const auto number = [] (const juce::String& line) {
            return line.fromFirstOccurrenceOf ("value=\"", false, false).upToFirstOccurrenceOf ("\"", false, false).getDoubleValue();
        };
        EXPECT_NEAR (number (a), number (e), 1.0e-6) << e;
    }
}

TEST (Wendrel93ReverbState, ShippedDocumentSetsTheDeveloperValues)
{
    ProductReverb r;
    const auto& p = r.module->getInternalParameters();
    EXPECT_FLOAT_EQ (p.detune->get(), 4.1f);
    EXPECT_FLOAT_EQ (p.early->get(), 0.5f);
    EXPECT_FLOAT_EQ (p.lowDampRate->get(), 2.01f);
    EXPECT_FLOAT_EQ (p.highDampRate->get(), 1.85f);
    EXPECT_FLOAT_EQ (p.preDelay->get(), 38.0f);
    EXPECT_FLOAT_EQ (p.wetSlope->get(), 0.8f);
    EXPECT_FLOAT_EQ (p.wetEnergySkew->get(), 1.0f);
    EXPECT_FLOAT_EQ (p.wetGain->get(), 0.66f);

    const auto& e = r.module->getExposedParameters();
    // Exposed parameters hold their value as 0..1, so it is converted back to hertz before
    // comparing.
    EXPECT_FLOAT_EQ (e.lowCut->convertFrom0to1 (e.lowCut->getValue()), 117.0f);
    EXPECT_FLOAT_EQ (e.hiCut->convertFrom0to1 (e.hiCut->getValue()), 6816.0f);

    // The product's own parameters are neither created by the module nor saved by it.
    EXPECT_EQ (e.mix, r.parameters.mix.get());
    EXPECT_EQ (e.size, r.parameters.size.get());
    juce::MemoryBlock saved;
    r.module->getStateInformation (saved);
    EXPECT_FALSE (saved.toString().contains ("reverbMix"));
    // The quotes restrict the match to the complete id.
    EXPECT_FALSE (saved.toString().contains ("\"reverbSize\""));
}

TEST (Wendrel93ReverbState, SavedStateRestoresEveryModuleParameterAndRange)
{
    ProductReverb a;
    // 12.5 and 9000 differ from the shipped 4.1 and 6816 that b starts with, so a load that did
    // nothing would fail. The same holds for the range maximum, 190 against 144.
    setValue (*a.module->getInternalParameters().detune, 12.5f);
    setValue (*a.module->getExposedParameters().hiCut, 9000.0f);
    a.module->getDevTree().setProperty ("reverbRoomMs_max", 190.0, nullptr);

    juce::MemoryBlock saved;
    a.module->getStateInformation (saved);

    ProductReverb b;
    b.module->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FLOAT_EQ (b.module->getInternalParameters().detune->get(), 12.5f);
    EXPECT_FLOAT_EQ (b.module->getExposedParameters().hiCut->convertFrom0to1 (b.module->getExposedParameters().hiCut->getValue()), 9000.0f);
    EXPECT_DOUBLE_EQ ((double) b.module->getDevTree().getProperty ("reverbRoomMs_max"), 190.0);
    // Room Ms follows the restored range at the current size (35 %): 17 + (190 - 17) * 0.35 = 77.55.
    EXPECT_FLOAT_EQ (b.module->getInternalParameters().roomMs->get(), 78.0f);
}

TEST (Wendrel93ReverbState, UnusableDocumentsChangeNothingTheyCannotApply)
{
    ProductReverb r;
    const auto& p = r.module->getInternalParameters();
    const float detuneBefore = p.detune->get();
    // A deep copy is needed because a ValueTree is a handle to shared data: a plain copy would
    // follow later changes, and the comparison below would always succeed.
    const auto rangesBefore = r.module->getDevTree().createCopy();

    const juce::String notXml = "this is not xml";
    // Three kinds of unusable input: text that is not XML, an empty block, and a null pointer with
    // a non-zero size, which must not be read despite its length.
    r.module->setStateInformation (notXml.toRawUTF8(), (int) notXml.getNumBytesAsUTF8());
    r.module->setStateInformation ("", 0);
    r.module->setStateInformation (nullptr, 10);
    EXPECT_FLOAT_EQ (p.detune->get(), detuneBefore);
    EXPECT_TRUE (r.module->getDevTree().isEquivalentTo (rangesBefore));

    // A document of another type leaves the parameters alone but still applies its ranges.
    const juce::String other = "<SimpleEQ><PARAM id=\"reverbDetune\" value=\"30.0\"/>"
                               "<DevValues reverbRt20_min=\"0.5\" reverbRt20_max=\"1.5\" reverbRoomMs_min=\"20.0\" reverbRoomMs_max=\"40.0\"/></SimpleEQ>";
    r.module->setStateInformation (other.toRawUTF8(), (int) other.getNumBytesAsUTF8());
    EXPECT_FLOAT_EQ (p.detune->get(), detuneBefore);
    EXPECT_FLOAT_EQ (p.roomMs->get(), 27.0f); // 20 + 20 * 0.35 = 27
    EXPECT_FLOAT_EQ (p.rt20->get(), 0.85f);   // 0.5 + 1 * 0.35
}

//==============================================================================
struct SizeCase
{
    // size is a percentage; roomMs and rt20 are the expected results in milliseconds and seconds,
    // already rounded to the parameter steps.
    float size, roomMs, rt20;
};

class Wendrel93ReverbSize : public ::testing::TestWithParam<SizeCase>
{
};

// Size interpolates linearly between the ends of each range, here 17..144 ms and 0.19..2.58 s. The
// cases at 0 and 100 pin the ends and the one at 35 checks the line between them.
TEST_P (Wendrel93ReverbSize, SizeMovesRoomAndDecayThroughTheShippedRanges)
{
    const auto c = GetParam();
    ProductReverb r;
    setValue (*r.parameters.size, c.size);
    // Read right after setValue, so the derived parameters must be updated within that call and
    // not by a later message.
    EXPECT_FLOAT_EQ (r.module->getInternalParameters().roomMs->get(), c.roomMs);
    EXPECT_FLOAT_EQ (r.module->getInternalParameters().rt20->get(), c.rt20);
}

INSTANTIATE_TEST_SUITE_P (ShippedRanges, Wendrel93ReverbSize,
                          ::testing::Values (SizeCase { 0.0f, 17.0f, 0.19f },
                                             SizeCase { 35.0f, 61.0f, 1.03f }, // 61.45 and 1.0265, snapped to their steps
                                             SizeCase { 100.0f, 144.0f, 2.58f }));

// Size is never moved here, so the values must come from the construction and load alone, without
// a change notification from the size parameter.
TEST (Wendrel93Reverb, ShippedDocumentAtDefaultSizeGivesRoom61AndRt20Of103)
{
    ProductReverb r; // the product's size parameter starts at 35
    EXPECT_FLOAT_EQ (r.module->getInternalParameters().roomMs->get(), 61.0f);
    EXPECT_FLOAT_EQ (r.module->getInternalParameters().rt20->get(), 1.03f);
}

TEST (Wendrel93Reverb, EditingARangeRecomputesRoomAndDecayAtOnce)
{
    ProductReverb r;
    setValue (*r.parameters.size, 50.0f);
    // Writing the property is the entire edit; the module has to notice it by itself. At 50 % the
    // room becomes 100 + (144 - 100) * 0.5 = 122.
    r.module->getDevTree().setProperty ("reverbRoomMs_min", 100.0, nullptr);
    EXPECT_FLOAT_EQ (r.module->getInternalParameters().roomMs->get(), 122.0f);
    // 0.19 + (4.19 - 0.19) * 0.5 = 2.19.
    r.module->getDevTree().setProperty ("reverbRt20_max", 4.19, nullptr);
    EXPECT_FLOAT_EQ (r.module->getInternalParameters().rt20->get(), 2.19f);
}

TEST (Wendrel93Reverb, ModuleWithoutProductParametersCreatesAllFour)
{
    // Empty braces leave all four exposed pointers null, so the module has to make each of them.
    ReverbModule module ({});
    const auto& e = module.getExposedParameters();
    ASSERT_NE (e.mix, nullptr);
    ASSERT_NE (e.size, nullptr);
    ASSERT_NE (e.lowCut, nullptr);
    ASSERT_NE (e.hiCut, nullptr);
    EXPECT_EQ (e.mix->getParameterID(), "reverbMix");
    EXPECT_EQ (e.size->getParameterID(), "reverbSize");
    // JUCE's mark for a parameter that changes others, as size does with room and decay.
    EXPECT_TRUE (e.size->isMetaParameter());
    EXPECT_FLOAT_EQ (e.hiCut->convertFrom0to1 (e.hiCut->getValue()), 5200.0f);
    // 16 parameters: twelve developer ones and four user ones.
    EXPECT_EQ (module.getParameters().size(), 16);
    // Size 50 % with the construction ranges (39..178 ms, 0.2..3 s).
    EXPECT_FLOAT_EQ (module.getInternalParameters().roomMs->get(), 109.0f);
    EXPECT_FLOAT_EQ (module.getInternalParameters().rt20->get(), 1.6f);
}

//==============================================================================
TEST (Wendrel93Reverb, MixCurveGivesAbout0432At35Percent)
{
    ProductReverb r;
    // The argument is the mix as a fraction, not a percentage. The curve lies above a straight
    // line here, 0.432 for 0.35, while its ends stay at 0 and 1.
    EXPECT_NEAR (r.module->wetGainForMix (0.35f), 0.432f, 0.001f);
    EXPECT_EQ (r.module->wetGainForMix (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (r.module->wetGainForMix (1.0f), 1.0f);
}

TEST (Wendrel93Reverb, MixAtZeroIsSilent)
{
    ProductReverb r;
    // Set before prepareToPlay: the output must be zero from the first sample, which leaves no
    // room for a ramp down from 35.
    setValue (*r.parameters.mix, 0.0f);
    r.module->prepareToPlay (48000.0, 512);
    auto audio = noise (2, 24000, 1);
    run (*r.module, audio, 512);
    // With two arguments getMagnitude covers all channels; the three-argument form used elsewhere
    // looks at one.
    EXPECT_EQ (audio.getMagnitude (0, audio.getNumSamples()), 0.0f);
}

TEST (Wendrel93Reverb, MixJumpRampsOver4410SamplesAt44k1)
{
    // Two identical modules, one of which has its mix moved: the ratio of their outputs is the
    // ratio of their wet gains. At the start of every block the moved one's gain is the curve's
    // value for a mix that has travelled i / 4410 of the way, and from sample 4410 on it is the target.
    const double sampleRate = 44100.0;
    // 441 samples are a tenth of the 4410-sample ramp, so each block start falls on a whole tenth
    // of the way.
    const int blockSize = 441;
    ProductReverb steady, moved;
    for (auto* r : { &steady, &moved })
        r->module->prepareToPlay (sampleRate, blockSize);

    // Five blocks before the change let sound get past the 38 ms pre-delay, about 1676 samples. Of
    // the 14 blocks after it, ten cover the ramp and four the settled gain.
    const int changeAt = 5 * blockSize;
    const int length = changeAt + 14 * blockSize;
    auto a = noise (2, length, 3);
    // Copies the samples, so both modules process identical noise in separate memory.
    auto b = a;

    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += blockSize)
    {
        if (start == changeAt)
            setValue (*moved.parameters.mix, 80.0f);
        juce::AudioBuffer<float> blockA (a.getArrayOfWritePointers(), 2, start, blockSize);
        juce::AudioBuffer<float> blockB (b.getArrayOfWritePointers(), 2, start, blockSize);
        steady.module->processBlock (blockA, midi);
        moved.module->processBlock (blockB, midi);
    }

    // The gain of the steady module, and of the moved one before its change. Multiplying the
    // output ratio by it yields the moved module's current gain.
    const float from = moved.module->wetGainForMix (0.35f);
    int checked = 0;
    for (int start = blockSize; start < length; start += blockSize)
    {
        // Clamped so that blocks before the change expect the old mix and those after the ramp the
        // new one. At 882 samples after the change, progress is 0.2 and the mix 0.35 + 0.45 * 0.2
        // = 0.44.
        const float progress = juce::jlimit (0.0f, 1.0f, (float) (start - changeAt) / 4410.0f);
        const float expectedGain = moved.module->wetGainForMix (0.35f + (0.80f - 0.35f) * progress);
        const float wet = a.getSample (0, start);
        // Dividing by a tiny sample would magnify rounding error beyond the tolerance, so
        // near-silent points are skipped.
        if (std::abs (wet) < 1.0e-3f)
            continue;
        EXPECT_NEAR (b.getSample (0, start) / wet * from, expectedGain, 2.0e-4f) << "sample " << start - changeAt << " after the change";
        ++checked;
    }
    // Makes sure the skipping left enough points. The loop visits 18 block starts, and the first
    // three fall within the pre-delay.
    EXPECT_GT (checked, 12);

    // Within a block the gain moves linearly between those points.
    const int mid = changeAt + 2 * blockSize + blockSize / 2;
    // The curve is applied at the block's ends and the gain drawn as a straight line between them,
    // so the expected value interpolates gains rather than mixes.
    const float g0 = moved.module->wetGainForMix (0.35f + 0.45f * 0.2f), g1 = moved.module->wetGainForMix (0.35f + 0.45f * 0.3f);
    if (std::abs (a.getSample (0, mid)) > 1.0e-3f)
        EXPECT_NEAR (b.getSample (0, mid) / a.getSample (0, mid) * from, g0 + (g1 - g0) * (float) (blockSize / 2) / (float) blockSize, 2.0e-4f);
}

//==============================================================================
TEST (Wendrel93Reverb, MonoOutputIsChannelZeroOneDecibelLower)
{
    ProductReverb stereoOut (1, 2), monoOut (1, 1);
    stereoOut.module->prepareToPlay (48000.0, 256);
    monoOut.module->prepareToPlay (48000.0, 256);

    auto a = noise (2, 24000, 5);
    // b takes the first channel of a, and a's second channel is then overwritten with that same
    // data, so the input is the same on all channels of both modules.
    juce::AudioBuffer<float> b (1, 24000);
    b.copyFrom (0, 0, a, 0, 0, 24000);
    a.copyFrom (1, 0, a, 0, 0, 24000);

    run (*stereoOut.module, a, 256);
    run (*monoOut.module, b, 256);

    // Minus one decibel as a factor, about 0.891.
    const float trim = std::pow (10.0f, -1.0f / 20.0f);
    // Without this, two silent outputs would satisfy the comparison below.
    ASSERT_GT (a.getMagnitude (0, 0, 24000), 0.01f);
    for (int i = 0; i < 24000; ++i)
        ASSERT_NEAR (b.getSample (0, i), trim * a.getSample (0, i), 1.0e-6f) << i;
}

TEST (Wendrel93Reverb, MonoInputFeedsBothStereoOutputs)
{
    ProductReverb r (1, 2);
    r.module->prepareToPlay (48000.0, 256);
    // The buffer has as many channels as there are outputs; with a mono input layout just channel
    // 0 carries the input.
    juce::AudioBuffer<float> audio (2, 48000);
    audio.clear();
    audio.setSample (0, 0, 1.0f);
    audio.setSample (1, 0, 0.0f);
    run (*r.module, audio, 256);

    const double l = energy (audio, 0, 0, 48000), rr = energy (audio, 1, 0, 48000);
    EXPECT_GT (l, 1.0e-4);
    EXPECT_GT (rr, 1.0e-4);
    // The two sides must differ inside the tail, so the second output cannot be a plain copy of
    // the first.
    EXPECT_NE (audio.getSample (0, 10000), audio.getSample (1, 10000));
}

class Wendrel93ReverbPreDelay : public ::testing::TestWithParam<float>
{
};

TEST_P (Wendrel93ReverbPreDelay, PreDelayShiftsTheWholeResponse)
{
    const double sampleRate = 48000.0;
    const float ms = GetParam();
    // Builds a new module for each measurement, so no tail from an earlier one can be mistaken for
    // the onset, and sets the pre-delay before preparing.
    auto onset = [&] (float preDelayMs) {
        ProductReverb r;
        setValue (*r.module->getInternalParameters().preDelay, preDelayMs);
        r.module->prepareToPlay (sampleRate, 512);
        auto audio = impulse (2, 12000);
        run (*r.module, audio, 512);
        return firstSound (audio);
    };
    // Subtracting the onset at zero pre-delay cancels the reverb's own time to first sound. For 38
    // ms the difference must be exactly 1824 samples at 48 kHz.
    EXPECT_EQ (onset (ms) - onset (0.0f), (int) std::lround (ms * sampleRate / 1000.0));
}

INSTANTIATE_TEST_SUITE_P (UpToTheLongest, Wendrel93ReverbPreDelay, ::testing::Values (10.0f, 38.0f, 50.0f));

TEST (Wendrel93Reverb, MoreThanTwoOutputsGetSilenceBeyondTheSecond)
{
    ProductReverb r (3, 3);
    r.module->prepareToPlay (48000.0, 256);
    auto audio = noise (3, 12000, 9);
    run (*r.module, audio, 256);

    EXPECT_GT (audio.getMagnitude (0, 0, 12000), 0.01f);
    EXPECT_GT (audio.getMagnitude (1, 0, 12000), 0.01f);
    // The third channel held noise on the way in, so zero here means the module cleared it and did
    // not just leave it alone.
    EXPECT_EQ (audio.getMagnitude (2, 0, 12000), 0.0f);
}

TEST (Wendrel93Reverb, LongerBlockThanPreparedStillProcesses)
{
    ProductReverb r;
    r.module->prepareToPlay (48000.0, 64);
    auto audio = noise (2, 4096, 11);
    juce::MidiBuffer midi;
    // Calls processBlock directly, because run would split the buffer. The single block is 64
    // times the prepared length.
    r.module->processBlock (audio, midi);
    EXPECT_GT (audio.getMagnitude (0, 0, 4096), 0.01f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            ASSERT_TRUE (std::isfinite (audio.getSample (c, i)));
}

//==============================================================================
TEST (Wendrel93Reverb, BypassFadesToSilenceAndRestartsWithoutTheOldTail)
{
    const double sampleRate = 48000.0;
    // 10 ms per block, so the 0.1 s crossfade spans ten of them.
    const int blockSize = 480;
    ProductReverb r;
    r.module->prepareToPlay (sampleRate, blockSize);

    auto audio = noise (2, 48000, 13);
    run (*r.module, audio, blockSize);
    // Confirms that a tail exists at the moment of bypassing, without which the later silence
    // would prove nothing.
    ASSERT_GT (audio.getMagnitude (0, 47000, 1000), 0.01f);

    // Bypass on: 0.1 s of crossfade to silence, then nothing.
    r.module->getBypassParameter()->setValueNotifyingHost (1.0f);
    // 9600 samples: the first half spans the crossfade, the second must be exactly zero even
    // though noise keeps coming in.
    auto fade = noise (2, 9600, 17);
    run (*r.module, fade, blockSize);
    // The first block still carries sound, so the bypass fades and does not cut off.
    EXPECT_GT (fade.getMagnitude (0, 0, blockSize), 0.0f);
    EXPECT_EQ (fade.getMagnitude (0, 4800, 4800), 0.0f);

    // Bypass off with silent input: the tail was cleared when the crossfade ended.
    r.module->getBypassParameter()->setValueNotifyingHost (0.0f);
    // With silent input, anything heard now could come only from reverb kept through the bypass.
    juce::AudioBuffer<float> silence (2, 24000);
    silence.clear();
    run (*r.module, silence, blockSize);
    EXPECT_EQ (silence.getMagnitude (0, 0, 24000), 0.0f);
}

TEST (Wendrel93Reverb, ResetClearsTheTail)
{
    ProductReverb r;
    r.module->prepareToPlay (48000.0, 512);
    auto audio = noise (2, 24000, 19);
    run (*r.module, audio, 512);

    r.module->reset();
    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    run (*r.module, silence, 512);
    // Exact zero on both channels, so neither the reverb nor the pre-delay may keep samples
    // through reset.
    EXPECT_EQ (silence.getMagnitude (0, 48000), 0.0f);
}

TEST (Wendrel93Reverb, DeveloperEditorOpens)
{
    ProductReverb r;
    ASSERT_TRUE (r.module->hasEditor());
    // createEditor hands over ownership. Declared after r, the editor is destroyed first, as JUCE
    // requires an editor to go before its processor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (r.module->createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 640);
    // Binding the range sliders must not change the ranges.
    EXPECT_DOUBLE_EQ ((double) r.module->getDevTree().getProperty ("reverbRoomMs_max"), 144.0);
    EXPECT_FLOAT_EQ (r.module->getInternalParameters().roomMs->get(), 61.0f);
}

//==============================================================================
// The pre-delay line replaced JUCE's linear-interpolating delay line: the same samples, bit for bit,
// for whole and fractional delays, delays that change between blocks, the clamp at its maximum and blocks
// that cross its memory's wrap many times.
TEST (ReverbPreDelay, SameSamplesAsJucesLinearDelayLine)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        // 50 ms is 2205 samples at 44.1 kHz and 2400 at 48 kHz.
        const int maxDelay = (int) (50.0 * rate / 1000.0);
        juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> reference;
        reference.prepare ({ rate, 512, 2 });
        reference.setMaximumDelayInSamples (maxDelay);
        tessik::reverb::PreDelay line;
        line.prepare (maxDelay, 2);
        ASSERT_EQ (line.getMaximumDelaySamples(), reference.getMaximumDelayInSamples());

        juce::Random random (17);
        juce::AudioBuffer<float> a (2, 512), b (2, 512);
        // Covers zero, whole and fractional delays, the maximum itself and a value just beyond it.
        // The large jumps between neighbours test delays that change while older samples are still
        // stored.
        const float delays[] = { 0.0f, 1.0f, 37.25f, 1675.8f, (float) maxDelay, (float) maxDelay + 0.4f, 12.5f, 2.0f };

        for (int block = 0; block < 80; ++block)
        {
            const auto delay = delays[block % 8];
            // The reference gets a value already limited, while line gets the raw one, so
            // PreDelay's own clamp is part of what is compared.
            reference.setDelay (juce::jlimit (0.0f, (float) reference.getMaximumDelayInSamples(), delay));
            line.setDelay (delay);

            // Random lengths from 1 to 512 make the wrap fall at varying places within a block. At
            // about 256 on average, 80 blocks pass some 20000 samples, many times the longest
            // delay.
            const int n = 1 + random.nextInt (512);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    a.setSample (ch, i, random.nextFloat() - 0.5f);
            // Taken before processing, since both delay lines overwrite their input.
            b.makeCopyOf (a);

            juce::dsp::AudioBlock<float> whole (a);
            // The buffer keeps its full 512 samples, so the reference is limited to the n that
            // were filled, the same count line gets.
            auto part = whole.getSubBlock (0, (size_t) n);
            reference.process (juce::dsp::ProcessContextReplacing<float> (part));
            line.process (b.getArrayOfWritePointers(), 2, n);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (b.getSample (ch, i), a.getSample (ch, i)) << "rate " << rate << " block " << block << " sample " << i;
        }
    }
}
