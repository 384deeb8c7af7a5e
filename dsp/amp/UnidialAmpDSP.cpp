#include "dsp/amp/UnidialAmpDSP.h"

#include "BinaryData.h"
#include "dsp/amp/SwitchBlend.h"
#include "dsp/common/AudioResampler.h"
#include "tdsp/Gain.h"
#include "tdsp/LevelDetector.h"
#include "tdsp/SmoothedValue.h"
#include "tdsp/StateVariableFilter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// A host that announces no block size still gets a working amplifier: blocks longer than the
// prepared size are split into pieces of this many samples.
constexpr int fallbackBlockSize = 512;

constexpr double gainRampSeconds = 0.1;
constexpr double knobRampSeconds = 0.1;
constexpr double gateFadeSeconds = 0.005;
constexpr float gateAttackMs = 1.0f;
constexpr float gateReleaseMs = 5.0f;
constexpr float highPassQ = 0.70710677f;

juce::String resourceText (const char* name)
{
    int size = 0;
    if (const char* data = BinaryData::getNamedResource (name, size); data != nullptr && size > 0)
        return juce::String::fromUTF8 (data, size);
    return {};
}

// Non-finite samples become 0 (x - x is 0 only for finite x); written so that it vectorises.
inline void replaceNonFinite (float* x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        x[i] = (x[i] - x[i] == 0.0f) ? x[i] : 0.0f;
}

// The settings of the two built-in engines, in engine-index order.
struct EngineEntry
{
    qv::EngineParams params;
    const juce::String* qualityDocument;
    const juce::String* performanceDocument;
};
} // namespace

qv::AmpModelDocuments qv::AmpModelDocuments::fromResources()
{
    return { resourceText (AmpModelResources::noPedalQuality),
             resourceText (AmpModelResources::noPedalPerformance),
             resourceText (AmpModelResources::pedalQuality),
             resourceText (AmpModelResources::pedalPerformance) };
}

//==============================================================================
template <qv::ResamplingMode mode>
struct UnidialAmpDSP<mode>::Impl
{
    explicit Impl (const qv::AmpModelDocuments& documents)
    {
        // index 0: no pedal; index 1: 808 pedal (output trim +0.23 dB). Both pre-EQs are off.
        const std::array<EngineEntry, numEngines> entries {
            EngineEntry { { -16.0f, 8.3f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f }, &documents.noPedalQuality, &documents.noPedalPerformance },
            EngineEntry { { -22.5f, 10.8f, 0.0f, 1.0f, 0.0f, 0.23f, 0.0f }, &documents.pedalQuality, &documents.pedalPerformance }
        };

        for (const auto& entry : entries)
        {
            engineTable.push_back (qv::makeEngineWithParamsAndModels<48, 32, qv::ModelParameterizedType::knobConditioned> (
                entry.params, *entry.qualityDocument, *entry.performanceDocument, qv::PreEQParams {}, modelSampleRate));
            engines.push_back (std::get<0> (engineTable.back()).get());
            preEQs.push_back (std::make_unique<ToneDialPreEQ> (std::get<4> (engineTable.back())));
        }

        const float knob = knobValue.load();
        knobSmoother.reset (knob);
        for (auto* engine : engines)
            engine->setValue (knob, true);

        modelRateStep = [this] (juce::dsp::AudioBlock<float>& block)
        {
            processModelRate (block.getChannelPointer (0), (int) block.getNumSamples());
        };
    }

