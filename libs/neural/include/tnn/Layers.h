#pragma once

// Compile-time network layers: LSTM, dense and tanh, for single-sample inference.
// Every layer exposes `outs` (its latest outputs), `forward(const float* ins)` and `reset()`.

#include "tnn/Dispatch.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tnn
{
/** How an LSTM layer corrects for a host rate different from its training rate. Only the
    plain recurrence (a state delay of one sample, which NoInterp gives when prepared with a
    delay of 1) is implemented; the amplifier runs its models at the training rate instead. */
enum class SampleRateCorrectionMode
{
    None = 0,
    NoInterp = 1,
    LinInterp = 2
};

namespace detail
{
    constexpr int roundUpToFour (int n) { return (n + 3) & ~3; }
}

/** LSTM layer with InSize inputs and OutSize hidden units (OutSize a multiple of 4).
    Gate order everywhere is input, forget, cell candidate, output. */
template <typename T, int InSize, int OutSize,
          SampleRateCorrectionMode correctionMode = SampleRateCorrectionMode::None,
          typename MathsProvider = LSTMMathsProvider>
class LSTMLayerT
{
    static_assert (std::is_same_v<T, float>, "only single precision is implemented");
    static_assert (OutSize % 4 == 0, "the hidden size must be a multiple of 4");
    static_assert (InSize >= 1);

public:
    static constexpr int in_size = InSize;
    static constexpr int out_size = OutSize;
    static constexpr int gateSize = 4 * OutSize;
    using Provider = MathsProvider;

    LSTMLayerT() noexcept
    {
        std::fill (std::begin (weights), std::end (weights), 0.0f);
        std::fill (std::begin (bias), std::end (bias), 0.0f);
        reset();
        if (! setIsa (bestAvailableIsa()))
            setIsa (Isa::baseline);
    }

    /** Input kernel, [input][4 * OutSize]. Missing or extra values are ignored. */
    void setWVals (const std::vector<std::vector<T>>& wVals) noexcept
    {
        for (size_t k = 0; k < std::min (wVals.size(), (size_t) InSize); ++k)
            copyRow (wVals[k], weights + k * gateSize);
    }

    /** Recurrent kernel, [hidden unit][4 * OutSize]. */
    void setUVals (const std::vector<std::vector<T>>& uVals) noexcept
    {
        for (size_t k = 0; k < std::min (uVals.size(), (size_t) OutSize); ++k)
            copyRow (uVals[k], weights + (InSize + k) * gateSize);
    }

    /** Bias, [4 * OutSize] (the sum of both bias vectors of a PyTorch LSTM). */
    void setBVals (const std::vector<T>& bVals) noexcept { copyRow (bVals, bias); }

    T getWVal (int input, int gateIndex) const noexcept { return weights[input * gateSize + gateIndex]; }
    T getUVal (int unit, int gateIndex) const noexcept { return weights[(InSize + unit) * gateSize + gateIndex]; }
    T getBVal (int gateIndex) const noexcept { return bias[gateIndex]; }

    /** Prepares the state delay in samples. Only 1, the plain recurrence (the state produced by
        sample n is used by sample n + 1), is supported; returns false for anything else. The
        recurrent state is cleared. */
    bool prepare (int delaySamples) noexcept
    {
        reset();
        return delaySamples == 1;
    }

    /** Clears hidden and cell state. */
    void reset() noexcept
    {
        std::fill (std::begin (outs), std::end (outs), 0.0f);
        std::fill (std::begin (cellState), std::end (cellState), 0.0f);
    }

    /** One time step. Consecutive steps walk the weights in opposite orders (same results). */
    inline void forward (const T* ins) noexcept
    {
        stepFns[reverseNext] (weights, bias, outs, cellState, ins);
        reverseNext ^= 1;
    }

    /** Chooses the code path; false (and no change) if this processor or shape lacks it. */
    bool setIsa (Isa newIsa) noexcept
    {
        switch (newIsa)
        {
            case Isa::baseline:
                return use (Isa::baseline, &detail::LstmKernel<simd::F4, InSize, OutSize, MathsProvider>::step,
                            &detail::LstmKernel<simd::F4, InSize, OutSize, MathsProvider>::stepReversed);
            case Isa::avx2:
                return useCompiled<detail::Avx2Lstm<InSize, OutSize, MathsProvider>> (Isa::avx2);
            case Isa::avx512:
                return useCompiled<detail::Avx512Lstm<InSize, OutSize, MathsProvider>> (Isa::avx512);
        }
        return false;
    }

    Isa getIsa() const noexcept { return isa; }

    const T* getCellState() const noexcept { return cellState; }
    void setState (const T* hidden, const T* cell) noexcept
    {
        std::copy (hidden, hidden + OutSize, outs);
        std::copy (cell, cell + OutSize, cellState);
    }

    // Cache-line aligned like the weights below.
    alignas (64) T outs[(size_t) OutSize];

private:
    static void copyRow (const std::vector<T>& src, float* dst) noexcept
    {
        std::copy_n (src.begin(), std::min (src.size(), (size_t) gateSize), dst);
    }

    bool use (Isa newIsa, detail::LstmStepFn inOrder, detail::LstmStepFn reversed) noexcept
    {
        stepFns[0] = inOrder;
        stepFns[1] = reversed;
        isa = newIsa;
        return true;
    }

    template <typename Compiled>
    bool useCompiled (Isa newIsa) noexcept
    {
        if constexpr (Compiled::available)
            if (isaAvailable (newIsa))
                return use (newIsa, Compiled::step(), Compiled::stepReversed());
        return false;
    }

    // Cache-line aligned, so that no sixteen-lane load of a row straddles two lines (a split load
    // costs two, and the step is bound by its loads).
    alignas (64) float weights[(size_t) ((InSize + OutSize) * gateSize)];
    alignas (64) float bias[(size_t) gateSize];
    alignas (64) float cellState[(size_t) OutSize];
    detail::LstmStepFn stepFns[2] = { nullptr, nullptr };
    int reverseNext = 0;
    Isa isa = Isa::baseline;
};

/** Fully connected layer: outs = W ins + b. */
template <typename T, int InSize, int OutSize>
class DenseT
{
    static_assert (std::is_same_v<T, float>, "only single precision is implemented");

public:
    static constexpr int in_size = InSize;
    static constexpr int out_size = OutSize;

    DenseT() noexcept
    {
        std::fill (std::begin (w), std::end (w), 0.0f);
        std::fill (std::begin (b), std::end (b), 0.0f);
        std::fill (std::begin (outs), std::end (outs), 0.0f);
    }

    /** Weights as [output][input]. Missing values are left as they are. */
    void setWeights (const std::vector<std::vector<T>>& newWeights) noexcept
    {
        for (size_t o = 0; o < std::min (newWeights.size(), (size_t) OutSize); ++o)
            for (size_t i = 0; i < std::min (newWeights[o].size(), (size_t) InSize); ++i)
                weightAt ((int) i, (int) o) = newWeights[o][i];
    }

    void setWeight (int input, int output, T value) noexcept { weightAt (input, output) = value; }
    T getWeight (int input, int output) const noexcept { return const_cast<DenseT*> (this)->weightAt (input, output); }

    void setBias (const T* newBias) noexcept { std::copy (newBias, newBias + OutSize, b); }
    T getBias (int output) const noexcept { return b[output]; }

    void reset() noexcept {}

    inline void forward (const T* ins) noexcept
    {
        using V = simd::F4;

        if constexpr (OutSize == 1)
        {
            // One output: a dot product along the inputs, four partial sums to keep the
            // additions from queueing behind each other.
            V acc[4] = { V (0.0f), V (0.0f), V (0.0f), V (0.0f) };
            int i = 0;
            for (; i + 16 <= InSize; i += 16)
                for (int j = 0; j < 4; ++j)
                    acc[j] = mulAdd (V::load (w + i + 4 * j), V::load (ins + i + 4 * j), acc[j]);
            for (; i + 4 <= InSize; i += 4)
                acc[0] = mulAdd (V::load (w + i), V::load (ins + i), acc[0]);

            float sum = horizontalSum ((acc[0] + acc[1]) + (acc[2] + acc[3]));
            for (; i < InSize; ++i)
                sum += w[i] * ins[i];

            outs[0] = sum + b[0];
        }
        else
        {
            // Several outputs: accumulate whole output vectors, one broadcast input at a time.
            V acc[(size_t) (outPadded / 4)];
            for (int o = 0; o < outPadded; o += 4)
                acc[o / 4] = V::load (b + o);

            for (int i = 0; i < InSize; ++i)
            {
                const V x (ins[i]);
                for (int o = 0; o < outPadded; o += 4)
                    acc[o / 4] = mulAdd (V::load (w + i * outPadded + o), x, acc[o / 4]);
            }

            for (int o = 0; o < outPadded; o += 4)
                acc[o / 4].store (outs + o);
        }
    }

    static constexpr int outPadded = detail::roundUpToFour (OutSize);
    alignas (16) T outs[(size_t) outPadded];

private:
    static constexpr int weightCount = OutSize == 1 ? detail::roundUpToFour (InSize) : InSize * outPadded;

    T& weightAt (int input, int output) noexcept
    {
        if constexpr (OutSize == 1)
            return w[input];
        else
            return w[input * outPadded + output];
    }

    alignas (16) float w[(size_t) weightCount];
    alignas (16) float b[(size_t) outPadded];
};

/** Element-wise tanh with the given activation provider. */
template <typename T, int Size, typename MathsProvider = LSTMMathsProvider>
class TanhActivationT
{
public:
    static constexpr int in_size = Size;
    static constexpr int out_size = Size;

    TanhActivationT() noexcept { std::fill (std::begin (outs), std::end (outs), 0.0f); }

    void reset() noexcept {}

    inline void forward (const T* ins) noexcept
    {
        detail::ActivationKernel<simd::F4, MathsProvider>::tanh (ins, outs, Size);
    }

    alignas (16) T outs[(size_t) detail::roundUpToFour (Size)];
};

template <typename Layer>
struct IsLSTMLayer : std::false_type {};
template <typename T, int I, int O, SampleRateCorrectionMode M, typename P>
struct IsLSTMLayer<LSTMLayerT<T, I, O, M, P>> : std::true_type {};

template <typename Layer>
struct IsDenseLayer : std::false_type {};
template <typename T, int I, int O>
struct IsDenseLayer<DenseT<T, I, O>> : std::true_type {};

template <typename Layer>
struct IsTanhLayer : std::false_type {};
template <typename T, int S, typename P>
struct IsTanhLayer<TanhActivationT<T, S, P>> : std::true_type {};

} // namespace tnn
