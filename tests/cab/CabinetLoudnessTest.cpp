// How loud a normalised impulse response may play: cabinets exactly as before, tonal files held to 12 dB
// above the loudest frequency of the built-in cabinets.
#include <JuceHeader.h>
#include <BinaryData.h>
#include <gtest/gtest.h>

#include "BuiltInCabinetData.h"
#include "dsp/cab/CabProcessor.h"
#include "dsp/cab/CabinetConvolution.h"

#include <functional>

namespace
{
constexpr double reference = 96000.0;
const double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };

struct Response
{
    const char* name;
    std::function<juce::AudioBuffer<float>()> make;
    double rate;
};

// A plausible cabinet: an impulse through a speaker's band (a high-pass and a steep low-pass), a cone
// resonance and a presence peak, plus a reflection off the back of the box; roughly what a close-miked
// recording looks like, without being one.
juce::AudioBuffer<float> cabinetLike (double rate, float lowCut, float resonance, float presence, float highCut, float peakDb)
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    const auto length = (int) (0.2 * rate);
    juce::AudioBuffer<float> ir (1, length);
    ir.clear();
    ir.setSample (0, 0, 1.0f);
    ir.setSample (0, (int) (0.0011 * rate), -0.35f);
    ir.setSample (0, (int) (0.0023 * rate), 0.15f);

    std::vector<juce::ReferenceCountedObjectPtr<Coefficients>> stages {
        Coefficients::makeHighPass (rate, lowCut, 0.7f),
        Coefficients::makePeakFilter (rate, resonance, 2.0f, juce::Decibels::decibelsToGain (6.0f)),
        Coefficients::makePeakFilter (rate, presence, 1.4f, juce::Decibels::decibelsToGain (peakDb)),
        Coefficients::makeLowPass (rate, highCut, 0.9f),
        Coefficients::makeLowPass (rate, highCut * 1.2f, 0.6f),
    };

    for (auto& coefficients : stages)
    {
        juce::dsp::IIR::Filter<float> filter (coefficients);
        auto* samples = ir.getWritePointer (0);
        for (int i = 0; i < length; ++i)
            samples[i] = filter.processSample (samples[i]);
    }
    return ir;
}

juce::AudioBuffer<float> periodic (double rate, double seconds, const std::function<float (double phase)>& wave)
{
    const auto length = (int) (seconds * rate);
    juce::AudioBuffer<float> ir (1, length);
    for (int i = 0; i < length; ++i)
        ir.setSample (0, i, wave ((double) i / rate));
    return ir;
}

const Response cabinets[] = {
    { "modern", [] { return cabtest::readWav (BinaryData::Gnarler_Modern_IR_v2_wav, BinaryData::Gnarler_Modern_IR_v2_wavSize); }, reference },
    { "vintage", [] { return cabtest::readWav (BinaryData::Gnarler_Vint_IR_v2_wav, BinaryData::Gnarler_Vint_IR_v2_wavSize); }, reference },
    { "lead", [] { return cabtest::readWav (BinaryData::Gnarler_Lead_IR_v4_wav, BinaryData::Gnarler_Lead_IR_v4_wavSize); }, reference },
    { "closed back 4x12 at 48 kHz", [] { return cabinetLike (48000.0, 75.0f, 110.0f, 2600.0f, 5200.0f, 7.0f); }, 48000.0 },
    { "dark open back 1x12 at 44.1 kHz", [] { return cabinetLike (44100.0, 90.0f, 140.0f, 1300.0f, 3600.0f, 10.0f); }, 44100.0 },
};

// The gain a response plays with at frequency, as the cabinet plays it: a sine through the convolution,
// with the output's compensation for the rate.
float playedGainAt (const juce::AudioBuffer<float>& taps, double rate, double frequency)
{
    auto cabinet = qv::prepareCabinet (taps, rate, rate, false, 1); // the taps as they are
    const auto settle = taps.getNumSamples(), measure = (int) (0.05 * rate) + 1;
    std::vector<float> signal ((size_t) (settle + measure));
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = (float) std::cos (juce::MathConstants<double>::twoPi * frequency * (double) i / rate);
    cabinet->convolver->process (signal.data(), nullptr, signal.data(), nullptr, signal.size());

    float peak = 0.0f;
    for (int i = settle; i < settle + measure; ++i)
        peak = std::max (peak, std::abs (signal[(size_t) i]));
    return peak / (float) std::sqrt (rate / reference);
}

