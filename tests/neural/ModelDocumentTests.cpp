/*
 * Checks the loading of model weights from JSON documents in two layouts, a recurrent state
 * dictionary and a list of dense layers. Each half builds a valid document from random weights,
 * loads it and compares the model with a double-precision computation on the same weights. It then
 * feeds in malformed or mismatched documents and expects each load to fail with a message and
 * leave the model's output unchanged. A further test checks that loading new weights keeps the
 * recurrent state.
 */
#include "neural/ReferenceLstm.h"
#include "tnn/ModelJson.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using json = nlohmann::json;
using tnn_test::LstmWeights;
using tnn_test::ReferenceLstm;

template <int H>
using AmpModel = tnn::ModelT<float, 2, 1,
                             tnn::LSTMLayerT<float, 2, H, tnn::SampleRateCorrectionMode::NoInterp, tnn::LSTMMathsProvider>,
                             tnn::DenseT<float, H, 1>>;

/** A document in the training tool's layout; the two biases split the reference bias. */
json stateDictFor (const LstmWeights& lw)
{
    const int H = lw.hidden;
    json ih = json::array(), hh = json::array(), bih = json::array(), bhh = json::array();
    for (int j = 0; j < 4 * H; ++j)
    {
        // The document has one row per gate value and one column per input, while the reference is
        // indexed by input first, so both weight tables are transposed here.
        ih.push_back ({ lw.w[0][(size_t) j], lw.w[1][(size_t) j] });
        json row = json::array();
        for (int k = 0; k < H; ++k)
            row.push_back (lw.u[(size_t) k][(size_t) j]);
        hh.push_back (row);
        // The loader has to add the two parts: a bias of 0.2 is written as 0.05 and 0.15, so
        // reading only one of them gives a wrong sum.
        bih.push_back (0.25f * lw.b[(size_t) j]);
        bhh.push_back (lw.b[(size_t) j] - 0.25f * lw.b[(size_t) j]);
    }

    json doc;
    doc["model_data"] = { { "model", "SimpleRNN" }, { "input_size", 2 }, { "hidden_size", H }, { "unit_type", "LSTM" } };
    // The dense weight is a matrix with one row, hence the extra array around it; its bias is an
    // array of one number.
    doc["state_dict"] = { { "rec.weight_ih_l0", ih }, { "rec.weight_hh_l0", hh }, { "rec.bias_ih_l0", bih },
                          { "rec.bias_hh_l0", bhh }, { "lin.weight", json::array ({ lw.dense }) },
                          { "lin.bias", json::array ({ lw.denseBias }) } };
    return doc;
}

// Starts from whatever state the model holds and moves it on, so two runs of a recurrent model are
// comparable only after a reset.
template <typename Model>
std::vector<float> run (Model& model, int steps)
{
    std::vector<float> out;
    for (int n = 0; n < steps; ++n)
    {
        const float in[2] = { std::sin (0.05f * (float) n), 0.3f };
        out.push_back (model.forward (in));
    }
    return out;
}

// With random weights, a swapped gate, a transposed matrix or a lost bias part would pull the
// output away from the reference.
TEST (LstmStateDict, PlacesEveryWeightWhereTheReferenceExpectsIt)
{
    const auto lw = LstmWeights::random (48, 21);
    auto model = std::make_unique<AmpModel<48>>();
    std::string error;
    ASSERT_TRUE (tnn::loadLstmStateDict (*model, stateDictFor (lw).dump(), &error)) << error;

    ReferenceLstm ref (lw);
    for (int n = 0; n < 1000; ++n)
    {
        const float in[2] = { std::sin (0.05f * (float) n), 0.3f };
        ASSERT_NEAR (model->forward (in), ref.step (in[0], in[1]), 2.0e-5) << "step " << n;
    }
}

TEST (LstmStateDict, LoadingKeepsTheRecurrentState)
{
    auto model = std::make_unique<AmpModel<16>>();
    const auto first = LstmWeights::random (16, 1), second = LstmWeights::random (16, 2);
    ASSERT_TRUE (tnn::loadLstmStateDictFromJson (*model, stateDictFor (first)));
    // Moves the hidden and cell state away from zero, so that a load which cleared them would be
    // noticed.
    run (*model, 200);

    // Copied out before the second load, because the pointers lead to the layer's live state.
    std::vector<float> h (model->get<0>().outs, model->get<0>().outs + 16);
    std::vector<float> c (model->get<0>().getCellState(), model->get<0>().getCellState() + 16);
    ASSERT_TRUE (tnn::loadLstmStateDictFromJson (*model, stateDictFor (second)));
    EXPECT_EQ (std::vector<float> (model->get<0>().outs, model->get<0>().outs + 16), h);

    // The next sample continues from the kept state with the new weights.
    auto fresh = std::make_unique<AmpModel<16>>();
    ASSERT_TRUE (tnn::loadLstmStateDictFromJson (*fresh, stateDictFor (second)));
    fresh->get<0>().setState (h.data(), c.data());
    const float in[2] = { 0.2f, 0.7f };
    EXPECT_EQ (model->forward (in), fresh->forward (in));
}

