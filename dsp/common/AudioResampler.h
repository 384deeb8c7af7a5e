#pragma once

// Runs a processing step at a fixed internal rate (the neural models' 96 kHz) whatever the host
// rate: each host block is converted up, processed in place, and converted back. The conversion
// itself is tdsp::StreamResampler (windowed-sinc interpolation, order-8 Butterworth low-pass at
// the higher rate); this class adapts it to the framework's audio blocks.

#include <JuceHeader.h>

#include "tdsp/Resampler.h"

#include <array>
#include <functional>

namespace qv
{
using resampleBuffer = tdsp::ResampleBuffer;

template <int numTaps, int numPhases>
std::vector<float> calcSincInterpolatorCoefs()
{
    return tdsp::calcSincInterpolatorCoefs<numTaps, numPhases>();
}

class AudioResampler
{
public:
    AudioResampler() = default;

    /** Sets up for blocks of at most blockSize samples and numChannels channels and returns the
        largest internal-rate block one host block can give (ceil(blockSize * outputRate /
        inputRate)); size the internal-rate buffers of the processing step from it. Allocates;
        call it again whenever block size or rates change. Equal (whole-hertz) rates pass blocks
        straight through. */
    int prepareToPlay (int blockSize, double inputRate, double outputRate, int numChannels);

    /** Converts the block to the internal rate, calls processFunction on the converted block
        (it works in place) and converts the result back into the block. With equal rates the
        function gets the host block itself. Any callable taking juce::dsp::AudioBlock<float>& is
        accepted (a std::function too); a lambda is called directly, so nothing is allocated. A
        block longer than the prepared size is processed in pieces of the prepared size;
        channels beyond the prepared count are left as they are. */
    template <typename ProcessFunction>
    void process (juce::dsp::AudioBlock<float>& block, ProcessFunction&& processFunction)
    {
        if (resampler.isPassThrough())
        {
            processFunction (block);
            return;
        }

        const auto total = block.getNumSamples();
        const auto piece = (size_t) juce::jmax (1, resampler.getBlockSize());

        for (size_t start = 0; start < total; start += piece)
        {
            auto sub = block.getSubBlock (start, juce::jmin (piece, total - start));
            auto up = processSamplesUp (sub);
            processFunction (up);
            processSamplesDown (sub);
        }
    }

    /** The up conversion alone: the internal-rate block, valid until processSamplesDown. */
    juce::dsp::AudioBlock<float> processSamplesUp (juce::dsp::AudioBlock<float>& block);

    /** The down conversion alone: fills every sample of block from the internal-rate stream. */
    void processSamplesDown (juce::dsp::AudioBlock<float>& block);

    /** The stream as after silence in, and `value` out of the processing step, for long, starting over
        (see tdsp::StreamResampler::startOverOn); nothing with equal rates. */
    void startOverOn (float value) noexcept { resampler.startOverOn (value); }

    int getMaxOutputSamples() const noexcept { return resampler.getMaxOutputSamples(); }
    int getBlockSize() const noexcept { return resampler.getBlockSize(); }
    bool isPassThrough() const noexcept { return resampler.isPassThrough(); }

    /** Delay of the conversion pair in internal-rate samples, without the low-pass's own group
        delay (14 at 44.1 and 48 kHz into 96 kHz); 0 when passing through. */
    int getInterpolationDelayInOutputSamples() const noexcept
    {
        return resampler.isPassThrough() ? 0 : resampler.getInterpolationDelayInOutputSamples();
    }

    const tdsp::StreamResampler& getStreamResampler() const noexcept { return resampler; }

private:
    static constexpr int maxChannels = 16;

    int gatherChannels (juce::dsp::AudioBlock<float>& block) noexcept;

    tdsp::StreamResampler resampler;
    std::array<float*, maxChannels> hostChannels {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioResampler)
};

} // namespace qv