    void prepare (double sampleRate, int maximumBlockSize)
    {
        hostSampleRate = sampleRate;
        maxBlockSize = maximumBlockSize > 0 ? maximumBlockSize : fallbackBlockSize;

        // A malformed document never reaches the host as an exception: the engine keeps
        // running with the model silent, and the reason goes to the log (message thread).
        loadError = {};
        for (size_t i = 0; i < engines.size(); ++i)
        {
            const auto& entry = engineTable[i];
            if (! engines[i]->initialise (std::get<2> (entry), std::get<3> (entry), std::get<1> (entry)))
            {
                const auto message = "UnidialAmpDSP: engine " + juce::String ((int) i) + " could not load its models: " + engines[i]->getLastError();
                juce::Logger::writeToLog (message);
                loadError += (loadError.isNotEmpty() ? "\n" : "") + message;
            }
        }

        if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        {
            prepared = false;
            juce::Logger::writeToLog ("UnidialAmpDSP: refusing to prepare for sample rate " + juce::String (sampleRate));
            return;
        }

        maxModelBlockSize = resampler.prepareToPlay (maxBlockSize, sampleRate, modelSampleRate, 1);

        knobSmoother.prepare (modelSampleRate, maxModelBlockSize);
        knobSmoother.setRampLength (knobRampSeconds);

        switchBuffer.assign ((size_t) maxModelBlockSize, 0.0f);
        gateGains.assign ((size_t) maxBlockSize, 1.0f);
        switchBlend.prepare();

        for (auto& preEQ : preEQs)
            preEQ->prepare (sampleRate, maxBlockSize, 1);

        inputGain.setRampDurationSeconds (gainRampSeconds);
        inputGain.prepare (sampleRate, maxBlockSize);
        inputGain.setGainDecibels (inputGainDb.load());
        inputGain.reset();
        outputGain.setRampDurationSeconds (gainRampSeconds);
        outputGain.prepare (sampleRate, maxBlockSize);
        outputGain.setGainDecibels (outputGainDb.load());
        outputGain.reset();

        highPass.prepare (sampleRate, 1);
        highPass.setCutoffFrequency (highPassFrequency);
        highPass.setQValue (highPassQ);

        levelDetector.prepare (sampleRate, 1);
        levelDetector.setParameters (gateAttackMs, gateReleaseMs);
        levelDetector.reset();

        fadeGain.reset ((int) std::floor (sampleRate * gateFadeSeconds));
        fadeGain.setCurrentAndTargetValue (1.0f);

        currentEngine = requestedEngine.load();
        currentPerformance = requestedPerformance.load();

        const float knob = knobValue.load();
        knobSmoother.reset (knob);
        for (auto* engine : engines)
        {
            engine->setPerfMode (currentPerformance);
            engine->setValue (knob, true);
        }

        for (auto* engine : engines)
            engine->prepare (modelSampleRate, maxModelBlockSize);

        // Every run starts where a long silence leaves the amplifier: the gate closed, the model heard and the
        // chain after it at rest. Silence in is silence out from the first sample, and a first note sounds as
        // any note after silence does. (Opened on the warmed-up models instead, the resampler and high-pass
        // started from zero under the model's level on silence: a -50 dBFS click in the first 5 ms.) Here,
        // rather than in the first silent blocks, the model's rest costs the audio thread nothing.
        fadeGain.setCurrentAndTargetValue (0.0f);
        idle = true;
        heardAtRest = false;
        restingFor = noRest;
        restInSilence (std::numeric_limits<int>::max());

        prepared = true;
    }

    void reset()
    {
        knobSmoother.reset();
        for (auto* engine : engines)
            engine->reset();
        inputGain.reset();
        outputGain.reset();
        for (auto& preEQ : preEQs)
            preEQ->reset();
        highPass.reset();
        levelDetector.reset();
        fadeGain.setCurrentAndTargetValue (0.0f);
        // Every state is cleared, so a switch under way has nothing left to blend; a request still
        // pending starts over at the next block.
        switchBlend.reset();

        // The gate is closed with the models' states cleared: before anything is heard the model heard comes
        // to rest on silence (see restInSilence).
        idle = true;
        heardAtRest = false;
        restingFor = noRest;
    }

    void process (float* x, int numSamples) noexcept
    {
        if (! prepared)
        {
            if (numSamples > 0)
                std::fill_n (x, numSamples, 0.0f);
            return;
        }

        if (numSamples <= 0)
        {
            // A block of no samples counts as silence for the gate.
            closeGate();
            return;
        }

        for (int start = 0; start < numSamples; start += maxBlockSize)
            processBlock (x + start, std::min (maxBlockSize, numSamples - start));
    }

    void closeGate() noexcept { fadeGain.setTargetValue (0.0f); }

