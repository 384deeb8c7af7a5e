#pragma once

// The mono neural amplifier: silence gate, input gain, the engine's optional pre-EQ, the
// resampler to the 96 kHz model rate, soft clipper and amplifier engine at the model rate, the
// resampler back, a 5 Hz high-pass, the gate's fade and an output gain. It owns the no-pedal
// engine (index 0) and the 808-pedal engine (index 1). When the engine or the model quality changes
// while playing, the one coming in first runs unheard beside the one playing (45 ms, while its
// recurrent state catches up with the live signal and its DC level is measured), then the output
// blends into it over 80 ms, whatever the block size (see SwitchBlend). Behind the closed gate the
// model heard, or the one asked for, is brought to rest on silence instead, from a cleared state, and
// the chain after it with it: every note after silence starts from the same state, whatever was played
// before, so a change made in silence is complete before the next note, and a render that starts in
// silence is the same whichever sound played before it.

#include <JuceHeader.h>

#include "dsp/amp/ToneDialEngine.h"

#include <memory>

namespace qv
{
/** How the amplifier reaches the model rate; windowed-sinc interpolation is the only way. */
enum class ResamplingMode
{
    windowedSinc = 0
};

/** The four model documents of the amplifier: quality (48-unit) and performance (32-unit)
    models of the no-pedal and of the 808-pedal channel. */
struct AmpModelDocuments
{
    juce::String noPedalQuality, noPedalPerformance;
    juce::String pedalQuality, pedalPerformance;

    /** The documents embedded in the plug-in. A missing resource gives an empty document, which
        the amplifier refuses when it prepares (that engine then stays silent). */
    static AmpModelDocuments fromResources();
};

/** Resource names of the embedded model documents. */
namespace AmpModelResources
{
    inline constexpr const char* noPedalQuality = "Gnarler_NoPedal_lemonjazz103epoch_299esr_0_0144bug_0_00248_json";
    inline constexpr const char* noPedalPerformance = "Gnarler_NoPedal_devoteddew109_size32epoch_444esr_0_0152bug_0_0046_size32_json";
    inline constexpr const char* pedalQuality = "Gnarler_808Pedal_vaguewater67epoch_814esr_0_0114bug_0_00624_json";
    inline constexpr const char* pedalPerformance = "Gnarler_808Pedal_royalblaze87_size32epoch_862esr_0_0121bug_0_00658_size32_json";
} // namespace AmpModelResources
} // namespace qv

/**
    One channel of the neural amplifier, processed in place at the host rate.

    Threads: prepareToPlay, reset and setUnidialParam with jump set run while no block is being
    processed. Every other setter may be called from any thread while audio runs: each stores one
    atomic value that the audio thread picks up at its next block (gains, knob) or model-rate block
    (clipper gains, engine choice, quality). process() never allocates, locks or logs.
*/
template <qv::ResamplingMode mode>
class UnidialAmpDSP
{
public:
    static constexpr double modelSampleRate = 96000.0;
    static constexpr int noPedalEngine = 0;
    static constexpr int pedalEngine = 1;
    static constexpr int numEngines = 2;
    /** Envelope level below which the input counts as silence (2^-23). */
    static constexpr float silenceThreshold = 1.1920929e-7f;

    /** Uses the model documents embedded in the plug-in. */
    UnidialAmpDSP();
    /** Uses the given model documents (tests, tools). */
    explicit UnidialAmpDSP (const qv::AmpModelDocuments& documents);
    ~UnidialAmpDSP();

    /** Loads the models (a document that cannot be used is logged and leaves its engine silent
        rather than throwing), prepares the resampler, filters and gains, and warms the models up.
        The run then starts behind the closed gate with the model heard and the chain after it at rest
        on silence: silence in gives zeros from the first sample, and a first note sounds as a note
        after a long silence does. A maximum block size of 0 or less is treated as a typical block
        size; longer blocks are processed in pieces. Allocates. */
    void prepareToPlay (double sampleRate, int maximumBlockSize);

    /** Clears every state; the gate starts closed, so a silent first block gives zeros at once. */
    void reset();

    /** Processes one channel in place. NaN and infinite input samples are treated as silence. */
    void process (float* samples, int numSamples) noexcept;

    /** The one-knob value 0..1 (the main knob's "Amp-Gain" divided by 10). Without jump it is
        smoothed over 0.1 s; with jump (only while not processing) the engines go there at once. */
    void setUnidialParam (float knob, bool jump);

    /** Input gain (before the pre-EQ) and output gain (end of the chain) in dB, ramped over 0.1 s. */
    void setGainParameters (float inputDb, float outputDb) noexcept;

    /** Gains before and after the soft clipper in dB, applied from the next model-rate block. */
    void setClipperIOParams (float inputDb, float outputDb) noexcept;

    /** true selects the 32-unit (performance) models, false the 48-unit ones. The model coming in
        is warmed on the live signal, then blended in (see SwitchBlend). */
    void setPerformanceMode (bool performance) noexcept;

    /** 0 the no-pedal engine, 1 the 808-pedal engine, switched as the quality is. Other values are
        ignored. */
    void setModelChoice (int index) noexcept;

    //==============================================================================
    float getKnobValue() const noexcept;
    float getInputGainDb() const noexcept;
    float getOutputGainDb() const noexcept;
    float getClipperInputGainDb() const noexcept;
    float getClipperOutputGainDb() const noexcept;
    bool getPerformanceMode() const noexcept;
    int getRequestedEngineIndex() const noexcept;
    /** The engine heard (audio-thread state; read it while not processing). During a switch it is
        the engine being left, until the blend has ended. */
    int getCurrentEngineIndex() const noexcept;
    /** Whether every model of every engine loaded at the last prepare. */
    bool areAllModelsLoaded() const noexcept;
    /** Why the last prepare could not load a model; empty when all loaded. */
    juce::String getLoadError() const;
    /** Largest model-rate block of the current preparation. */
    int getMaxModelBlockSize() const noexcept;
    /** The knob value the model-rate smoother stands at. */
    float getSmoothedKnobValue() const noexcept;
    /** The current gain of the silence fade (1 open, 0 closed). */
    float getFadeGain() const noexcept;

    ToneDialEngineBase& getEngine (int index) noexcept;

    /** The model-rate step alone (soft clipper, knob, engine run and switch blend) on one
        96 kHz block of at most getMaxModelBlockSize() samples; process() calls it through the
        resampler. Exposed for tests and benchmarks. */
    void processModelRateBlock (float* samples, int numSamples) noexcept;

    /** The soft clipper's curve: slope 1 at 0, exactly +-1 for |v| >= 15/14. */
    static float softClip (float v) noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnidialAmpDSP)
};

extern template class UnidialAmpDSP<qv::ResamplingMode::windowedSinc>;