float loudestPlayedGain (const juce::AudioBuffer<float>& taps, double rate)
{
    return qv::loudestGainOf (taps) / (float) std::sqrt (rate / reference);
}

float limit()
{
    return qv::CabinetLoudness::builtInLoudestGain * juce::Decibels::decibelsToGain (qv::CabinetLoudness::headroomDb);
}
} // namespace

TEST (CabinetLoudness, TheLimitIsTwelveDecibelsAboveTheLoudestBuiltInCabinet)
{
    float loudest = 0.0f;
    for (const auto& cabinet : { cabinets[0], cabinets[1], cabinets[2] })
        loudest = std::max (loudest, loudestPlayedGain (qv::normalisedCabinetTaps (cabinet.make(), reference, reference, true), reference));

    EXPECT_NEAR (qv::CabinetLoudness::builtInLoudestGain, loudest, 1.0e-3f * loudest);
    EXPECT_NEAR (qv::CabinetLoudness::limitFor (48000.0), limit() * std::sqrt (0.5f), 1.0e-6f);
}

TEST (CabinetLoudness, CabinetsPlayExactlyAsBefore)
{
    for (const auto& cabinet : cabinets)
    {
        const auto ir = cabinet.make();
        for (const auto rate : rates)
        {
            SCOPED_TRACE (std::string (cabinet.name) + " at " + std::to_string (rate));
            const auto taps = qv::cabinetTapsForRate (ir, cabinet.rate, rate, true);
            const auto before = qv::normalisedCabinetTaps (ir, cabinet.rate, rate, true);
            ASSERT_EQ (taps.getNumSamples(), before.getNumSamples());
            EXPECT_EQ (std::memcmp (taps.getReadPointer (0), before.getReadPointer (0), sizeof (float) * (size_t) taps.getNumSamples()), 0);

            // Not near the limit either: an ordinary cabinet file has room to spare.
            EXPECT_LT (loudestPlayedGain (taps, rate), limit() * juce::Decibels::decibelsToGain (-6.0f));
        }
    }
}

TEST (CabinetLoudness, TonalResponsesAreHeldToTheLimit)
{
    const auto pi = juce::MathConstants<double>::pi;
    struct Tonal
    {
        const char* name;
        std::function<float (double)> wave;
        double frequency; // where it is loudest
    };
    const Tonal tonals[] = {
        { "one-second sine", [pi] (double t) { return (float) std::sin (2.0 * pi * 220.0 * t); }, 220.0 },
        { "one-second square", [] (double t) { return std::fmod (t * 220.0, 1.0) < 0.5 ? 0.5f : -0.5f; }, 220.0 },
        { "click train", [] (double t) { return std::fmod (t * 1000.0 + 1.0e-9, 1.0) < 1000.0 / 48000.0 ? 1.0f : 0.0f; }, 1000.0 },
    };

    for (const auto& tonal : tonals)
    {
        const auto ir = periodic (48000.0, 1.0, tonal.wave);
        for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        {
            SCOPED_TRACE (std::string (tonal.name) + " at " + std::to_string (rate));
            const auto unlimited = qv::normalisedCabinetTaps (ir, 48000.0, rate, true);
            const auto taps = qv::cabinetTapsForRate (ir, 48000.0, rate, true);

            // Far louder than any cabinet without the limit; at it, measured as played, with it.
            EXPECT_GT (playedGainAt (unlimited, rate, tonal.frequency), 1.5f * limit());
            const auto played = playedGainAt (taps, rate, tonal.frequency);
            EXPECT_LT (played, limit() * juce::Decibels::decibelsToGain (0.5f));
            EXPECT_GT (played, limit() * juce::Decibels::decibelsToGain (-1.0f));
            EXPECT_LE (loudestPlayedGain (taps, rate), limit() * 1.0001f);
        }
    }
}