TEST (LstmStateDict, RejectsBadDocumentsAndKeepsTheModel)
{
    const auto lw = LstmWeights::random (32, 5);
    const auto good = stateDictFor (lw);

    struct Case
    {
        const char* name;
        std::string text;
    };

    // Edits a copy, so the valid document stays intact for the other cases.
    auto edited = [&] (auto edit)
    {
        json doc = good;
        edit (doc);
        return doc.dump();
    };

    // Sizes follow the 32-unit model: the input table needs 128 rows, so one more makes 129, and a
    // hidden row with one entry removed has 31 of 32. The overflowing number, 1e300, is valid JSON
    // and fits a double but not a float, whose largest value is about 3.4e38.
    const Case cases[] = {
        { "syntax error", good.dump().substr (0, 200) },
        { "empty text", "" },
        { "not an object", "[1, 2, 3]" },
        { "comment", "// trained weights\n" + good.dump() },
        { "missing state_dict", edited ([] (json& d) { d.erase ("state_dict"); }) },
        { "missing key", edited ([] (json& d) { d["state_dict"].erase ("rec.bias_hh_l0"); }) },
        { "non-number element", edited ([] (json& d) { d["state_dict"]["rec.weight_hh_l0"][3][4] = "x"; }) },
        { "null element", edited ([] (json& d) { d["state_dict"]["lin.weight"][0][0] = nullptr; }) },
        { "short row", edited ([] (json& d) { d["state_dict"]["rec.weight_hh_l0"][7].erase (0); }) },
        { "too many rows", edited ([] (json& d) { d["state_dict"]["rec.weight_ih_l0"].push_back ({ 1, 2 }); }) },
        { "three inputs", edited ([] (json& d) { d["state_dict"]["rec.weight_ih_l0"][0].push_back (1); }) },
        { "scalar bias", edited ([] (json& d) { d["state_dict"]["lin.bias"] = 0.5; }) },
        { "overflowing number", edited ([] (json& d) { d["state_dict"]["rec.bias_ih_l0"][0] = 1.0e300; }) },
        { "document of another hidden size", stateDictFor (LstmWeights::random (48, 5)).dump() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto model = std::make_unique<AmpModel<32>>();
        ASSERT_TRUE (tnn::loadLstmStateDictFromJson (*model, good));
        model->reset();
        const auto before = run (*model, 50);

        std::string error;
        EXPECT_FALSE (tnn::loadLstmStateDict (*model, std::string_view (c.text), &error));
        EXPECT_FALSE (error.empty());

        // Goes back to the state that the first 50 steps started from, so equal output shows that
        // the rejected document did not alter the weights in use.
        model->reset();
        EXPECT_EQ (run (*model, 50), before);
    }
}

//==============================================================================
using CabModel = tnn::ModelT<float, 2, 1,
                             tnn::DenseT<float, 2, 16>, tnn::TanhActivationT<float, 16, tnn::LSTMMathsProvider>,
                             tnn::DenseT<float, 16, 16>, tnn::TanhActivationT<float, 16, tnn::LSTMMathsProvider>,
                             tnn::DenseT<float, 16, 1>>;

// Random weights for a 2-16-16-1 network, which it can both write as a document and evaluate in
// double precision, giving the loaded model a separate computation to match.
struct DenseStack
{
    std::vector<std::vector<std::vector<float>>> kernels; // [layer][in][out]
    std::vector<std::vector<float>> biases;

    static DenseStack random (unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> dist (-0.6f, 0.6f);
        DenseStack s;
        // Each layer's input count equals the output count of the one before. Kernel and biases
        // are drawn layer by layer, so a seed gives the same stack again.
        const int shapes[3][2] = { { 2, 16 }, { 16, 16 }, { 16, 1 } };
        for (auto& shape : shapes)
        {
            s.kernels.emplace_back (shape[0], std::vector<float> ((size_t) shape[1]));
            for (auto& row : s.kernels.back())
                for (auto& v : row)
                    v = dist (rng);
            s.biases.emplace_back ((size_t) shape[1]);
            for (auto& v : s.biases.back())
                v = dist (rng);
        }
        return s;
    }

    // The last layer's empty activation name stands for a linear output. In nlohmann::json, a
    // brace list whose entries are all pairs starting with a string becomes an object and others
    // become arrays, so the shape and weights values turn into arrays.
    json document() const
    {
        json layers = json::array();
        const char* activations[] = { "tanh", "tanh", "" };
        for (size_t l = 0; l < 3; ++l)
            layers.push_back ({ { "type", "dense" }, { "activation", activations[l] },
                                { "shape", { nullptr, biases[l].size() } },
                                { "weights", { kernels[l], biases[l] } } });
        return { { "in_shape", { nullptr, 2 } }, { "layers", layers } };
    }

    double forward (double x0, double x1) const
    {
        std::vector<double> v { x0, x1 };
        for (size_t l = 0; l < 3; ++l)
        {
            // Starts from the biases, then adds each input's share; the kernel is indexed by input
            // first, as in the document.
            std::vector<double> next (biases[l].begin(), biases[l].end());
            for (size_t i = 0; i < v.size(); ++i)
                for (size_t o = 0; o < next.size(); ++o)
                    next[o] += kernels[l][i][o] * v[i];
            if (l < 2)
                for (auto& x : next)
                    x = std::tanh (x);
            v = next;
        }
        return v[0];
    }
};

TEST (NetworkDocument, LoadsDenseTanhStackAndMatchesReference)
{
    const auto stack = DenseStack::random (3);
    CabModel model;
    std::string error;
    ASSERT_TRUE (tnn::loadNetworkDocument (model, stack.document().dump(), &error)) << error;

    for (int n = 0; n < 200; ++n)
    {
        // The second input cycles through seven values from -0.6 to 0.6.
        const float in[2] = { 1.5f * std::sin (0.1f * (float) n), 0.2f * (float) (n % 7) - 0.6f };
        EXPECT_NEAR (model.forward (in), stack.forward (in[0], in[1]), 1.0e-5);
    }
}

TEST (NetworkDocument, RejectsDocumentsThatDoNotFitTheModel)
{
    const auto stack = DenseStack::random (4);
    const auto good = stack.document();

    auto edited = [&] (auto edit)
    {
        json doc = good;
        edit (doc);
        return doc.dump();
    };

    // Removing a kernel row leaves 15 of 16 inputs, an added bias makes 2 for 1 output, and
    // repeating the last layer gives four dense layers for a model with three.
    const std::pair<const char*, std::string> cases[] = {
        { "syntax error", "{\"layers\": [" },
        { "no layers", "{}" },
        { "input size", edited ([] (json& d) { d["in_shape"] = { nullptr, 3 }; }) },
        { "missing activation", edited ([] (json& d) { d["layers"][1]["activation"] = ""; }) },
        { "extra activation", edited ([] (json& d) { d["layers"][2]["activation"] = "tanh"; }) },
        { "unknown activation", edited ([] (json& d) { d["layers"][0]["activation"] = "relu"; }) },
        { "wrong type", edited ([] (json& d) { d["layers"][0]["type"] = "conv1d"; }) },
        { "kernel shape", edited ([] (json& d) { d["layers"][1]["weights"][0].erase (0); }) },
        { "bias length", edited ([] (json& d) { d["layers"][2]["weights"][1].push_back (1.0); }) },
        { "extra layer", edited ([] (json& d) { d["layers"].push_back (d["layers"][2]); }) },
        { "missing layer", edited ([] (json& d) { d["layers"].erase (2); }) },
        { "string weight", edited ([] (json& d) { d["layers"][0]["weights"][0][1][3] = "0.5"; }) },
    };

    // One model serves all cases. It has no recurrent state, so the same input must give exactly
    // the same output after each rejected load, without a reset.
    CabModel model;
    ASSERT_TRUE (tnn::loadNetworkDocumentFromJson (model, good));
    const float in[2] = { 0.4f, -0.2f };
    const float before = model.forward (in);

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        std::string error;
        EXPECT_FALSE (tnn::loadNetworkDocument (model, std::string_view (text), &error));
        EXPECT_FALSE (error.empty());
        EXPECT_EQ (model.forward (in), before);
    }
}
} // namespace
