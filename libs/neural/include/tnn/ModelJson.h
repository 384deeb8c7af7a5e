/*
 * Turns a JSON document into the weights of a network whose shape is fixed at compile time. The
 * text entry points parse and hand over to the FromJson ones, which check each weight array's size
 * and finiteness against the layer types. The state-dictionary path gathers its tensors in local
 * storage before the first setter call, while the layer-list path fills a copy of the model and
 * assigns it at the end. In that second path a JSON index and a pending activation pass from layer
 * to layer, so the layers must be visited in order.
 */
#pragma once

// Readers of model documents into compile-time models. Neither throws: a malformed or
// mis-shaped document makes them return false with a message, and the model keeps the
// weights it had before the call.

#include "tnn/Model.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <string_view>
#include <utility>

namespace tnn
{
namespace json_detail
{
    using json = nlohmann::json;

    // Returns false so that a caller can report and leave in one statement. A null error pointer
    // just drops the message, and on success the string is left untouched.
    inline bool fail (std::string* error, std::string message)
    {
        if (error != nullptr)
            *error = std::move (message);
        return false;
    }

    /** A finite number converted to float. */
    inline bool readNumber (const json& j, float& out)
    {
        if (! j.is_number())
            return false;
        // The check comes after the conversion because a valid JSON number can be too large for a
        // float: 1e39 becomes infinity here and is refused.
        out = j.get<float>();
        return std::isfinite (out);
    }

    // Requires exactly size elements. On failure out may already be resized and partly
    // overwritten, so callers must not use it.
    inline bool readVector (const json& j, size_t size, std::vector<float>& out)
    {
        if (! j.is_array() || j.size() != size)
            return false;
        out.resize (size);
        for (size_t i = 0; i < size; ++i)
            if (! readNumber (j[i], out[i]))
                return false;
        return true;
    }

    // Expects an array of row arrays. Each row goes through readVector with the same cols, so a
    // ragged matrix is refused.
    inline bool readMatrix (const json& j, size_t rows, size_t cols, std::vector<std::vector<float>>& out)
    {
        if (! j.is_array() || j.size() != rows)
            return false;
        out.resize (rows);
        for (size_t r = 0; r < rows; ++r)
            if (! readVector (j[r], cols, out[r]))
                return false;
        return true;
    }

    // Takes the column count from the first row, so the other rows must be at least as long, which
    // readMatrix ensures. A 2 x 3 input gives 3 x 2, with m[0][2] landing in t[2][0]; no rows give
    // an empty result.
    inline std::vector<std::vector<float>> transpose (const std::vector<std::vector<float>>& m)
    {
        const size_t rows = m.size();
        const size_t cols = rows > 0 ? m[0].size() : 0;
        std::vector<std::vector<float>> t (cols, std::vector<float> (rows));
        for (size_t r = 0; r < rows; ++r)
            for (size_t c = 0; c < cols; ++c)
                t[c][r] = m[r][c];
        return t;
    }

    inline const json* lookUp (const json& doc, const char* pointer)
    {
        // Only slashes separate the steps of a JSON pointer, so "/state_dict/rec.bias_ih_l0" means
        // the key "rec.bias_ih_l0" inside "state_dict"; the dot belongs to the key. The contains
        // test comes first because at() throws on a missing path.
        const json::json_pointer ptr (pointer);
        return doc.contains (ptr) ? &doc.at (ptr) : nullptr;
    }

    inline bool parse (std::string_view text, json& doc, std::string* error)
    {
        // With exceptions off, a syntax error yields a discarded value instead of a throw, hence
        // the test below.
        doc = json::parse (text.begin(), text.end(), nullptr, /*allow_exceptions*/ false, /*ignore_comments*/ false);
        if (doc.is_discarded())
            return fail (error, "the model document is not valid JSON");
        return true;
    }

