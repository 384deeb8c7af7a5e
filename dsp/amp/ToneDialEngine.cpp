/*
 * Plays one channel through either of two recurrent models, with input gain and conditioning
 * driven by a knob; the equaliser is a separate class. setValue turns the knob into two targets,
 * and process smooths them chunk by chunk, applies the input trim, runs the model, takes off the
 * offset and applies the output trim. initialise comes first, then prepare, which sets the chunk
 * size and warms the models up. comeToRest and process change the same recurrent state and
 * smoothers without a lock, so their calls must not overlap.
 */
#include "dsp/amp/ToneDialEngine.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// The models are settled on this near-silent input before the first real block, so that the
// first block does not start from a state the models never saw while training.
constexpr float warmUpInput = 0.000001f;
constexpr double warmUpSeconds = 0.1;

// Zero when every sample is finite, NaN otherwise (x * 0 is NaN for NaN and infinities).
inline bool allFinite (const float* x, int n) noexcept
{
    // One sum replaces a test per sample. It relies on IEEE arithmetic: a fast-math build may fold
    // x * 0 to 0 and let NaN through.
    float probe = 0.0f;
    for (int i = 0; i < n; ++i)
        probe += x[i] * 0.0f;
    return probe == 0.0f;
}

inline float clampKnob (float knob) noexcept
{
    if (! (knob >= 0.0f)) // also catches NaN
        return 0.0f;
    return std::min (knob, 1.0f);
}

template <int hiddenSize, typename Model>
bool loadInto (Model& model, const juce::String& document, double modelSampleRate, juce::String& error)
{
    // The rate is stored even when loading fails. The error text is written only on failure, so
    // the caller passes in an empty string.
    model.modelSampleRate = modelSampleRate;
    std::string message;

    try
    {
        if (load_model<hiddenSize> (model.model, document, &message))
            return true;
    }
    catch (const std::exception& e)
    {
        message = e.what();
    }

    error = juce::String (hiddenSize) + "-unit model: " + juce::String (message);
    return false;
}
} // namespace

//==============================================================================
template <int Q, int P, int I>
ToneDialEngine<Q, P, I>::ToneDialEngine (const qv::EngineParams& params)
    : inputGainMinDb (params.inputGainMinDb),
      inputGainMaxDb (params.inputGainMaxDb),
      conditionMin (params.conditionMin),
      conditionMax (params.conditionMax),
      inputTrim (qv::decibelsToGain (params.inputTrimDb)),
      outputTrim (qv::decibelsToGain (params.outputTrimDb)),
      dcOffset (params.dcOffset)
{
}

template <int Q, int P, int I>
bool ToneDialEngine<Q, P, I>::initialise (const juce::String& modelDocument, double modelSampleRate)
{
    return initialise (modelDocument, modelDocument, modelSampleRate);
}

template <int Q, int P, int I>
bool ToneDialEngine<Q, P, I>::initialise (const juce::String& model48Document, const juce::String& model32Document, double modelSampleRate)
{
    juce::String qualityError, performanceError;
    // Both loads run even if the first fails, so one model can still play; the two messages are
    // then joined with "; ".
    qualityLoaded = loadInto<Q> (qualityModel, model48Document, modelSampleRate, qualityError);
    performanceLoaded = loadInto<P> (performanceModel, model32Document, modelSampleRate, performanceError);

    lastError = qualityError;
    if (performanceError.isNotEmpty())
        lastError += (lastError.isNotEmpty() ? "; " : "") + performanceError;

    return qualityLoaded && performanceLoaded;
}

