/*
 * Runs the signal through an input gain, one neural stage per channel and an output gain. A
 * setting enters as a change of the module tree: valueTreePropertyChanged passes it to setTrimDB
 * or setAmount, which limit it, write the limited value back and hand it on, as atomic gains or to
 * both stages. processDynamics works from those gains and does not read the tree.
 */
#include "dsp/ostrel/Ostrel1Processor.h"

#include "dsp/ostrel/OstrelProcessorEditor.h"

const juce::Identifier Ostrel1Processor::ostrelDriveId { "ostrelDrive" };
const juce::Identifier Ostrel1Processor::ostrelAmountId { "ostrelAmount" };
const juce::Identifier Ostrel1Processor::ostrelOutBoostId { "ostrelOutBoost" };

namespace
{
float decibelsToGainOrSilence (float db)
{
    // At or below -100 dB the gain is exactly 0 rather than a tiny factor; 20 dB gives 10^1 = 10.
    // A NaN fails the comparison too and gives 0.
    return db > -100.0f ? std::pow (10.0f, 0.05f * db) : 0.0f;
}
} // namespace

Ostrel1Processor::Ostrel1Processor()
    : TessikProcessorModuleBase ("Ostrel1", 0, BusesProperties()
                                                   .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                   .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    for (auto& dsp : channelDsps)
        dsp = std::make_unique<Ostrel1DSP>();

    if (! channelDsps[0]->isModelLoaded())
        juce::Logger::writeToLog ("Ostrel1Processor: " + juce::String (channelDsps[0]->getLoadError())
                                  + "; the stage passes its driven input");

    // The ranges are set before the defaults are written, since those writes can lead through
    // valueTreePropertyChanged to limitToRange.
    setPropertyRange (ostrelDriveId, minDriveDb, maxDriveDb);
    setPropertyRange (ostrelAmountId, 0.0, 1.0);
    setPropertyRange (ostrelOutBoostId, minOutBoostDb, maxOutBoostDb);

    setDefaultDevValues();
}

Ostrel1Processor::~Ostrel1Processor()
{
    juce::Logger::writeToLog ("Ostrel1Processor::~Ostrel1Processor()");
    // Weak references to the module turn null here, before its members are destroyed.
    masterReference.clear();
}

void Ostrel1Processor::setDefaultDevValues()
{
    moduleState.setProperty (ostrelDriveId, (double) defaultDriveDb, nullptr);
    moduleState.setProperty (ostrelAmountId, (double) defaultAmount, nullptr);
    moduleState.setProperty (ostrelOutBoostId, (double) defaultOutBoostDb, nullptr);
}

void Ostrel1Processor::setTrimDB (float requestedDriveDb, float requestedOutBoostDb)
{
    juce::Logger::writeToLog ("Ostrel1Processor::setTrimDB: " + juce::String (requestedDriveDb));

    // Only finite values in range are written back: the writes re-enter valueTreePropertyChanged, which
    // calls here with what it reads, and only such values read back equal and end the exchange.
    const auto driveDb = (float) limitToRange (ostrelDriveId, requestedDriveDb).value_or (driveDbInUse);
    const auto outBoostDb = (float) limitToRange (ostrelOutBoostId, requestedOutBoostDb).value_or (outBoostDbInUse);
    driveDbInUse = driveDb;
    outBoostDbInUse = outBoostDb;

    inputGain.store (decibelsToGainOrSilence (driveDb), std::memory_order_relaxed);
    // The drive is taken off again after the model: with 20 dB of drive and 3 dB of boost the
    // gains are 10 and 10^(-17/20), about 0.141, together 1.41 or +3 dB.
    outputGain.store (decibelsToGainOrSilence (outBoostDb - driveDb), std::memory_order_relaxed);

    // The listener call made by the first write still reads the previous out boost from the tree;
    // the second write, from this call's own local value, then settles both gains.
    moduleState.setProperty (ostrelDriveId, (double) driveDb, nullptr);
    moduleState.setProperty (ostrelOutBoostId, (double) outBoostDb, nullptr);
}

void Ostrel1Processor::setAmount (float requestedAmount)
{
    juce::Logger::writeToLog ("Ostrel1Processor::setAmount: " + juce::String (requestedAmount));

    const auto limited = limitToRange (ostrelAmountId, requestedAmount);

    if (! limited)
        return;

    const auto amount = (float) *limited;
    // The listener call made by this write finds the property already equal to its value, so the
    // exchange ends there.
    moduleState.setProperty (ostrelAmountId, (double) amount, nullptr);

    for (auto& dsp : channelDsps)
        dsp->setAmount (amount);
}

void Ostrel1Processor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // The output gain depends on both settings, so a change of either one reads and applies the
    // pair.
    if (property == ostrelDriveId || property == ostrelOutBoostId)
        setTrimDB (limitedProperty (ostrelDriveId, (double) defaultDriveDb), limitedProperty (ostrelOutBoostId, (double) defaultOutBoostDb));
    else if (property == ostrelAmountId)
        setAmount (limitedProperty (ostrelAmountId, (double) defaultAmount));
}

void Ostrel1Processor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    TessikProcessorModuleBase::prepareToPlay (sampleRate, maximumBlockSize);

    for (auto& dsp : channelDsps)
        dsp->prepareToPlay (sampleRate);
}

void Ostrel1Processor::releaseResources()
{
    // The stages themselves are kept, so a later prepareToPlay needs no new model load.
    reset();
}

void Ostrel1Processor::reset()
{
    for (auto& dsp : channelDsps)
        dsp->reset();
}

void Ostrel1Processor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processWithBypassChecks (EffectType::Insert, buffer, [this] (juce::AudioBuffer<float>& b) { processDynamics (b); });
}

void Ostrel1Processor::processDynamics (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto in = inputGain.load (std::memory_order_relaxed);
    const auto out = outputGain.load (std::memory_order_relaxed);

    // A drive of 0 dB gives a gain of exactly 1, which spares the pass over the buffer.
    if (in != 1.0f)
        buffer.applyGain (in);

    // A mono buffer runs through the first stage alone; one without channels skips both calls.
    if (buffer.getNumChannels() > 1)
        Ostrel1DSP::processPair (*channelDsps[0], buffer.getWritePointer (0), *channelDsps[1], buffer.getWritePointer (1), numSamples);
    else if (buffer.getNumChannels() > 0)
        channelDsps[0]->process (buffer.getWritePointer (0), numSamples);

    if (out != 1.0f)
        buffer.applyGain (out);
}

juce::AudioProcessorEditor* Ostrel1Processor::createEditor()
{
    return new OstrelProcessorEditor (*this);
}
