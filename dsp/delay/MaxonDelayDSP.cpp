/*
 * Produces mono, stereo or ping-pong echoes from a bucket-brigade delay line and mixes them with
 * the dry signal. Setters leave values in atomics; each block reads them, renders ramps into
 * per-sample buffers, runs the wet loop in place and adds a dry copy taken beforehand. In the
 * loop, a sample leaves the line, is saturated and filtered, and goes back in with the new input.
 * In stereo processing, a ping-pong switch or a requested reset first fades the line's input to
 * zero, where the line is cleared. Until prepareToPlay has run, processing returns without
 * touching the samples.
 */
#include "MaxonDelayDSP.h"

#include "DelayRamps.h"
#include "bbd/BucketBrigadeDelay.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <numbers>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
 #include <xmmintrin.h>
#endif

namespace
{
constexpr int bbdStages = 65536;
constexpr float bbdFilterCutoffHz = 9000.0f;
constexpr float saturationDrive = 0.75f;
constexpr float delayGlideSeconds = 0.08f;
constexpr float parameterGlideSeconds = 0.02f;
constexpr float mixGlideSeconds = 0.05f;
constexpr float silentDB = -100.0f;

float decibelsToGainOrZero (float dB) noexcept
{
    // -20 dB gives 0.1, while -100 dB gives exactly 0 instead of 0.00001, so the lowest setting
    // truly mutes. Minus infinity ends up here too.
    return dB <= silentDB ? 0.0f : std::pow (10.0f, dB / 20.0f);
}

// tanh as the [7/6] Pade approximant: within 1e-4 of the true curve (far closer for small inputs),
// exactly +-1 beyond +-4.97 where the approximant reaches 1; several times cheaper than the library call.
float fastTanh (float x) noexcept
{
    x = std::clamp (x, -4.97f, 4.97f);
    const float x2 = x * x;
    const float num = x * (135135.0f + x2 * (17325.0f + x2 * (378.0f + x2)));
    const float den = 135135.0f + x2 * (62370.0f + x2 * (3150.0f + x2 * 28.0f));
    // For x = 1 the quotient is 152839 / 200683 = 0.7616, as tanh gives. The clamp removes any
    // excess that rounding leaves near the ends.
    return std::clamp (num / den, -1.0f, 1.0f);
}

// Flushes denormals for the lifetime of the object, so that decaying echoes and filter states never
// fall onto the slow path of the floating-point unit.
class ScopedFlushDenormals
{
public:
#if defined(__SSE__) || defined(__x86_64__)
    // Turns on flush-to-zero (0x8000) and denormals-are-zero (0x0040) and keeps the other control
    // bits. The destructor writes the saved word back, so the calling thread gets its own
    // floating-point mode again.
    ScopedFlushDenormals() noexcept : saved (_mm_getcsr()) { _mm_setcsr (saved | 0x8040u); }
    ~ScopedFlushDenormals() { _mm_setcsr (saved); }

private:
    unsigned int saved;
#endif
};

/** First-order bilinear filter prewarped at its cutoff, one state per channel (transposed form). */
class FirstOrderFilter
{
public:
    // Gain is 1 at DC and 0 at half the sample rate. With the cutoff at a quarter of the rate, t
    // is 1, so b0 = b1 = 0.5 and a1 = 0: the mean of two neighbouring samples. The state is left
    // alone, which lets the wet loop change the cutoff on every sample.
    void setLowPass (float cutoffHz, float sampleRate) noexcept
    {
        const float t = prewarp (cutoffHz, sampleRate);
        b0 = b1 = t / (t + 1.0f);
        a1 = (t - 1.0f) / (t + 1.0f);
    }

    void setHighPass (float cutoffHz, float sampleRate) noexcept
    {
        const float t = prewarp (cutoffHz, sampleRate);
        b0 = 1.0f / (t + 1.0f);
        b1 = -b0;
        a1 = (t - 1.0f) / (t + 1.0f);
    }

    // Advances the state of one channel, so call it once per sample and channel. The channel must
    // be 0 or 1; the index is not checked.
    float process (float x, int channel) noexcept
    {
        const float y = b0 * x + state[(size_t) channel];
        state[(size_t) channel] = b1 * x - a1 * y;
        return y;
    }

