// The cabinet's own convolution against JUCE's dsp::Convolution, which the cabinet used before: the same
// taps (trim, resampling, normalisation) and the same output within float rounding, at the rates hosts use.
#include <JuceHeader.h>
#include <BinaryData.h>
#include <gtest/gtest.h>

#include "BuiltInCabinetData.h"
#include "dsp/cab/CabProcessor.h"
#include "dsp/cab/CabinetConvolution.h"

namespace
{
using cabtest::readWav;

// The same seed gives the same values, between -1 and 1, so a failure can be repeated.
std::vector<float> noise (int n, int seed)
{
    juce::Random random (seed);
    std::vector<float> v ((size_t) n);
    for (auto& s : v)
        s = random.nextFloat() * 2.0f - 1.0f;
    return v;
}

std::vector<float> throughJuce (const juce::AudioBuffer<float>& ir, double irRate, double rate, bool trimAndNormalise,
                                const std::vector<float>& input)
{
    using C = juce::dsp::Convolution;
    C convolution { C::NonUniform { 256 } };
    // The response is moved into the convolution, so a copy is passed and the caller's buffer
    // stays usable for the other side of the comparison.
    convolution.loadImpulseResponse (juce::AudioBuffer<float> (ir), irRate, C::Stereo::no,
                                     trimAndNormalise ? C::Trim::yes : C::Trim::no,
                                     trimAndNormalise ? C::Normalise::yes : C::Normalise::no);
    constexpr int block = 512;
    convolution.prepare ({ rate, (juce::uint32) block, 1 }); // loads the response synchronously

    auto output = input;
    for (size_t start = 0; start < output.size(); start += block)
    {
        float* channel = output.data() + start;
        // The last block may be shorter: 12000 samples make 23 blocks of 512 and one of 224.
        juce::dsp::AudioBlock<float> audio (&channel, 1, (size_t) juce::jmin<size_t> (block, output.size() - start));
        convolution.process (juce::dsp::ProcessContextReplacing<float> (audio));
    }
    return output;
}

std::vector<float> throughCabinet (const juce::AudioBuffer<float>& ir, double irRate, double rate, bool trimAndNormalise,
                                   const std::vector<float>& input)
{
    auto cabinet = qv::prepareCabinet (ir, irRate, rate, trimAndNormalise, 1);
    auto output = input;
    // Only the left channel is given, and the whole input goes through in one call, with the
    // output written over it.
    cabinet->convolver->process (output.data(), nullptr, output.data(), nullptr, output.size());
    return output;
}

struct Comparison
{
    double gain = 1.0; // the least-squares gain from a to b
    float worst = 0.0f, peak = 0.0f;
};

// JUCE sums a response's energy in float, the cabinet in double (a float sum overflowed for very loud
// responses), so their normalisation gains differ by the float sum's rounding. That gain is measured on its
// own; what is left must agree within float rounding.
Comparison compare (const std::vector<float>& a, const std::vector<float>& b)
{
    Comparison c;
    double dot = 0.0, norm = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        dot += (double) a[i] * (double) b[i];
        norm += (double) a[i] * (double) a[i];
    }
    // This gain makes the sum of (a * gain - b) squared smallest. For a = {1, 2} and b = {2, 4} it
    // is 10 / 5 = 2, which leaves worst at 0 and peak at 4. A silent a would divide by zero, so it
    // keeps the gain at 1.
    c.gain = norm > 0.0 ? dot / norm : 1.0;

    for (size_t i = 0; i < a.size(); ++i)
    {
        c.worst = std::max (c.worst, std::abs ((float) (a[i] * c.gain) - b[i]));
        c.peak = std::max (c.peak, std::abs (b[i]));
    }
    return c;
}

struct Case
{
    const char* name;
    const char* data;
    int size;
    // irRate is the rate the response is declared to have and rate the one it is played at; when
    // they differ, both sides must resample.
    double irRate, rate;
    bool trimAndNormalise;
};

// GoogleTest finds this through the namespace of Case and prints the name in place of the raw
// bytes of the struct.
void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }
} // namespace

