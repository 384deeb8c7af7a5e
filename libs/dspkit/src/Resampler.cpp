#include "tdsp/Resampler.h"

#include <algorithm>
#include <cmath>

namespace tdsp
{
namespace
{
    float flushSubnormal (float x) noexcept
    {
        return std::fpclassify (x) == FP_SUBNORMAL ? 0.0f : x;
    }

    void snapToZero (float& v) noexcept
    {
        if (v >= -1.0e-8f && v <= 1.0e-8f)
            v = 0.0f;
    }
} // namespace

template <>
std::vector<float> calcSincInterpolatorCoefs<8, 32>()
{
    constexpr int taps = 8, phases = 32;
    std::vector<float> table ((size_t) (taps * (phases + 1)), -8888.0f);

    // pi as a float, widened: with it the kernel is not exactly zero at whole-sample distances.
    const double piF = 3.1415927410125732;

    for (int p = 0; p < phases; ++p)
    {
        for (int t = 0; t < taps; ++t)
        {
            const int n = p + 96 - 32 * t;
            float value = 1.0f;

            if (n != 0)
            {
                const double x = n / 32.0;
                const double sinc = std::sin (piF * x) / (piF * x);
                const double w = std::cos (n * 1.5707963267948966 * 0.0078125); // raised cosine, zero at |x| = 4
                value = flushSubnormal ((float) (sinc * w * w));
            }

            table[(size_t) (p * taps + t)] = value;
        }
    }

    // Row 32: row 0 one tap later (a point exactly one sample past sample i).
    const float* row0 = table.data();
    const float last[taps] = { 0.0f, row0[0], row0[1], row0[2], 1.0f, row0[4], row0[5], row0[6] };
    std::copy (std::begin (last), std::end (last), table.begin() + phases * taps);

    for (int p = 0; p <= phases; ++p)
    {
        float* row = table.data() + p * taps;
        double sum = 0.0;
        for (int t = 0; t < taps; ++t)
            sum += row[t];

        for (int t = 0; t < taps; ++t)
            row[t] = flushSubnormal (p < phases ? row[t] / (float) sum : (float) ((double) row[t] / sum));
    }

    return table;
}

//==============================================================================
void ResampleBuffer::prepare (int capacity, int newHistorySize, int numChannels)
{
    historySize = std::max (0, newHistorySize);
    writeIndex = historySize;
    indexOffset = -historySize;
    channels.assign ((size_t) std::max (0, numChannels), std::vector<float> ((size_t) (std::max (0, capacity) + historySize), 0.0f));
}

void ResampleBuffer::compact() noexcept
{
    if (writeIndex <= historySize)
        return;

    for (auto& ch : channels)
        std::copy (ch.begin() + (writeIndex - historySize), ch.begin() + writeIndex, ch.begin());

    indexOffset += writeIndex - historySize;
    writeIndex = historySize;
}

void ResampleBuffer::startOver (float value) noexcept
{
    writeIndex = historySize;
    indexOffset = -historySize;

    // Only the history is read before it is written again.
    for (auto& ch : channels)
        std::fill (ch.begin(), ch.begin() + std::min<int64_t> (historySize, (int64_t) ch.size()), value);
}

void ResampleBuffer::push_back (const float* const* data, size_t numChannels, size_t numSamples) noexcept
{
    if (data == nullptr || numChannels == 0 || numSamples == 0 || channels.empty())
        return;

    if (size() - writeIndex < (int64_t) numSamples)
        compact();

    // Never write past the end, whatever the caller passes.
    const auto n = (int64_t) std::min<size_t> (numSamples, (size_t) (size() - writeIndex));

    for (size_t ch = 0; ch < channels.size(); ++ch)
    {
        auto dst = channels[ch].begin() + writeIndex;
        if (ch < numChannels && data[ch] != nullptr)
            std::copy (data[ch], data[ch] + n, dst);
        else
            std::fill (dst, dst + n, 0.0f);
    }

    writeIndex += n;
}

//==============================================================================
void ButterworthLowPass::design (float cutoffHz, double sampleRate)
{
    constexpr int order = 2 * numSections;
    const float pi = 3.14159265358979323846f;

    for (int i = 0; i < numSections; ++i)
    {
        const auto Q = (float) (1.0 / (2.0 * std::cos ((2.0 * i + 1.0) * 3.14159265358979323846 / (order * 2.0))));

        // Bilinear low-pass biquad, prewarped at the cutoff.
        const float n = 1.0f / std::tan (pi * cutoffHz / (float) sampleRate);
        const float nSquared = n * n;
        const float invQ = 1.0f / Q;
        const float c1 = 1.0f / (1.0f + invQ * n + nSquared);
        sections[i] = { c1, c1 * 2.0f, c1, c1 * 2.0f * (1.0f - nSquared), c1 * (1.0f - invQ * n + nSquared) };
    }
}

void ButterworthLowPass::prepare (int numChannels)
{
    state.assign ((size_t) std::max (0, numChannels) * numSections * 2, 0.0f);
}

void ButterworthLowPass::reset() noexcept
{
    std::fill (state.begin(), state.end(), 0.0f);
}

void ButterworthLowPass::settleOn (float constantInput, int channel) noexcept
{
    if ((size_t) (channel + 1) * numSections * 2 > state.size())
        return;

    // Transposed direct form II at rest: y = x, v2 = b2 x - a2 y, v1 = b1 x - a1 y + v2, section after section.
    float* st = state.data() + (size_t) channel * numSections * 2;
    for (int s = 0; s < numSections; ++s)
    {
        const auto& c = sections[s];
        const float x = constantInput;
        st[2 * s + 1] = c.b2 * x - c.a2 * x;
        st[2 * s] = c.b1 * x - c.a1 * x + st[2 * s + 1];
    }
}

void ButterworthLowPass::process (float* samples, int numSamples, int channel) noexcept
{
    static_assert (numSections == 4, "the sections are staggered by hand below");

    if ((size_t) (channel + 1) * numSections * 2 > state.size() || numSamples <= 0)
        return;

    float* st = state.data() + (size_t) channel * numSections * 2;
    float v1[numSections], v2[numSections];
    for (int s = 0; s < numSections; ++s)
    {
        v1[s] = st[2 * s];
        v2[s] = st[2 * s + 1];
    }

    // One sample through section s; every section sees its samples in order, with the same
    // arithmetic as one section run over the whole block after another.
    const auto run = [&] (int s, float x) noexcept
    {
        const auto& c = sections[s];
        const float y = c.b0 * x + v1[s];
        v1[s] = c.b1 * x - c.a1 * y + v2[s];
        v2[s] = c.b2 * x - c.a2 * y;
        return y;
    };

    // Each section's recursion is a chain of dependent operations. Staggered by one sample per
    // section (section s filters sample i - s in step i, in place, from what section s - 1 left
    // there a step earlier), the four chains are independent within a step and overlap.
    const auto stagger = [&] (int i) noexcept
    {
        for (int s = numSections - 1; s >= 0; --s)
            if (i - s >= 0 && i - s < numSamples)
                samples[i - s] = run (s, samples[i - s]);
    };

    int i = 0;
    for (; i < numSections - 1; ++i)
        stagger (i);
    for (; i < numSamples; ++i)
    {
        samples[i - 3] = run (3, samples[i - 3]);
        samples[i - 2] = run (2, samples[i - 2]);
        samples[i - 1] = run (1, samples[i - 1]);
        samples[i] = run (0, samples[i]);
    }
    for (; i < numSamples + numSections - 1; ++i)
        stagger (i);

    for (int s = 0; s < numSections; ++s)
    {
        snapToZero (v1[s]);
        snapToZero (v2[s]);
        st[2 * s] = v1[s];
        st[2 * s + 1] = v2[s];
    }
}

//==============================================================================
int StreamResampler::prepare (int newBlockSize, double newInputRate, double newOutputRate, int newNumChannels)
{
    if (newBlockSize <= 0 || newInputRate < 1.0 || newOutputRate < 1.0 || newNumChannels <= 0)
    {
        blockSize = std::max (0, newBlockSize);
        inputRate = outputRate = 0;
        maxOutputSamples = blockSize;
        numChannels = 0;
        numUpsampledSamples = 0;
        return maxOutputSamples;
    }

    blockSize = newBlockSize;
    inputRate = (int) newInputRate;
    outputRate = (int) newOutputRate;
    numChannels = newNumChannels;
    upsampledChannels.assign ((size_t) numChannels, nullptr);

    if (sincTable.empty())
        sincTable = calcSincInterpolatorCoefs<numTaps, numPhases>();

    inputBuffer.prepare (blockSize, inputHistory, numChannels);

    // The design rate is the output rate in both directions, as the filter has always been tuned.
    lowPass.design ((float) std::min (inputRate, 44100) * 0.49f, (double) outputRate);
    lowPass.prepare (numChannels);

    // 64-bit product: blockSize * outputRate passes 2^31 from 22,370 samples at 96 kHz.
    maxOutputSamples = (int) (((int64_t) blockSize * outputRate + inputRate - 1) / inputRate);

    const int outputHistory = (int) ((double) outputRate / (double) inputRate * 8.0 * 0.5) + 10;
    outputBuffer.prepare (maxOutputSamples, outputHistory, numChannels);

    blockStartPosition = 0;
    numUpsampledSamples = 0;
    return maxOutputSamples;
}

StreamResampler::KernelPoint StreamResampler::kernelPointAt (double position) noexcept
{
    // In double throughout: a float keeps 10 bits of the fraction 8,000 samples into a block, so the phase, and
    // the sound, depended on where the host's blocks fell. The fraction is exact in double and below 1, so the
    // row stays below numPhases; rounded to float first, a position just under a whole sample gave row
    // numPhases, whose next row lies past the table.
    const double whole = std::floor (position);
    const double fraction = (position - whole) * numPhases;
    const int row = std::clamp ((int) fraction, 0, numPhases - 1);
    return { (int64_t) whole, row, (float) (fraction - (double) row) };
}

float StreamResampler::interpolate (const std::vector<float>& source, double position) const noexcept
{
    const auto point = kernelPointAt (position);

    // Positions always leave room for all eight taps; the clamp only guards the memory.
    const auto i = (int) std::clamp<int64_t> (point.sample, numTaps / 2 - 1, (int64_t) source.size() - numTaps / 2 - 1);
    const float mu = point.mu;

    const float* s = source.data() + i - (numTaps / 2 - 1);
    const float* r0 = sincTable.data() + point.row * numTaps;
    const float* r1 = r0 + numTaps;

    float a = 0.0f, b = 0.0f;
    for (int t = 0; t < numTaps; ++t)
    {
        a += r0[t] * s[t];
        b += r1[t] * s[t];
    }

    return a + (b - a) * mu;
}

int StreamResampler::processUp (float* const* channels, int numChannelsIn, int numSamples) noexcept
{
    if (isPassThrough())
        return numUpsampledSamples = std::max (0, numSamples);

    const int nCh = std::clamp (numChannelsIn, 0, numChannels);
    const int n = std::clamp (numSamples, 0, blockSize);

    if (outputRate < inputRate)
        for (int ch = 0; ch < nCh; ++ch)
            lowPass.process (channels[ch], n, ch);

    blockStartPosition = inputBuffer.writeIndex + inputBuffer.indexOffset;
    inputBuffer.push_back (channels, (size_t) nCh, (size_t) n);

    if (outputBuffer.writeIndex > outputBuffer.historySize)
        outputBuffer.compact();

    const int64_t a = outputBuffer.writeIndex + outputBuffer.indexOffset;
    const double step = (double) inputRate / (double) outputRate;
    double f = (double) a * step - (double) inputBuffer.indexOffset;
    const int64_t limit = inputBuffer.writeIndex - 4;
    const int64_t room = outputBuffer.size() - outputBuffer.writeIndex;

    int64_t count = 0;
    while ((int64_t) f < limit && count < room)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            outputBuffer.channels[(size_t) ch][(size_t) (outputBuffer.writeIndex + count)] = interpolate (inputBuffer.channels[(size_t) ch], f);
        f += step;
        ++count;
    }