    void reset() noexcept { state.fill (0.0f); }

private:
    static float prewarp (float cutoffHz, float sampleRate) noexcept
    {
        // Held inside (1 Hz, 0.45 x rate) so that the tangent stays finite at any sample rate.
        const float f = std::clamp (cutoffHz, 1.0f, 0.45f * sampleRate);
        return std::tan (std::numbers::pi_v<float> * f / sampleRate);
    }

    float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
    std::array<float, 2> state {};
};

// Used as a template argument of the wet loop, so the choice of layout costs no branch per sample.
enum class Layout
{
    stereo,
    pingPong,
    mono
};
} // namespace

class MaxonDelayDSP::Impl
{
public:
    // Settings: written by the setters on any thread, read by the processing at its next block.
    std::atomic<float> delayTimeMilliseconds { 100.0f };
    std::atomic<float> cutoffFrequencyHz { 5000.0f };
    std::atomic<float> staticLowPassFrequencyHz { 3000.0f };
    std::atomic<float> highPassFrequencyHz { 100.0f };
    std::atomic<float> widthAmount { 0.3f };
    std::atomic<float> feedbackAmount { 0.0f };
    std::atomic<float> mixAmount { 0.0f };
    std::atomic<bool> pingPongMode { false };
    std::atomic<float> dryGain { 1.0f };
    std::atomic<float> wetGain { 1.0f };
    std::atomic<float> pingPongGain { 1.0f };
    std::atomic<float> pingPongRightGain { 1.0f };
    // Read only in prepare, where it sets the length of the fade ramp; a change therefore waits
    // for the next preparation.
    std::atomic<float> fadeTimeSeconds { 0.05f };
    // Also read only in prepare, where it fixes the channel count of the line and the dry buffer.
    std::atomic<bool> isMonoMono { false };
    std::atomic<bool> isMonoStereo { false };
    std::atomic<float> sourcePanGain { 1.0f };
    std::atomic<bool> fadeRequested { false };
    std::atomic<bool> isDoneFading { true };

    // Processing state, audio side only.
    bool activePingPongMode = false;
    // Either 1 (running or fading in) or 0 (fading out). startFadeOut lowers it, and the bottom of
    // the fade in processStereoBlock raises it again.
    float fadeTarget = 1.0f;
    float sampleRate = 48000.0f;
    // Set by prepare and cleared at the end of the first block. While it is set, ramps jump to
    // their settings instead of gliding there.
    bool isFirstBlock = true;
    int numChannels = 0;
    int maxBlockSize = 0;

    // Gliding by equal factors takes the logarithm of both ends, so delay and cutoff have to stay
    // above zero. The setters refuse anything else.
    qv::delayramps::SmoothedBuffer<true> delayTimeSmoother; // in samples
    qv::delayramps::SmoothedBuffer<true> cutoffSmoother;
    qv::delayramps::SmoothedBuffer<false> feedbackSmoother, widthSmoother, fadeSmoother, sourcePanSmoother;
    tessik::bbd::BucketBrigadeDelay bbdDelay { bbdStages };
    FirstOrderFilter cutoffLowPass, staticLowPass, highPass;
    std::vector<float> dryBuffer;
    qv::delayramps::GainStage dryGainStage, wetGainStage;

    float delayTargetSamples() const noexcept
    {
        // 100 ms at 48 kHz gives 4800 samples. The product is formed in double and rounded to
        // float once, at the end.
        return (float) ((double) delayTimeMilliseconds.load (std::memory_order_relaxed) * 0.001 * (double) sampleRate);
    }

