#include "modules/QV_core/practice/Tuner.h"

#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
/** True when every sample's magnitude is below the threshold. A NaN is never below it, so it counts as
    sound, as a NaN peak should. Stops at the first loud sample: a block that sounds costs a few samples. */
bool allBelow (const float* samples, int numSamples, float threshold) noexcept
{
    int i = 0;

#if defined(__SSE2__)
    const auto limit = _mm_set1_ps (threshold);
    const auto magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));

    for (; i + 16 <= numSamples; i += 16)
    {
        const auto below = [&] (int offset)
        { return _mm_cmplt_ps (_mm_and_ps (_mm_loadu_ps (samples + i + offset), magnitudeMask), limit); };
        const auto all = _mm_and_ps (_mm_and_ps (below (0), below (4)), _mm_and_ps (below (8), below (12)));

        if (_mm_movemask_ps (all) != 0xf)
            return false;
    }
#endif

    for (; i < numSamples; ++i)
        if (! (std::abs (samples[i]) < threshold))
            return false;

    return true;
}

/** A Kaiser-windowed sinc low-pass of the given length (odd) and cutoff (share of the rate). */
void designKaiserLowPass (std::vector<float>& taps, int length, double cutoff, double beta)
{
    const auto besselI0 = [] (double x)
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 64 && term > 1.0e-14 * sum; ++k)
        {
            term *= 0.25 * x * x / ((double) k * (double) k);
            sum += term;
        }
        return sum;
    };

    taps.resize ((size_t) length);
    const auto centre = 0.5 * (double) (length - 1);
    double sum = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const auto t = (double) i - centre;
        const auto sinc = t == 0.0 ? 2.0 * cutoff
                                   : std::sin (juce::MathConstants<double>::twoPi * cutoff * t)
                                         / (juce::MathConstants<double>::pi * t);
        const auto ratio = centre > 0.0 ? t / centre : 0.0;
        const auto window = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - ratio * ratio))) / besselI0 (beta);
        taps[(size_t) i] = (float) (sinc * window);
        sum += sinc * window;
    }

    for (auto& tap : taps)
        tap = (float) ((double) tap / sum);
}
} // namespace

int Tuner::decimationFor (double sampleRate) noexcept
{
    return juce::jlimit (1, maxDecimation, (int) (sampleRate / 22050.0));
}

void Tuner::prepare (double sampleRate)
{
    if (sampleRate <= 0.0 || sampleRate == captureRate)
        return;

    captureRate = sampleRate;
    captureDecimation = decimationFor (sampleRate);
    ringWriteIndex = 0;
    ringFill = 0;
    capturedSinceHandOver = 0;
}

void Tuner::addData (juce::AudioBuffer<float>& block)
{
    if (! isOn.load())
        return;

    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();

    auto silent = block.hasBeenCleared() || numChannels == 0;

    if (! silent)
    {
        silent = true;
        for (int ch = 0; ch < numChannels && silent; ++ch)
            silent = allBelow (block.getReadPointer (ch), numSamples, silenceThreshold);
    }

    isSilent.exchange (silent);

    if (! silent && numSamples > 0)
    {
        capture (block.getReadPointer (0), numChannels >= 2 ? block.getReadPointer (1) : nullptr, numSamples);

        // A window still unanalysed belongs to the message thread; the next one waits for it, and is then
        // the latest stretch, so nothing captured meanwhile is lost.
        if (capturedSinceHandOver >= hopSize && ! isDataReady.load())
            handOver();
    }

    if (isMuted.load())
        block.clear();
}

void Tuner::capture (const float* left, const float* right, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        const auto chunk = std::min (numSamples - done, historySize - ringWriteIndex);
        auto* destination = ring.data() + ringWriteIndex;

        if (right != nullptr)
            juce::FloatVectorOperations::add (destination, left + done, right + done, chunk);
        else
            juce::FloatVectorOperations::copy (destination, left + done, chunk);

        done += chunk;
        ringWriteIndex += chunk;
        if (ringWriteIndex == historySize)
            ringWriteIndex = 0;
    }

    ringFill = std::min (ringFill + numSamples, historySize);
    capturedSinceHandOver = std::min (capturedSinceHandOver + numSamples, historySize);
}

void Tuner::handOver() noexcept
{
    const auto length = std::min (ringFill, (analysisSize + filterGuard) * captureDecimation);
    auto* window = analysisBuffer.getWritePointer (0);

    // The latest `length` samples, which end just before the write index and may wrap.
    const auto start = ringWriteIndex - length;

    if (start >= 0)
    {
        juce::FloatVectorOperations::copy (window, ring.data() + start, length);
    }
    else
    {
        juce::FloatVectorOperations::copy (window, ring.data() + historySize + start, -start);
        juce::FloatVectorOperations::copy (window - start, ring.data(), ringWriteIndex);
    }

    analysisLength = length;
    analysisRate = captureRate;
    analysisDecimation = captureDecimation;
    capturedSinceHandOver = 0;
    isDataReady.exchange (true);
}

void Tuner::designLowPass (double sampleRate, int decimation)
{
    // Pass what carries the pitch (up to 4 kHz: the third partial of the highest fret), stop by 8 kHz:
    // nothing above 0.36 of the decimated rate is left for the detector's band-limited refinement, and
    // nothing that would fold back. 80 dB is far below what a partial can pull.
    const auto decimatedRate = sampleRate / decimation;
    const auto pass = std::min (4000.0, 0.18 * decimatedRate);
    const auto stop = std::min (8000.0, 0.36 * decimatedRate);
    const auto width = (stop - pass) / sampleRate;
    constexpr double attenuation = 80.0;
    const auto beta = 0.1102 * (attenuation - 8.7);
    auto length = (int) std::ceil ((attenuation - 7.95) / (2.285 * juce::MathConstants<double>::twoPi * width)) + 1;
    length = std::min (length | 1, filterGuard * decimation + 1);

    designKaiserLowPass (lowPass, length, 0.5 * (pass + stop) / sampleRate, beta);
    lowPassRate = sampleRate;
    lowPassDecimation = decimation;
}

std::optional<float> Tuner::analysePendingWindow()
{
    if (! isDataReady.load())
        return std::nullopt;

    const auto rate = analysisRate;
    const auto decimation = analysisDecimation;
    const auto length = analysisLength;

    if (rate != lowPassRate || decimation != lowPassDecimation)
        designLowPass (rate, decimation);

    // The newest `count` low-passed samples, one every `decimation`, each from a whole span of the low-pass:
    // where the window has no history before it (the first windows after a start), the low-pass's own
    // onset stays out of it.
    const auto* window = analysisBuffer.getReadPointer (0);
    const auto taps = (int) lowPass.size();
    const auto count = length >= taps ? std::min (analysisSize, (length - taps) / decimation + 1) : 0;

    for (int j = 0; j < count; ++j)
    {
        const auto* sample = window + length - 1 - (count - 1 - j) * decimation;
        float sum = 0.0f;

        for (int i = 0; i < taps; ++i)
            sum += lowPass[(size_t) i] * sample[-i];

        decimated[(size_t) j] = sum;
    }

    pitchDetector.setSampleRate ((float) (2.0 * rate / decimation));
    const auto pitch = count > 0 ? pitchDetector.getPitch (decimated.data(), count) : PitchMPM::noPitch;
    isDataReady.exchange (false);
    return pitch;
}
