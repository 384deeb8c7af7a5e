/*
 * Drives a seven-band equaliser from the outside and checks what comes back. Settings enter as
 * properties of the module's state tree or as a saved XML document; results are read from the band
 * getters, from the active coefficients, or as the level of a sine sent through processBlock.
 * Tests that run audio call prepareToPlay first, since the filters depend on the sample rate. The
 * embedded PostEQ document serves several tests as the known good state, and damaged variants are
 * made from it by text replacement.
 */
#include <gtest/gtest.h>

#include <BinaryData.h>

#include "dsp/eq/SimpleEQProcessor.h"

#include <optional>
#include <thread>

using qv::SimpleEQProcessor;

namespace
{
// EXPECT_NE is used because the ASSERT_ macros return without a value, which does not compile in a
// function returning a MemoryBlock.
juce::MemoryBlock postEqDocument()
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("PostEQ_xml", size);
    EXPECT_NE (data, nullptr);
    return juce::MemoryBlock (data, (size_t) size);
}

/** RMS of channel 0 after running a sine of this frequency through the equaliser (second half only,
    after the filters have settled). */
float sineGain (SimpleEQProcessor& eq, double sampleRate, double frequency)
{
    // 32 blocks of 512 make 16384 samples, of which the last 8192 are measured. At 44100 Hz and 60
    // Hz that is still about 11 cycles, enough for a steady reading at the lowest frequency used.
    constexpr int blockSize = 512, numBlocks = 32;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    double phase = 0.0, inSum = 0.0, outSum = 0.0;
    const double step = juce::MathConstants<double>::twoPi * frequency / sampleRate;

    // Several tests measure repeatedly on one equaliser, so the filters are reset to keep the
    // previous sine's tail out of this reading.
    eq.reset();
    for (int b = 0; b < numBlocks; ++b)
    {
        // processBlock works in place, so the input is kept separately as the reference for inSum.
        std::vector<float> input ((size_t) blockSize);
        for (auto& s : input)
        {
            s = (float) std::sin (phase);
            phase += step;
        }
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data(), blockSize);

        eq.processBlock (buffer, midi);

        // Input and output are summed over the same samples, so a sine cut off in mid-cycle
        // affects both sums nearly alike.
        if (b >= numBlocks / 2)
            for (int i = 0; i < blockSize; ++i)
            {
                inSum += input[(size_t) i] * input[(size_t) i];
                outSum += buffer.getSample (0, i) * buffer.getSample (0, i);
            }
    }
    // The number of samples cancels in the ratio, and the root turns energy into linear gain: a 6
    // dB boost gives a ratio of about 3.98 and a result of about 1.995.
    return (float) std::sqrt (outSum / inSum);
}
} // namespace

// Bands are addressed by index from here on: 0 is the low cut, 1 the low shelf, 2 to 4 the bells
// sharing kind 2, 5 the high shelf and 6 the high cut. At 44100 Hz the default high cut of 22000
// Hz still lies just below the Nyquist limit of 22050 Hz.
TEST (SimpleEq, DefaultsPutEveryBandOnWithAPassThroughLowCut)
{
    SimpleEQProcessor eq;
    eq.prepareToPlay (44100.0, 512);

    const std::array<int, 7> kinds { 0, 1, 2, 2, 2, 3, 4 };
    for (size_t band = 0; band < 7; ++band)
    {
        EXPECT_TRUE (eq.isBandOn (band));
        EXPECT_EQ (eq.getBandKind (band), kinds[band]);
        EXPECT_FLOAT_EQ (eq.getBandQ (band), 0.70710677f);
    }
    EXPECT_FLOAT_EQ (eq.getBandFrequency (6), 22000.0f);
    EXPECT_EQ (eq.getModuleState().getType().toString(), "SimpleEQ");

    // A 0 Hz high-pass: (1, -2, 1) over (1, -2, 1)
    const auto lowCut = eq.getActiveCoefficients (0);
    // The order is b0, b1, b2, a1, a2, with a0 normalised to 1 and left out. Numerator and
    // denominator are equal, so the filter passes its input unchanged.
    const std::array<float, 5> passThroughHighPass { 1.0f, -2.0f, 1.0f, -2.0f, 1.0f };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ (lowCut[i], passThroughHighPass[i]);

    // With all gains at 0 dB the whole equaliser is transparent well inside the band.
    EXPECT_NEAR (sineGain (eq, 44100.0, 1000.0), 1.0f, 0.01f);
    EXPECT_NEAR (sineGain (eq, 44100.0, 60.0), 1.0f, 0.01f);
}

