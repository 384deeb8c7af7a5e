#pragma once

// One channel sound of the neural amplifier: a pair of conditioned LSTM models of the same
// amplifier channel (a large one for full quality, a small one for performance mode), the
// mapping of the one-knob value to the models' input gain and conditioning value, fixed trims
// and a DC offset. The amplifier DSP owns two of these and runs them at the 96 kHz model rate.

#include <JuceHeader.h>

#include "dsp/amp/ResampledRNN.h"
#include "tdsp/Buffer.h"
#include "tdsp/Gain.h"
#include "tdsp/SmoothedValue.h"
#include "tdsp/StateVariableFilter.h"

#include <atomic>
#include <memory>
#include <tuple>

namespace qv
{
/** How an engine's models take their conditioning input; the knob-conditioned form is the only one. */
enum class ModelParameterizedType
{
    knobConditioned = 0
};

/** Fixed settings of one engine: knob-to-input-gain range (dB), knob-to-conditioning range,
    trims (dB) and the DC offset subtracted after the model. */
struct EngineParams
{
    float inputGainMinDb = 0.0f;
    float inputGainMaxDb = 0.0f;
    float conditionMin = 0.0f;
    float conditionMax = 1.0f;
    float inputTrimDb = 0.0f;
    float outputTrimDb = 0.0f;
    float dcOffset = 0.0f;
};

/** Settings of the optional equaliser in front of an engine. A value-initialised record is
    disabled. */
struct PreEQParams
{
    bool enabled = false;
    float highPassFrequency = 0.0f;
    float highPassQ = 0.0f;
    float lowShelfFrequency = 0.0f;
    float lowShelfGainDb = 0.0f;
    float lowShelfQ = 0.0f;
    float highShelfFrequency = 0.0f;
    float highShelfGainDb = 0.0f;
    float highShelfQ = 0.0f;
    float bellFrequency = 0.0f;
    float bellGainDb = 0.0f;
    float bellQ = 0.0f;
};

/** 10^(dB/20), exactly 0 at or below -100 dB. */
inline float decibelsToGain (float dB) noexcept { return tdsp::decibelsToGain (dB); }
} // namespace qv

/** The interface the amplifier DSP drives its engines through. */
class ToneDialEngineBase
{
public:
    virtual ~ToneDialEngineBase() = default;

    /** Loads the same document into both models. Returns false (and logs nothing) when the
        document does not fit; see getLastError(). */
    virtual bool initialise (const juce::String& modelDocument, double modelSampleRate) = 0;

    /** Loads the quality model from the first document and the performance model from the
        second. Never throws: a document that does not parse or does not fit its model leaves
        that model unloaded (it then outputs silence) and the call returns false. */
    virtual bool initialise (const juce::String& model48Document, const juce::String& model32Document, double modelSampleRate) = 0;

    /** Clears the state, settles the smoothers and warms both models up on near-silence for
        0.1 s. Allocates. */
    virtual void prepare (double sampleRate, int maximumBlockSize) = 0;

    /** true runs the small (performance) model, false the large one. Safe from any thread. */
    virtual void setPerfMode (bool) = 0;
    virtual bool getPerfMode() const noexcept = 0;

    /** Clears the recurrent state of both models. */
    virtual void reset() = 0;

    /** Processes channel 0 of the block in place at the model rate. */
    virtual void process (const tdsp::BufferView<float>& block) = 0;

    /** Runs the current model on `block` and the other model on `otherBlock`, both with the same
        per-sample control values (the smoothers advance once), and leaves the current model as it
        is. Both blocks have the same length. Used while a quality change warms the other model up
        and blends into it. */
    virtual void processBothModels (const tdsp::BufferView<float>& block, const tdsp::BufferView<float>& otherBlock) = 0;

    /** Brings the quality (false) or performance (true) model to rest on silence for the present
        conditioning value: to the state it reaches from a cleared state after restingSamples samples
        of silence, so that the rest is the same whatever the model played before. Runs the model on
        at most `budget` samples (the smoothers do not move) and returns how many it still needs; 0
        means at rest. The last rest found is kept, so that while the knob stays, coming to rest again
        runs nothing. Allocates nothing. */
    virtual int comeToRest (bool performance, int budget) noexcept = 0;

    /** What the model puts out on silence from its present state, trims and offset applied: at
        rest, every sample it plays there. Leaves the recurrent state alone. */
    virtual float outputOnSilence (bool performance) noexcept = 0;

    virtual void setInputGainRange (float minDb, float maxDb) = 0;
    virtual void setConditionRange (float min, float max) = 0;
    virtual void setDcOffset (float) = 0;
    virtual void setInputTrimGainDB (float) = 0;
    virtual void setOutputTrimGainDB (float) = 0;

    /** Maps the knob (0..1) to the models' conditioning value and input gain. With jump the
        smoothed values go there at once, otherwise they ramp over 0.05 s. */
    virtual void setValue (float knob, bool jump) = 0;

    /** Whether the quality (false) or performance (true) model holds weights from a document. */
    virtual bool isModelLoaded (bool performance) const noexcept = 0;
    virtual juce::String getLastError() const = 0;

    /** The per-sample values of the last processed block (for inspection). */
    virtual const float* getConditioningValues() const noexcept = 0;
    virtual const float* getInputGains() const noexcept = 0;
    virtual float getConditioningTarget() const noexcept = 0;
    virtual float getInputGainTarget() const noexcept = 0;
};

template <int qualityHiddenSize, int performanceHiddenSize, int numInputs>
class ToneDialEngine final : public ToneDialEngineBase
{
public:
    using QualityModel = ResampledRNN<qualityHiddenSize, numInputs, false>;
    using PerformanceModel = ResampledRNN<performanceHiddenSize, numInputs, true>;

