#pragma once

// Band-limited conversion of a stream between a host rate and a fixed internal rate, in both
// directions, block by block: windowed-sinc interpolation (8 taps, 32 phases, linear blend
// between neighbouring phases) and an order-8 Butterworth low-pass at the higher of the two
// rates. All storage is sized in prepare(); processing allocates nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tdsp
{
/** Kernel table: (numPhases + 1) rows of numTaps weights, row p for a point p/numPhases of a
    sample past sample i, tap t weighting sample i - numTaps/2 + 1 + t. The last row is row 0
    moved one tap later. Every row sums to 1. */
template <int numTaps, int numPhases>
std::vector<float> calcSincInterpolatorCoefs();

template <>
std::vector<float> calcSincInterpolatorCoefs<8, 32>();

/** History buffer addressed by an absolute sample index that grows without bound, while the
    stored samples slide towards the front of fixed-size vectors. */
struct ResampleBuffer
{
    std::vector<std::vector<float>> channels;
    int64_t writeIndex = 0;  // local index of the next sample to be written
    int64_t indexOffset = 0; // absolute index of local index i is i + indexOffset
    int historySize = 0;

    void prepare (int capacity, int newHistorySize, int numChannels);

    /** Appends numSamples samples to every channel, compacting first if they would not fit.
        Channels beyond numChannels get zeros. Does nothing for null data or zero counts. */
    void push_back (const float* const* data, size_t numChannels, size_t numSamples) noexcept;

    /** Moves the last historySize samples before writeIndex to the front. */
    void compact() noexcept;

    /** Back to where prepare left it: positions at their start, the history filled with `value`. */
    void startOver (float value) noexcept;

    int64_t size() const noexcept { return channels.empty() ? 0 : (int64_t) channels[0].size(); }
};

/** Order-8 Butterworth low-pass as four transposed-direct-form-II biquads per channel. */
class ButterworthLowPass
{
public:
    static constexpr int numSections = 4;

    void design (float cutoffHz, double sampleRate);
    void prepare (int numChannels);
    void reset() noexcept;
    /** The state the channel reaches after a constant input has run for long (the output equals
        the input, the gain at 0 Hz being 1). */
    void settleOn (float constantInput, int channel) noexcept;
    /** Filters in place; state values within +-1e-8 snap to 0 after each section. */
    void process (float* samples, int numSamples, int channel) noexcept;

    struct Section
    {
        float b0, b1, b2, a1, a2;
    };
    const Section& getSection (int index) const noexcept { return sections[(size_t) index]; }

private:
    Section sections[numSections] {};
    std::vector<float> state; // [channel][section][2]
};

/** The conversion pair. Call prepare() first; then, per host block, processUp() (its result is
    valid until processDown()), let the caller process the internal-rate block in place, and
    processDown() to fill the host block. With equal rates (also before prepare) both do nothing
    and the caller works on the host block itself. */
class StreamResampler
{
public:
    static constexpr int numTaps = 8;
    static constexpr int numPhases = 32;
    static constexpr int inputHistory = 8;

    /** Returns the largest internal-rate block one host block of at most blockSize samples can
        give: ceil(blockSize * outputRate / inputRate), computed in 64 bits. Rates are truncated
        to whole hertz; non-positive rates or sizes leave the resampler passing blocks through. */
    int prepare (int blockSize, double inputRate, double outputRate, int numChannels);

    bool isPassThrough() const noexcept { return inputRate == outputRate; }

    /** Converts numSamples (at most the prepared block size) of numChannels (at most the
        prepared count) to the internal rate; returns the number of internal-rate samples,
        found at getUpsampledChannels(). */
    int processUp (float* const* channels, int numChannels, int numSamples) noexcept;

    /** Fills numSamples host-rate samples of each channel from the internal-rate stream. */
    void processDown (float* const* channels, int numChannels, int numSamples) noexcept;

    /** The stream as after silence in, and `value` out of the caller's processing on every channel,
        for long, starting over: positions as prepare leaves them, the host-rate history silent, the
        history the down conversion reads holding `value` and the low-pass that follows the processing
        (when converting up) resting on it. What follows converts the same way whatever came before,
        at the same phase between the two rates. */
    void startOverOn (float value) noexcept;

    /** Where the kernel meets a stream position: the sample at or before it, the kernel table's row
        below the fraction (0 to numPhases - 1, so that the row after it is still in the table) and how
        far the fraction lies from that row to the next, in [0, 1). */
    struct KernelPoint
    {
        int64_t sample;
        int row;
        float mu;
    };
    static KernelPoint kernelPointAt (double position) noexcept;

    float* const* getUpsampledChannels() noexcept { return upsampledChannels.data(); }
    int getNumUpsampledSamples() const noexcept { return numUpsampledSamples; }

    int getBlockSize() const noexcept { return blockSize; }
    int getInputRate() const noexcept { return inputRate; }
    int getOutputRate() const noexcept { return outputRate; }
    int getMaxOutputSamples() const noexcept { return maxOutputSamples; }
    int getNumChannels() const noexcept { return numChannels; }
    const std::vector<float>& getSincTable() const noexcept { return sincTable; }
    const ButterworthLowPass& getLowPass() const noexcept { return lowPass; }
    /** Delay of the interpolation pair alone, in internal-rate samples (the low-pass adds its own). */
    int getInterpolationDelayInOutputSamples() const noexcept { return outputBuffer.historySize - 4; }

    ResampleBuffer inputBuffer, outputBuffer;
    int64_t blockStartPosition = 0;

private:
    float interpolate (const std::vector<float>& source, double position) const noexcept;
    void rebasePositions() noexcept;

    std::vector<float> sincTable;
    ButterworthLowPass lowPass;
    std::vector<float*> upsampledChannels;
    int blockSize = 0, inputRate = 0, outputRate = 0, maxOutputSamples = 0, numChannels = 0;
    int numUpsampledSamples = 0;
};

} // namespace tdsp
