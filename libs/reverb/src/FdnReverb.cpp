#include "tessik/reverb/FdnReverb.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
 #include <xmmintrin.h>
 #define TESSIK_REVERB_HAS_MXCSR 1
#endif

namespace tessik::reverb
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// Diffusion: step s spans diffusionSpan * 0.5^s of the room, so the four steps together smear an
// impulse over a bit less than half the room size before it reaches the feedback network.
constexpr float diffusionSpan = 0.3f;
constexpr uint32_t bufferPadding = 16; // floats: one 64-byte cache line
constexpr float shortestLineRatio = 0.3f;

// Glide of the settings, and the fastest the delay times may stretch while the room size moves
// (samples of delay change per sample: 0.1 bends the pitch by at most about 1.6 semitones).
constexpr double glideSeconds = 0.1;
constexpr float maxDelaySlew = 0.1f;

// Level of the late tail. The feedback network's energy grows like 1 / (1 - g^2) with the loop
// gain g; feeding it with (1 - g^2)^(1/4) lets longer tails still sound fuller, but only half as
// much louder (in dB) as an unnormalised network would.
constexpr float lateLevel = 0.9f;
const float mixScale = std::sqrt (0.5f);

// Output mixes: two rows of an 8x8 Hadamard matrix, orthogonal to each other and to the all-ones
// vector that the Householder feedback treats specially, so left and right come out decorrelated.
constexpr std::array<float, FdnReverb::numLines> mixLeft { 1, -1, 1, -1, 1, -1, 1, -1 };
constexpr std::array<float, FdnReverb::numLines> mixRight { 1, 1, -1, -1, 1, 1, -1, -1 };
constexpr std::array<float, FdnReverb::numLines> upmixSign { 1, -1, 1, -1, 1, 1, -1, -1 };

struct Lcg
{
    uint32_t state;
    float next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return (float) (state >> 8) / 16777216.0f;
    }
};

// Orthonormal 8x8 Hadamard mix, written out butterfly by butterfly (the generic loop compiles to
// mixed scalar/vector accesses that stall on store forwarding).
inline void hadamard8 (float* x) noexcept
{
    const float norm = 0.35355339059327373f; // 1 / sqrt (8)
    const float a0 = x[0] + x[1], a1 = x[0] - x[1], a2 = x[2] + x[3], a3 = x[2] - x[3];
    const float a4 = x[4] + x[5], a5 = x[4] - x[5], a6 = x[6] + x[7], a7 = x[6] - x[7];
    const float b0 = a0 + a2, b2 = a0 - a2, b1 = a1 + a3, b3 = a1 - a3;
    const float b4 = a4 + a6, b6 = a4 - a6, b5 = a5 + a7, b7 = a5 - a7;
    x[0] = (b0 + b4) * norm;
    x[4] = (b0 - b4) * norm;
    x[1] = (b1 + b5) * norm;
    x[5] = (b1 - b5) * norm;
    x[2] = (b2 + b6) * norm;
    x[6] = (b2 - b6) * norm;
    x[3] = (b3 + b7) * norm;
    x[7] = (b3 - b7) * norm;
}