// The stored property and the Q in use differ by a factor: 1.0 / 1.41421 = 0.70711 and 0.555 /
// 1.41421 = 0.39244. No prepareToPlay is called, so the getter has to follow the property by
// itself.
TEST (SimpleEq, QPropertiesAreDividedBySqrtTwo)
{
    SimpleEQProcessor eq;
    for (auto [value, expected] : { std::pair { 1.0, 0.70710677f }, std::pair { 0.555, 0.39244f } })
    {
        eq.getModuleState().setProperty (SimpleEQProcessor::lowMidPeakQId, value, nullptr);
        EXPECT_NEAR (eq.getBandQ (2), expected, 1.0e-5f) << value;
    }
}

// The factor is 10^(dB / 20), so 6 dB gives 1.99526, while -100 dB and anything below count as
// exactly 0. That zero is the delicate case, because the usual peak filter design divides by the
// square root of the gain.
TEST (SimpleEq, GainsInDecibelsWithMinus100AsSilenceAndFiniteCoefficients)
{
    SimpleEQProcessor eq;
    eq.prepareToPlay (48000.0, 256);

    for (auto [dB, factor] : { std::pair { 0.0, 1.0f }, std::pair { 6.0, 1.9952623f }, std::pair { -100.0, 0.0f }, std::pair { -150.0, 0.0f } })
    {
        eq.getModuleState().setProperty (SimpleEQProcessor::lowMidPeakGainId, dB, nullptr);
        EXPECT_FLOAT_EQ (eq.getBandGain (2), factor) << dB;

        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        buffer.clear();
        // A single unit sample makes the output the impulse response of the whole chain, so a
        // non-finite value in any filter would show up in the samples too.
        buffer.setSample (0, 0, 1.0f);
        eq.processBlock (buffer, midi);
        for (float c : eq.getActiveCoefficients (2))
            ASSERT_TRUE (std::isfinite (c)) << dB;
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i))) << dB;
    }

    // A 0 dB peak is transparent at its own frequency.
    eq.getModuleState().setProperty (SimpleEQProcessor::lowMidPeakGainId, 0.0, nullptr);
    EXPECT_NEAR (sineGain (eq, 48000.0, 500.0), 1.0f, 0.01f);
    // At its centre a bell applies its full gain while the other bands stay at 0 dB, so the sine
    // should read back the band's own factor.
    eq.getModuleState().setProperty (SimpleEQProcessor::lowMidPeakGainId, 6.0, nullptr);
    EXPECT_NEAR (sineGain (eq, 48000.0, 500.0), 1.9952623f, 0.03f);
}

// The coefficients are compared exactly, without a tolerance: switching the band off and on and
// then writing the gain it already has must leave the same values.
TEST (SimpleEq, AnUnchangedValueRecomputesNothingAndOffOnKeepsCoefficients)
{
    SimpleEQProcessor eq;
    eq.prepareToPlay (48000.0, 64);
    eq.getModuleState().setProperty (SimpleEQProcessor::highShelfGainId, 3.0, nullptr);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    buffer.clear();
    // A block is run before the coefficients are read, here and again below, so that a change
    // waiting to be picked up by processing has been taken in.
    eq.processBlock (buffer, midi);
    const auto before = eq.getActiveCoefficients (5);

    eq.getModuleState().setProperty (SimpleEQProcessor::highShelfOnId, false, nullptr);
    EXPECT_FALSE (eq.isBandOn (5));
    eq.getModuleState().setProperty (SimpleEQProcessor::highShelfOnId, true, nullptr);
    eq.getModuleState().setProperty (SimpleEQProcessor::highShelfGainId, 3.0, nullptr);
    eq.processBlock (buffer, midi);
    EXPECT_EQ (eq.getActiveCoefficients (5), before);
}

