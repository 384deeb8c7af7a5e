#include "tessik/reverb/FdnReverb.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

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

// The eight lines or channels as two SSE vectors. Lane by lane, every operation is the one the
// scalar form of the network would do; only sums across the lines are added in another order.
struct Lanes
{
    __m128 lo, hi;
};

struct IntLanes
{
    __m128i lo, hi;
};

inline Lanes loadLanes (const float* p) noexcept { return { _mm_loadu_ps (p), _mm_loadu_ps (p + 4) }; }
inline void storeLanes (float* p, Lanes v) noexcept
{
    _mm_storeu_ps (p, v.lo);
    _mm_storeu_ps (p + 4, v.hi);
}
inline Lanes splat (float v) noexcept { return { _mm_set1_ps (v), _mm_set1_ps (v) }; }
inline Lanes operator+ (Lanes a, Lanes b) noexcept { return { _mm_add_ps (a.lo, b.lo), _mm_add_ps (a.hi, b.hi) }; }
inline Lanes operator- (Lanes a, Lanes b) noexcept { return { _mm_sub_ps (a.lo, b.lo), _mm_sub_ps (a.hi, b.hi) }; }
inline Lanes operator* (Lanes a, Lanes b) noexcept { return { _mm_mul_ps (a.lo, b.lo), _mm_mul_ps (a.hi, b.hi) }; }
inline Lanes negated (Lanes a) noexcept
{
    const auto sign = _mm_set1_ps (-0.0f);
    return { _mm_xor_ps (a.lo, sign), _mm_xor_ps (a.hi, sign) };
}
inline float sumOf (Lanes v) noexcept
{
    auto s = _mm_add_ps (v.lo, v.hi);
    s = _mm_add_ps (s, _mm_movehl_ps (s, s));
    return _mm_cvtss_f32 (_mm_add_ss (s, _mm_shuffle_ps (s, s, 1)));
}

// Delays are never negative, so truncation is the integer part.
inline IntLanes truncate (Lanes v) noexcept { return { _mm_cvttps_epi32 (v.lo), _mm_cvttps_epi32 (v.hi) }; }
inline Lanes toFloat (IntLanes v) noexcept { return { _mm_cvtepi32_ps (v.lo), _mm_cvtepi32_ps (v.hi) }; }
inline IntLanes splatInt (int32_t v) noexcept { return { _mm_set1_epi32 (v), _mm_set1_epi32 (v) }; }
inline IntLanes operator+ (IntLanes a, IntLanes b) noexcept { return { _mm_add_epi32 (a.lo, b.lo), _mm_add_epi32 (a.hi, b.hi) }; }
inline IntLanes operator- (IntLanes a, IntLanes b) noexcept { return { _mm_sub_epi32 (a.lo, b.lo), _mm_sub_epi32 (a.hi, b.hi) }; }
inline IntLanes operator& (IntLanes a, IntLanes b) noexcept { return { _mm_and_si128 (a.lo, b.lo), _mm_and_si128 (a.hi, b.hi) }; }
// Lane c from memory[index[c]], built in registers.
inline Lanes gather (const float* memory, const int32_t* index) noexcept
{
    return { _mm_setr_ps (memory[index[0]], memory[index[1]], memory[index[2]], memory[index[3]]),
             _mm_setr_ps (memory[index[4]], memory[index[5]], memory[index[6]], memory[index[7]]) };
}

// Where a frame (eight interleaved values) starts.
inline IntLanes frameOf (IntLanes position) noexcept { return { _mm_slli_epi32 (position.lo, 3), _mm_slli_epi32 (position.hi, 3) }; }

inline IntLanes loadInts (const int32_t* p) noexcept
{
    return { _mm_load_si128 (reinterpret_cast<const __m128i*> (p)), _mm_load_si128 (reinterpret_cast<const __m128i*> (p + 4)) };
}

inline void storeInts (int32_t* p, IntLanes v) noexcept
{
    _mm_store_si128 (reinterpret_cast<__m128i*> (p), v.lo);
    _mm_store_si128 (reinterpret_cast<__m128i*> (p + 4), v.hi);
}