    void prepare (double newSampleRate, int maximumBlockSize)
    {
        // The channel count is decided here for the whole run, so the mono flag has to be set
        // before preparation. A sample rate that is zero, negative or not finite is replaced by 48
        // kHz.
        numChannels = isMonoMono.load() ? 1 : 2;
        sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? (float) newSampleRate : 48000.0f;
        maxBlockSize = std::max (1, maximumBlockSize);

        bbdDelay.prepare (sampleRate, numChannels);
        bbdDelay.setFilterCutoffHz (bbdFilterCutoffHz);
        bbdDelay.setDelaySamples (delayTargetSamples());

        // Rounds down to whole samples: at 48 kHz the delay glide lasts 3840 samples and the
        // parameter glide 960. A length of 0 makes a ramp jump.
        auto samplesFor = [this] (float seconds) { return (int) std::floor (seconds * sampleRate); };
        delayTimeSmoother.prepare (maxBlockSize, samplesFor (delayGlideSeconds));
        cutoffSmoother.prepare (maxBlockSize, samplesFor (parameterGlideSeconds));
        feedbackSmoother.prepare (maxBlockSize, samplesFor (parameterGlideSeconds));
        widthSmoother.prepare (maxBlockSize, samplesFor (parameterGlideSeconds));
        fadeSmoother.prepare (maxBlockSize, samplesFor (std::max (0.0f, fadeTimeSeconds.load())));
        sourcePanSmoother.prepare (maxBlockSize, samplesFor (parameterGlideSeconds));

        // Every filter gets defined coefficients now, whatever layout the first block uses.
        cutoffLowPass.setLowPass (cutoffFrequencyHz.load(), sampleRate);
        staticLowPass.setLowPass (staticLowPassFrequencyHz.load(), sampleRate);
        highPass.setHighPass (highPassFrequencyHz.load(), sampleRate);
        resetFilters();

        // Channels lie one after the other, maxBlockSize samples apart; processStereoBlock finds
        // the right channel by that offset.
        dryBuffer.assign ((size_t) (numChannels * maxBlockSize), 0.0f);
        dryGainStage.setRampLength (samplesFor (mixGlideSeconds));
        wetGainStage.setRampLength (samplesFor (mixGlideSeconds));

        activePingPongMode = pingPongMode.load();
        isFirstBlock = true;
    }

    // Clears the sound but keeps settings and coefficients. The smoothers stop where they stand
    // and glide on from there in the next block, while the two gain stages go straight to their
    // targets. A fade under way is not cancelled, since fadeTarget and isDoneFading stay as they
    // are.
    void reset() noexcept
    {
        bbdDelay.reset();
        resetFilters();
        delayTimeSmoother.stop();
        cutoffSmoother.stop();
        feedbackSmoother.stop();
        widthSmoother.stop();
        fadeSmoother.stop();
        sourcePanSmoother.stop();
        dryGainStage.jumpToTarget();
        wetGainStage.jumpToTarget();
    }

    void resetFilters() noexcept
    {
        cutoffLowPass.reset();
        staticLowPass.reset();
        highPass.reset();
    }

    void process (float* left, float* right, int numSamples) noexcept
    {
        if (maxBlockSize == 0 || left == nullptr || right == nullptr)
            return;

        // Prepared for one channel: the left input alone is processed and its result copied to the
        // right, so the right input is not heard.
        if (numChannels < 2)
        {
            processMono (left, numSamples);
            std::copy (left, left + numSamples, right);
            return;
        }

        ScopedFlushDenormals noDenormals;
        for (int done = 0; done < numSamples;)
        {
            // The ramp and dry buffers hold maxBlockSize values, so longer calls are cut up: 1200
            // samples with a prepared size of 512 run as 512, 512 and 176.
            const int n = std::min (maxBlockSize, numSamples - done);
            processStereoBlock (left + done, right + done, n);
            done += n;
        }
    }

    void processMono (float* samples, int numSamples) noexcept
    {
        if (maxBlockSize == 0 || samples == nullptr)
            return;

        ScopedFlushDenormals noDenormals;
        for (int done = 0; done < numSamples;)
        {
            const int n = std::min (maxBlockSize, numSamples - done);
            processMonoBlock (samples + done, n);
            done += n;
        }
    }

private:
    // Must run before the first render. A newly built ramp stands at 0, and a multiplicative glide
    // from there would need the logarithm of 0.
    void jumpCommonSmoothers() noexcept
    {
        delayTimeSmoother.jumpTo (delayTargetSamples());
        cutoffSmoother.jumpTo (cutoffFrequencyHz.load (std::memory_order_relaxed));
        cutoffLowPass.setLowPass (cutoffFrequencyHz.load (std::memory_order_relaxed), sampleRate);
        cutoffLowPass.reset();
        feedbackSmoother.jumpTo (feedbackAmount.load (std::memory_order_relaxed));
        fadeSmoother.jumpTo (fadeTarget);
    }