// The 12 dB boost makes any leak of processed signal visible, and the comparison is exact, so even
// a rounding difference from a mix would fail. Bypass is set before the first block, so no
// crossfade from earlier audio is involved.
TEST (SimpleEq, BypassedItLeavesTheBufferUntouched)
{
    SimpleEQProcessor eq;
    eq.prepareToPlay (48000.0, 64);
    eq.getModuleState().setProperty (SimpleEQProcessor::midMidPeakGainId, 12.0, nullptr);
    eq.getBypassParameter()->setValueNotifyingHost (1.0f);

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    for (int i = 0; i < 64; ++i)
        buffer.setSample (0, i, std::sin (0.3f * (float) i)), buffer.setSample (1, i, 0.5f);
    // This constructor copies the samples, so the reference does not change when processBlock
    // writes into buffer.
    juce::AudioBuffer<float> original (buffer);
    eq.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));
}

// Size and opening text are pinned because other tests edit this document with String::replace,
// which returns the text unchanged when it finds no match.
TEST (SimpleEq, TheEmbeddedPostEqDocumentLoads)
{
    const auto doc = postEqDocument();
    ASSERT_EQ (doc.getSize(), 700u);
    EXPECT_TRUE (doc.toString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<SimpleEQ lowCutFreq=\"0.0\" lowCutQ=\"1.0\""));

    SimpleEQProcessor eq;
    // The state is restored before prepareToPlay here, the reverse of the order in the tests
    // below, so the settings must also survive preparation.
    ASSERT_TRUE (eq.restoreModuleState (doc.getData(), (int) doc.getSize())) << eq.getLastStateError();
    eq.prepareToPlay (48000.0, 512);

    EXPECT_FALSE (eq.isBandOn (0));
    EXPECT_FALSE (eq.isBandOn (6));
    for (size_t band = 1; band <= 5; ++band)
        EXPECT_TRUE (eq.isBandOn (band));
    EXPECT_FLOAT_EQ (eq.getBandFrequency (1), 168.0f);
    EXPECT_FLOAT_EQ (eq.getBandGain (1), juce::Decibels::decibelsToGain (0.3000000000000007f));
    EXPECT_FLOAT_EQ (eq.getBandFrequency (3), 2716.0f);
    EXPECT_NEAR (eq.getBandQ (3), 1.005f / 1.4142135f, 1.0e-6f);
    EXPECT_NEAR (eq.getBandQ (2), 0.39244f, 1.0e-5f);

    // Gentle voicing: a fraction of a dB anywhere in the guitar range.
    for (double f : { 100.0, 185.0, 1000.0, 2716.0, 6000.0 })
        EXPECT_NEAR (juce::Decibels::gainToDecibels (sineGain (eq, 48000.0, f)), 0.0f, 0.6f) << f;
}