template <int Q, int P, int I>
void ToneDialEngine<Q, P, I>::prepare (double sampleRate, int maximumBlockSize)
{
    // A size of 0 also marks an engine that is not prepared: process then writes silence, as its
    // chunk loop could not advance.
    maxBlockSize = std::max (0, maximumBlockSize);

    qualityModel.prepare();
    performanceModel.prepare();
    // The kept rests belong to the weights they were found with and are dropped only here, so
    // prepare has to follow each initialise.
    qualityRest = {};
    performanceRest = {};

    conditionSmoother.prepare (sampleRate, std::max (1, maxBlockSize));
    inputGainSmoother.prepare (sampleRate, std::max (1, maxBlockSize));
    // Starting at the targets rather than ramping to them lets the models settle on the present
    // knob value.
    conditionSmoother.reset (conditionTarget);
    inputGainSmoother.reset (inputGainTarget);

    // A block size of 0 could make no progress through the warm-up: skip it then.
    if (maxBlockSize == 0 || ! (sampleRate > 0.0))
        return;

    std::vector<float> warmUp ((size_t) maxBlockSize);
    // The warm-up runs in whole blocks and may overshoot: at 96 kHz, 9600 samples in blocks of 512
    // take 19 passes, or 9728 samples.
    const int count = (int) (sampleRate * warmUpSeconds);

    for (int done = 0; done < count; done += maxBlockSize)
    {
        conditionSmoother.process (conditionTarget, maxBlockSize);
        inputGainSmoother.process (inputGainTarget, maxBlockSize);
        const float* cond = conditionSmoother.getSmoothedBuffer();
        const float* gain = inputGainSmoother.getSmoothedBuffer();

        if (performanceLoaded)
        {
            // The model writes its output over its input, so the buffer needs refilling for each
            // run.
            std::fill (warmUp.begin(), warmUp.end(), warmUpInput);
            performanceModel.process (warmUp.data(), cond, gain, maxBlockSize);
        }

        if (qualityLoaded)
        {
            std::fill (warmUp.begin(), warmUp.end(), warmUpInput);
            qualityModel.process (warmUp.data(), cond, gain, maxBlockSize);
        }
    }
}

template <int Q, int P, int I>
void ToneDialEngine<Q, P, I>::reset()
{
    qualityModel.reset();
    performanceModel.reset();
    // A search for a rest counts samples from a cleared state and cannot go on after this. A rest
    // already found stays valid, since it depends on weights and conditioning alone.
    qualityRest.left = performanceRest.left = 0;
}

template <int Q, int P, int I>
void ToneDialEngine<Q, P, I>::runModel (bool usePerformanceModel, float* x, int n) noexcept
{
    const float* cond = conditionSmoother.getSmoothedBuffer();
    const float* gain = inputGainSmoother.getSmoothedBuffer();

    // The test picks the flag of the model about to run, so the other model may be missing without
    // any effect here.
    if (usePerformanceModel ? ! performanceLoaded : ! qualityLoaded)
    {
        std::fill_n (x, n, 0.0f);
        return;
    }

    if (usePerformanceModel)
        performanceModel.process (x, cond, gain, n);
    else
        qualityModel.process (x, cond, gain, n);

    // The check covers the whole chunk after the run: one bad sample silences all n, and the next
    // chunk starts from the cleared state.
    if (! allFinite (x, n))
    {
        if (usePerformanceModel)
            performanceModel.reset();
        else
            qualityModel.reset();

        std::fill_n (x, n, 0.0f);
    }
}

template <int Q, int P, int I>
void ToneDialEngine<Q, P, I>::applyTrimsAndOffset (float* x, int n) const noexcept
{
    // The offset is in the model's own output units, so it goes before the trim: 0.5 with offset
    // 0.1 and trim 0.5 gives 0.2, while the reverse order would give 0.15.
    if (dcOffset != 0.0f)
        for (int i = 0; i < n; ++i)
            x[i] -= dcOffset;

    if (outputTrim != 1.0f)
        for (int i = 0; i < n; ++i)
            x[i] *= outputTrim;
}

template <int Q, int P, int I>
void ToneDialEngine<Q, P, I>::process (const tdsp::BufferView<float>& block)
{
    const int numSamples = block.getNumSamples();
    if (block.getNumChannels() < 1 || numSamples <= 0)
        return;

    float* x = block.getWritePointer (0);

    if (maxBlockSize == 0)
    {
        std::fill_n (x, numSamples, 0.0f);
        return;
    }

    // Read once, so a change of mode from another thread takes effect at the next block and not
    // between two chunks.
    const bool usePerformanceModel = getPerfMode();
    // A rest being found is left behind: the model's state is the live signal's now.
    (usePerformanceModel ? performanceRest.left : qualityRest.left) = 0;

    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        // A block may be longer than prepared: with a maximum of 512, 1200 samples run as 512, 512
        // and 176.
        const int n = std::min (maxBlockSize, numSamples - start);
        float* chunk = x + start;

        // The smoothers advance before runModel, which reads their buffers for exactly this chunk.
        conditionSmoother.process (conditionTarget, n);
        inputGainSmoother.process (inputGainTarget, n);

        if (inputTrim != 1.0f)
            for (int i = 0; i < n; ++i)
                chunk[i] *= inputTrim;

        runModel (usePerformanceModel, chunk, n);
        applyTrimsAndOffset (chunk, n);
    }
}