    explicit ToneDialEngine (const qv::EngineParams& params);

    bool initialise (const juce::String& modelDocument, double modelSampleRate) override;
    bool initialise (const juce::String& model48Document, const juce::String& model32Document, double modelSampleRate) override;
    void prepare (double sampleRate, int maximumBlockSize) override;
    void setPerfMode (bool on) override { performanceMode.store (on, std::memory_order_relaxed); }
    bool getPerfMode() const noexcept override { return performanceMode.load (std::memory_order_relaxed); }
    void reset() override;
    void process (const tdsp::BufferView<float>& block) override;
    void processBothModels (const tdsp::BufferView<float>& block, const tdsp::BufferView<float>& otherBlock) override;
    /** Model-rate samples of silence a model runs to come to rest: the product's models settle
        within about 5 ms from any state, to within 1e-6 of where they stay. */
    static constexpr int restingSamples = 960;

    int comeToRest (bool performance, int budget) noexcept override;
    float outputOnSilence (bool performance) noexcept override;
    void setInputGainRange (float minDb, float maxDb) override;
    void setConditionRange (float min, float max) override;
    void setDcOffset (float offset) override { dcOffset = offset; }
    void setInputTrimGainDB (float dB) override { inputTrim = qv::decibelsToGain (dB); }
    void setOutputTrimGainDB (float dB) override { outputTrim = qv::decibelsToGain (dB); }
    void setValue (float knob, bool jump) override;

    bool isModelLoaded (bool performance) const noexcept override
    {
        return performance ? performanceLoaded : qualityLoaded;
    }
    juce::String getLastError() const override { return lastError; }

    const float* getConditioningValues() const noexcept override { return conditionSmoother.getSmoothedBuffer(); }
    const float* getInputGains() const noexcept override { return inputGainSmoother.getSmoothedBuffer(); }
    float getConditioningTarget() const noexcept override { return conditionTarget; }
    float getInputGainTarget() const noexcept override { return inputGainTarget; }

    QualityModel& getQualityModel() noexcept { return qualityModel; }
    PerformanceModel& getPerformanceModel() noexcept { return performanceModel; }

private:
    // Runs one model over a chunk no longer than the prepared block, with the smoothers' values
    // already computed for it. A model without weights outputs silence; a model whose output
    // stops being finite is reset and its chunk silenced, so it cannot stay poisoned.
    void runModel (bool usePerformanceModel, float* x, int n) noexcept;
    void applyTrimsAndOffset (float* x, int n) const noexcept;

    // A model's rest on silence: the state found for one conditioning value, or being found.
    template <int hiddenSize>
    struct Rest
    {
        static constexpr int size = hiddenSize;
        float condition = 0.0f;
        bool known = false; // hidden and cell hold the rest for `condition`
        int left = 0;       // samples still to run from a cleared state, 0 when no rest is being found
        float hidden[(size_t) hiddenSize] {}, cell[(size_t) hiddenSize] {};
    };

    template <typename Model, typename RestType>
    int comeToRest (Model& model, bool loaded, RestType& rest, int budget) noexcept;

    float conditionTarget = 0.0f;
    float inputGainTarget = 1.0f;
    tdsp::SmoothedBufferValue<float> conditionSmoother;
    tdsp::SmoothedBufferValue<float> inputGainSmoother;
    float inputGainMinDb, inputGainMaxDb;
    float conditionMin, conditionMax;
    float inputTrim, outputTrim;
    float dcOffset;
    std::atomic<bool> performanceMode { false };
    QualityModel qualityModel;
    PerformanceModel performanceModel;
    Rest<qualityHiddenSize> qualityRest;
    Rest<performanceHiddenSize> performanceRest;

    bool qualityLoaded = false, performanceLoaded = false;
    int maxBlockSize = 0;
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToneDialEngine)
};

extern template class ToneDialEngine<48, 32, 2>;

/** The optional equaliser the amplifier DSP runs at the host rate in front of an engine:
    high-pass, low shelf, high shelf and bell, one channel. Disabled for both built-in engines. */
class ToneDialPreEQ
{
public:
    explicit ToneDialPreEQ (const qv::PreEQParams& params);

    void prepare (double sampleRate, int maximumBlockSize, int numChannels);
    void reset() noexcept;
    void process (float* samples, int numSamples) noexcept;
    bool isEnabled() const noexcept { return enabled; }

private:
    bool enabled;
    float highPassFrequency;
    tdsp::HighPassSVF<float> highPass;
    tdsp::LowShelfSVF<float> lowShelf;
    tdsp::HighShelfSVF<float> highShelf;
    tdsp::BellSVF<float> bell;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToneDialPreEQ)
};

namespace qv
{
/** An engine with what its owner needs to load and run it: model rate, the two model
    documents (quality, performance) and the pre-EQ settings. */
using EngineTuple = std::tuple<std::unique_ptr<ToneDialEngineBase>, double, juce::String, juce::String, PreEQParams>;

/** Builds an engine from its settings; loads nothing (the documents are only stored). */
template <int qualityHiddenSize, int performanceHiddenSize, ModelParameterizedType type>
EngineTuple makeEngineWithParamsAndModels (const EngineParams& params,
                                           const juce::String& model48Document,
                                           const juce::String& model32Document,
                                           const PreEQParams& preEQ,
                                           double modelSampleRate)
{
    static_assert (type == ModelParameterizedType::knobConditioned);
    return { std::make_unique<ToneDialEngine<qualityHiddenSize, performanceHiddenSize, 2>> (params),
             modelSampleRate, model48Document, model32Document, preEQ };
}
} // namespace qv
