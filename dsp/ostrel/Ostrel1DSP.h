#pragma once

#include <memory>
#include <string>
#include <string_view>

/**
    One channel of the cabinet-dynamics stage: a small neural state-trajectory model (two inputs - the
    driven sample and the model's own state - two hidden layers of 16 tanh units, one output) trained at
    96 kHz. Per sample the model returns a state increment, scaled by 96 kHz / host rate and added to the
    state; a first-order low-pass at 0.42 x host rate smooths the new state, which is blended with the input
    by the amount.

    Real-time safe after construction: process() neither allocates nor locks.
*/
class Ostrel1DSP
{
public:
    /** Loads the built-in model document. */
    Ostrel1DSP();

    /** Loads the given model document (the built-in one's form). */
    explicit Ostrel1DSP (std::string_view modelDocument);

    ~Ostrel1DSP();

    /** False when the document could not be read; the stage then passes its input unchanged. */
    bool isModelLoaded() const noexcept;

    /** Why the document could not be read; empty when it was. */
    std::string getLoadError() const;

    void prepareToPlay (double sampleRate) noexcept;
    void process (float* samples, int numSamples) noexcept;

    /** Processes two channels, each with its own stage, exactly as two process() calls would,
        but about twice as fast: the stages' per-sample chains run side by side. */
    static void processPair (Ostrel1DSP& first, float* firstSamples, Ostrel1DSP& second, float* secondSamples, int numSamples) noexcept;
    void reset() noexcept;

    /** Blend of the model state into the signal: 0 the input, 1 the model state alone. Any thread. */
    void setAmount (float newAmount) noexcept;
    float getAmount() const noexcept;

    float getRateRatio() const noexcept;
    float getModelState() const noexcept;

    struct LowPassCoefficients
    {
        float b0, b1, a0, a1;
    };
    LowPassCoefficients getLowPassCoefficients() const noexcept;

    /** The built-in model document's text (empty if it is not embedded). */
    static std::string_view builtInModelDocument() noexcept;

    /** The model's bare output f (input, state), for tests. */
    float evaluateModel (float input, float state) noexcept;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;

    Ostrel1DSP (const Ostrel1DSP&) = delete;
    Ostrel1DSP& operator= (const Ostrel1DSP&) = delete;
};