template <int Q, int P, int I>
void ToneDialEngine<Q, P, I>::processBothModels (const tdsp::BufferView<float>& block, const tdsp::BufferView<float>& otherBlock)
{
    // Samples beyond the shorter block are left as they are.
    const int numSamples = std::min (block.getNumSamples(), otherBlock.getNumSamples());
    const bool performance = getPerfMode();
    qualityRest.left = performanceRest.left = 0;

    if (block.getNumChannels() >= 1 && otherBlock.getNumChannels() >= 1 && numSamples > 0)
    {
        float* x = block.getWritePointer (0);
        float* y = otherBlock.getWritePointer (0);

        if (maxBlockSize == 0)
        {
            std::fill_n (x, numSamples, 0.0f);
            std::fill_n (y, numSamples, 0.0f);
        }
        else
        {
            for (int start = 0; start < numSamples; start += maxBlockSize)
            {
                const int n = std::min (maxBlockSize, numSamples - start);

                conditionSmoother.process (conditionTarget, n);
                inputGainSmoother.process (inputGainTarget, n);

                // Each block holds its own copy of the input and is overwritten in place, so the
                // two must not share memory.
                for (auto* chunk : { x + start, y + start })
                    if (inputTrim != 1.0f)
                        for (int i = 0; i < n; ++i)
                            chunk[i] *= inputTrim;

                runModel (performance, x + start, n);
                // The negated flag selects the other model; the smoothers are not advanced again,
                // so both models get the same control values.
                runModel (! performance, y + start, n);
                applyTrimsAndOffset (x + start, n);
                applyTrimsAndOffset (y + start, n);
            }
        }
    }
}

template <int Q, int P, int I>
template <typename Model, typename RestType>
int ToneDialEngine<Q, P, I>::comeToRest (Model& model, bool loaded, RestType& rest, int budget) noexcept
{
    if (! loaded)
        return 0;

    auto& layer = model.model.template get<0>();
    const float condition = conditionSmoother.getCurrentValue();

    // A search goes on only while the conditioning value is exactly the one it began with. If the
    // smoother has moved between calls, it starts over, or the kept rest is used if it fits.
    if (rest.left == 0 || rest.condition != condition)
    {
        if (rest.known && rest.condition == condition)
        {
            layer.setState (rest.hidden, rest.cell);
            rest.left = 0;
            return 0;
        }

        // From a cleared state, so that the rest does not depend on what the model played before.
        model.reset();
        rest.condition = condition;
        rest.known = false;
        // With a budget of 256, successive calls return 704, 448, 192 and 0. A budget of 0 or less
        // clears the model and returns 960.
        rest.left = restingSamples;
    }

    // Silence times any input gain is silence; the conditioning value is the one the model hears now.
    constexpr int chunk = 64;
    // Small fixed arrays on the stack avoid allocation. Conditions and gains stay constant and are
    // filled once, but x is overwritten by each run.
    float x[chunk], conditions[chunk], gains[chunk];
    std::fill_n (conditions, chunk, condition);
    std::fill_n (gains, chunk, inputGainSmoother.getCurrentValue());

    for (int count = std::min (std::max (0, budget), rest.left); count > 0;)
    {
        const int n = std::min (chunk, count);
        std::fill_n (x, n, 0.0f);
        model.process (x, conditions, gains, n);
        if (! allFinite (x, n))
            model.reset();
        count -= n;
        rest.left -= n;
    }

    if (rest.left == 0)
    {
        // The hidden state is the layer's output array; with the cell state it is all that
        // setState needs to bring the model back here without running it.
        std::copy_n (layer.outs, RestType::size, rest.hidden);
        std::copy_n (layer.getCellState(), RestType::size, rest.cell);
        rest.known = true;
    }

    return rest.left;
}

template <int Q, int P, int I>
int ToneDialEngine<Q, P, I>::comeToRest (bool performance, int budget) noexcept
{
    // Model, loaded flag and rest record must belong together, as the record's arrays have the
    // model's hidden size.
    return performance ? comeToRest (performanceModel, performanceLoaded, performanceRest, budget)
                       : comeToRest (qualityModel, qualityLoaded, qualityRest, budget);
}