uint32_t nextPowerOfTwo (uint32_t v) noexcept
{
    uint32_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

inline float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

// Linear interpolation; delay >= 0 (the sample at writePos has already been written).
inline float readLinear (const float* buf, uint32_t mask, uint32_t writePos, float delay) noexcept
{
    const auto whole = (uint32_t) delay;
    const float frac = delay - (float) whole;
    const float a = buf[(writePos - whole) & mask];
    const float b = buf[(writePos - whole - 1) & mask];
    return a + frac * (b - a);
}

// Third-order Lagrange interpolation around the two middle points, where it never amplifies (so
// the modulated loop stays passive). delay >= 2 (writePos has not been written yet).
inline float readCubic (const float* buf, uint32_t mask, uint32_t writePos, float delay) noexcept
{
    const auto whole = (uint32_t) delay;
    const float t = delay - (float) whole;
    const uint32_t i = writePos - whole;
    const float ym1 = buf[(i + 1) & mask];
    const float y0 = buf[i & mask];
    const float y1 = buf[(i - 1) & mask];
    const float y2 = buf[(i - 2) & mask];

    const float tp1 = t + 1.0f, tm1 = t - 1.0f, tm2 = t - 2.0f;
    const float cm1 = -t * tm1 * tm2 * (1.0f / 6.0f);
    const float c0 = tp1 * tm1 * tm2 * 0.5f;
    const float c1 = -tp1 * t * tm2 * 0.5f;
    const float c2 = tp1 * t * tm1 * (1.0f / 6.0f);
    return cm1 * ym1 + c0 * y0 + c1 * y1 + c2 * y2;
}

#if TESSIK_REVERB_HAS_MXCSR
// Flush denormals to zero while the tail dies away, whatever the caller has set.
struct ScopedFlushDenormals
{
    unsigned int saved = _mm_getcsr();
    ScopedFlushDenormals() noexcept { _mm_setcsr (saved | 0x8040u); }
    ~ScopedFlushDenormals() { _mm_setcsr (saved); }
};
#else
struct ScopedFlushDenormals
{
};
#endif
} // namespace

FdnReverb::FdnReverb (float maxRoom, float detuneDepth)
    : maxRoomMs (std::isfinite (maxRoom) ? std::clamp (maxRoom, 1.0f, 2000.0f) : 200.0f),
      detuneDepthMs (std::isfinite (detuneDepth) ? std::clamp (detuneDepth, 0.0f, 50.0f) : 2.0f)
{
    Lcg rng { 0x2545F491u };

    // Line lengths spread exponentially from 0.55 to 1 of the room, each nudged off the grid so
    // that no two share a simple ratio (which would stack their resonances).
    for (int i = 0; i < numLines; ++i)
    {
        const float spread = shortestLineRatio * std::pow (1.0f / shortestLineRatio, (float) i / (float) (numLines - 1));
        lineRatio[(size_t) i] = spread * (1.0f - 0.035f * rng.next());
    }

    // Each line's modulation runs at its own rate, so the detuning never beats in step.
    constexpr std::array<int, numLines> rateOrder { 3, 6, 0, 5, 2, 7, 1, 4 };
    for (int i = 0; i < numLines; ++i)
        lfoRateScale[(size_t) i] = 0.7f + 0.6f * (float) rateOrder[(size_t) i] / (float) (numLines - 1);

    for (int s = 0; s < numDiffusionSteps; ++s)
    {
        auto& offsets = diffuserOffset[(size_t) s];
        auto& shuffle = diffuserShuffle[(size_t) s];
        auto& sign = diffuserSign[(size_t) s];

        // One delay in each eighth of the step's span, placed at random inside it.
        for (int c = 0; c < numLines; ++c)
            offsets[(size_t) c] = ((float) c + 0.15f + 0.7f * rng.next()) / (float) numLines;

        for (int c = 0; c < numLines; ++c)
            shuffle[(size_t) c] = c;
        for (int c = numLines - 1; c > 0; --c)
            std::swap (shuffle[(size_t) c], shuffle[(size_t) std::min (c, (int) (rng.next() * (float) (c + 1)))]);

        for (int c = 0; c < numLines; ++c)
            sign[(size_t) c] = rng.next() < 0.5f ? -1.0f : 1.0f;
    }
}

