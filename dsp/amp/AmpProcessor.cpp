/*
 * Runs one mono amplifier DSP per channel and keeps the pair on the same settings, since each
 * setter passes its values to both. The three trims also live in the module state, and control
 * flows both ways: a setter updates the DSPs and then stores the value, while a change of the
 * stored property comes back through valueTreePropertyChanged into the same setter. That loop ends
 * once the stored value no longer changes. Audio is processed in place, channel by channel.
 */
#include "dsp/amp/AmpProcessor.h"

#include "dsp/amp/AmpProcessorEditor.h"

const juce::Identifier AmpProcessor::ampClipperInId ("ampClipperIn");
const juce::Identifier AmpProcessor::ampClipperOutId ("ampClipperOut");
const juce::Identifier AmpProcessor::ampDspOutId ("ampDspOut");

AmpProcessor::AmpProcessor() : AmpProcessor (qv::AmpModelDocuments::fromResources())
{
}

AmpProcessor::AmpProcessor (const qv::AmpModelDocuments& documents)
    : TessikProcessorModuleBase ("Amp", 0, BusesProperties()
                                               .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                               .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      dspChannel0 (documents),
      dspChannel1 (documents)
{
    // The trims share one range, which is registered before the defaults are written below. A
    // request of 20 dB is thus held to 6.
    for (const auto* property : { &ampClipperInId, &ampClipperOutId, &ampDspOutId })
        setPropertyRange (*property, minTrimDb, maxTrimDb);

    setDefaultDevValues();
}

AmpProcessor::~AmpProcessor() = default;

void AmpProcessor::setDefaultDevValues()
{
    // The null argument means no undo manager, so these writes cannot be undone by the user.
    moduleState.setProperty (ampClipperInId, (double) defaultClipperInDb, nullptr);
    moduleState.setProperty (ampClipperOutId, (double) defaultClipperOutDb, nullptr);
    moduleState.setProperty (ampDspOutId, (double) defaultDspOutDb, nullptr);
}

void AmpProcessor::setClipperIOParams (float inDb, float outDb)
{
    juce::Logger::writeToLog ("AmpProcessor::setClipperIOParams: " + juce::String (inDb) + " " + juce::String (outDb));

    // A refused value reaches the DSPs as NaN, which they ignore, and is not written back: writing back
    // re-enters valueTreePropertyChanged, and only finite values in range read back equal and end it.
    const auto in = (float) limitToRange (ampClipperInId, inDb).value_or (std::numeric_limits<double>::quiet_NaN());
    const auto out = (float) limitToRange (ampClipperOutId, outDb).value_or (std::numeric_limits<double>::quiet_NaN());

    dspChannel0.setClipperIOParams (in, out);
    dspChannel1.setClipperIOParams (in, out);

    // Each write that changes a value re-enters this method with the stored pair. Going from (-3,
    // 3) to (-6, 4), the input write sends (-6, 3) to the DSPs and the output write then sends
    // (-6, 4), so the new pair is the last to arrive.
    if (std::isfinite (in))
        moduleState.setProperty (ampClipperInId, in, nullptr);
    if (std::isfinite (out))
        moduleState.setProperty (ampClipperOutId, out, nullptr);
}

void AmpProcessor::setGainParameters (float inDb, float outDb)
{
    juce::Logger::writeToLog ("AmpProcessor::setGainParameters: " + juce::String (inDb) + ", " + juce::String (outDb));

    const auto out = (float) limitToRange (ampDspOutId, outDb).value_or (std::numeric_limits<double>::quiet_NaN());
    dspChannel0.setGainParameters (inDb, out);
    dspChannel1.setGainParameters (inDb, out);

    if (std::isfinite (out))
        moduleState.setProperty (ampDspOutId, out, nullptr);
}

void AmpProcessor::setUnidialParam (float knob, bool jump)
{
    dspChannel0.setUnidialParam (knob, jump);
    dspChannel1.setUnidialParam (knob, jump);
}

void AmpProcessor::setModelChoice (int index) noexcept
{
    dspChannel0.setModelChoice (index);
    dspChannel1.setModelChoice (index);
}

void AmpProcessor::setPerformanceMode (bool performance) noexcept
{
    dspChannel0.setPerformanceMode (performance);
    dspChannel1.setPerformanceMode (performance);
}

void AmpProcessor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == ampClipperInId || property == ampClipperOutId)
    {
        // The setter takes both clipper gains, so a change of one trim sends the other again from
        // the state.
        setClipperIOParams (limitedProperty (ampClipperInId, defaultClipperInDb), limitedProperty (ampClipperOutId, defaultClipperOutDb));
    }
    else if (property == ampDspOutId)
    {
        // The state holds no input gain, so 0 dB is passed for it.
        setGainParameters (0.0f, limitedProperty (ampDspOutId, defaultDspOutDb));
    }
}

void AmpProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    TessikProcessorModuleBase::prepareToPlay (sampleRate, maximumBlockSize);
    // Both DSPs are prepared whatever the channel count, so either can run when a buffer brings
    // its channel.
    dspChannel0.prepareToPlay (sampleRate, maximumBlockSize);
    dspChannel1.prepareToPlay (sampleRate, maximumBlockSize);
}

void AmpProcessor::releaseResources()
{
    // Nothing is freed here; both DSPs are only reset.
    reset();
}

void AmpProcessor::reset()
{
    dspChannel0.reset();
    dspChannel1.reset();
}

void AmpProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (isBypassed())
        return;

    const int numSamples = buffer.getNumSamples();

    // A mono buffer runs only the first DSP, an empty one runs neither, and channels past the
    // second are left as they came.
    if (buffer.getNumChannels() >= 1)
        dspChannel0.process (buffer.getWritePointer (0), numSamples);

    if (buffer.getNumChannels() >= 2)
        dspChannel1.process (buffer.getWritePointer (1), numSamples);
}

juce::AudioProcessorEditor* AmpProcessor::createEditor()
{
    // The caller takes ownership of the editor, as JUCE expects.
    return new AmpProcessorEditor (*this);
}