    void renderCommonSmoothers (int n) noexcept
    {
        delayTimeSmoother.process (delayTargetSamples(), n);
        cutoffSmoother.process (cutoffFrequencyHz.load (std::memory_order_relaxed), n);
        feedbackSmoother.process (feedbackAmount.load (std::memory_order_relaxed), n);
        fadeSmoother.process (fadeTarget, n);
    }

    void processStereoBlock (float* left, float* right, int n) noexcept
    {
        // The copy is taken before the fade and the wet loop overwrite left and right, so the dry
        // signal keeps its level during a fade.
        float* dryLeft = dryBuffer.data();
        float* dryRight = dryBuffer.data() + maxBlockSize;
        std::copy (left, left + n, dryLeft);
        std::copy (right, right + n, dryRight);

        // The exchange takes the request and clears it in one step, so each request is acted on
        // once. One arriving during a fade-out changes nothing; one arriving during the fade-in
        // turns the ramp back down from its present level.
        if (fadeRequested.exchange (false, std::memory_order_acq_rel))
            startFadeOut();
        // The check on fadeTarget skips this during a fade-out, which will pick up the mode
        // anyway. A mode switched back before the bottom ends in the old layout, with the line
        // cleared.
        if (pingPongMode.load (std::memory_order_relaxed) != activePingPongMode && fadeTarget == 1.0f)
            startFadeOut();

        if (isFirstBlock)
        {
            jumpCommonSmoothers();
            widthSmoother.jumpTo (widthAmount.load (std::memory_order_relaxed));
            sourcePanSmoother.jumpTo (sourcePanGain.load (std::memory_order_relaxed));
        }

        renderCommonSmoothers (n);
        widthSmoother.process (widthAmount.load (std::memory_order_relaxed), n);
        sourcePanSmoother.process (sourcePanGain.load (std::memory_order_relaxed), n);

        // Scales what enters the line, not the echoes leaving it. Outside a fade the factors are
        // all 1, so the multiplication is skipped.
        if (! isDoneFading.load (std::memory_order_relaxed))
        {
            const float* fade = fadeSmoother.data();
            for (int i = 0; i < n; ++i)
            {
                left[i] *= fade[i];
                right[i] *= fade[i];
            }
        }

        bbdDelay.setFilterCutoffHz (bbdFilterCutoffHz);
        if (activePingPongMode)
            wetLoop<Layout::pingPong> (left, right, n);
        else
            wetLoop<Layout::stereo> (left, right, n);

        // Comparing exactly is sound because the last ramp step lands on its target. If zero is
        // reached in mid-block, the rest of the block stays at zero and the switch happens after
        // it. With a fade time of 0, one block enters silent and the next is back at full level.
        if (fadeSmoother.getCurrentValue() == 0.0f)
        {
            // Bottom of the fade: clear the memory and switch the layout while nothing enters.
            bbdDelay.reset();
            resetFilters();
            activePingPongMode = pingPongMode.load (std::memory_order_relaxed);
            fadeTarget = 1.0f;
        }

        // Runs after the ramp has been rendered, so a fade begun in this block has already left 1
        // and is not reported as done.
        if (! isDoneFading.load (std::memory_order_relaxed) && fadeSmoother.getCurrentValue() == 1.0f)
            isDoneFading.store (true, std::memory_order_relaxed);

        float* wet[] = { left, right };
        float* dry[] = { dryLeft, dryRight };
        mix (wet, dry, 2, n);
        // Cleared last, because mix still reads it to decide whether its gains jump.
        isFirstBlock = false;
    }

    void processMonoBlock (float* samples, int n) noexcept
    {
        float* drySamples = dryBuffer.data();
        std::copy (samples, samples + n, drySamples);

        if (isFirstBlock)
            jumpCommonSmoothers();

        renderCommonSmoothers (n);
        bbdDelay.setFilterCutoffHz (bbdFilterCutoffHz);
        wetLoop<Layout::mono> (samples, nullptr, n);

        float* wet[] = { samples };
        float* dry[] = { drySamples };
        mix (wet, dry, 1, n);
        isFirstBlock = false;
    }