bool FdnReverb::configure (double newSampleRate, int numIn, int numOut, int maxBlockSize)
{
    const bool valid = std::isfinite (newSampleRate) && newSampleRate >= 1000.0 && newSampleRate <= 1.0e6
                       && numIn >= 1 && numIn <= 2 && numOut >= 1 && numOut <= 2 && maxBlockSize >= 1;
    if (! valid)
    {
        configured = false;
        return false;
    }

    sampleRate = newSampleRate;
    numInputs = numIn;
    numOutputs = numOut;
    maxBlock = maxBlockSize;

    const double samplesPerMs = sampleRate / 1000.0;
    const auto longestLine = (uint32_t) std::ceil (maxRoomMs * samplesPerMs + detuneDepthMs * samplesPerMs) + 8;
    const auto longestDiffusion = (uint32_t) std::ceil (diffusionSpan * maxRoomMs * samplesPerMs) + 4;

    lineSize = nextPowerOfTwo (longestLine);
    lineMask = lineSize - 1;
    diffuserSize = nextPowerOfTwo (longestDiffusion);
    diffuserMask = diffuserSize - 1;

    // Buffers of a power-of-two size, all written at the same index, would all fall into the same
    // cache sets; a stride of one extra cache line per buffer spreads them out.
    lineStride = lineSize + bufferPadding;
    diffuserStride = diffuserSize + bufferPadding;
    lineMemory.assign ((size_t) lineStride * numLines, 0.0f);
    diffuserMemory.assign ((size_t) diffuserStride * numLines * numDiffusionSteps, 0.0f);

    configured = true;
    reset();
    return true;
}

void FdnReverb::reset()
{
    std::fill (lineMemory.begin(), lineMemory.end(), 0.0f);
    std::fill (diffuserMemory.begin(), diffuserMemory.end(), 0.0f);
    writePos = 0;
    chunkPos = 0;
    lowState = {};
    highState = {};
    inputHighPass.clear();
    inputLowPass.clear();

    for (int i = 0; i < numLines; ++i)
        lfoPhase[(size_t) i] = twoPi * (double) i / (double) numLines;

    snapToTarget = true;
}

FdnReverbSettings FdnReverb::sanitised (const FdnReverbSettings& s) const noexcept
{
    const FdnReverbSettings defaults;
    auto pick = [] (float v, float fallback, float lo, float hi) { return std::isfinite (v) ? std::clamp (v, lo, hi) : fallback; };

    FdnReverbSettings r;
    r.dryGain = pick (s.dryGain, defaults.dryGain, -16.0f, 16.0f);
    r.wetGain = pick (s.wetGain, defaults.wetGain, -16.0f, 16.0f);
    r.roomMs = pick (s.roomMs, std::min (defaults.roomMs, maxRoomMs), 1.0f, maxRoomMs);
    r.rt20 = pick (s.rt20, defaults.rt20, 0.001f, 100.0f);
    r.early = pick (s.early, defaults.early, 0.0f, 16.0f);
    r.detune = pick (s.detune, defaults.detune, 0.0f, 200.0f);
    r.lowCutHz = pick (s.lowCutHz, defaults.lowCutHz, 10.0f, 100000.0f);
    r.highCutHz = pick (s.highCutHz, defaults.highCutHz, 10.0f, 100000.0f);
    // Rates below 1 would let a band ring longer than the mids and could push the loop past unity.
    r.lowDampRate = pick (s.lowDampRate, defaults.lowDampRate, 1.0f, 100.0f);
    r.highDampRate = pick (s.highDampRate, defaults.highDampRate, 1.0f, 100.0f);
    return r;
}

void FdnReverb::setSettings (const FdnReverbSettings& newSettings) noexcept
{
    target = sanitised (newSettings);
}