    void processBlock (float* x, int n) noexcept
    {
        replaceNonFinite (x, n);

        // 1. Silence gate, decided at every sample from the input's level: the fade starts at the sample after
        //    the one that took the level to the threshold (about 5 ms after the last sound), the models stay
        //    idle from the end of the fade on (but for bringing the model asked for to rest, see restInSilence),
        //    and the first sample above the threshold opens the gate at full gain. So the gate opens and closes
        //    at the same sample however the host cuts the signal into blocks. (Decided once per block from the
        //    level after its last sample, a block whose sound ended early enough faded from its first sample:
        //    Ardour's last cycle of an export at a buffer of 8,192, 3,837 samples of sound and 4,355 of the
        //    silence after the region, decayed from its start.) Stretches of the block that sound, fading or
        //    not, run through the chain in one go; the idle ones give zeros.
        int runStart = 0;
        bool runIsIdle = false;

        for (int i = 0; i < n; ++i)
        {
            if (levelDetector.processSample (x[i]) > silenceThreshold)
                fadeGain.setCurrentAndTargetValue (1.0f);
            else
                closeGate();

            const bool idleHere = fadeGain.getTargetValue() == 0.0f && ! fadeGain.isSmoothing();
            if (! idleHere)
                gateGains[(size_t) i] = fadeGain.isSmoothing() ? fadeGain.getNextValue() : 1.0f;

            if (i == runStart)
            {
                runIsIdle = idleHere;
            }
            else if (idleHere != runIsIdle)
            {
                processRun (x, runStart, i, runIsIdle);
                runStart = i;
                runIsIdle = idleHere;
            }
        }

        processRun (x, runStart, n, runIsIdle);
    }

    // Samples [start, end) of the block, all on one side of the gate.
    void processRun (float* x, int start, int end, bool gateIdle) noexcept
    {
        const int n = end - start;
        if (n <= 0)
            return;

        if (gateIdle)
        {
            if (! idle)
            {
                idle = true;
                heardAtRest = false;
            }

            // At most one model runs, on as many samples as this stretch would have given it.
            restInSilence ((int) std::ceil (n * modelSampleRate / hostSampleRate));
            std::fill_n (x + start, n, 0.0f);
            return;
        }

        if (idle)
        {
            // Whatever the silence had left to do is done before the first sample is heard.
            idle = false;
            restInSilence (std::numeric_limits<int>::max());
            restingFor = noRest;
        }

        runChain (x + start, n, gateGains.data() + start);
    }

    // Input gain to output gain over samples the gate lets through, with the gate's gain for each.
    void runChain (float* x, int n, const float* gains) noexcept
    {
        tdsp::BufferView<float> view (x, n);

        // 2. Input gain.
        inputGain.setGainDecibels (inputGainDb.load (std::memory_order_relaxed));
        inputGain.process (view);

        // 3. Pre-EQ of the running engine.
        preEQs[(size_t) currentEngine]->process (x, n);

        // 4. Clipper and engine at the model rate.
        float* channels[] = { x };
        juce::dsp::AudioBlock<float> block (channels, 1, (size_t) n);
        resampler.process (block, modelRateStep);

        // 5. 5 Hz high-pass against the models' DC and subsonic output.
        if (highPassFrequency > 0.0f)
            highPass.process (x, n, 0);

        // 6. Gate fade.
        for (int i = 0; i < n; ++i)
            x[i] *= gains[i];

        // 7. Output gain.
        outputGain.setGainDecibels (outputGainDb.load (std::memory_order_relaxed));
        outputGain.process (view);
    }

    void processModelRate (float* y, int n) noexcept
    {
        n = std::min (n, maxModelBlockSize);
        if (n <= 0)
            return;

        // 1. Soft clipper.
        if (clipperEnabled)
        {
            const float inGain = qv::decibelsToGain (clipperInputDb.load (std::memory_order_relaxed));
            const float outGain = qv::decibelsToGain (clipperOutputDb.load (std::memory_order_relaxed));
            for (int i = 0; i < n; ++i)
                y[i] = softClip (y[i] * inGain) * outGain;
        }

        // 2. Knob: one update per model-rate block while it moves; the engines smooth further.
        knobSmoother.process (knobValue.load (std::memory_order_relaxed), n);
        if (knobSmoother.isSmoothing())
        {
            const float k = knobSmoother.getCurrentValue();
            for (auto* engine : engines)
                engine->setValue (k, false);
        }

        followRequest (requestedEngine.load (std::memory_order_relaxed), requestedPerformance.load (std::memory_order_relaxed));

        if (switchBlend.getPhase() == qv::SwitchBlend::Phase::idle)
        {
            // 3. No switch.
            engines[(size_t) currentEngine]->process (tdsp::BufferView<float> (y, n));
            switchBlend.processHeard (y, n);
            return;
        }

        // 4. Switch: the sound heard and the one coming in both run on this block's signal.
        float* incoming = switchBuffer.data();
        std::copy_n (y, n, incoming);
        auto* heard = engines[(size_t) currentEngine];
        auto* next = engines[(size_t) targetEngine];
        heard->setPerfMode (currentPerformance);

        if (next == heard)
        {
            heard->processBothModels (tdsp::BufferView<float> (y, n), tdsp::BufferView<float> (incoming, n));
        }
        else
        {
            heard->process (tdsp::BufferView<float> (y, n));
            next->setPerfMode (targetPerformance);
            next->process (tdsp::BufferView<float> (incoming, n));
        }

        if (switchBlend.process (y, incoming, n))
        {
            currentEngine = targetEngine;
            currentPerformance = targetPerformance;
            engines[(size_t) currentEngine]->setPerfMode (currentPerformance);
        }
    }