    void startFadeOut() noexcept
    {
        fadeTarget = 0.0f;
        isDoneFading.store (false, std::memory_order_relaxed);
    }

    void mix (float* const* wet, float* const* dry, int channels, int n) noexcept
    {
        // A mix of 0 gives dry 1 and wet 0, 0.5 gives about 0.866 and 0.707, and 1 gives 0 and 1,
        // each times its offset gain. The setter holds m within 0 to 1, which keeps the square
        // root real.
        const float m = mixAmount.load (std::memory_order_relaxed);
        dryGainStage.setGain (std::sqrt (1.0f - m * m) * dryGain.load (std::memory_order_relaxed));
        wetGainStage.setGain (std::sin (m * std::numbers::pi_v<float> * 0.5f) * wetGain.load (std::memory_order_relaxed));

        if (isFirstBlock)
        {
            // The first block after preparation takes its gains without a ramp, like every other
            // setting; a ramp from the stages' start value would leak the dry signal into a wet-only
            // path for 50 ms.
            dryGainStage.jumpToTarget();
            wetGainStage.jumpToTarget();
        }

        dryGainStage.process (dry, channels, n);
        wetGainStage.process (wet, channels, n);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                wet[ch][i] += dry[ch][i];
    }

    // Small samples come out at about 0.75 of their size, an input of 1 at about 0.635, and
    // nothing beyond 1 either way. This bounds what the feedback path can return to the line.
    static float saturate (float x) noexcept { return fastTanh (saturationDrive * x); }

    template <Layout layout>
    void wetLoop (float* left, float* right, int n) noexcept
    {
        const float* delay = delayTimeSmoother.data();
        const float* cutoff = cutoffSmoother.data();
        const float* feedback = feedbackSmoother.data();
        const float* width = widthSmoother.data();
        const float* sourcePan = sourcePanSmoother.data();
        const bool cutoffGlides = cutoffSmoother.isSmoothing();

        // With a steady cutoff, coefficients are computed once per block; during a glide the
        // low-pass is recomputed for each sample below. The high-pass and the static low-pass have
        // no ramp, and their new settings take effect in the first block where the cutoff stands
        // still.
        if (! cutoffGlides)
        {
            cutoffLowPass.setLowPass (cutoffSmoother.getCurrentValue(), sampleRate);
            highPass.setHighPass (highPassFrequencyHz.load (std::memory_order_relaxed), sampleRate);
            if constexpr (layout != Layout::mono)
                staticLowPass.setLowPass (staticLowPassFrequencyHz.load (std::memory_order_relaxed), sampleRate);
        }

        const float echoGain = pingPongGain.load (std::memory_order_relaxed);
        const float rightEchoGain = echoGain * pingPongRightGain.load (std::memory_order_relaxed);
        const bool weightSource = isMonoStereo.load (std::memory_order_relaxed);

        for (int i = 0; i < n; ++i)
        {
            // Set before the pop, so that the sample read out already follows the glide. The pops
            // come before the pushes because the feedback is made from what they return.
            bbdDelay.setDelaySamples (delay[i]);
            if (cutoffGlides)
                cutoffLowPass.setLowPass (cutoff[i], sampleRate);

            if constexpr (layout == Layout::mono)
            {
                const float y = saturate (bbdDelay.popSample (0));
                const float h = highPass.process (cutoffLowPass.process (y, 0), 0);
                bbdDelay.pushSample (0, left[i] + feedback[i] * h);
                left[i] = h;
            }
            else
            {
                const float yL = saturate (bbdDelay.popSample (0));
                const float yR = saturate (bbdDelay.popSample (1));
                const float hL = highPass.process (cutoffLowPass.process (yL, 0), 0);
                const float hR = highPass.process (cutoffLowPass.process (yR, 1), 1);

                if constexpr (layout == Layout::stereo)
                {
                    bbdDelay.pushSample (0, left[i] + feedback[i] * hL);
                    bbdDelay.pushSample (1, right[i] + feedback[i] * hR);
                    // The static low-pass shapes only the output. The feedback takes hL and hR
                    // before it, so repeats do not lose more treble to this filter on each pass.
                    left[i] = staticLowPass.process (hL, 0);
                    right[i] = staticLowPass.process (hR, 1);
                }
                else
                {
                    // The summed input enters the left line, the left line feeds the right one, and
                    // only what leaves the right line is fed back: echoes alternate L, R, L, R.
                    float s = left[i] + right[i];
                    if (weightSource)
                        s *= sourcePan[i];
                    bbdDelay.pushSample (0, s + feedback[i] * hR);
                    // Passed on without the feedback factor, which applies once per round trip.
                    // With a delay of D, a click sounds left at D, right at 2D, and left again at
                    // 3D, now scaled by the feedback.
                    bbdDelay.pushSample (1, hL);

                    const float eL = hL * echoGain;
                    const float eR = hR * rightEchoGain;
                    // Width 1 gives k = 1 and keeps the echoes fully apart; width 0 gives 0.5 and
                    // makes both sides equal. The default of 0.3 mixes 0.65 of a side's own echo
                    // with 0.35 of the other. The echo gains act here only, outside the feedback
                    // path.
                    const float k = 0.5f + 0.5f * width[i];
                    left[i] = staticLowPass.process (k * eL + (1.0f - k) * eR, 0);
                    right[i] = staticLowPass.process (k * eR + (1.0f - k) * eL, 1);
                }
            }
        }
    }
};

