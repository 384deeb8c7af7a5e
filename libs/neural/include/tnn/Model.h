#pragma once

#include "tnn/Layers.h"

#include <tuple>

namespace tnn
{
/** A sequence of layers run one after the other, one sample at a time. */
template <typename T, int InSize, int OutSize, typename... Layers>
class ModelT
{
    static_assert (sizeof...(Layers) > 0);

public:
    static constexpr int in_size = InSize;
    static constexpr int out_size = OutSize;
    static constexpr size_t numLayers = sizeof...(Layers);

    template <size_t index>
    auto& get() noexcept { return std::get<index> (layers); }

    template <size_t index>
    const auto& get() const noexcept { return std::get<index> (layers); }

    auto& getLayers() noexcept { return layers; }

    /** Clears the state of every layer. */
    void reset() noexcept
    {
        std::apply ([] (auto&... layer) { (layer.reset(), ...); }, layers);
    }

    /** Runs one sample through the network and returns its first output. */
    inline T forward (const T* input) noexcept
    {
        forwardFrom<0> (input);
        return getOutputs()[0];
    }

    const T* getOutputs() const noexcept { return std::get<numLayers - 1> (layers).outs; }

private:
    template <size_t index>
    inline void forwardFrom (const T* input) noexcept
    {
        auto& layer = std::get<index> (layers);
        layer.forward (input);
        if constexpr (index + 1 < numLayers)
            forwardFrom<index + 1> (layer.outs);
    }

    std::tuple<Layers...> layers;
};

/** The amplifier network: an LSTM of hiddenSize units on (gained audio, conditioning value)
    followed by one linear output. */
template <int hiddenSize, typename MathsProvider>
using ConditionedLstmModel = ModelT<float, 2, 1,
                                    LSTMLayerT<float, 2, hiddenSize, SampleRateCorrectionMode::NoInterp, MathsProvider>,
                                    DenseT<float, hiddenSize, 1>>;

} // namespace tnn