    // Starts, redirects, reverses or cancels a switch for the engine and model asked for; called once per
    // model-rate block.
    void followRequest (int wantedEngine, bool wantedPerformance) noexcept
    {
        const bool wantsHeard = wantedEngine == currentEngine && wantedPerformance == currentPerformance;
        const bool wantsTarget = wantedEngine == targetEngine && wantedPerformance == targetPerformance;

        switch (switchBlend.getPhase())
        {
            case qv::SwitchBlend::Phase::idle:
                if (! wantsHeard)
                    beginSwitch (wantedEngine, wantedPerformance);
                break;

            case qv::SwitchBlend::Phase::warming:
                // Nothing of the incoming sound has been heard yet: drop it, or warm another one instead.
                if (wantsHeard)
                    switchBlend.cancel();
                else if (! wantsTarget)
                    beginSwitch (wantedEngine, wantedPerformance);
                break;

            case qv::SwitchBlend::Phase::fading:
                // Back to the sound being left: both are warm, so the blend turns round where it stands.
                // A third sound waits until this blend has ended.
                if (wantsHeard)
                {
                    std::swap (currentEngine, targetEngine);
                    std::swap (currentPerformance, targetPerformance);
                    switchBlend.reverse();
                }
                break;
        }
    }

    // The chain after the models as a long silence leaves it behind the model heard (at rest): resampler and
    // high-pass rest on the level that model plays on silence, and no switch or offset is pending. The
    // resampler's stream starts over, so that the next note meets the model rate at the same phase whatever
    // the chain ran before (at 44.1 kHz a note's sound otherwise depended, by up to -77 dB, on how many
    // samples had run since the last prepare).
    void restChain() noexcept
    {
        switchBlend.reset();
        const float level = engines[(size_t) currentEngine]->outputOnSilence (currentPerformance);
        resampler.startOverOn (level);
        highPass.settleOn (level, 0);
    }

    // Behind the closed gate: brings the model asked for to rest on silence (see ToneDialEngineBase::comeToRest),
    // running it on at most `budget` samples, and makes it the one heard once it is at rest, with the chain
    // after it at rest too. Every note after silence thus starts from the same state, whatever was played
    // before and whichever sound was heard then: a switch made in silence is complete before the next note,
    // and that note is the new sound from its first sample.
    void restInSilence (int budget) noexcept
    {
        const int wantedEngine = requestedEngine.load (std::memory_order_relaxed);
        const bool wantedPerformance = requestedPerformance.load (std::memory_order_relaxed);
        const bool wantsHeard = wantedEngine == currentEngine && wantedPerformance == currentPerformance;

        if (wantsHeard && heardAtRest)
        {
            restingFor = noRest;
            return;
        }

        // An engine that sat idle holds the knob mapping of when it was left.
        const int wanted = 2 * wantedEngine + (wantedPerformance ? 1 : 0);
        if (restingFor != wanted)
        {
            restingFor = wanted;
            if (wantedEngine != currentEngine)
                engines[(size_t) wantedEngine]->setValue (knobSmoother.getCurrentValue(), true);
        }

        if (engines[(size_t) wantedEngine]->comeToRest (wantedPerformance, budget) > 0)
            return;

        currentEngine = wantedEngine;
        currentPerformance = wantedPerformance;
        engines[(size_t) currentEngine]->setPerfMode (currentPerformance);
        heardAtRest = true;
        restingFor = noRest;
        restChain();
    }

