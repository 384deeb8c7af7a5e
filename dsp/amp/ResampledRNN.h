#pragma once

// The neural amplifier model: one LSTM layer with two inputs per sample (the guitar sample times
// an input gain, and the conditioning value that follows the knob), 48 or 32 hidden units and a
// linear output. It always runs at its 96 kHz training rate; the resampler in front of it does
// the rate conversion.

#include <JuceHeader.h>

#include "tnn/ModelJson.h"

#include <type_traits>

/** Activation providers of the amplifier models (fast sigmoid and tanh, see the library). */
using LSTMMathsProvider = tnn::LSTMMathsProvider;
using LSTMPerformanceModeMathsProvider = tnn::LSTMPerformanceModeMathsProvider;

/** Reads a model document in the trainer's state-dictionary layout into `model` (an LSTM layer
    of hiddenSize units followed by a one-output dense layer). A malformed or mis-shaped document
    is reported by returning false, with the model's weights left as they were; nothing throws.
    The recurrent state is never touched. */
template <int hiddenSize, typename ModelType>
bool load_model (ModelType& model, const juce::String& modelJson, std::string* error = nullptr)
{
    static_assert (std::decay_t<decltype (model.template get<0>())>::out_size == hiddenSize);
    const auto text = modelJson.toStdString();
    return tnn::loadLstmStateDict (model, std::string_view (text), error);
}

template <int hiddenSize, int numInputs, bool performanceMode>
class ResampledRNN
{
    static_assert (numInputs == 2, "the model takes the gained audio sample and the conditioning value");

public:
    using MathsProvider = std::conditional_t<performanceMode, LSTMPerformanceModeMathsProvider, LSTMMathsProvider>;
    using LSTMLayerType = tnn::LSTMLayerT<float, numInputs, hiddenSize, tnn::SampleRateCorrectionMode::NoInterp, MathsProvider>;
    using DenseLayerType = tnn::DenseT<float, hiddenSize, 1>;
    using ModelType = tnn::ModelT<float, numInputs, 1, LSTMLayerType, DenseLayerType>;

    static constexpr int hidden_size = hiddenSize;

    /** Loads the weights; the recurrent state is kept, so prepare or reset afterwards. Returns
        false (weights unchanged) for a document that does not fit this model. */
    bool initialise (const juce::String& modelJson, double sampleRate)
    {
        modelSampleRate = sampleRate;
        return load_model<hiddenSize> (model, modelJson);
    }

    /** Plain one-sample recurrence with all state cleared (what the engine's prepare does). */
    void prepare() noexcept
    {
        model.template get<0>().prepare (1);
        model.reset();
    }

    /** Clears hidden and cell state. */
    void reset() noexcept { model.reset(); }

    /** Runs the network over numSamples model-rate samples in place: each sample's input is
        (buffer[n] * inputGain[n], condition[n]). Nothing happens for numSamples <= 0. */
    void process (float* buffer, const float* condition, const float* inputGain, int numSamples) noexcept
    {
        float input[(size_t) numInputs];
        for (int n = 0; n < numSamples; ++n)
        {
            input[0] = buffer[n] * inputGain[n];
            input[1] = condition[n];
            buffer[n] = model.forward (input);
        }
    }

    ModelType model;
    double modelSampleRate = 96000.0;
};
