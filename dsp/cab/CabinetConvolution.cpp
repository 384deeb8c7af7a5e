/*
 * Turns a decoded impulse response into a convolution engine for one processing rate.
 * prepareCabinet drives the chain: normalisedCabinetTaps reduces the response to one channel,
 * trims it if asked, resamples and scales it, and cabinetTapsForRate then caps its loudest
 * frequency. The energy scaling has to follow the resampling, which changes the sum of squares,
 * and the cap has to follow the scaling, because its limit is defined for normalised taps. No
 * state is kept between calls.
 */
#include "dsp/cab/CabinetConvolution.h"

#include <tessik/convolution/SplitFft.h>

#include <algorithm>
#include <vector>

namespace qv
{
namespace
{
juce::AudioBuffer<float> trimmed (const juce::AudioBuffer<float>& mono)
{
    // An absolute level, 0.0001 in linear gain, not one relative to the response's peak.
    const auto threshold = juce::Decibels::decibelsToGain (-80.0f);
    const auto* samples = mono.getReadPointer (0);
    const auto count = mono.getNumSamples();

    int first = 0;
    while (first < count && std::abs (samples[first]) < threshold)
        ++first;

    // The backward scan below has no lower bound of its own; it relies on this return for empty or
    // wholly quiet input.
    if (first == count)
    {
        juce::AudioBuffer<float> silent (1, 1);
        silent.clear();
        return silent;
    }

    // One past the last kept sample: { 0, 0.5, 0, 0.2, 0 } gives first 1 and end 4, so the quiet
    // sample in the middle stays.
    int end = count;
    while (std::abs (samples[end - 1]) < threshold)
        --end;

    juce::AudioBuffer<float> result (1, end - first);
    result.copyFrom (0, 0, mono, 0, first, end - first);
    return result;
}

juce::AudioBuffer<float> resampled (juce::AudioBuffer<float> mono, double fromRate, double toRate)
{
    if (fromRate == toRate)
        return mono;

    const auto ratio = fromRate / toRate;
    // The source reads mono in place, so mono must outlive the resampler.
    juce::MemoryAudioSource source (mono, false);
    juce::ResamplingAudioSource resampler (&source, false, 1);
    // From 96 kHz to 48 kHz the ratio is 2 and 4800 samples become 2400; at least one sample
    // always remains.
    const auto length = juce::roundToInt (juce::jmax (1.0, mono.getNumSamples() / ratio));
    resampler.setResamplingRatio (ratio);
    resampler.prepareToPlay (length, fromRate);

    juce::AudioBuffer<float> result (1, length);
    resampler.getNextAudioBlock ({ &result, 0, length });
    return result;
}

void normalise (juce::AudioBuffer<float>& mono)
{
    // Summed in double: in float, a response of very loud samples overflowed to an infinite energy and
    // was scaled to silence.
    double energy = 0.0;
    for (int i = 0; i < mono.getNumSamples(); ++i)
        energy += (double) mono.getSample (0, i) * (double) mono.getSample (0, i);

    // The floor avoids dividing by zero for the single silent sample trimmed can return. Taps {
    // 0.5, 0.5 } have energy 0.5 and get a gain of about 0.177.
    mono.applyGain (energy < 1.0e-8 ? 1.0f : (float) (0.125 / std::sqrt (energy)));
}
} // namespace

float CabinetLoudness::limitFor (double processingRate) noexcept
{
    // At a fixed energy, the gain of the same response grows with the square root of the rate, so
    // the limit does too: about 2.51 at 96 kHz, 1.77 at 48 kHz.
    return builtInLoudestGain * juce::Decibels::decibelsToGain (headroomDb) * (float) std::sqrt (processingRate / 96000.0);
}

float loudestGainOf (const juce::AudioBuffer<float>& taps)
{
    const auto length = taps.getNumSamples();

    if (taps.getNumChannels() == 0 || length == 0)
        return 0.0f;

    constexpr int maxOrder = 21;
    // 4800 taps ask for 19200 points and get order 15, or 32768; a single tap still gets 16.
    const auto order = juce::jlimit (4, maxOrder, (int) std::ceil (std::log2 (4.0 * length)));
    const auto size = (size_t) 1 << order;

    // A response longer than the grid is folded onto it (time aliasing), which keeps the gain at the grid's
    // frequencies exact. The spectrum's order does not matter for its largest bin.
    std::vector<float> re (size, 0.0f), im (size, 0.0f);
    const auto* samples = taps.getReadPointer (0);
    for (int i = 0; i < length; ++i)
        re[(size_t) i % size] += samples[i];

    tessik::convolution::SplitFft (size).forward (re.data(), im.data());

    // Squared magnitudes are compared, which leaves one square root for the end.
    float loudest = 0.0f;
    for (size_t k = 0; k < size; ++k)
        loudest = std::max (loudest, re[k] * re[k] + im[k] * im[k]);
    return std::sqrt (loudest);
}

float limitLoudestGain (juce::AudioBuffer<float>& taps, double processingRate)
{
    const auto limit = CabinetLoudness::limitFor (processingRate);
    const auto loudest = loudestGainOf (taps);

    // The negated test also returns here when either value is NaN.
    if (! (loudest > limit))
        return 1.0f;

    const auto factor = limit / loudest;
    taps.applyGain (factor);
    return factor;
}

juce::AudioBuffer<float> cabinetTapsForRate (const juce::AudioBuffer<float>& response, double responseRate,
                                             double processingRate, bool trimAndNormalise)
{
    auto taps = normalisedCabinetTaps (response, responseRate, processingRate, trimAndNormalise);

    if (trimAndNormalise)
        limitLoudestGain (taps, processingRate);

    return taps;
}

juce::AudioBuffer<float> normalisedCabinetTaps (const juce::AudioBuffer<float>& response, double responseRate,
                                                double processingRate, bool trimAndNormalise)
{
    juce::AudioBuffer<float> mono (1, juce::jmax (1, response.getNumSamples()));

    if (response.getNumChannels() > 0 && response.getNumSamples() > 0)
        mono.copyFrom (0, 0, response, 0, 0, response.getNumSamples());
    else
        mono.setSample (0, 0, 1.0f);

    if (trimAndNormalise)
        mono = trimmed (mono);

    auto taps = resampled (std::move (mono), responseRate, processingRate);

    // Without normalising, the rate ratio keeps the response's gain: going from 96 kHz to 48 kHz
    // leaves half as many taps, so each is doubled.
    if (trimAndNormalise)
        normalise (taps);
    else
        taps.applyGain ((float) (responseRate / processingRate));

    return taps;
}

std::unique_ptr<PreparedCabinet> prepareCabinet (const juce::AudioBuffer<float>& response, double responseRate,
                                                 double processingRate, bool trimAndNormalise, std::uint32_t generation)
{
    const auto taps = cabinetTapsForRate (response, responseRate, processingRate, trimAndNormalise);
    auto cabinet = std::make_unique<PreparedCabinet>();
    cabinet->convolver = std::make_unique<tessik::convolution::PartitionedConvolver> (taps.getReadPointer (0),
                                                                                     (std::size_t) taps.getNumSamples());
    cabinet->processingRate = processingRate;
    cabinet->generation = generation;
    return cabinet;
}
} // namespace qv
