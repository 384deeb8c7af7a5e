#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace tessik::reverb
{

/** The ten settings of the reverb, in the order the engine takes them.

    RT20 is the time the late tail needs to fall by 20 dB (not an RT60 estimate): at mid frequencies
    the tail loses exactly 20 dB every rt20 seconds. The two damping rates make the bands below
    lowCutHz and above highCutHz die away that many times faster (1 = as fast as the mids).
*/
struct FdnReverbSettings
{
    float dryGain = 0.0f;        // linear gain of the untouched input in the output
    float wetGain = 1.0f;        // linear gain of the reverberation (early + late)
    float roomMs = 80.0f;        // room size: the longest feedback delay, in ms (up to the engine's maximum)
    float rt20 = 1.0f;           // seconds for the late tail to fall by 20 dB
    float early = 0.5f;          // level of the diffused early reflections relative to the late tail
    float detune = 2.0f;         // peak pitch deviation of the modulated delays, in cents
    float lowCutHz = 80.0f;      // high-pass corner on the reverb input; crossover of the low damping
    float highCutHz = 8000.0f;   // low-pass corner on the reverb input; crossover of the high damping
    float lowDampRate = 1.5f;    // how many times faster the lows decay than the mids
    float highDampRate = 2.5f;   // how many times faster the highs decay than the mids
};

/** A stereo feedback-delay-network reverb.

    Signal path: input high-/low-pass -> a multi-channel diffuser (short delays, channel shuffles and
    Hadamard mixing, four steps) whose output is the early reflections -> an eight-line feedback delay
    network with a Householder feedback matrix, per-line two-band damping and slowly modulated
    (detuned) delay times read with cubic interpolation -> two decorrelated output mixes.

    Settings may change before every block; the engine glides to them internally (room size with a
    bounded rate so the delays never warp audibly, the rest over about 0.1 s). Processing is done in
    sub-blocks of 32 samples, so the host block size has no influence on the sound.

    The audio path never allocates: configure() sizes every buffer for the maximum room size, the
    detune depth and the sample rate.
*/
class FdnReverb
{
public:
    static constexpr int numLines = 8;
    static constexpr int numDiffusionSteps = 4;

    /** maxRoomMs bounds the room-size setting, detuneDepthMs is the peak-to-peak range over which
        the delay times are modulated (the detune setting picks how fast they move). */
    explicit FdnReverb (float maxRoomMs = 200.0f, float detuneDepthMs = 2.0f);

    /** Allocates for the given rate and shape and clears the tail. Channel counts may be 1 or 2 each.
        Returns false (and leaves the engine unconfigured) for anything else or a bad rate. */
    bool configure (double sampleRate, int numInputChannels, int numOutputChannels, int maxBlockSize);

    /** Clears the tail and jumps every smoothed setting to its target. */
    void reset();

    void setSettings (const FdnReverbSettings& newSettings) noexcept;
    const FdnReverbSettings& getSettings() const noexcept { return target; }

    /** Processes in place. `channels` must hold max(inputs, outputs) pointers of numSamples each:
        the inputs are read from the first channels, the outputs written over the first channels.
        Any block length works. Unconfigured, the block is left as it is. */
    void process (float* const* channels, int numSamples) noexcept;

    bool isConfigured() const noexcept { return configured; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getNumInputChannels() const noexcept { return numInputs; }
    int getNumOutputChannels() const noexcept { return numOutputs; }
    int getMaxBlockSize() const noexcept { return maxBlock; }
    float getMaxRoomMs() const noexcept { return maxRoomMs; }
    float getDetuneDepthMs() const noexcept { return detuneDepthMs; }

private:
    struct Biquad
    {
        float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        std::array<float, 2> z1 {}, z2 {};

        float process (float x, int ch) noexcept
        {
            const float y = b0 * x + z1[(std::size_t) ch];
            z1[(std::size_t) ch] = b1 * x - a1 * y + z2[(std::size_t) ch];
            z2[(std::size_t) ch] = b2 * x - a2 * y;
            return y;
        }
        void clear() noexcept { z1 = {}; z2 = {}; }
    };

    // Smoothed view of the settings, what the audio path actually uses.
    struct Running
    {
        float dryGain = 0, wetGain = 0, roomMs = 0, rt20 = 1, early = 0, detune = 0;
        float logLowCut = 0, logHighCut = 0, lowDampRate = 1, highDampRate = 1;
    };

    FdnReverbSettings sanitised (const FdnReverbSettings&) const noexcept;
    void updateChunk (int n) noexcept;
    void updateFilters() noexcept;
    void processSpan (float* const* channels, int offset, int n) noexcept;

    static constexpr int chunkSize = 32;

    float maxRoomMs, detuneDepthMs;
    double sampleRate = 0;
    int numInputs = 0, numOutputs = 0, maxBlock = 0;
    bool configured = false;
    bool snapToTarget = true;

    FdnReverbSettings target;
    Running cur;

    // Fixed structure (made once in the constructor).
    std::array<float, numLines> lineRatio {};
    std::array<float, numLines> lfoRateScale {};
    std::array<std::array<float, numLines>, numDiffusionSteps> diffuserOffset {};
    std::array<std::array<int, numLines>, numDiffusionSteps> diffuserShuffle {};
    std::array<std::array<float, numLines>, numDiffusionSteps> diffuserSign {};

    // Delay memory: lines and diffuser channels share one write position; sizes are powers of two.
    // Frames of numLines interleaved values: the lines, and per diffusion step its channels.
    std::vector<float> lineMemory, diffuserMemory;
    uint32_t lineSize = 0, lineMask = 0, diffuserSize = 0, diffuserMask = 0;
    size_t diffuserStride = 0; ///< floats from one diffusion step's memory to the next
    uint32_t writePos = 0;
    int chunkPos = 0; // samples already done of the current chunk

    // Per-chunk ramps (value at the end of the last chunk, and per-sample steps for the current one).
    std::array<float, numLines> lineBase {}, lineDelay {}, lineDelayStep {};
    std::array<double, numLines> lfoPhase {};
    std::array<std::array<float, numLines>, numDiffusionSteps> diffDelay {}, diffDelayStep {};
    float wetLate = 0, wetLateStep = 0, wetEarly = 0, wetEarlyStep = 0, dry = 0, dryStep = 0;

    // Per-line damping: mid gain, low-shelf ratio, high-shelf ratio, and the two one-pole states.
    std::array<float, numLines> gainMid {}, lowRatio {}, highRatio {}, lowState {}, highState {};
    float lowCoeff = 0, highCoeff = 0;
    float injectGain = 0;

    // What the per-line gains and the injection gain were last computed from (NaN: never).
    struct GainInputs
    {
        double passes = std::numeric_limits<double>::quiet_NaN();
        float lowRate = 0, highRate = 0;
    };
    std::array<GainInputs, numLines> gainsMadeFor {};
    double injectMadeFor = std::numeric_limits<double>::quiet_NaN();

    Biquad inputHighPass, inputLowPass;
    float filteredLowCut = -1, filteredHighCut = -1;
};

} // namespace tessik::reverb
