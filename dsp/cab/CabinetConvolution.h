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

/** The taps the cabinet convolves with at processingRate, from the first channel of response (recorded at
    responseRate); what the cabinet's earlier convolution did, so that the sound stays as it was:

    - trimAndNormalise: leading and trailing samples below -80 dB are cut, the response is resampled,
      then scaled to 0.125 / sqrt (its energy);
    - otherwise it is only resampled and scaled by responseRate / processingRate.

    An empty response becomes a unit impulse; one with nothing above -80 dB becomes a single zero. */
juce::AudioBuffer<float> cabinetTapsForRate (const juce::AudioBuffer<float>& response, double responseRate,
                                             double processingRate, bool trimAndNormalise);

/** Builds the engine for response at processingRate (not on the audio thread). */
std::unique_ptr<PreparedCabinet> prepareCabinet (const juce::AudioBuffer<float>& response, double responseRate,
                                                 double processingRate, bool trimAndNormalise, std::uint32_t generation);

} // namespace qv
