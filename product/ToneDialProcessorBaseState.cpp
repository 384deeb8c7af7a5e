// The plug-in state of the family processor: the "ToneDialState" document.
#include "ToneDialProcessorBase.h"

void ToneDialProcessorBase::getStateInformation (juce::MemoryBlock& destData)
{
    juce::Logger::writeToLog ("entering getStateInformation (base tonedial)");

    juce::XmlElement root ("ToneDialState");
    root.setAttribute ("versionNumber", JucePlugin_VersionString);

    if (auto parameterXml = parameters.copyState().createXml())
        root.addChildElement (parameterXml.release());

    root.setAttribute ("uiWidth", uiWidth);
    root.setAttribute ("monoOn", getIsMono() ? 1 : 0);
    root.setAttribute ("cabIrValue", cabIrValue.load());
    root.setAttribute ("ultraQualityOn", getIsUltraQualityOn() ? 1 : 0);
    root.setAttribute ("customIrPath", customIrPath);

    juce::MemoryBlock childState;
    getChildClassStateInformation (childState);
    if (childState.getSize() > 0)
        root.setAttribute ("childState", childState.toBase64Encoding());

    if (auto graphXml = processorGraph->createXml())
        root.addChildElement (graphXml.release());

    copyXmlToBinary (root, destData);
}

void ToneDialProcessorBase::setStateInformation (const void* data, int sizeInBytes)
{
    suspendProcessing (true);

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml != nullptr && xml->hasTagName ("ToneDialState"))
    {
        uiWidth = xml->getIntAttribute ("uiWidth", 1000);
        setMonoOn (xml->getBoolAttribute ("monoOn", true));
        cabIrValue.store (xml->getIntAttribute ("cabIrValue", 0));
        setUltraQualityOn (xml->getBoolAttribute ("ultraQualityOn", true));

        if (auto* parameterXml = xml->getChildByName (parameters.state.getType()))
            parameters.replaceState (juce::ValueTree::fromXml (*parameterXml));

        rewireGraph();
        initializeModules();
        refreshChannelConfig();

        juce::MemoryBlock childState;
        if (childState.fromBase64Encoding (xml->getStringAttribute ("childState")) && childState.getSize() > 0)
            setChildClassStateInformation (childState.getData(), (int) childState.getSize());

        onSetStateUpdate();
    }

    suspendProcessing (false);
}
