#pragma once

#include <JuceHeader.h>

#include <tessik/convolution/PartitionedConvolver.h>

#include <cstdint>
#include <memory>

namespace qv
{

/** A cabinet response made ready for the audio thread at one processing rate: the convolution engine
    with every buffer it needs, so that installing it on the audio thread allocates nothing. */
struct PreparedCabinet
{
    std::unique_ptr<tessik::convolution::PartitionedConvolver> convolver;
    double processingRate = 0.0;
    std::uint32_t generation = 0; ///< which version of its slot's response this is
};

/** The taps of normalisedCabinetTaps, and for trimAndNormalise no louder at any frequency than
    CabinetLoudness allows: what the cabinet convolves with. */
juce::AudioBuffer<float> cabinetTapsForRate (const juce::AudioBuffer<float>& response, double responseRate,
                                             double processingRate, bool trimAndNormalise);

/** The taps at processingRate from the first channel of response (recorded at responseRate); what the
    cabinet's earlier convolution did, so that the sound stays as it was:

    - trimAndNormalise: leading and trailing samples below -80 dB are cut, the response is resampled,
      then scaled to 0.125 / sqrt (its energy);
    - otherwise it is only resampled and scaled by responseRate / processingRate.

    An empty response becomes a unit impulse; one with nothing above -80 dB becomes a single zero. */
juce::AudioBuffer<float> normalisedCabinetTaps (const juce::AudioBuffer<float>& response, double responseRate,
                                                double processingRate, bool trimAndNormalise);

/** How loud a normalised response may play. Scaling a response to a fixed energy suits a cabinet, whose energy
    spreads over the guitar's range; a tonal file (a sine, a square wave, a click train) has the same energy
    in a few narrow peaks and played through them far above any cabinet: +31 dBFS for a one-second sine.
    So the largest gain of the taps at any frequency is held to 12 dB above the loudest frequency of the
    built-in cabinets, which leaves every cabinet-like response as it was.

    Gains are given as the cabinet plays them, that is with the output's compensation of 1 / sqrt (rate /
    96 kHz) for responses the convolution normalises: the same cabinet then has the same gain at every rate. */
struct CabinetLoudness
{
    /** The largest gain at any frequency of the built-in cabinets, normalised at 96 kHz (the lead cabinet's). */
    static constexpr float builtInLoudestGain = 0.6298f;
    static constexpr float headroomDb = 12.0f;

    /** The largest gain normalised taps may have at processingRate (before the output's compensation). */
    static float limitFor (double processingRate) noexcept;
};

/** The largest magnitude of the first channel's frequency response, on a grid at least four times as fine
    as its length gives (at most 2^21 points), so that a peak between two grid points is missed by well
    under 1 dB. 0 for no samples. */
float loudestGainOf (const juce::AudioBuffer<float>& taps);

/** Scales normalised taps down to CabinetLoudness::limitFor (processingRate) when they are louder at some
    frequency; returns the factor applied, exactly 1 (and the taps untouched) when they are within it. */
float limitLoudestGain (juce::AudioBuffer<float>& taps, double processingRate);

/** Builds the engine for response at processingRate (not on the audio thread). */
std::unique_ptr<PreparedCabinet> prepareCabinet (const juce::AudioBuffer<float>& response, double responseRate,
                                                 double processingRate, bool trimAndNormalise, std::uint32_t generation);

} // namespace qv