    for (int ch = 0; ch < numChannels; ++ch)
        upsampledChannels[(size_t) ch] = outputBuffer.channels[(size_t) ch].data() + outputBuffer.writeIndex;

    numUpsampledSamples = (int) count;
    outputBuffer.writeIndex += count;
    return numUpsampledSamples;
}

void StreamResampler::processDown (float* const* channels, int numChannelsIn, int numSamples) noexcept
{
    if (isPassThrough())
        return;

    const int nCh = std::clamp (numChannelsIn, 0, numChannels);
    const int n = std::clamp (numSamples, 0, blockSize);

    if (inputRate < outputRate)
        for (int ch = 0; ch < numChannels; ++ch)
            lowPass.process (upsampledChannels[(size_t) ch], numUpsampledSamples, ch);

    const double step = (double) outputRate / (double) inputRate;
    double f = (double) blockStartPosition * step - (double) outputBuffer.indexOffset;
    const double readOffset = 4.0 - (double) outputBuffer.historySize;

    for (int k = 0; k < n; ++k)
    {
        for (int ch = 0; ch < nCh; ++ch)
            channels[ch][k] = interpolate (outputBuffer.channels[(size_t) ch], f + readOffset);
        f += step;
    }

    rebasePositions();
}

void StreamResampler::startOverOn (float value) noexcept
{
    if (isPassThrough())
        return;

    inputBuffer.startOver (0.0f);
    outputBuffer.startOver (value);
    blockStartPosition = 0;
    numUpsampledSamples = 0;

    if (inputRate < outputRate)
        for (int ch = 0; ch < numChannels; ++ch)
            lowPass.settleOn (value, ch);
}

void StreamResampler::rebasePositions() noexcept
{
    // Move both streams back by the same whole number of seconds so positions stay small.
    const int64_t seconds = outputBuffer.indexOffset / outputRate;
    outputBuffer.indexOffset -= seconds * outputRate;
    inputBuffer.indexOffset -= seconds * inputRate;
}

} // namespace tdsp