void FdnReverb::updateFilters() noexcept
{
    const double nyquistGuard = 0.45 * sampleRate;
    const double lowCut = std::min ((double) std::exp (cur.logLowCut), nyquistGuard);
    const double highCut = std::min ((double) std::exp (cur.logHighCut), nyquistGuard);

    lowCoeff = (float) (1.0 - std::exp (-twoPi * lowCut / sampleRate));
    highCoeff = (float) (1.0 - std::exp (-twoPi * highCut / sampleRate));

    // The input filters only need new coefficients when a corner has really moved.
    auto moved = [] (double a, double b) { return std::abs (a - b) > 1.0e-4 * b; };
    if (moved (lowCut, filteredLowCut) || moved (highCut, filteredHighCut))
    {
        filteredLowCut = (float) lowCut;
        filteredHighCut = (float) highCut;

        const double q = std::sqrt (0.5);
        {
            const double w = twoPi * lowCut / sampleRate, cw = std::cos (w), alpha = std::sin (w) / (2.0 * q);
            const double a0 = 1.0 + alpha;
            inputHighPass.b0 = (float) ((1.0 + cw) * 0.5 / a0);
            inputHighPass.b1 = (float) (-(1.0 + cw) / a0);
            inputHighPass.b2 = inputHighPass.b0;
            inputHighPass.a1 = (float) (-2.0 * cw / a0);
            inputHighPass.a2 = (float) ((1.0 - alpha) / a0);
        }
        {
            const double w = twoPi * highCut / sampleRate, cw = std::cos (w), alpha = std::sin (w) / (2.0 * q);
            const double a0 = 1.0 + alpha;
            inputLowPass.b0 = (float) ((1.0 - cw) * 0.5 / a0);
            inputLowPass.b1 = (float) ((1.0 - cw) / a0);
            inputLowPass.b2 = inputLowPass.b0;
            inputLowPass.a1 = (float) (-2.0 * cw / a0);
            inputLowPass.a2 = (float) ((1.0 - alpha) / a0);
        }
    }
}

void FdnReverb::updateChunk (int n) noexcept
{
    const double samplesPerMs = sampleRate / 1000.0;
    const auto fn = (float) n;

    Running goal;
    goal.dryGain = target.dryGain;
    goal.wetGain = target.wetGain;
    goal.roomMs = target.roomMs;
    goal.rt20 = target.rt20;
    goal.early = target.early;
    goal.detune = target.detune;
    goal.logLowCut = std::log (target.lowCutHz);
    goal.logHighCut = std::log (target.highCutHz);
    goal.lowDampRate = target.lowDampRate;
    goal.highDampRate = target.highDampRate;

    const bool snap = snapToTarget;
    snapToTarget = false;

    // Room size: glide, but never stretch the delays faster than the slew limit.
    const float roomGoal = (float) (goal.roomMs * samplesPerMs);
    float room = cur.roomMs * (float) samplesPerMs;
    if (snap)
    {
        cur = goal;
        room = roomGoal;
    }
    else
    {
        const auto a = (float) (1.0 - std::exp (-(double) n / (glideSeconds * sampleRate)));
        auto glide = [a] (float& v, float g) { v += (g - v) * a; };
        glide (cur.dryGain, goal.dryGain);
        glide (cur.wetGain, goal.wetGain);
        glide (cur.rt20, goal.rt20);
        glide (cur.early, goal.early);
        glide (cur.detune, goal.detune);
        glide (cur.logLowCut, goal.logLowCut);
        glide (cur.logHighCut, goal.logHighCut);
        glide (cur.lowDampRate, goal.lowDampRate);
        glide (cur.highDampRate, goal.highDampRate);

        const float maxChange = maxDelaySlew * fn;
        room += std::clamp ((roomGoal - room) * a, -maxChange, maxChange);
        if (std::abs (roomGoal - room) < 1.0e-3f)
            room = roomGoal;
    }
    cur.roomMs = room / (float) samplesPerMs;

    updateFilters();

    // Modulation: each line swings over the detune depth; the rate is chosen so that the steepest
    // point of the sine bends the pitch by `detune` cents (rate = pitch deviation / (2 pi amplitude)).
    const double amplitudeSeconds = 0.5 * detuneDepthMs / 1000.0;
    double lfoRate = 0.0;
    if (amplitudeSeconds > 0.0)
        lfoRate = std::min ((std::pow (2.0, cur.detune / 1200.0) - 1.0) / (twoPi * amplitudeSeconds), 20.0);
    const auto amplitude = (float) (amplitudeSeconds * sampleRate);

    const double rt20Samples = (double) cur.rt20 * sampleRate;
    float meanLength = 0.0f;

    for (size_t i = 0; i < (size_t) numLines; ++i)
    {
        const float base = lineRatio[i] * room;
        lineBase[i] = base;
        meanLength += base / (float) numLines;

        lfoPhase[i] += twoPi * lfoRate * lfoRateScale[i] * (double) n / sampleRate;
        if (lfoPhase[i] > twoPi)
            lfoPhase[i] -= twoPi;

        // Keep the read point at least two samples back, where the cubic read is valid.
        const float depth = std::min (amplitude, std::max (0.0f, base - 2.0f));
        const float end = std::max (2.0f, base + depth * (float) std::sin (lfoPhase[i]));

        if (snap)
        {
            lineDelay[i] = end;
            lineDelayStep[i] = 0.0f;
        }
        else
            lineDelayStep[i] = (end - lineDelay[i]) / fn;

        // Per-pass gains: the mids fall 20 dB per rt20; the damped bands `rate` times faster.
        const double passes = (double) base / rt20Samples;
        gainMid[i] = (float) std::pow (10.0, -passes);
        lowRatio[i] = (float) std::pow (10.0, -passes * (cur.lowDampRate - 1.0));
        highRatio[i] = (float) std::pow (10.0, -passes * (cur.highDampRate - 1.0));
    }

    for (size_t s = 0; s < (size_t) numDiffusionSteps; ++s)
    {
        const float span = diffusionSpan * room * std::pow (0.5f, (float) s);
        for (size_t c = 0; c < (size_t) numLines; ++c)
        {
            const float end = std::min (span * diffuserOffset[s][c], (float) (diffuserSize - 3));
            if (snap)
            {
                diffDelay[s][c] = end;
                diffDelayStep[s][c] = 0.0f;
            }
            else
                diffDelayStep[s][c] = (end - diffDelay[s][c]) / fn;
        }
    }

    const double meanGain = std::pow (10.0, -(double) meanLength / rt20Samples);
    injectGain = (float) std::pow (std::max (0.0, 1.0 - meanGain * meanGain), 0.25);

    const float lateEnd = cur.wetGain * lateLevel;
    const float earlyEnd = cur.wetGain * cur.early;
    const float dryEnd = cur.dryGain;
    if (snap)
    {
        wetLate = lateEnd;
        wetEarly = earlyEnd;
        dry = dryEnd;
    }
    wetLateStep = (lateEnd - wetLate) / fn;
    wetEarlyStep = (earlyEnd - wetEarly) / fn;
    dryStep = (dryEnd - dry) / fn;
}

