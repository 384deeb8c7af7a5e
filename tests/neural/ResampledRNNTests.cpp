/*
 * Checks a recurrent audio network against a plain reference implementation. Random LSTM weights
 * are written out as a JSON model document and loaded with initialise; process then overwrites the
 * audio in place, reading a condition and a gain value per sample. The reference gets the same
 * weights, so the outputs can be compared one by one. Further tests pin down what a non-positive
 * sample count, a reload and a refused document do to the output or the recurrent state.
 */
#include "dsp/amp/ResampledRNN.h"
#include "neural/ReferenceLstm.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using json = nlohmann::json;
using tnn_test::LstmWeights;
using tnn_test::ReferenceLstm;

// The weights are indexed source first and the document destination first, so both matrices are
// transposed here. H = 48 gives 4 * 48 = 192 rows, with 2 input weights and 48 recurrent weights
// in each.
juce::String documentFor (const LstmWeights& lw)
{
    const int H = lw.hidden;
    json ih = json::array(), hh = json::array(), bias = json::array(), zeros = json::array();
    for (int j = 0; j < 4 * H; ++j)
    {
        ih.push_back ({ lw.w[0][(size_t) j], lw.w[1][(size_t) j] });
        json row = json::array();
        for (int k = 0; k < H; ++k)
            row.push_back (lw.u[(size_t) k][(size_t) j]);
        hh.push_back (row);
        // An LSTM in this layout adds its two bias vectors. The weights hold one, so it goes into
        // the hidden-hidden entry and zeros fill the other.
        bias.push_back (lw.b[(size_t) j]);
        zeros.push_back (0.0);
    }

    json doc;
    doc["model_data"] = { { "model", "SimpleRNN" }, { "input_size", 2 }, { "skip", 0 }, { "output_size", 1 },
                          { "unit_type", "LSTM" }, { "num_layers", 1 }, { "hidden_size", H }, { "bias_fl", true },
                          { "sample_rate", 96000 }, { "parameters", { "gain" } } };
    doc["state_dict"] = { { "rec.weight_ih_l0", ih }, { "rec.weight_hh_l0", hh }, { "rec.bias_ih_l0", zeros },
                          { "rec.bias_hh_l0", bias }, { "lin.weight", json::array ({ lw.dense }) },
                          { "lin.bias", json::array ({ lw.denseBias }) } };
    return juce::String (doc.dump());
}

struct Signals
{
    std::vector<float> audio, condition, gain;

    explicit Signals (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            audio.push_back (0.7f * std::sin (0.02f * (float) i));
            condition.push_back ((float) i / (float) n);
            // Rises from 0.5 towards 2, so a gain held over a block would pull the output off the
            // reference. For n = 3000, i = 1500 gives 0.5 + 0.75 = 1.25.
            gain.push_back (0.5f + 1.5f * (float) i / (float) n);
        }
    }
};

template <typename RNN>
void checkAgainstReference (double tolerance)
{
    auto rnn = std::make_unique<RNN>();
    // Read before initialise, which stores the rate it is given, so this checks the default.
    EXPECT_EQ (rnn->modelSampleRate, 96000.0);
    const auto lw = LstmWeights::random (RNN::hidden_size, 9);
    ASSERT_TRUE (rnn->initialise (documentFor (lw), 96000.0));
    rnn->prepare();

    Signals s (3000);
    auto buffer = s.audio;
    rnn->process (buffer.data(), s.condition.data(), s.gain.data(), (int) buffer.size());

    ReferenceLstm ref (lw);
    // The reference carries state between steps, so it is stepped once per sample from the first
    // on. Gain scales the audio before the network; the condition goes in unscaled.
    for (size_t i = 0; i < buffer.size(); ++i)
        ASSERT_NEAR (buffer[i], ref.step (s.audio[i] * s.gain[i], s.condition[i]), tolerance) << "sample " << i;
}

TEST (ResampledRNN, BothModelsFollowTheReferenceNetwork)
{
    checkAgainstReference<ResampledRNN<48, 2, false>> (2.0e-5);
    checkAgainstReference<ResampledRNN<32, 2, true>> (5.0e-3);
}

TEST (ResampledRNN, NonPositiveSampleCountsDoNothing)
{
    auto rnn = std::make_unique<ResampledRNN<32, 2, true>>();
    ASSERT_TRUE (rnn->initialise (documentFor (LstmWeights::random (32, 4)), 96000.0));
    Signals s (64);
    auto buffer = s.audio;
    // A real block first, so that there is a hidden state and an output for a stray update to
    // change.
    rnn->process (buffer.data(), s.condition.data(), s.gain.data(), 64);

    const std::vector<float> hidden (rnn->model.get<0>().outs, rnn->model.get<0>().outs + 32);
    auto untouched = buffer;
    for (int n : { 0, -1, -512 })
    {
        rnn->process (untouched.data(), s.condition.data(), s.gain.data(), n);
        EXPECT_EQ (untouched, buffer);
        EXPECT_EQ (std::vector<float> (rnn->model.get<0>().outs, rnn->model.get<0>().outs + 32), hidden);
    }
}

TEST (ResampledRNN, InitialiseKeepsTheRecurrentStateAndStoresTheRate)
{
    auto rnn = std::make_unique<ResampledRNN<48, 2, false>>();
    ASSERT_TRUE (rnn->initialise (documentFor (LstmWeights::random (48, 1)), 96000.0));
    rnn->prepare();
    Signals s (500);
    auto buffer = s.audio;
    rnn->process (buffer.data(), s.condition.data(), s.gain.data(), 500);

    const std::vector<float> hidden (rnn->model.get<0>().outs, rnn->model.get<0>().outs + 48);
    // Both documents state 96000, so the 44100 expected below has to come from the argument.
    ASSERT_TRUE (rnn->initialise (documentFor (LstmWeights::random (48, 2)), 44100.0));
    EXPECT_EQ (rnn->modelSampleRate, 44100.0);
    EXPECT_EQ (std::vector<float> (rnn->model.get<0>().outs, rnn->model.get<0>().outs + 48), hidden);
}

TEST (ResampledRNN, BadDocumentsAreRefusedAndTheModelStaysSilent)
{
    auto rnn = std::make_unique<ResampledRNN<48, 2, false>>();
    const juce::String documents[] = {
        "",
        "{ not json",
        documentFor (LstmWeights::random (32, 3)), // trained for the other hidden size
        R"({"model_data": {}, "state_dict": {}})",
    };

    for (const auto& doc : documents)
    {
        EXPECT_FALSE (rnn->initialise (doc, 96000.0));
        rnn->prepare();
        Signals s (100);
        auto buffer = s.audio;
        rnn->process (buffer.data(), s.condition.data(), s.gain.data(), 100);
        // The buffer went in holding a sine, so zeros show that process wrote silence instead of
        // leaving the input there.
        for (auto y : buffer)
            ASSERT_EQ (y, 0.0f);
    }
}
} // namespace