// Orthonormal 8x8 Hadamard mix: pairs one apart, then two apart inside each vector, then the two vectors.
inline Lanes hadamard8 (Lanes x) noexcept
{
    const auto alternate = _mm_setr_ps (1.0f, -1.0f, 1.0f, -1.0f);
    const auto pairwise = _mm_setr_ps (1.0f, 1.0f, -1.0f, -1.0f);
    const auto inner = [&] (__m128 v)
    {
        v = _mm_add_ps (_mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 2, 0, 0)), _mm_mul_ps (_mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 3, 1, 1)), alternate));
        return _mm_add_ps (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 0, 1, 0)), _mm_mul_ps (_mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 2, 3, 2)), pairwise));
    };
    const auto lo = inner (x.lo), hi = inner (x.hi);
    const auto norm = _mm_set1_ps (0.35355339059327373f); // 1 / sqrt (8)
    return { _mm_mul_ps (_mm_add_ps (lo, hi), norm), _mm_mul_ps (_mm_sub_ps (lo, hi), norm) };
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

// Flush denormals to zero while the tail dies away, whatever the caller has set.
struct ScopedFlushDenormals
{
    unsigned int saved = _mm_getcsr();
    ScopedFlushDenormals() noexcept { _mm_setcsr (saved | 0x8040u); }
    ~ScopedFlushDenormals() { _mm_setcsr (saved); }
};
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

    // The eight lines (and the eight channels of each diffusion step) are interleaved, so a sample's
    // writes are two vector stores. The steps' memories, of a power-of-two size, would fall into the
    // same cache sets; one extra cache line per step spreads them out.
    lineMemory.assign ((size_t) lineSize * numLines, 0.0f);
    diffuserStride = (size_t) diffuserSize * numLines + bufferPadding;
    diffuserMemory.assign (diffuserStride * numDiffusionSteps, 0.0f);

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

        // Per-pass gains: the mids fall 20 dB per rt20; the damped bands `rate` times faster. They only
        // change while the room, the time or the damping moves, so the powers are kept until then.
        const double passes = (double) base / rt20Samples;
        if (passes != gainsMadeFor[i].passes || cur.lowDampRate != gainsMadeFor[i].lowRate || cur.highDampRate != gainsMadeFor[i].highRate)
        {
            gainsMadeFor[i] = { passes, cur.lowDampRate, cur.highDampRate };
            gainMid[i] = (float) std::pow (10.0, -passes);
            lowRatio[i] = (float) std::pow (10.0, -passes * (cur.lowDampRate - 1.0));
            highRatio[i] = (float) std::pow (10.0, -passes * (cur.highDampRate - 1.0));
        }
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

    const double meanPasses = (double) meanLength / rt20Samples;
    if (meanPasses != injectMadeFor)
    {
        injectMadeFor = meanPasses;
        const double meanGain = std::pow (10.0, -meanPasses);
        injectGain = (float) std::pow (std::max (0.0, 1.0 - meanGain * meanGain), 0.25);
    }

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

    const auto left = loadLanes (mixLeft.data()), right = loadLanes (mixRight.data());
    const auto upmix = loadLanes (upmixSign.data());
    const auto gain = loadLanes (gainMid.data()), lowShelf = loadLanes (lowRatio.data()) - splat (1.0f);
    const auto highShelf = loadLanes (highRatio.data());
    const auto lowC = splat (lowCoeff), highC = splat (highCoeff), inject = splat (injectGain);
    auto low = loadLanes (lowState.data()), high = loadLanes (highState.data());

    // Locals, not members: the output stores could alias any float member, which would make the
    // compiler reload every one of them for each sample.
    auto highPass = inputHighPass, lowPass = inputLowPass;
    // The diffusers' shuffle is applied while reading: lane c reads (with that channel's delay) the
    // channel it is fed from.
    Lanes diffusionStart[numDiffusionSteps], diffusionStep[numDiffusionSteps], diffusionSign[numDiffusionSteps];
    IntLanes diffusionSource[numDiffusionSteps];
    for (size_t s = 0; s < (size_t) numDiffusionSteps; ++s)
    {
        alignas (16) float start[numLines], step[numLines];
        alignas (16) int32_t from[numLines];
        for (size_t c = 0; c < (size_t) numLines; ++c)
        {
            from[c] = diffuserShuffle[s][c];
            start[c] = diffDelay[s][(size_t) from[c]];
            step[c] = diffDelayStep[s][(size_t) from[c]];
        }
        diffusionStart[s] = loadLanes (start);
        diffusionStep[s] = loadLanes (step);
        diffusionSign[s] = loadLanes (diffuserSign[s].data());
        diffusionSource[s] = loadInts (from);
    }
    const auto lineIndex = IntLanes { _mm_setr_epi32 (0, 1, 2, 3), _mm_setr_epi32 (4, 5, 6, 7) };
    const auto lineStart = loadLanes (lineDelay.data()), lineStep = loadLanes (lineDelayStep.data());
    const float lateStart = wetLate, lateStep = wetLateStep, earlyStart = wetEarly, earlyStep = wetEarlyStep;
    const float dryStart = dry, dryStepNow = dryStep;
    const auto lineMaskNow = lineMask, diffuserMaskNow = diffuserMask;
    const auto diffuserStrideNow = diffuserStride;
    const bool stereoIn = numInputs > 1;
    auto position = writePos;

    alignas (16) int32_t first[numLines], second[numLines], third[numLines], fourth[numLines];

    for (int k = 0; k < n; ++k)
    {
        const float fk = (float) (chunkPos + k);
        const auto writeLanes = splatInt ((int32_t) position);
        const float dryL = finiteOrZero (inL[k]);
        const float dryR = stereoIn ? finiteOrZero (inR[k]) : dryL;

        const float fl = lowPass.process (highPass.process (dryL, 0), 0);
        const float fr = lowPass.process (highPass.process (dryR, 1), 1);

        // Upmix: each input feeds four channels at half level, which keeps the energy.
        Lanes x { _mm_mul_ps (_mm_set1_ps (0.5f * fl), upmix.lo), _mm_mul_ps (_mm_set1_ps (0.5f * fr), upmix.hi) };

        // Diffuser: delay each channel, shuffle and flip, mix with a Hadamard matrix.
        for (size_t s = 0; s < (size_t) numDiffusionSteps; ++s)
        {
            float* const stepMemory = diffusers + s * diffuserStrideNow;
            storeLanes (stepMemory + (size_t) (position & diffuserMaskNow) * numLines, x);

            const auto delay = diffusionStart[s] + diffusionStep[s] * splat (fk);
            const auto whole = truncate (delay);
            const auto mask = splatInt ((int32_t) diffuserMaskNow);
            const auto newer = (writeLanes - whole) & mask;
            storeInts (first, frameOf (newer) + diffusionSource[s]);
            storeInts (second, frameOf ((newer - splatInt (1)) & mask) + diffusionSource[s]);

            const auto pa = gather (stepMemory, first);
            x = hadamard8 ((pa + (delay - toFloat (whole)) * (gather (stepMemory, second) - pa)) * diffusionSign[s]);
        }

        const float earlyL = sumOf (left * x);
        const float earlyR = sumOf (right * x);

        // Feedback network: third-order Lagrange reads around the two middle points, where the
        // interpolation never amplifies, so the modulated loop stays passive (delay >= 2 samples).
        const auto delay = lineStart + lineStep * splat (fk);
        const auto whole = truncate (delay);
        const auto t = delay - toFloat (whole);
        const auto mask = splatInt ((int32_t) lineMaskNow);
        const auto newer = writeLanes - whole;
        storeInts (first, frameOf ((newer + splatInt (1)) & mask) + lineIndex);
        storeInts (second, frameOf (newer & mask) + lineIndex);
        storeInts (third, frameOf ((newer - splatInt (1)) & mask) + lineIndex);
        storeInts (fourth, frameOf ((newer - splatInt (2)) & mask) + lineIndex);

        const auto tp1 = t + splat (1.0f), tm1 = t - splat (1.0f), tm2 = t - splat (2.0f);
        const auto cm1 = negated (t) * tm1 * tm2 * splat (1.0f / 6.0f);
        const auto c0 = tp1 * tm1 * tm2 * splat (0.5f);
        const auto c1 = negated (tp1) * t * tm2 * splat (0.5f);
        const auto c2 = tp1 * t * tm1 * splat (1.0f / 6.0f);
        const auto r = cm1 * gather (lines, first) + c0 * gather (lines, second) + c1 * gather (lines, third)
                       + c2 * gather (lines, fourth);

        const float lateL = sumOf (left * r);
        const float lateR = sumOf (right * r);

        // Two first-order shelves: lows scaled by lowRatio, highs by highRatio, all by gainMid.
        low = low + lowC * (r - low);
        const auto shelved = r + lowShelf * low;
        high = high + highC * (shelved - high);
        const auto fed = gain * (high + highShelf * (shelved - high));

        // Householder reflection: lossless, and every line feeds every other.
        const float sum = sumOf (fed) * (2.0f / (float) numLines);
        storeLanes (lines + (size_t) (position & lineMaskNow) * numLines, fed - splat (sum) + inject * x);

        ++position;

        const float late = lateStart + lateStep * fk;
        const float earlyGain = earlyStart + earlyStep * fk;
        const float dryGain = dryStart + dryStepNow * fk;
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

    storeLanes (lowState.data(), low);
    storeLanes (highState.data(), high);
    inputHighPass = highPass;
    inputLowPass = lowPass;
    writePos = position;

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