    void beginSwitch (int engine, bool performance) noexcept
    {
        targetEngine = engine;
        targetPerformance = performance;
        switchBlend.begin();

        // An engine that sat idle holds the knob mapping of when it was left; the engine heard shares its
        // smoothers with its other model, which therefore needs nothing.
        if (engine != currentEngine)
            engines[(size_t) engine]->setValue (knobSmoother.getCurrentValue(), true);
    }

    static float softClip (float v) noexcept
    {
        const float u = std::clamp (v * 0.93333334f, -1.0f, 1.0f);
        const float u2 = u * u;
        const float u4 = u2 * u2;
        const float u8 = u4 * u4;
        const float u15 = u8 * u4 * u2 * u;
        // The curve is monotonic with its ends at exactly +-1; the clamp only removes the last
        // rounding error there.
        return std::clamp ((u - u15 * 0.06666667f) * 1.0714285f, -1.0f, 1.0f);
    }

    //==============================================================================
    std::atomic<float> knobValue { 0.5f };
    std::atomic<float> inputGainDb { 0.0f };
    std::atomic<float> outputGainDb { 0.0f };
    const bool clipperEnabled = true;
    std::atomic<float> clipperInputDb { -4.0f };
    std::atomic<float> clipperOutputDb { 3.0f };
    int currentEngine = 0;
    std::atomic<int> requestedEngine { 0 };
    bool currentPerformance = false;
    std::atomic<bool> requestedPerformance { false };

    // The switch under way (audio thread): the engine and model coming in, and how far it has got.
    int targetEngine = 0;
    bool targetPerformance = false;
    qv::SwitchBlend switchBlend;
    const float highPassFrequency = 5.0f;

    // Silence (audio thread): whether the gate kept the chain idle in the last block, whether the model heard
    // and the chain after it are at rest, and which model is being brought to rest behind the gate
    // (2 x engine + 1 for the performance model).
    static constexpr int noRest = -1;
    bool idle = false;
    bool heardAtRest = false;
    int restingFor = noRest;

    tdsp::SmoothedBufferValue<float> knobSmoother;
    tdsp::Gain<float> inputGain;
    tdsp::Gain<float> outputGain;
    tdsp::HighPassSVF<float> highPass;
    qv::AudioResampler resampler;
    tdsp::LevelDetector<float> levelDetector;
    tdsp::SmoothedValue<float> fadeGain { 0.0f };
    std::vector<float> switchBuffer;
    std::vector<float> gateGains; // the gate's gain at each sample of the block being processed

    std::vector<qv::EngineTuple> engineTable;
    std::vector<ToneDialEngineBase*> engines;
    std::vector<std::unique_ptr<ToneDialPreEQ>> preEQs;

    std::function<void (juce::dsp::AudioBlock<float>&)> modelRateStep;
    double hostSampleRate = 0.0;
    int maxBlockSize = 0;
    int maxModelBlockSize = 0;
    bool prepared = false;
    juce::String loadError;
};

//==============================================================================
template <qv::ResamplingMode mode>
UnidialAmpDSP<mode>::UnidialAmpDSP() : UnidialAmpDSP (qv::AmpModelDocuments::fromResources())
{
}

template <qv::ResamplingMode mode>
UnidialAmpDSP<mode>::UnidialAmpDSP (const qv::AmpModelDocuments& documents)
    : impl (std::make_unique<Impl> (documents))
{
}

template <qv::ResamplingMode mode>
UnidialAmpDSP<mode>::~UnidialAmpDSP() = default;

template <qv::ResamplingMode mode>
void UnidialAmpDSP<mode>::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    impl->prepare (sampleRate, maximumBlockSize);
}

template <qv::ResamplingMode mode>
void UnidialAmpDSP<mode>::reset()
{
    impl->reset();
}

template <qv::ResamplingMode mode>
void UnidialAmpDSP<mode>::process (float* samples, int numSamples) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    impl->process (samples, numSamples);
}

template <qv::ResamplingMode mode>
void UnidialAmpDSP<mode>::processModelRateBlock (float* samples, int numSamples) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    impl->processModelRate (samples, numSamples);
}

