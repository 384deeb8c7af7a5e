// The app's properties file as it lies on disk at start: set aside when JUCE cannot read it safely, its unusable
// values left out; whatever stays is what JUCE's properties file then reads, what the plug-in holder takes from
// it, and what JUCE parses again when it saves, each of which must get through. A file that stays is taken as it
// is at the next start, and one that is not set aside gives JUCE every value it holds.
#include "FuzzHarness.h"

#include "modules/QV_core/processor/Base64Text.h"
#include "modules/QV_core/processor/DocumentValues.h"
#include "modules/QV_core/processor/UntrustedXml.h"
#include "modules/QV_core/standalone/TessikStandaloneFilterApp.h"
#include "standalone/StoredProperties.h"

TESSIK_FUZZ_TARGET (properties_file)
{
    const auto file = tessikfuzz::inputAsFile ("properties", "app.settings", data, size);
    const auto original = qv::parseUntrustedXmlFile (juce::MemoryBlock (data, size), "the input");

    const auto setAside = juce::TessikStandaloneFilterApp::setAsideUnusablePropertiesFile (file);

    if (! file.existsAsFile())
        return 0;

    TESSIK_FUZZ_REQUIRE (juce::TessikStandaloneFilterApp::setAsideUnusablePropertiesFile (file) == juce::File());

    juce::PropertiesFile properties (file, juce::TessikStandaloneFilterApp::propertiesFileOptions());

    // Kept as it is or written again as JUCE writes it: the values JUCE reads are those the input holds (every
    // one of them usable, so each can be written as text).
    if (setAside == juce::File())
    {
        TESSIK_FUZZ_REQUIRE (original != nullptr);
        TESSIK_FUZZ_REQUIRE (properties.getAllProperties() == standalonetest::valuesJuceReads (*original));
    }

    // What the holder and the window read.
    if (auto setup = properties.getXmlValue ("audioSetup"))
    {
        TESSIK_FUZZ_REQUIRE (juce::TessikStandalonePluginHolder::whyDeviceSetupIsUnusable (*setup).isEmpty());
        // The device manager reads the checked numbers with JUCE's own readers.
        juce::TessikStandalonePluginHolder::checkDeviceSetupNumbers (*setup);
        juce::ignoreUnused (setup->getIntAttribute ("audioDeviceBufferSize"), setup->getDoubleAttribute ("audioDeviceRate"));
    }

    juce::MemoryBlock state;
    qv::decodeBase64Text (properties.getValue ("filterState"), juce::TessikStandalonePluginHolder::maxStateBytes, state);
    qv::documentFlag (properties.getValue ("shouldMuteInput"));
    for (const auto* key : { "windowScreenX", "windowScreenY", "windowX", "windowY" })
        qv::documentInteger (properties.getValue (key));

    // JUCE parses every value again as it saves.
    properties.setNeedsToBeSaved (true);
    properties.saveIfNeeded();
    return 0;
}