void FdnReverb::processSpan (float* const* channels, int offset, int n) noexcept
{
    if (chunkPos == 0)
        updateChunk (chunkSize);

    float* const outL = channels[0] + offset;
    float* const outR = numOutputs > 1 ? channels[1] + offset : nullptr;
    const float* const inL = channels[0] + offset;
    const float* const inR = numInputs > 1 ? channels[1] + offset : inL;

    float* const lines = lineMemory.data();
    float* const diffusers = diffuserMemory.data();

    for (int k = 0; k < n; ++k)
    {
        const float fk = (float) (chunkPos + k);
        const float dryL = finiteOrZero (inL[k]);
        const float dryR = numInputs > 1 ? finiteOrZero (inR[k]) : dryL;

        const float fl = inputLowPass.process (inputHighPass.process (dryL, 0), 0);
        const float fr = inputLowPass.process (inputHighPass.process (dryR, 1), 1);

        // Upmix: each input feeds four channels at half level, which keeps the energy.
        float x[numLines];
        for (size_t c = 0; c < 4; ++c)
            x[c] = 0.5f * fl * upmixSign[c];
        for (size_t c = 4; c < (size_t) numLines; ++c)
            x[c] = 0.5f * fr * upmixSign[c];

        // Diffuser: delay each channel, shuffle and flip, mix with a Hadamard matrix.
        for (size_t s = 0; s < (size_t) numDiffusionSteps; ++s)
        {
            float y[numLines];
            float* const stepMemory = diffusers + s * (size_t) numLines * diffuserStride;
            for (size_t c = 0; c < (size_t) numLines; ++c)
            {
                float* const buf = stepMemory + c * diffuserStride;
                buf[writePos & diffuserMask] = x[c];
                y[c] = readLinear (buf, diffuserMask, writePos, diffDelay[s][c] + diffDelayStep[s][c] * fk);
            }
            for (size_t c = 0; c < (size_t) numLines; ++c)
                x[c] = y[(size_t) diffuserShuffle[s][c]] * diffuserSign[s][c];
            hadamard8 (x);
        }

        float earlyL = 0.0f, earlyR = 0.0f;
        for (size_t c = 0; c < (size_t) numLines; ++c)
        {
            earlyL += mixLeft[c] * x[c];
            earlyR += mixRight[c] * x[c];
        }

        // Feedback network.
        float f[numLines];
        float lateL = 0.0f, lateR = 0.0f, sum = 0.0f;
        for (size_t i = 0; i < (size_t) numLines; ++i)
        {
            const float r = readCubic (lines + i * lineStride, lineMask, writePos, lineDelay[i] + lineDelayStep[i] * fk);
            lateL += mixLeft[i] * r;
            lateR += mixRight[i] * r;

            // Two first-order shelves: lows scaled by lowRatio, highs by highRatio, all by gainMid.
            lowState[i] += lowCoeff * (r - lowState[i]);
            const float shelved = r + (lowRatio[i] - 1.0f) * lowState[i];
            highState[i] += highCoeff * (shelved - highState[i]);
            f[i] = gainMid[i] * (highState[i] + highRatio[i] * (shelved - highState[i]));
            sum += f[i];
        }

        // Householder reflection: lossless, and every line feeds every other.
        sum *= 2.0f / (float) numLines;
        for (size_t i = 0; i < (size_t) numLines; ++i)
            lines[i * lineStride + (writePos & lineMask)] = f[i] - sum + injectGain * x[i];

        ++writePos;

        const float late = wetLate + wetLateStep * fk;
        const float earlyGain = wetEarly + wetEarlyStep * fk;
        const float dryGain = dry + dryStep * fk;
        const float wetL = mixScale * (late * lateL + earlyGain * earlyL);
        const float wetR = mixScale * (late * lateR + earlyGain * earlyR);

        if (outR != nullptr)
        {
            outL[k] = dryGain * dryL + wetL;
            outR[k] = dryGain * dryR + wetR;
        }
        else
        {
            outL[k] = dryGain * 0.5f * (dryL + dryR) + mixScale * (wetL + wetR);
        }
    }

    chunkPos += n;
    if (chunkPos < chunkSize)
        return;

    // End of the chunk: the ramps have arrived.
    chunkPos = 0;
    const auto fn = (float) chunkSize;
    for (size_t i = 0; i < (size_t) numLines; ++i)
        lineDelay[i] += lineDelayStep[i] * fn;
    for (size_t s = 0; s < (size_t) numDiffusionSteps; ++s)
        for (size_t c = 0; c < (size_t) numLines; ++c)
            diffDelay[s][c] += diffDelayStep[s][c] * fn;
    wetLate += wetLateStep * fn;
    wetEarly += wetEarlyStep * fn;
    dry += dryStep * fn;
}

void FdnReverb::process (float* const* channels, int numSamples) noexcept
{
    if (channels == nullptr || numSamples <= 0)
        return;

    if (! configured)
        return;

    ScopedFlushDenormals noDenormals;

    // Chunks are aligned to the running sample count, not to the caller's blocks, so the output
    // does not depend on how the audio is cut into blocks.
    for (int offset = 0; offset < numSamples;)
    {
        const int n = std::min (chunkSize - chunkPos, numSamples - offset);
        processSpan (channels, offset, n);
        offset += n;
    }
}

} // namespace tessik::reverb