template <int Q, int P, int I>
float ToneDialEngine<Q, P, I>::outputOnSilence (bool performance) noexcept
{
    // The output layer alone on the present hidden state: at rest, the state a silent sample leaves is the
    // state it found.
    const auto outputOf = [] (auto& model, bool loaded)
    {
        if (! loaded)
            return 0.0f;
        auto& network = model.model;
        // Only the dense layer's output is overwritten; the LSTM layer does not advance.
        network.template get<1>().forward (network.template get<0>().outs);
        return network.template get<1>().outs[0];
    };

    float y = performance ? outputOf (performanceModel, performanceLoaded) : outputOf (qualityModel, qualityLoaded);
    // Treated as a block of one sample, the value gets the same offset and trim as played audio.
    // The input trim plays no part, since silence stays silence.
    applyTrimsAndOffset (&y, 1);
    return y;
}

template <int Q, int P, int I>
void ToneDialEngine<Q, P, I>::setInputGainRange (float minDb, float maxDb)
{
    // The new range is first used by the next setValue; the present target stays as it is. The
    // same holds for setConditionRange.
    inputGainMinDb = minDb;
    inputGainMaxDb = maxDb;
}

template <int Q, int P, int I>
void ToneDialEngine<Q, P, I>::setConditionRange (float min, float max)
{
    conditionMin = min;
    conditionMax = max;
}

template <int Q, int P, int I>
void ToneDialEngine<Q, P, I>::setValue (float knob, bool jump)
{
    const float k = clampKnob (knob);
    conditionTarget = conditionMin + k * (conditionMax - conditionMin);
    // The interpolation is in dB, not in gain: a range of -12 to 12 dB with the knob at 0.75 gives
    // 6 dB, a gain of about 2. Without jump only the targets change, and the smoothers follow as
    // blocks are processed.
    inputGainTarget = qv::decibelsToGain (inputGainMinDb + k * (inputGainMaxDb - inputGainMinDb));

    if (jump)
    {
        conditionSmoother.reset (conditionTarget);
        inputGainSmoother.reset (inputGainTarget);
    }
}

// The member definitions are in this source file, so another combination of sizes needs its own
// instantiation here to link.
template class ToneDialEngine<48, 32, 2>;

//==============================================================================
ToneDialPreEQ::ToneDialPreEQ (const qv::PreEQParams& params)
    : enabled (params.enabled),
      highPassFrequency (params.highPassFrequency)
{
    // Only meaningful values reach the sections; a disabled (all-zero) record keeps the
    // sections at their harmless defaults.
    auto setUp = [] (auto& section, float frequency, float q)
    {
        if (frequency > 0.0f)
            section.setCutoffFrequency (frequency);
        if (q > 0.0f)
            section.setQValue (q);
    };

    setUp (highPass, params.highPassFrequency, params.highPassQ);
    setUp (lowShelf, params.lowShelfFrequency, params.lowShelfQ);
    setUp (highShelf, params.highShelfFrequency, params.highShelfQ);
    setUp (bell, params.bellFrequency, params.bellQ);
    // Gains are set without a test, because 0 dB is a valid setting and gives a gain of 1.
    lowShelf.setGain (qv::decibelsToGain (params.lowShelfGainDb));
    highShelf.setGain (qv::decibelsToGain (params.highShelfGainDb));
    bell.setGain (qv::decibelsToGain (params.bellGainDb));
}

// The block size is ignored: the sections work in place and need no buffer here.
void ToneDialPreEQ::prepare (double sampleRate, int, int numChannels)
{
    highPass.prepare (sampleRate, numChannels);
    lowShelf.prepare (sampleRate, numChannels);
    highShelf.prepare (sampleRate, numChannels);
    bell.prepare (sampleRate, numChannels);
}

void ToneDialPreEQ::reset() noexcept
{
    highPass.reset();
    lowShelf.reset();
    highShelf.reset();
    bell.reset();
}

void ToneDialPreEQ::process (float* samples, int numSamples) noexcept
{
    if (! enabled)
        return;

    // A high-pass has no gain setting that makes it neutral, so a frequency of 0 skips it. The
    // shelves and the bell always run, as a gain of 1 makes them flat.
    if (highPassFrequency > 0.0f)
        highPass.process (samples, numSamples, 0);

    lowShelf.process (samples, numSamples, 0);
    highShelf.process (samples, numSamples, 0);
    bell.process (samples, numSamples, 0);
}
