#pragma once

// The app's properties file as tests write it on disk before a start.
#include "modules/QV_core/standalone/TessikStandalonePluginHolder.h"

#include <memory>
#include <utility>
#include <vector>

namespace standalonetest
{
using StoredValue = std::pair<juce::String, juce::String>;

// A document as JUCE's properties file writes one: a VALUE element of each name, holding its text.
inline std::unique_ptr<juce::XmlElement> propertiesDocument (const std::vector<StoredValue>& values)
{
    auto root = std::make_unique<juce::XmlElement> ("PROPERTIES");
    for (const auto& [name, text] : values)
    {
        auto* value = root->createNewChildElement ("VALUE");
        value->setAttribute ("name", name);
        value->setAttribute ("val", text);
    }
    return root;
}

// The values JUCE's properties file reads from a document: each VALUE's element as one line of text, or its text.
inline juce::StringPairArray valuesJuceReads (const juce::XmlElement& document)
{
    juce::StringPairArray values (false);

    for (auto* value : document.getChildWithTagNameIterator ("VALUE"))
        if (const auto name = value->getStringAttribute ("name"); name.isNotEmpty())
            values.set (name, value->getFirstChildElement() != nullptr
                                  ? value->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                  : value->getStringAttribute ("val"));

    return values;
}

// The audio device setup the app stores, with one MIDI input more than the holder takes from the file.
inline void addOversizedDeviceSetup (juce::XmlElement& document)
{
    auto* value = document.createNewChildElement ("VALUE");
    value->setAttribute ("name", "audioSetup");
    auto* setup = value->createNewChildElement ("DEVICESETUP");
    for (int i = 0; i <= juce::TessikStandalonePluginHolder::maxStoredMidiInputs; ++i)
        setup->createNewChildElement ("MIDIINPUT")->setAttribute ("name", "Keys " + juce::String (i));
}
} // namespace standalonetest
