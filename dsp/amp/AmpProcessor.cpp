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
    setDefaultDevValues();
}

AmpProcessor::~AmpProcessor() = default;

void AmpProcessor::setDefaultDevValues()
{
    moduleState.setProperty (ampClipperInId, (double) defaultClipperInDb, nullptr);
    moduleState.setProperty (ampClipperOutId, (double) defaultClipperOutDb, nullptr);
    moduleState.setProperty (ampDspOutId, (double) defaultDspOutDb, nullptr);
}

void AmpProcessor::setClipperIOParams (float inDb, float outDb)
{
    juce::Logger::writeToLog ("AmpProcessor::setClipperIOParams: " + juce::String (inDb) + " " + juce::String (outDb));
    dspChannel0.setClipperIOParams (inDb, outDb);
    dspChannel1.setClipperIOParams (inDb, outDb);
    // Writing back re-enters valueTreePropertyChanged once; the second write finds equal values.
    moduleState.setProperty (ampClipperInId, inDb, nullptr);
    moduleState.setProperty (ampClipperOutId, outDb, nullptr);
}

void AmpProcessor::setGainParameters (float inDb, float outDb)
{
    juce::Logger::writeToLog ("AmpProcessor::setGainParameters: " + juce::String (inDb) + ", " + juce::String (outDb));
    dspChannel0.setGainParameters (inDb, outDb);
    dspChannel1.setGainParameters (inDb, outDb);
    moduleState.setProperty (ampDspOutId, outDb, nullptr);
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
        setClipperIOParams ((float) moduleState.getProperty (ampClipperInId, defaultClipperInDb),
                            (float) moduleState.getProperty (ampClipperOutId, defaultClipperOutDb));
    }
    else if (property == ampDspOutId)
    {
        setGainParameters (0.0f, (float) moduleState.getProperty (ampDspOutId, defaultDspOutDb));
    }
}

void AmpProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    TessikProcessorModuleBase::prepareToPlay (sampleRate, maximumBlockSize);
    dspChannel0.prepareToPlay (sampleRate, maximumBlockSize);
    dspChannel1.prepareToPlay (sampleRate, maximumBlockSize);
}

void AmpProcessor::releaseResources()
{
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

    if (buffer.getNumChannels() >= 1)
        dspChannel0.process (buffer.getWritePointer (0), numSamples);

    if (buffer.getNumChannels() >= 2)
        dspChannel1.process (buffer.getWritePointer (1), numSamples);
}

juce::AudioProcessorEditor* AmpProcessor::createEditor()
{
    return new AmpProcessorEditor (*this);
}