namespace
{
// Keeps NaN and infinity out of the settings; a NaN feedback, for one, would be pushed into the
// line and circulate there. A refused value leaves the previous setting in place.
bool isUsable (float v) noexcept { return std::isfinite (v); }
} // namespace

MaxonDelayDSP::MaxonDelayDSP() : impl (std::make_unique<Impl>()) {}
MaxonDelayDSP::~MaxonDelayDSP() = default;

void MaxonDelayDSP::prepareToPlay (double sampleRate, int maximumBlockSize) { impl->prepare (sampleRate, maximumBlockSize); }
void MaxonDelayDSP::reset() { impl->reset(); }
void MaxonDelayDSP::process (float* left, float* right, int numSamples) { impl->process (left, right, numSamples); }
void MaxonDelayDSP::processMono (float* samples, int numSamples) { impl->processMono (samples, numSamples); }

void MaxonDelayDSP::setDelayTimeMilliseconds (float ms)
{
    if (isUsable (ms) && ms > 0.0f)
        impl->delayTimeMilliseconds.store (ms, std::memory_order_relaxed);
}

void MaxonDelayDSP::setCutoffFrequencyHz (float hz)
{
    if (isUsable (hz) && hz > 0.0f)
        impl->cutoffFrequencyHz.store (hz, std::memory_order_relaxed);
}

void MaxonDelayDSP::setStaticLowPassFrequencyHz (float hz)
{
    if (isUsable (hz) && hz > 0.0f)
        impl->staticLowPassFrequencyHz.store (hz, std::memory_order_relaxed);
}

void MaxonDelayDSP::setHighPassFrequencyHz (float hz)
{
    if (isUsable (hz) && hz > 0.0f)
        impl->highPassFrequencyHz.store (hz, std::memory_order_relaxed);
}

void MaxonDelayDSP::setWidthAmount (float width)
{
    if (isUsable (width))
        impl->widthAmount.store (std::clamp (width, 0.0f, 1.0f), std::memory_order_relaxed);
}

void MaxonDelayDSP::setFeedbackAmount (float feedback)
{
    // The saturation keeps the loop bounded at any gain, but more than unity only adds distortion.
    if (isUsable (feedback))
        impl->feedbackAmount.store (std::clamp (feedback, -1.0f, 1.0f), std::memory_order_relaxed);
}

void MaxonDelayDSP::setMixAmount (float mix)
{
    if (isUsable (mix))
        impl->mixAmount.store (std::clamp (mix, 0.0f, 1.0f), std::memory_order_relaxed);
}

void MaxonDelayDSP::setPingPongMode (bool shouldBePingPong) { impl->pingPongMode.store (shouldBePingPong, std::memory_order_relaxed); }

// Only NaN is refused here, so minus infinity can be used to mute. Values above 60 dB, plus
// infinity included, are held at a factor of 1000. The other decibel setters work alike.
void MaxonDelayDSP::setDryGainOffsetDB (float dB)
{
    if (! std::isnan (dB))
        impl->dryGain.store (decibelsToGainOrZero (std::min (dB, 60.0f)), std::memory_order_relaxed);
}

