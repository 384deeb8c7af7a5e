#pragma once

#include "tessik/convolution/Isa.h"
#include "tessik/convolution/SplitFft.h"

#include <cstddef>
#include <vector>

namespace tessik::convolution
{
namespace detail
{
    struct Kernels;
}

/** Zero-latency convolution of one or two channels with one impulse response.

    The response is cut into pieces of growing size: its first directTaps taps are applied directly in
    the time domain, sample by sample, and the rest by frequency-domain delay lines (uniformly
    partitioned overlap-save) whose block size grows by `growth` from level to level up to
    maxPartition. A level with block P starts at tap P, so its output for the next block is complete
    when its current input block is, and nothing is delayed. The two channels run as the real and the
    imaginary part of one complex transform, which is exact because the response is real.

    Every block boundary is counted from the last reset, and each output sample is summed in the same
    order whichever way the host cuts the signal, so the output is bit-identical for any block sizes.

    Everything is allocated in the constructor; reset and process never allocate, lock or wait.
*/
class PartitionedConvolver
{
public:
    struct Options
    {
        std::size_t directTaps = 64;      ///< power of two, at least 16: taps done in the time domain
        std::size_t growth = 8;           ///< power of two, at least 2: block ratio between levels
        std::size_t maxPartition = 4096;  ///< power of two: the largest block
        Isa isa = bestIsa();
    };

    PartitionedConvolver (const float* response, std::size_t length);
    PartitionedConvolver (const float* response, std::size_t length, const Options& options);

    /** Clears the signal history; the response is kept. */
    void reset() noexcept;

    /** Convolves numSamples samples. right (in and out) may be null for one channel; outputs may be the
        inputs. */
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, std::size_t numSamples) noexcept;

    std::size_t getResponseLength() const noexcept { return responseLength; }

    /** The block sizes of the frequency-domain levels, smallest first (for tests and benchmarks). */
    std::vector<std::size_t> getLevelBlockSizes() const;

private:
    struct Level
    {
        Level (std::size_t block, std::size_t numPartitions, Isa isa);

        std::size_t block, fftSize, numPartitions;
        SplitFft fft;
        std::size_t position = 0; ///< samples of the current block taken in
        std::size_t newest = 0;   ///< history slot of the newest input spectrum

        std::vector<float> window;      ///< last two blocks: left in [0, 2P), right after that
        std::vector<float> responses;   ///< per partition: real parts then imaginary parts, scaled for the inverse
        std::vector<float> history;     ///< per slot: input spectrum, real parts then imaginary parts
        std::vector<float> accumulator; ///< real parts then imaginary parts
        std::vector<float> output;      ///< this block's share: left in [0, P), right after that

        float* windowLeft() noexcept { return window.data(); }
        float* windowRight() noexcept { return window.data() + 2 * block; }
    };

    void runLevel (Level& level) noexcept;

    const detail::Kernels* kernels;
    std::size_t responseLength;
    std::size_t directTaps;

    std::vector<float> taps;   ///< the first directTaps taps, zero-padded
    std::vector<float> direct; ///< last two directTaps-blocks of input per channel, padded for whole vectors
    std::size_t directStride = 0;
    std::size_t phase = 0;     ///< samples of the current directTaps-block taken in
    std::vector<float> scratch; ///< one block of output per channel, whole vectors
    std::vector<Level> levels;
};

} // namespace tessik::convolution