template <qv::ResamplingMode mode>
void UnidialAmpDSP<mode>::setUnidialParam (float knob, bool jump)
{
    if (! std::isfinite (knob))
        return;

    knob = std::clamp (knob, 0.0f, 1.0f);
    impl->knobValue.store (knob);

    if (jump)
    {
        impl->knobSmoother.reset (knob);
        for (auto* engine : impl->engines)
            engine->setValue (knob, true);
    }
}

template <qv::ResamplingMode mode>
void UnidialAmpDSP<mode>::setGainParameters (float inputDb, float outputDb) noexcept
{
    if (std::isfinite (inputDb))
        impl->inputGainDb.store (inputDb);
    if (std::isfinite (outputDb))
        impl->outputGainDb.store (outputDb);
}

template <qv::ResamplingMode mode>
void UnidialAmpDSP<mode>::setClipperIOParams (float inputDb, float outputDb) noexcept
{
    if (std::isfinite (inputDb))
        impl->clipperInputDb.store (inputDb);
    if (std::isfinite (outputDb))
        impl->clipperOutputDb.store (outputDb);
}

template <qv::ResamplingMode mode>
void UnidialAmpDSP<mode>::setPerformanceMode (bool performance) noexcept
{
    impl->requestedPerformance.store (performance);
}

template <qv::ResamplingMode mode>
void UnidialAmpDSP<mode>::setModelChoice (int index) noexcept
{
    if (index >= 0 && index < numEngines)
        impl->requestedEngine.store (index);
}

template <qv::ResamplingMode mode>
float UnidialAmpDSP<mode>::getKnobValue() const noexcept { return impl->knobValue.load(); }
template <qv::ResamplingMode mode>
float UnidialAmpDSP<mode>::getInputGainDb() const noexcept { return impl->inputGainDb.load(); }
template <qv::ResamplingMode mode>
float UnidialAmpDSP<mode>::getOutputGainDb() const noexcept { return impl->outputGainDb.load(); }
template <qv::ResamplingMode mode>
float UnidialAmpDSP<mode>::getClipperInputGainDb() const noexcept { return impl->clipperInputDb.load(); }
template <qv::ResamplingMode mode>
float UnidialAmpDSP<mode>::getClipperOutputGainDb() const noexcept { return impl->clipperOutputDb.load(); }
template <qv::ResamplingMode mode>
bool UnidialAmpDSP<mode>::getPerformanceMode() const noexcept { return impl->requestedPerformance.load(); }
template <qv::ResamplingMode mode>
int UnidialAmpDSP<mode>::getRequestedEngineIndex() const noexcept { return impl->requestedEngine.load(); }
template <qv::ResamplingMode mode>
int UnidialAmpDSP<mode>::getCurrentEngineIndex() const noexcept { return impl->currentEngine; }
template <qv::ResamplingMode mode>
bool UnidialAmpDSP<mode>::areAllModelsLoaded() const noexcept
{
    return std::all_of (impl->engines.begin(), impl->engines.end(),
                        [] (auto* e) { return e->isModelLoaded (false) && e->isModelLoaded (true); });
}
template <qv::ResamplingMode mode>
juce::String UnidialAmpDSP<mode>::getLoadError() const { return impl->loadError; }
template <qv::ResamplingMode mode>
int UnidialAmpDSP<mode>::getMaxModelBlockSize() const noexcept { return impl->maxModelBlockSize; }
template <qv::ResamplingMode mode>
float UnidialAmpDSP<mode>::getSmoothedKnobValue() const noexcept { return impl->knobSmoother.getCurrentValue(); }
template <qv::ResamplingMode mode>
float UnidialAmpDSP<mode>::getFadeGain() const noexcept { return impl->fadeGain.getCurrentValue(); }
template <qv::ResamplingMode mode>
ToneDialEngineBase& UnidialAmpDSP<mode>::getEngine (int index) noexcept
{
    return *impl->engines[(size_t) std::clamp (index, 0, numEngines - 1)];
}
template <qv::ResamplingMode mode>
float UnidialAmpDSP<mode>::softClip (float v) noexcept { return Impl::softClip (v); }

template class UnidialAmpDSP<qv::ResamplingMode::windowedSinc>;