void MaxonDelayDSP::setWetGainOffsetDB (float dB)
{
    if (! std::isnan (dB))
        impl->wetGain.store (decibelsToGainOrZero (std::min (dB, 60.0f)), std::memory_order_relaxed);
}

void MaxonDelayDSP::setPingPongOffsetDB (float dB)
{
    if (! std::isnan (dB))
        impl->pingPongGain.store (decibelsToGainOrZero (std::min (dB, 60.0f)), std::memory_order_relaxed);
}

void MaxonDelayDSP::setPingPongRightOffsetDB (float dB)
{
    if (! std::isnan (dB))
        impl->pingPongRightGain.store (decibelsToGainOrZero (std::min (dB, 60.0f)), std::memory_order_relaxed);
}

void MaxonDelayDSP::setFadeTimeSeconds (float seconds)
{
    if (isUsable (seconds))
        impl->fadeTimeSeconds.store (std::clamp (seconds, 0.0f, 10.0f), std::memory_order_relaxed);
}

void MaxonDelayDSP::setIsMonoMono (bool isMonoMono) { impl->isMonoMono.store (isMonoMono, std::memory_order_relaxed); }
void MaxonDelayDSP::setIsMonoStereo (bool isMonoStereo) { impl->isMonoStereo.store (isMonoStereo, std::memory_order_relaxed); }

void MaxonDelayDSP::setSourcePanNormalised (float p)
{
    if (! isUsable (p))
        return;
    p = std::clamp (p, 0.0f, 1.0f);
    // Undoes the level gained by summing a source panned with square-root gains. At p = 0.5 the
    // sides carry 0.707 each and sum to 1.414, so the weight is 0.707; at either end it is 1. Used
    // only in ping-pong with the mono-to-stereo flag set.
    impl->sourcePanGain.store (1.0f / (std::sqrt (p) + std::sqrt (1.0f - p)), std::memory_order_relaxed);
}

void MaxonDelayDSP::resetWithFade() { impl->fadeRequested.store (true, std::memory_order_release); }
// A request still waiting counts as unfinished; otherwise a caller polling right after
// resetWithFade would see the old "done" state until the next block.
bool MaxonDelayDSP::getIsDoneFading() const { return impl->isDoneFading.load (std::memory_order_relaxed) && ! impl->fadeRequested.load (std::memory_order_relaxed); }

float MaxonDelayDSP::getCurrentDelaySamples() const { return impl->delayTimeSmoother.getCurrentValue(); }
int MaxonDelayDSP::getDelayGlideSamplesRemaining() const { return impl->delayTimeSmoother.getRemainingSamples(); }
float MaxonDelayDSP::getFeedbackAmount() const { return impl->feedbackAmount.load(); }
float MaxonDelayDSP::getMixAmount() const { return impl->mixAmount.load(); }
// The gain getters return the linear factor, not the decibels passed in: after an offset of -20 dB
// this gives 0.1.
float MaxonDelayDSP::getDryGain() const { return impl->dryGain.load(); }
float MaxonDelayDSP::getPingPongGain() const { return impl->pingPongGain.load(); }
float MaxonDelayDSP::getPingPongRightGain() const { return impl->pingPongRightGain.load(); }
float MaxonDelayDSP::getSourcePanGain() const { return impl->sourcePanGain.load(); }
float MaxonDelayDSP::getCutoffFrequencyHz() const { return impl->cutoffFrequencyHz.load(); }
float MaxonDelayDSP::getStaticLowPassFrequencyHz() const { return impl->staticLowPassFrequencyHz.load(); }
float MaxonDelayDSP::getHighPassFrequencyHz() const { return impl->highPassFrequencyHz.load(); }
float MaxonDelayDSP::getWidthAmount() const { return impl->widthAmount.load(); }
float MaxonDelayDSP::getDelayTimeMilliseconds() const { return impl->delayTimeMilliseconds.load(); }
// Reports the layout in use, which lags behind setPingPongMode until the bottom of the fade or the
// next preparation.
bool MaxonDelayDSP::isPingPongActive() const { return impl->activePingPongMode; }