// A refusal has to be complete: the whole state tree stays equivalent to the one before, an error
// text is left behind, and audio still passes at about the old level.
TEST (SimpleEq, AStateThatWouldMakeNaNOrLacksSettingsIsRefusedAndTheBandsKept)
{
    const auto good = postEqDocument().toString();

    // The first four entries change a single attribute of the good document, so a refusal can be
    // put down to that value alone.
    const std::vector<std::pair<const char*, juce::String>> bad {
        { "0 Hz bell", good.replace ("midMidPeakFreq=\"2716.0\"", "midMidPeakFreq=\"0\"") },
        { "Q of 0", good.replace ("lowMidPeakQ=\"0.555\"", "lowMidPeakQ=\"0\"") },
        { "not a number", good.replace ("highShelfFreq=\"4929.0\"", "highShelfFreq=\"fast\"") },
        { "infinite gain", good.replace ("lowShelfGain=\"0.3000000000000007\"", "lowShelfGain=\"inf\"") },
        { "missing settings", juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<SimpleEQ lowCutOn=\"1\"/>\r\n") },
        { "another module", juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Cab convolutionOut=\"5.0\"/>\r\n") },
        { "not XML", juce::String ("\x01\x02garbage") },
    };

    for (const auto& [what, text] : bad)
    {
        SimpleEQProcessor eq;
        eq.prepareToPlay (48000.0, 128);
        ASSERT_TRUE (eq.restoreModuleState (good.toRawUTF8(), (int) good.getNumBytesAsUTF8()));
        // A ValueTree is a handle to shared data, so a plain copy would follow later changes and
        // always compare equal; createCopy takes a real snapshot.
        const auto before = eq.getModuleState().createCopy();

        // The same text is tried through both entries: setStateInformation returns nothing and is
        // judged by the state it leaves, while restoreModuleState also reports failure.
        eq.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
        EXPECT_TRUE (eq.getModuleState().isEquivalentTo (before)) << what;
        EXPECT_FLOAT_EQ (eq.getBandFrequency (3), 2716.0f) << what;
        EXPECT_FALSE (eq.restoreModuleState (text.toRawUTF8(), (int) text.getNumBytesAsUTF8())) << what;
        EXPECT_TRUE (eq.getLastStateError().isNotEmpty()) << what;

        EXPECT_NEAR (sineGain (eq, 48000.0, 1000.0), 1.0f, 0.1f) << what;
    }
}

// Writing to the tree skips the checks made when a document is restored, so bad values have to be
// stopped later, on the way to the filters. The high cut of 96000 Hz is far above the 24000 Hz
// Nyquist limit.
TEST (SimpleEq, ABadValueWrittenDirectlyNeverReachesTheFilters)
{
    SimpleEQProcessor eq;
    eq.prepareToPlay (48000.0, 128);
    auto& state = eq.getModuleState();
    state.setProperty (SimpleEQProcessor::midMidPeakFreqId, 0.0, nullptr);
    state.setProperty (SimpleEQProcessor::highMidPeakQId, 0.0, nullptr);
    state.setProperty (SimpleEQProcessor::highCutFreqId, 96000.0, nullptr);
    state.setProperty (SimpleEQProcessor::lowShelfGainId, std::numeric_limits<double>::quiet_NaN(), nullptr);

    // A NaN sample in the measured half would turn outSum, and with it the returned gain, into
    // NaN.
    const auto gain = sineGain (eq, 48000.0, 1000.0);
    EXPECT_TRUE (std::isfinite (gain));
    EXPECT_LT (gain, 2.0f);
}

// One thread rewrites a bell while this one processes. The frequency steps from 100 to 2060 Hz and
// the gain flips between -9 and 9 dB, so consecutive settings differ strongly.
TEST (SimpleEq, CoefficientsChangedWhileAudioRunsStayFinite)
{
    SimpleEQProcessor eq;
    eq.prepareToPlay (48000.0, 64);
    std::atomic<bool> done { false };

    std::thread writer ([&]
    {
        for (int i = 0; i < 2000; ++i)
        {
            eq.getModuleState().setProperty (SimpleEQProcessor::lowMidPeakFreqId, 100.0 + (i % 50) * 40.0, nullptr);
            eq.getModuleState().setProperty (SimpleEQProcessor::lowMidPeakGainId, (i % 2) ? 9.0 : -9.0, nullptr);
        }
        done = true;
    });

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    // Failures are collected in a flag because an ASSERT_ would leave the function with the writer
    // still joinable, and destroying a joinable std::thread terminates the program.
    bool finite = true;
    int blocks = 0;
    // The second condition guarantees ten blocks even if the writer finishes before the loop
    // starts.
    while (! done || blocks < 10)
    {
        for (int i = 0; i < 64; ++i)
            buffer.setSample (0, i, 0.5f * std::sin (0.05f * (float) (blocks * 64 + i))), buffer.setSample (1, i, 0.0f);
        eq.processBlock (buffer, midi);
        // The input peaks at 0.5 and 9 dB is a factor of about 2.8, so normal output stays near
        // 1.4; the limit of 10 catches a filter that runs away while still finite.
        for (int i = 0; i < 64; ++i)
            finite = finite && std::isfinite (buffer.getSample (0, i)) && std::abs (buffer.getSample (0, i)) < 10.0f;
        ++blocks;
    }
    writer.join();
    EXPECT_TRUE (finite);
}