    inline std::string layerName (size_t index) { return "layer " + std::to_string (index); }
} // namespace json_detail

//==============================================================================
/** Loads a single-layer LSTM network with one linear output from a PyTorch state dictionary:
    "/state_dict/rec.weight_ih_l0" (4H x In), "rec.weight_hh_l0" (4H x H), "rec.bias_ih_l0",
    "rec.bias_hh_l0" (4H each), "lin.weight" (1 x H) and "lin.bias" (1). Gate blocks are in
    PyTorch's order i, f, g, o, which is the layer's own order. */
template <typename ModelType>
bool loadLstmStateDictFromJson (ModelType& model, const nlohmann::json& doc, std::string* error = nullptr)
{
    using namespace json_detail;

    auto& lstm = model.template get<0>();
    auto& dense = model.template get<1>();
    using LstmType = std::decay_t<decltype (lstm)>;
    static_assert (IsLSTMLayer<LstmType>::value, "the first layer must be an LSTM");
    static_assert (IsDenseLayer<std::decay_t<decltype (dense)>>::value, "the second layer must be dense");

    // The expected shapes come from the layer type, not the document. With H = 8 and In = 2 the
    // input weights must be 32 x 2 and the recurrent ones 32 x 8.
    constexpr size_t H = LstmType::out_size;
    constexpr size_t In = LstmType::in_size;

    // One expected entry and the room for its values; only one of matrix and vector is filled,
    // depending on cols.
    struct Tensor
    {
        const char* pointer;
        size_t rows, cols; // cols 0: a vector
        std::vector<std::vector<float>> matrix;
        std::vector<float> vector;
    };

    // The setter calls below pick entries by position, so reordering this table means changing
    // those indices too.
    Tensor tensors[] = {
        { "/state_dict/rec.weight_ih_l0", 4 * H, In, {}, {} },
        { "/state_dict/rec.weight_hh_l0", 4 * H, H, {}, {} },
        { "/state_dict/rec.bias_ih_l0", 4 * H, 0, {}, {} },
        { "/state_dict/rec.bias_hh_l0", 4 * H, 0, {}, {} },
        { "/state_dict/lin.weight", 1, H, {}, {} },
        { "/state_dict/lin.bias", 1, 0, {}, {} },
    };

    if (! doc.is_object())
        return fail (error, "the model document is not a JSON object");

    // Reads and checks all six entries while the model is still untouched, so a failure at the
    // last one leaves no half-loaded weights.
    for (auto& t : tensors)
    {
        const auto* value = lookUp (doc, t.pointer);
        if (value == nullptr)
            return fail (error, std::string ("missing ") + t.pointer);

        const bool ok = t.cols == 0 ? readVector (*value, t.rows, t.vector)
                                    : readMatrix (*value, t.rows, t.cols, t.matrix);
        if (! ok)
        {
            const auto shape = t.cols == 0 ? std::to_string (t.rows)
                                           : std::to_string (t.rows) + " x " + std::to_string (t.cols);
            return fail (error, std::string (t.pointer) + " is not an array of " + shape + " finite numbers");
        }
    }

    // PyTorch keeps two bias vectors per LSTM, but the layer takes one. Both are added to the same
    // gate sums, so their element-wise total is equivalent: 0.25 and 0.5 become 0.75.
    std::vector<float> bias (4 * H);
    for (size_t i = 0; i < 4 * H; ++i)
        bias[i] = tensors[2].vector[i] + tensors[3].vector[i];

    // From here on there is no failure return. PyTorch stores one row per gate unit, while the
    // setters take one row per input, so 4H x In is turned into In x 4H.
    lstm.setWVals (transpose (tensors[0].matrix));
    lstm.setUVals (transpose (tensors[1].matrix));
    lstm.setBVals (bias);
    // One row of H weights and one bias value are passed, which fits a dense layer with a single
    // output.
    dense.setWeights ({ tensors[4].matrix[0] });
    dense.setBias (tensors[5].vector.data());
    return true;
}

/** The same, from the document's text (strict JSON: no comments). */
template <typename ModelType>
bool loadLstmStateDict (ModelType& model, std::string_view text, std::string* error = nullptr)
{
    nlohmann::json doc;
    if (! json_detail::parse (text, doc, error))
        return false;
    return loadLstmStateDictFromJson (model, doc, error);
}

//==============================================================================
namespace json_detail
{
    // Handles one model layer and leaves its state for the next. For Dense, Tanh, Dense, the first
    // call reads entry 0 and leaves "tanh" pending, the second clears it without reading an entry,
    // and the third reads entry 1.
    template <typename Layer>
    bool loadLayer (Layer& layer, const json& layers, size_t& jsonIndex, std::string& pendingActivation,
                    size_t& pendingSize, std::string* error)
    {
        if constexpr (IsTanhLayer<Layer>::value)
        {
            // A tanh layer has no JSON entry of its own. It must use up the activation left by the
            // layer before it, so a leading tanh or two in a row fail here.
            if (pendingActivation != "tanh")
                return fail (error, "the model has a tanh layer that the document does not describe");
            if (pendingSize != (size_t) Layer::in_size)
                return fail (error, "tanh layer size does not match its dense layer");
            pendingActivation.clear();
            return true;
        }
        else
        {
            // An activation still pending means no tanh layer followed the previous entry, so
            // loading on would silently drop it.
            if (! pendingActivation.empty())
                return fail (error, "activation \"" + pendingActivation + "\" is not part of the model");

            if (jsonIndex >= layers.size())
                return fail (error, "the document has fewer layers than the model");

            const auto& jl = layers[jsonIndex];
            const auto name = layerName (jsonIndex);
            ++jsonIndex;

            // The contains tests must precede the lookups: operator[] on a const object requires
            // the key to exist.
            if (! jl.is_object() || ! jl.contains ("type") || ! jl["type"].is_string()
                || ! jl.contains ("weights") || ! jl["weights"].is_array())
                return fail (error, name + " lacks \"type\" or \"weights\"");

            const auto type = jl["type"].template get<std::string>();
            const auto& weights = jl["weights"];

            std::string activation;
            if (jl.contains ("activation"))
            {
                if (! jl["activation"].is_string())
                    return fail (error, name + ": \"activation\" is not a string");
                activation = jl["activation"].template get<std::string>();
            }

            constexpr size_t in = Layer::in_size, out = Layer::out_size;

            if constexpr (IsDenseLayer<Layer>::value)
            {
                std::vector<std::vector<float>> kernel;
                std::vector<float> bias;
                if (type != "dense")
                    return fail (error, name + " is \"" + type + "\" where the model has a dense layer");
                // The count is tested first so that weights[0] and weights[1] exist. The kernel
                // arrives as in x out and is transposed to the one row per output that setWeights
                // takes.
                if (weights.size() != 2 || ! readMatrix (weights[0], in, out, kernel) || ! readVector (weights[1], out, bias))
                    return fail (error, name + ": dense weights are not " + std::to_string (in) + " x "
                                            + std::to_string (out) + " plus " + std::to_string (out) + " finite numbers");

                layer.setWeights (transpose (kernel));
                layer.setBias (bias.data());
            }
            else
            {
                static_assert (IsLSTMLayer<Layer>::value, "unsupported layer type");
                std::vector<std::vector<float>> w, u;
                std::vector<float> bias;
                if (type != "lstm")
                    return fail (error, name + " is \"" + type + "\" where the model has an LSTM layer");
                if (weights.size() != 3 || ! readMatrix (weights[0], in, 4 * out, w)
                    || ! readMatrix (weights[1], out, 4 * out, u) || ! readVector (weights[2], 4 * out, bias))
                    return fail (error, name + ": LSTM weights do not match the layer's shape");

                // These matrices already have one row per input, so no transpose is needed. The 4
                // * out columns are passed on as they stand and must therefore follow the layer's
                // own gate order.
                layer.setWVals (w);
                layer.setUVals (u);
                layer.setBVals (bias);
            }

            // Any string is stored here, even an unsupported one; it is refused by the next layer
            // or by the check after the walk.
            pendingActivation = activation;
            pendingSize = out;
            return true;
        }
    }
} // namespace json_detail

/** Loads a network document of the form
        { "in_shape": [null, In], "layers": [ { "type": "dense", "activation": "tanh" | "",
          "shape": [null, Out], "weights": [ kernel (In x Out), bias (Out) ] }, ... ] }
    into a model whose layers are the dense (or LSTM) layers of the document, each followed by a
    tanh layer exactly where the document names a "tanh" activation. */
template <typename ModelType>
bool loadNetworkDocumentFromJson (ModelType& model, const nlohmann::json& doc, std::string* error = nullptr)
{
    using namespace json_detail;

    if (! doc.is_object() || ! doc.contains ("layers") || ! doc["layers"].is_array())
        return fail (error, "the document has no \"layers\" array");

    // An absent "in_shape" is accepted, since the first layer's weight shape is checked anyway.
    // Only the last element is compared, and it must be an integer: 2 passes for a two-input
    // model, 2.0 does not.
    if (doc.contains ("in_shape"))
    {
        const auto& shape = doc["in_shape"];
        if (! shape.is_array() || shape.empty() || ! shape.back().is_number_integer()
            || shape.back().template get<long long>() != ModelType::in_size)
            return fail (error, "\"in_shape\" does not match the model's input size");
    }

    const auto& layers = doc["layers"];
    auto candidate = model; // filled completely before it replaces the model
    size_t jsonIndex = 0;
    std::string pendingActivation;
    size_t pendingSize = 0;

    // The && fold runs left to right and stops at the first failure, which keeps that layer's
    // message and the order the shared index and activation depend on.
    const bool ok = std::apply ([&] (auto&... layer)
                                { return (loadLayer (layer, layers, jsonIndex, pendingActivation, pendingSize, error) && ...); },
                                candidate.getLayers());
    if (! ok)
        return false;

    // Catches an activation on the last entry, which has no later layer to refuse it.
    if (! pendingActivation.empty())
        return fail (error, "activation \"" + pendingActivation + "\" is not part of the model");
    // Extra entries are an error: if the model used two of three, jsonIndex is 2 and the load is
    // refused.
    if (jsonIndex != layers.size())
        return fail (error, "the document has more layers than the model");

    model = candidate;
    return true;
}

// The same, from the document's text; a syntax error returns before the model is looked at.
template <typename ModelType>
bool loadNetworkDocument (ModelType& model, std::string_view text, std::string* error = nullptr)
{
    nlohmann::json doc;
    if (! json_detail::parse (text, doc, error))
        return false;
    return loadNetworkDocumentFromJson (model, doc, error);
}

} // namespace tnn