class CabinetConvolutionAgainstJuce : public testing::TestWithParam<Case> {};

TEST_P (CabinetConvolutionAgainstJuce, SameOutputWithinFloatRounding)
{
    const auto& c = GetParam();
    auto ir = readWav (c.data, c.size);
    if (! c.trimAndNormalise)
        ir.applyGain (0.05f); // a response the module normalised itself: played as it is

    const auto input = noise ((int) c.rate / 4, 5);
    // The cabinet is a and JUCE is b, so the error and the peak are both measured against JUCE's
    // output.
    const auto result = compare (throughCabinet (ir, c.irRate, c.rate, c.trimAndNormalise, input),
                                 throughJuce (ir, c.irRate, c.rate, c.trimAndNormalise, input));
    // Two silent outputs would agree perfectly, so the comparison counts only if there is a real
    // signal.
    EXPECT_GT (result.peak, 0.05f) << c.name;
    // The wider tolerance is for the rounding of the energy sum. Without normalisation no such
    // gain is worked out, so the two must agree far more closely.
    EXPECT_NEAR (result.gain, 1.0, c.trimAndNormalise ? 2.0e-5 : 1.0e-7) << c.name;
    EXPECT_LT (result.worst, 4.0e-6f * result.peak) << c.name;
}

// The cases cover resampling down, resampling up and no resampling. The last one declares 44.1 kHz
// for a resource that is otherwise taken as 96 kHz, so resampling is also tested without trimming
// and normalising.
INSTANTIATE_TEST_SUITE_P (
    Cabinets, CabinetConvolutionAgainstJuce,
    testing::Values (Case { "modern at 48 kHz", BinaryData::Gnarler_Modern_IR_v2_wav, BinaryData::Gnarler_Modern_IR_v2_wavSize, 96000.0, 48000.0, true },
                     Case { "vintage at 44.1 kHz", BinaryData::Gnarler_Vint_IR_v2_wav, BinaryData::Gnarler_Vint_IR_v2_wavSize, 96000.0, 44100.0, true },
                     Case { "lead at 96 kHz", BinaryData::Gnarler_Lead_IR_v4_wav, BinaryData::Gnarler_Lead_IR_v4_wavSize, 96000.0, 96000.0, true },
                     Case { "modern at 192 kHz", BinaryData::Gnarler_Modern_IR_v2_wav, BinaryData::Gnarler_Modern_IR_v2_wavSize, 96000.0, 192000.0, true },
                     Case { "untrimmed, rate-scaled", BinaryData::Gnarler_Lead_IR_v4_wav, BinaryData::Gnarler_Lead_IR_v4_wavSize, 44100.0, 48000.0, false }));

TEST (CabinetConvolution, SilentAndEmptyResponses)
{
    juce::AudioBuffer<float> quiet (1, 100);
    quiet.clear();
    // 1.0e-6 is -120 dB.
    quiet.setSample (0, 50, 1.0e-6f); // below -80 dB: trimmed to one silent tap
    const auto taps = qv::cabinetTapsForRate (quiet, 48000.0, 48000.0, true);
    ASSERT_EQ (taps.getNumSamples(), 1);
    EXPECT_EQ (taps.getSample (0, 0), 0.0f);

    // An empty response becomes a single tap of 1, which passes the input unchanged, whereas the
    // silent one above gives a tap of 0.
    const auto unit = qv::cabinetTapsForRate (juce::AudioBuffer<float>(), 48000.0, 48000.0, false);
    ASSERT_EQ (unit.getNumSamples(), 1);
    EXPECT_EQ (unit.getSample (0, 0), 1.0f);
}

