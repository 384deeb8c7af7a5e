#include "ToneDialProcessorBase.h"

ToneDialProcessorBase::ToneDialProcessorBase (juce::AudioProcessorValueTreeState::ParameterLayout layout)
    : TessikProcessorBase (parameters),
      parameters (*this, nullptr, "PARAMETERS", std::move (layout))
{
    juce::Logger::writeToLog ("entering tonedial processor base");

    if (wrapperType == wrapperType_Standalone)
        uiWidth = 1000;

    setLatencySamples (0);
    dspQualityParam = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (DspQualityParamId.getParamID()));
    setUltraQualityOn (true);
    addParameterListeners();
    setDefaultStereoSetting();
    setDefaultUltraQualitySetting();
}

ToneDialProcessorBase::~ToneDialProcessorBase() = default;

TessikProcessorBase::ParameterList ToneDialProcessorBase::createFamilyParameters()
{
    ParameterList list;
    addAndConnectFloatParameter (list, INPUT_GAIN_ID, ToneDialParameterRanges::inputVolume(), 0.0f);
    addAndConnectFloatParameter (list, OUTPUT_GAIN_ID, ToneDialParameterRanges::outputVolume(), 0.0f);
    addAndConnectBoolParameter (list, GATE_ON_ID, true);
    addAndConnectFloatParameter (list, GATE_THRESHOLD_ID, ToneDialParameterRanges::gateThreshold(), -60.0f);
    addAndConnectBoolParameterWithCustomNames (list, PLUGIN_BYPASS_INVERSE_ID, "Power", true, "Power", "On", "Off");

    for (auto& parameter : TessikProcessorBase::createBaseParameters())
        list.push_back (std::move (parameter));

    return list;
}

void ToneDialProcessorBase::setDefaultStereoSetting()
{
    TessikProcessorBase::setDefaultStereoSetting();
}

void ToneDialProcessorBase::setDefaultUltraQualitySetting()
{
    setUltraQualityOn (true);
}

//==============================================================================
void ToneDialProcessorBase::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    setupSpec (sampleRate, (juce::uint32) juce::jmax (1, maximumExpectedSamplesPerBlock), (juce::uint32) getMaxChannels());
}

void ToneDialProcessorBase::releaseResources()
{
}

void ToneDialProcessorBase::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // One input widened to two outputs: the host hands us the second channel uninitialised.
    if (getTotalNumInputChannels() == 1 && buffer.getNumChannels() >= 2)
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());

    for (int ch = getTotalNumOutputChannels(); ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
}

//==============================================================================
void ToneDialProcessorBase::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement root ("ToneDialState");
    root.setAttribute ("versionNumber", JucePlugin_VersionString);
    root.setAttribute ("uiWidth", uiWidth);

    if (auto parameterXml = parameters.copyState().createXml())
        root.addChildElement (parameterXml.release());

    copyXmlToBinary (root, destData);
}

void ToneDialProcessorBase::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName ("ToneDialState"))
        return;

    uiWidth = xml->getIntAttribute ("uiWidth", 1000);

    if (auto* parameterXml = xml->getChildByName (parameters.state.getType()))
        parameters.replaceState (juce::ValueTree::fromXml (*parameterXml));

    onSetStateUpdate();
}