// A band's on/off flag from a state is read as a flag: "0", "1", other whole numbers and "true"/"false" are
// flags; any other text leaves the band as it was. The next save holds "1" or "0", never the text it was given.
TEST (SimpleEq, BandFlagsAreReadAsFlagsAndSavedAsFlags)
{
    struct Case
    {
        const char* text;
        std::optional<bool> reads; // nothing: no flag, the band keeps what it had
    };

    // Letter case and surrounding blanks do not matter, and a non-zero whole number of either sign
    // means on. A fraction, a hexadecimal prefix or a blank between digits makes the text no flag
    // at all.
    const Case cases[] = {
        { "0", false }, { "1", true }, { "true", true }, { "FALSE", false }, { " 1 ", true }, { "2", true }, { "-1", true },
        { "abc", std::nullopt }, { "", std::nullopt }, { "nan", std::nullopt }, { "1e999", std::nullopt }, { "0.5", std::nullopt },
        { "yes", std::nullopt }, { "0x1", std::nullopt }, { "1 1", std::nullopt },
    };

    const auto good = postEqDocument().toString();
    // In the product's document the mid peak is on and the high cut off.
    ASSERT_TRUE (good.contains ("midMidPeakOn=\"1\"") && good.contains ("highCutOn=\"0\""));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("\"") + c.text + "\"");
        SimpleEQProcessor eq;
        eq.prepareToPlay (48000.0, 128);
        ASSERT_TRUE (eq.restoreModuleState (good.toRawUTF8(), (int) good.getNumBytesAsUTF8()));

        const auto damaged = good.replace ("midMidPeakOn=\"1\"", juce::String ("midMidPeakOn=\"") + c.text + "\"")
                                 .replace ("highCutOn=\"0\"", juce::String ("highCutOn=\"") + c.text + "\"");
        // Unlike a bad frequency or Q, an unreadable flag does not cause the document to be
        // refused.
        ASSERT_TRUE (eq.restoreModuleState (damaged.toRawUTF8(), (int) damaged.getNumBytesAsUTF8())) << eq.getLastStateError();

        // For "abc" band 3 must stay on and band 6 stay off; for "0" both end up off.
        EXPECT_EQ (eq.isBandOn (3), c.reads.value_or (true));
        EXPECT_EQ (eq.isBandOn (6), c.reads.value_or (false));

        juce::MemoryBlock saved;
        eq.getStateInformation (saved);
        const auto savedXml = juce::parseXML (saved.toString());
        ASSERT_NE (savedXml, nullptr);
        // The raw attribute text is compared, so a flag given as "true" or " 1 " has to be written
        // back as "1".
        EXPECT_EQ (savedXml->getStringAttribute ("midMidPeakOn"), eq.isBandOn (3) ? "1" : "0");
        EXPECT_EQ (savedXml->getStringAttribute ("highCutOn"), eq.isBandOn (6) ? "1" : "0");

        // What is saved comes back the same.
        SimpleEQProcessor again;
        ASSERT_TRUE (again.restoreModuleState (saved.getData(), (int) saved.getSize())) << again.getLastStateError();
        for (size_t band = 0; band < SimpleEQProcessor::numBands; ++band)
            EXPECT_EQ (again.isBandOn (band), eq.isBandOn (band)) << band;
    }
}
