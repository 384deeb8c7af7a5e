#include "ToneDialProcessor.h"

#include "dsp/delay/MaxonDelayProcessor.h"
#include "dsp/utility/PannerProcessor.h"

ToneDialProcessor::ToneDialProcessor()
    : ToneDialProcessorBase (createParameterLayout())
{
    delayOnParameter = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (qv::MaxonDelayProcessor::DELAY_POWER_ID.getParamID()));
    reverbOnParameter = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (REVERB_ON_ID.getParamID()));
    powerSwitchParameter = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (PLUGIN_BYPASS_INVERSE_ID.getParamID()));
    channelParam = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (CHANNEL_ID.getParamID()));
}

ToneDialProcessor::~ToneDialProcessor()
{
    juce::Logger::writeToLog ("ToneDialProcessor destructor");
}

juce::AudioProcessorEditor* ToneDialProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

TessikProcessorBase::ParameterList ToneDialProcessor::createProductParameters()
{
    auto list = ToneDialProcessorBase::createFamilyParameters();

    addAndConnectFloatParameter (list, MAIN_GAIN_ID, ToneDialParameterRanges::ampGain(), 4.0f);
    addAndConnectChoiceParameterWithName (list, CHANNEL_ID, "Pedal", { "Off", "On" }, 1);
    list.push_back (std::make_unique<juce::AudioParameterBool> (REVERB_ON_ID, "Reverb On", true));
    list.push_back (std::make_unique<juce::AudioParameterFloat> (REVERB_WET_ID, "Reverb Level",
                                                                 juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f), 35.0f));
    list.push_back (std::make_unique<juce::AudioParameterFloat> (REVERB_SIZE_ID, "Reverb Size",
                                                                 juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f), 35.0f));

    for (auto& parameter : qv::MaxonDelayProcessor::getParameters (true))
        list.push_back (std::move (parameter));
    for (auto& parameter : qv::PannerProcessor::getParameters())
        list.push_back (std::move (parameter));

    return list;
}

juce::AudioProcessorValueTreeState::ParameterLayout ToneDialProcessor::createParameterLayout()
{
    // Runs before the base classes exist, so the list comes from the static builders.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (auto& parameter : createProductParameters())
        layout.add (std::move (parameter));
    return layout;
}

void ToneDialProcessor::getChildClassStateInformation (juce::MemoryBlock& destination)
{
    if (auto xml = additionalState.createXml())
        copyXmlToBinary (*xml, destination);
}

void ToneDialProcessor::setChildClassStateInformation (const void* data, int size)
{
    if (auto xml = getXmlFromBinary (data, size))
    {
        auto tree = juce::ValueTree::fromXml (*xml);
        if (tree.isValid())
            additionalState = tree;
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ToneDialProcessor();
}
