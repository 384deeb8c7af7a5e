#pragma once

#include <JuceHeader.h>

#include "dsp/amp/UnidialAmpDSP.h"
#include "dsp/base/TessikProcessorModuleBase.h"

/**
    The neural amplifier module of the graph (module type id 2): one mono amplifier DSP per
    channel. Its module state keeps three developer trims in dB: "ampClipperIn" and
    "ampClipperOut" (around the soft clipper) and "ampDspOut" (after the amplifier).

    The family processor drives both DSPs: the main knob through setUnidialParam (a tenth of
    "Amp-Gain"), the "Channel" choice through setModelChoice, the quality through
    setPerformanceMode. Either through the DSPs (getDsp) or through the forwarding setters here,
    which reach both. Bypassed (bypass parameter at 0.5 or more) the buffer passes untouched and
    the DSPs keep their state.
*/
class AmpProcessor : public TessikProcessorModuleBase
{
public:
    using DSP = UnidialAmpDSP<qv::ResamplingMode::windowedSinc>;

    static const juce::Identifier ampClipperInId;
    static const juce::Identifier ampClipperOutId;
    static const juce::Identifier ampDspOutId;

    static constexpr float defaultClipperInDb = -3.0f;
    static constexpr float defaultClipperOutDb = 3.0f;
    static constexpr float defaultDspOutDb = 0.0f;
    /** The range of the three trims: from silence to the top of the developer panel's sliders. */
    static constexpr float minTrimDb = -100.0f, maxTrimDb = 6.0f;

    /** With the model documents embedded in the plug-in. */
    AmpProcessor();
    /** With the given model documents (tests, tools). */
    explicit AmpProcessor (const qv::AmpModelDocuments& documents);
    ~AmpProcessor() override;

    /** Writes the module defaults of the three trims into the module state. */
    void setDefaultDevValues();

    /** Clipper input and output gains in dB for both DSPs; stored in the module state. Values beyond the
        trims' range are clamped to it; one that is not a finite number is refused and that gain stays. */
    void setClipperIOParams (float inDb, float outDb);

    /** Input and output gains in dB for both DSPs; only the output gain is stored ("ampDspOut"), limited
        as the clipper gains are. */
    void setGainParameters (float inDb, float outDb);

    /** Forwarded to both DSPs. */
    void setUnidialParam (float knob, bool jump);
    void setModelChoice (int index) noexcept;
    void setPerformanceMode (bool performance) noexcept;

    /** The DSP of channel 0 or 1. */
    DSP& getDsp (int channel) noexcept { return channel == 0 ? dspChannel0 : dspChannel1; }

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    DSP dspChannel0;
    DSP dspChannel1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpProcessor)
};
