#pragma once

// Model documents of the trained form (a PyTorch LSTM state dictionary) with made-up weights, so
// the amplifier can be tested whatever trained documents the build embeds.

#include <JuceHeader.h>

#include "dsp/amp/UnidialAmpDSP.h"

#include <nlohmann/json.hpp>

#include <random>
#include <string>
#include <vector>

namespace amptest
{
using json = nlohmann::json;

inline json randomMatrix (std::mt19937& rng, int rows, int cols, float scale)
{
    std::uniform_real_distribution<float> dist (-scale, scale);
    json m = json::array();
    for (int r = 0; r < rows; ++r)
    {
        json row = json::array();
        for (int c = 0; c < cols; ++c)
            row.push_back (dist (rng));
        m.push_back (row);
    }
    return m;
}

inline json randomVector (std::mt19937& rng, int size, float scale)
{
    return randomMatrix (rng, 1, size, scale)[0];
}

inline json constantVector (int size, float value)
{
    return json (std::vector<float> ((size_t) size, value));
}

inline json documentFrom (int hiddenSize, json stateDict)
{
    json doc;
    doc["model_data"] = { { "model", "SimpleRNN" }, { "input_size", 2 }, { "skip", 0 }, { "output_size", 1 },
                          { "unit_type", "LSTM" }, { "num_layers", 1 }, { "hidden_size", hiddenSize },
                          { "bias_fl", true }, { "sample_rate", 96000 }, { "parameters", { "gain" } } };
    doc["state_dict"] = std::move (stateDict);
    return doc;
}

/** A stable network with random weights: it reacts to both the audio and the conditioning input. */
inline juce::String randomModel (int hiddenSize, unsigned seed)
{
    std::mt19937 rng (seed);
    const int g = 4 * hiddenSize;
    json sd;
    sd["rec.weight_ih_l0"] = randomMatrix (rng, g, 2, 1.5f);
    sd["rec.weight_hh_l0"] = randomMatrix (rng, g, hiddenSize, 0.8f / std::sqrt ((float) hiddenSize));
    sd["rec.bias_ih_l0"] = randomVector (rng, g, 0.2f);
    sd["rec.bias_hh_l0"] = randomVector (rng, g, 0.2f);
    sd["lin.weight"] = randomMatrix (rng, 1, hiddenSize, 1.0f / std::sqrt ((float) hiddenSize));
    sd["lin.bias"] = json::array ({ 0.01f });
    return juce::String (documentFrom (hiddenSize, sd).dump());
}

/** A network that ignores its input: every weight 0, the output is lin.bias. */
inline juce::String constantModel (int hiddenSize, float output)
{
    const int g = 4 * hiddenSize;
    json sd;
    sd["rec.weight_ih_l0"] = json::array();
    for (int r = 0; r < g; ++r)
        sd["rec.weight_ih_l0"].push_back (constantVector (2, 0.0f));
    sd["rec.weight_hh_l0"] = json::array();
    for (int r = 0; r < g; ++r)
        sd["rec.weight_hh_l0"].push_back (constantVector (hiddenSize, 0.0f));
    sd["rec.bias_ih_l0"] = constantVector (g, 0.0f);
    sd["rec.bias_hh_l0"] = constantVector (g, 0.0f);
    sd["lin.weight"] = json::array ({ constantVector (hiddenSize, 0.0f) });
    sd["lin.bias"] = json::array ({ output });
    return juce::String (documentFrom (hiddenSize, sd).dump());
}

/** A network whose output follows the conditioning value (the knob) alone, at once and with no memory:
    tanh (tanh (condition)). One unit carries it, its input gate open, its forget gate shut and its output gate
    open; the audio input is ignored. A jump of the knob is a step of the model's output. */
inline juce::String conditionFollowingModel (int hiddenSize)
{
    const int g = 4 * hiddenSize;
    json sd;
    sd["rec.weight_ih_l0"] = json::array();
    for (int r = 0; r < g; ++r)
        sd["rec.weight_ih_l0"].push_back (json::array ({ 0.0f, r == 2 * hiddenSize ? 1.0f : 0.0f }));
    sd["rec.weight_hh_l0"] = json::array();
    for (int r = 0; r < g; ++r)
        sd["rec.weight_hh_l0"].push_back (constantVector (hiddenSize, 0.0f));
    auto bias = constantVector (g, 0.0f);
    bias[0] = 20.0f;                   // input gate
    bias[(size_t) hiddenSize] = -20.0f; // forget gate
    bias[(size_t) (3 * hiddenSize)] = 20.0f; // output gate
    sd["rec.bias_ih_l0"] = bias;
    sd["rec.bias_hh_l0"] = constantVector (g, 0.0f);
    auto weights = constantVector (hiddenSize, 0.0f);
    weights[0] = 1.0f;
    sd["lin.weight"] = json::array ({ weights });
    sd["lin.bias"] = json::array ({ 0.0f });
    return juce::String (documentFrom (hiddenSize, sd).dump());
}

/** Four different random networks, one per slot. */
inline qv::AmpModelDocuments randomDocuments (unsigned seed = 1)
{
    return { randomModel (48, seed), randomModel (32, seed + 1), randomModel (48, seed + 2), randomModel (32, seed + 3) };
}

inline qv::AmpModelDocuments constantDocuments (float output)
{
    return { constantModel (48, output), constantModel (32, output), constantModel (48, output), constantModel (32, output) };
}

inline qv::AmpModelDocuments conditionFollowingDocuments()
{
    return { conditionFollowingModel (48), conditionFollowingModel (32), conditionFollowingModel (48), conditionFollowingModel (32) };
}

/** A plucked-string-like test signal: decaying partials restarted every 0.25 s, plus a little noise. */
inline std::vector<float> guitarLikeSignal (double sampleRate, int numSamples, float peak = 0.5f)
{
    std::vector<float> x ((size_t) numSamples);
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const int period = (int) (0.25 * sampleRate);
    for (int n = 0; n < numSamples; ++n)
    {
        const double t = (double) (n % period) / sampleRate;
        const double env = std::exp (-t * 6.0);
        const double s = std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t)
                         + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)
                         + 0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * t);
        x[(size_t) n] = (float) (peak * env * s / 1.75) + 0.001f * noise (rng);
    }
    return x;
}
} // namespace amptest
