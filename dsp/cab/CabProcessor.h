#pragma once

#include <JuceHeader.h>

#include "dsp/base/TessikProcessorModuleBase.h"
#include "dsp/cab/CabinetConvolution.h"
#include "dsp/cab/CustomImpulseResponse.h"
#include "dsp/cab/ImpulseResponseHandover.h"
#include "dsp/cab/ImpulseResponseNormaliser.h"

#include <atomic>
#include <cstdint>
#include <mutex>

/**
    The speaker-cabinet stage: convolves each channel with the chosen impulse response and applies an
    output trim.

    Cabinet choices: 0 modern, 1 no cabinet (the module crossfades to its input), 2 the user's custom
    response, 3 vintage, 4 lead.

    Both channels are convolved with the first channel of the response, by one zero-latency partitioned
    convolution; a new response crossfades in over 0.05 s.

    Threads. Responses are decoded (and optionally trimmed and normalised) off the audio thread: the
    built-in ones in the constructor, a custom one in setExternalImpulseResponse. A small background
    thread keeps one convolution engine per response ready, built for the rate of the last prepareToPlay,
    and replaces those the audio thread has used up. A choice is only ever applied in one place, at the
    start of processBlock (or in prepareToPlay while nothing is processed): there the audio thread takes
    the ready engine and crossfades to it; an engine it is done with goes back to the background thread
    to be freed. setSelectedImpulseResponse only records the request, so it may be called from any thread,
    including the audio thread.
*/
class CabProcessor : public TessikProcessorModuleBase
{
public:
    enum Choice
    {
        modernCab = 0,
        noCab = 1,
        customCab = 2,
        vintageCab = 3,
        leadCab = 4
    };

    static const juce::Identifier convolutionOutId; ///< "convolutionOut": output trim in dB
    static constexpr float defaultTrimDb = 5.0f;
    /** The range of the trim: from silence (-100 dB or less mutes) to the top of the developer panel's slider. */
    static constexpr float minTrimDb = -100.0f, maxTrimDb = 12.0f;
    static constexpr double referenceSampleRate = 96000.0;

    /** The three built-in responses as WAV data with the rate they are used at; the flags say whether the
        module trims and normalises the built-in and the custom responses itself (otherwise the convolution
        normalises them and the output is compensated for the host rate). */
    CabProcessor (const char* ir1Data, int ir1Size, double ir1SampleRate,
                  const char* ir2Data, int ir2Size, double ir2SampleRate,
                  const char* ir3Data, int ir3Size, double ir3SampleRate,
                  bool normaliseBuiltInIrs, bool normaliseCustomIr);

    /** The product's cabinet: the embedded Modern, Vintage and Lead responses at 96 kHz, normalised by the convolution. */
    static std::unique_ptr<CabProcessor> createWithBuiltInCabinets();

    ~CabProcessor() override;

    //==============================================================================
    /** Requests a cabinet choice. Wait-free, any thread. The choice takes effect at the start of the next
        processBlock (or in the next prepareToPlay); loadNow is kept for callers that prepare right after
        and changes nothing, because applying is always the audio side's job. Values outside 0..4 keep the
        current response and switch the bypass off. */
    void setSelectedImpulseResponse (int choice, bool loadNow = false) noexcept;

    /** The last requested choice. */
    int getRequestedImpulseResponse() const noexcept { return requestedChoice.load (std::memory_order_acquire); }

    /** The choice the audio currently uses; it follows the request once the response was handed over. */
    int getAppliedImpulseResponse() const noexcept { return appliedChoice.load (std::memory_order_acquire); }

    /** Replaces the custom response (message thread). It does not select it; if choice 2 is selected the new
        response replaces the sounding one at the next block. At most two channels and the first second
        are kept. Returns false, keeping the previous response, for an empty buffer, a rate outside
        CustomIrLimits or non-finite samples. The caller's buffer is not changed. */
    bool setExternalImpulseResponse (const juce::AudioBuffer<float>& ir, double sampleRate, bool unused = false);

    /** The custom response as it was given (before any normalisation), for saving; empty when none was set. */
    qv::ImpulseResponse getCustomImpulseResponse() const;
    bool hasCustomImpulseResponse() const;

    /** Output trim in dB (message thread); -100 or less mutes. Also stored as the module-state property.
        A value beyond the range is clamped to it; one that is not a finite number is refused (the trim stays). */
    void setTrimDB (float trimDb);

    float getTrimGain() const noexcept { return trimGain.load (std::memory_order_relaxed); }
    float getIrGainCompensation() const noexcept { return irGainCompensation.load (std::memory_order_relaxed); }

    /** Replaces the prepared responses the audio thread has used up; true when it built one. The background
        thread calls this on its own (every few milliseconds after a change, a few times a second at rest);
        callers that need them at once (offline work, tests) may call it. */
    bool prepareImpulseResponses();

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void reset() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

private:
    static constexpr int numSlots = 4; // modern, custom, vintage, lead

    struct Slot
    {
        qv::ImpulseResponse ir;         ///< as used for convolution (normalised when the module does it)
        bool normalisedByModule = false;
    };

    class PreparationThread;

    static int slotForChoice (int choice) noexcept;
    static std::uint32_t nextGeneration() noexcept;

    qv::ImpulseResponse decodeBuiltIn (const char* data, int size, double sampleRate);
    qv::ImpulseResponse normaliseInpulseResponse (juce::AudioBuffer<float> ir, double sampleRate, bool normalise, bool alreadyTrimmed);
    std::unique_ptr<qv::PreparedCabinet> makeEngineLocked (int slot, double rate) const;
    bool refreshPackagesLocked();

    /** The one place a cabinet choice is applied. mayAllocate is true only while nothing is processed. */
    void applyPendingChoice (bool mayAllocate);
    void installEngine (qv::PreparedCabinet* engine, int slot, bool crossfade) noexcept;
    void endCrossfade() noexcept;
    float compensationFor (int choice) const noexcept;
    void processConvolution (juce::AudioBuffer<float>& buffer) noexcept;

    qv::ImpulseResponseNormaliser irNormaliser;
    juce::AudioFormatManager formatManager;

    // Written on non-audio threads under slotMutex; the audio thread reads only slotGeneration.
    mutable std::mutex slotMutex;
    std::array<Slot, numSlots> slots;
    qv::ImpulseResponse customOriginal;
    std::array<std::atomic<std::uint32_t>, numSlots> slotGeneration {}; ///< 0 while a slot is empty

    qv::ImpulseResponseHandover<numSlots, qv::PreparedCabinet> handover;
    std::atomic<double> engineRate { 0.0 }; ///< the rate ready engines are built for; 0 before the first prepare

    const bool normaliseBuiltInIrs;
    const bool normaliseCustomIr;

    std::atomic<int> requestedChoice { modernCab };
    std::atomic<int> appliedChoice { -1 };
    std::atomic<float> trimGain { 1.0f };
    std::atomic<float> irGainCompensation { 1.0f };

    // Audio-side state (the audio thread, or prepareToPlay while nothing is processed).
    int loadedSlot = -1;
    std::uint32_t loadedGeneration = 0;
    double processingSampleRate = 44100.0;
    int preparedBlockSize = 0;
    qv::PreparedCabinet* current = nullptr;  ///< the sounding engine
    qv::PreparedCabinet* previous = nullptr; ///< the engine fading out, while a crossfade runs
    juce::LinearSmoothedValue<float> crossfade;
    juce::AudioBuffer<float> fadingOut;     ///< the outgoing engine's output during a crossfade

    std::unique_ptr<PreparationThread> preparationThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabProcessor)
};