TEST (CabinetConvolution, ModuleOutputIsBitIdenticalForAnyHostBlockSize)
{
    const auto input = noise (48000, 9);

    auto runInBlocks = [&] (int hostBlock)
    {
        auto cab = CabProcessor::createWithBuiltInCabinets();
        cab->prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        std::vector<float> left, right;
        for (int start = 0; start < (int) input.size(); start += hostBlock)
        {
            const auto n = juce::jmin (hostBlock, (int) input.size() - start);
            // The last block takes what is left: 48000 samples in blocks of 512 end with one of
            // 384. The final flag lets the buffer shrink without a new allocation.
            buffer.setSize (2, n, false, false, true);
            for (int i = 0; i < n; ++i)
            {
                buffer.setSample (0, i, input[(size_t) (start + i)]);
                // The right channel differs in sign and level, so swapped or shared channels would
                // not go unnoticed.
                buffer.setSample (1, i, -0.5f * input[(size_t) (start + i)]);
            }
            cab->processBlock (buffer, midi);
            for (int i = 0; i < n; ++i)
            {
                left.push_back (buffer.getSample (0, i));
                right.push_back (buffer.getSample (1, i));
            }
        }
        return std::make_pair (left, right);
    };

    const auto reference = runInBlocks (512);
    // Compared without tolerance, so the result may not depend on where the host cuts its blocks,
    // down to single samples.
    for (const auto hostBlock : { 480, 64, 1 })
    {
        const auto other = runInBlocks (hostBlock);
        EXPECT_EQ (other.first, reference.first) << hostBlock;
        EXPECT_EQ (other.second, reference.second) << hostBlock;
    }
}

namespace
{
// Runs the whole length as one block, so the module must be prepared for blocks of at least that
// many samples, and must hold no ringing input.
std::vector<float> impulseResponseOf (CabProcessor& cab, int length)
{
    juce::AudioBuffer<float> buffer (2, length);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 1.0f);
    juce::MidiBuffer midi;
    cab.processBlock (buffer, midi);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + length };
}

// The cabinet is chosen before prepareToPlay, so it sounds from the first sample and no crossfade
// enters the measurement.
std::vector<float> freshResponse (int choice, double rate, int length)
{
    auto cab = CabProcessor::createWithBuiltInCabinets();
    cab->setSelectedImpulseResponse (choice);
    cab->prepareToPlay (rate, length);
    return impulseResponseOf (*cab, length);
}
} // namespace

TEST (CabinetConvolution, ANewRateRebuildsTheSoundingAndTheWaitingResponses)
{
    constexpr int length = 4096;
    auto cab = CabProcessor::createWithBuiltInCabinets();
    cab->prepareToPlay (48000.0, length);
    cab->prepareImpulseResponses(); // the waiting responses are made for 48 kHz
    impulseResponseOf (*cab, length);

    cab->prepareToPlay (96000.0, length);
    // Drops the tail of the impulse played at 48 kHz, which would otherwise be added to the new
    // measurement.
    cab->reset();
    EXPECT_EQ (impulseResponseOf (*cab, length), freshResponse (CabProcessor::modernCab, 96000.0, length));

    // A cabinet chosen after the change sounds as it does at 96 kHz from the start.
    cab->setSelectedImpulseResponse (CabProcessor::vintageCab);
    juce::AudioBuffer<float> silence (2, length);
    juce::MidiBuffer midi;
    // Stops as soon as the choice is reported as applied; the limit of 40 blocks keeps a request
    // that is never taken up from looping forever, and the assertion after the loop then fails.
    for (int i = 0; i < 40 && cab->getAppliedImpulseResponse() != CabProcessor::vintageCab; ++i)
    {
        cab->prepareImpulseResponses();
        // processBlock writes its output into the same buffer, so it has to be cleared before each
        // use as silence.
        silence.clear();
        cab->processBlock (silence, midi);
    }
    ASSERT_EQ (cab->getAppliedImpulseResponse(), (int) CabProcessor::vintageCab);
    silence.clear();
    // At 96 kHz the crossfade lasts 4800 samples, longer than one block of 4096, so the block that
    // applied the choice can't have finished it.
    cab->processBlock (silence, midi); // past the 0.05 s crossfade
    cab->reset();
    EXPECT_EQ (impulseResponseOf (*cab, length), freshResponse (CabProcessor::vintageCab, 96000.0, length));
}
