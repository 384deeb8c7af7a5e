// The plug-in state of the family processor: the "ToneDialState" document, the conversion of documents
// written before it had a version number, and the user's custom impulse response.
//
// Everything read here comes from a host project and is treated as untrusted: a document that cannot be
// read changes nothing, and the parts of a readable one that make no sense fall back to safe values.
#include "ToneDialProcessorBase.h"

#include "dsp/base/TessikProcessorModuleBase.h"
#include "dsp/cab/CabProcessor.h"
#include "dsp/cab/ImpulseResponseData.h"
#include "modules/QV_core/processor/Base64Text.h"
#include "modules/QV_core/processor/DocumentValues.h"
#include "modules/QV_core/processor/MessageThreadCall.h"
#include "modules/QV_core/processor/UntrustedXml.h"

#include <climits>
#include <limits>
#include <map>
#include <sys/stat.h>
#include <unordered_map>

namespace
{
const juce::Identifier rootTag { "ToneDialState" };
const char* const versionNumberAttr = "versionNumber";
const char* const uiWidthAttr = "uiWidth";
const char* const monoOnAttr = "monoOn";
const char* const cabIrValueAttr = "cabIrValue";
const char* const ultraQualityOnAttr = "ultraQualityOn";
const char* const customIrPathAttr = "customIrPath";
const char* const customIrWavDataAttr = "customIrWavData";
const char* const customIrSampleRateAttr = "customIrSampleRate";
const char* const childStateAttr = "childState";

const char* const legacySettingAttrs[] = { uiWidthAttr, monoOnAttr, cabIrValueAttr, ultraQualityOnAttr, customIrPathAttr };

// An old state holds its settings, one "PARAM" per parameter and perhaps a few other elements. A document
// with far more elements is not one of ours, and reading it would keep the host waiting.
constexpr int maxLegacyElements = 1000;

constexpr int defaultUiWidth = 1000;
constexpr int minUiWidth = 81;
constexpr int maxUiWidth = 16384;
constexpr int noCabinet = 1;
constexpr int customCabinet = 2;
constexpr int numCabinetChoices = 5;

// The product's own state is a small document; anything far larger is not one of ours.
constexpr size_t maxChildStateBytes = 1 << 20;

// The largest state we write: the embedded response (one channel, one second at the highest rate, as text),
// the child state and ten module states are well below 8 MB. Anything far larger is not ours, and merely
// reading it as XML would keep the host waiting for seconds with the audio suspended.
constexpr int maxStateBytes = 16 * 1024 * 1024;

// The longest path the system opens (PATH_MAX counts the terminating zero): a longer text is no path.
constexpr size_t maxPathBytes = PATH_MAX - 1;

// The numbers and flags of the root are written in a few characters.
constexpr size_t maxNumberTextBytes = 64;

// Why the document holds a text longer than anything we write there can be; empty when it holds none.
// Such a document is refused as a whole before anything changes: reading, keeping or saving such texts
// again kept hosts waiting for seconds. Only lengths are looked at here, nothing is decoded.
juce::String findOversizedText (const juce::XmlElement& root)
{
    for (const auto* name : { versionNumberAttr, uiWidthAttr, monoOnAttr, cabIrValueAttr, ultraQualityOnAttr, customIrSampleRateAttr })
        if (root.getStringAttribute (name).getNumBytesAsUTF8() > maxNumberTextBytes)
            return juce::String ("\"") + name + "\" is longer than any value of ours";

    if (root.getStringAttribute (customIrPathAttr).getNumBytesAsUTF8() > maxPathBytes)
        return juce::String ("\"") + customIrPathAttr + "\" is longer than any path (" + juce::String ((int) maxPathBytes) + " bytes)";

    for (const auto* name : { customIrWavDataAttr, childStateAttr })
        if (qv::isBase64TextLongerThanDeclared (root.getStringAttribute (name)))
            return juce::String ("\"") + name + "\" holds more text than its declared size needs";

    using Graph = Quillnote::ProcessorGraph;

    if (const auto* graph = root.getChildByName (Graph::graphAttrName))
        for (const auto* filter : graph->getChildWithTagNameIterator (Graph::filterAttrName))
            for (const auto* state : filter->getChildWithTagNameIterator (Graph::stateAttrName))
                if (qv::isBase64TextLongerThanDeclared (state->getAllSubText()))
                    return "a module state holds more text than its declared size needs";

    return {};
}

// Why the document holds binary data that JUCE's tree reader would decode into an allocation of whatever size
// the data declares; empty when it holds none. The document itself (its parameters), each module's state and
// the child state become trees; all are looked at before anything changes, so such a state is refused whole
// rather than half restored. A module state or child state that does not decode or is no XML is left to the
// checks of its own reader, which refuse it without touching the rest.
juce::String findUnsafeBinaryData (const juce::XmlElement& root)
{
    if (const auto check = qv::checkBinaryAttributes (root); check.failed())
        return check.getErrorMessage();

    using Graph = Quillnote::ProcessorGraph;

    if (const auto* graph = root.getChildByName (Graph::graphAttrName))
    {
        for (const auto* filter : graph->getChildWithTagNameIterator (Graph::filterAttrName))
        {
            for (const auto* state : filter->getChildWithTagNameIterator (Graph::stateAttrName))
            {
                juce::MemoryBlock block;
                if (! qv::decodeBase64Text (state->getAllSubText(), Graph::maxModuleStateBytes, block))
                    continue;

                // Read as the modules read their blobs.
                const auto text = juce::MemoryInputStream (block, false).readEntireStreamAsString();
                if (qv::checkUntrustedXml (text).failed())
                    continue;

                if (const auto xml = juce::parseXML (text))
                    if (const auto check = qv::checkBinaryAttributes (*xml); check.failed())
                        return "in a module state, " + check.getErrorMessage();
            }
        }
    }

    juce::MemoryBlock childState;
    if (qv::decodeBase64Text (root.getStringAttribute (childStateAttr), maxChildStateBytes, childState))
        if (const auto xml = qv::untrustedXmlFromBinary (childState.getData(), (int) childState.getSize(), "the product's child state"))
            if (const auto check = qv::checkBinaryAttributes (*xml); check.failed())
                return "in the child state, " + check.getErrorMessage();

    return {};
}

// A whole-number setting of the root: the default when it is missing or is not written as a whole number
// (then logged), never a number JUCE would make of "2.9", "3abc" or "4294967298".
int integerSetting (const juce::XmlElement& root, const char* name, int defaultValue)
{
    if (! root.hasAttribute (name))
        return defaultValue;

    if (const auto value = qv::documentInteger (root.getStringAttribute (name)))
        return *value;

    juce::Logger::writeToLog (juce::String ("Error: \"") + name + "\" in the state is not a whole number, using "
                              + juce::String (defaultValue));
    return defaultValue;
}

// Any finite number of the document; what it must be is checked where it is used.
std::optional<double> anyNumber (const juce::String& text)
{
    return qv::documentNumber (text, std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
}

// Only an absolute path to a regular file (not a directory, device, pipe or socket, which could block or
// never end) of a sane size is opened as an impulse response; the reader checks again on what it opens.
bool isRegularFileOfAcceptableSize (const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;

    struct stat info {};
    if (::stat (path.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;

    return (juce::int64) info.st_size <= qv::CustomIrLimits::maxFileBytes;
}

// A user's impulse-response file with every check of a load: a regular file of sane size, read as WAV only
// (users choose WAV files; nothing else is opened), at most 15 s long.
qv::CustomIrResult readUserImpulseResponse (const juce::String& path)
{
    if (! isRegularFileOfAcceptableSize (path))
        return { qv::CustomIrError::loadFailed, "Error: IR file does not exist", {}, {} };

    return qv::readCustomImpulseResponseFile (juce::File (path));
}

// True when the module keeps its state in the module base's tree, so the base's checked restore applies;
// modules with their own state format (the delay and reverb keep their own parameter trees) check the
// blob themselves in setStateInformation.
bool keepsStateInModuleTree (TessikProcessorModuleBase& module)
{
    juce::MemoryBlock ownState;
    module.getStateInformation (ownState);
    const auto xml = juce::parseXML (ownState.toString());
    return xml != nullptr && xml->getTagName() == module.getModuleState().getType().toString();
}

// JUCE's XML reader quietly accepts a document cut off inside a start tag (it returns the element with
// the attributes read so far), so a truncated blob could reset every setting it lost. JUCE writes '>'
// inside attribute values as an entity, so a complete document ends with a '>' and a cut one does not,
// unless the cut falls right after a tag, which the reader itself refuses as unmatched tags.
bool endsLikeACompleteDocument (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 binaryXmlMagic = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return false;

    const auto declared = (juce::int64) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    auto length = juce::jmin ((juce::int64) sizeInBytes - 8, declared);
    const auto* text = static_cast<const char*> (data) + 8;

    while (length > 0 && (text[length - 1] == 0 || juce::CharacterFunctions::isWhitespace (text[length - 1])))
        --length;

    return length > 0 && text[length - 1] == '>';
}

// Runs a function when leaving the scope, whichever way it is left.
template <typename Function>
struct ScopeExit
{
    ~ScopeExit() { function(); }
    Function function;
};

template <typename Function>
ScopeExit (Function) -> ScopeExit<Function>;
} // namespace

//==============================================================================
void ToneDialProcessorBase::getStateInformation (juce::MemoryBlock& destData)
{
    juce::Logger::writeToLog ("entering getStateInformation (base tonedial)");

    // Hosts save from threads of their own while the message thread may rewire the graph, restore or take a
    // new impulse response: the document is written while none of them is half done.
    const juce::ScopedLock lock (stateLock);

    juce::XmlElement root (rootTag);
    root.setAttribute (versionNumberAttr, JucePlugin_VersionString);

    if (auto parameterXml = parameters.copyState().createXml())
        root.addChildElement (parameterXml.release());

    root.setAttribute (uiWidthAttr, uiWidth.load());
    root.setAttribute (monoOnAttr, wiredMono ? 1 : 0);
    root.setAttribute (cabIrValueAttr, cabIrValue.load());
    root.setAttribute (ultraQualityOnAttr, getIsUltraQualityOn() ? 1 : 0);
    root.setAttribute (customIrPathAttr, customIrPath);
    root.setAttribute (customIrWavDataAttr, audioBufferToBase64 (customIrBuffer, customIrSampleRate));
    root.setAttribute (customIrSampleRateAttr, customIrSampleRate);

    juce::MemoryBlock childState;
    getChildClassStateInformation (childState);
    if (childState.getSize() > 0)
        root.setAttribute (childStateAttr, childState.toBase64Encoding());

    if (auto graphXml = processorGraph->createXml())
        root.addChildElement (graphXml.release());

    copyXmlToBinary (root, destData);
}

void ToneDialProcessorBase::setStateInformation (const void* data, int sizeInBytes)
{
    // The restore replaces module states and rewires the graph, which the message thread's rebuilds and timers read.
    qv::callOnMessageThread ([&] { setStateExclusively (data, sizeInBytes); });
}

void ToneDialProcessorBase::setStateExclusively (const void* data, int sizeInBytes)
{
    juce::Logger::writeToLog ("entering setStateInformation at " + juce::Time::getCurrentTime().toISO8601 (true));
    const juce::ScopedLock lock (stateLock);

    // The host gets silence until the whole state is in place, and processing resumes on every path.
    suspendProcessing (true);
    const ScopeExit resume { [this] { suspendProcessing (false); } };

    if (data == nullptr || sizeInBytes <= 0)
    {
        juce::Logger::writeToLog ("Error: stateXml is null. Can not load state.");
        return;
    }

    if (sizeInBytes > maxStateBytes)
    {
        juce::Logger::writeToLog ("Error: the state is refused: it is " + juce::String (sizeInBytes) + " bytes, more than the "
                                  + juce::String (maxStateBytes) + " any state of ours can take. Can not load state.");
        return;
    }

    auto xml = endsLikeACompleteDocument (data, sizeInBytes) ? qv::untrustedXmlFromBinary (data, sizeInBytes, "the plug-in state") : nullptr;
    if (xml == nullptr)
    {
        juce::Logger::writeToLog ("Error: stateXml is null. Can not load state.");
        return;
    }

    if (const auto whyNot = findOversizedText (*xml); whyNot.isNotEmpty())
    {
        juce::Logger::writeToLog ("Error: the state is refused: " + whyNot + ". Can not load state.");
        return;
    }

    if (const auto whyNot = findUnsafeBinaryData (*xml); whyNot.isNotEmpty())
    {
        juce::Logger::writeToLog ("Error: the state is refused: " + whyNot + ". Can not load state.");
        return;
    }

    if (! xml->hasAttribute (versionNumberAttr))
    {
        juce::Logger::writeToLog ("Loading legacy state");
        xml = setLegacyStateInformation (data, sizeInBytes);
        if (xml == nullptr)
            return;
    }

    if (! xml->hasTagName (rootTag.toString()))
    {
        juce::Logger::writeToLog ("Error: state root is " + xml->getTagName() + ", not " + rootTag.toString());
        return;
    }

    // The editor sizes its window and images from the width; keep it to what a screen can show.
    const auto width = integerSetting (*xml, uiWidthAttr, defaultUiWidth);
    uiWidth = width < minUiWidth || width > maxUiWidth ? defaultUiWidth : width;
    setMonoOn (xml->getBoolAttribute (monoOnAttr, true));

    auto cabinet = integerSetting (*xml, cabIrValueAttr, 0);
    if (! juce::isPositiveAndBelow (cabinet, numCabinetChoices))
    {
        juce::Logger::writeToLog ("Error: unknown cabinet choice " + juce::String (cabinet) + " in the state, using the default");
        cabinet = 0;
    }

    setUltraQualityOn (xml->getBoolAttribute (ultraQualityOnAttr, true));
    customIrPath = xml->getStringAttribute (customIrPathAttr);
    const auto embeddedIr = xml->getStringAttribute (customIrWavDataAttr);
    restoreEmbeddedImpulseResponse (embeddedIr, anyNumber (xml->getStringAttribute (customIrSampleRateAttr)).value_or (0.0));

    if (embeddedIr.isNotEmpty() && customIrBuffer.getNumSamples() == 0 && customIrPath.isNotEmpty())
    {
        // The path names the response that was refused; kept, it would offer a response that is not
        // there and be saved again without it. An old state's unusable file goes the same way.
        juce::Logger::writeToLog ("The path of the refused IR is dropped: " + customIrPath);
        customIrPath.clear();
    }

    if (cabinet == customCabinet && customIrBuffer.getNumSamples() == 0)
    {
        // The custom response is gone or was refused: play no cabinet rather than a response the user
        // did not choose, and let the editor say that the response could not be loaded.
        juce::Logger::writeToLog ("Error: the state selects the custom IR but holds none that can be used");
        cabinet = noCabinet;
        customIrLoadError = true;
    }

    setCabIrValue (cabinet);

    const auto* parametersXml = xml->getChildByName (parameters.state.getType().toString());
    juce::Logger::writeToLog (juce::String ("Loading param tree, found: ") + (parametersXml != nullptr ? "yes" : "no"));
    if (parametersXml != nullptr)
    {
        juce::String whyRefused;
        if (const auto saved = qv::untrustedValueTreeFromXml (*parametersXml, whyRefused); saved.isValid())
            parameters.replaceState (qv::checkedParameterState (saved, parameters));
        else
            juce::Logger::writeToLog ("Error: the saved parameters are refused: " + whyRefused);
    }

    auto* graphXml = xml->getChildByName (Quillnote::ProcessorGraph::graphAttrName);
    juce::Logger::writeToLog (juce::String ("Loading graph state, found: ") + (graphXml != nullptr ? "yes" : "no"));
    if (graphXml != nullptr)
    {
        juce::Logger::writeToLog ("Loading graph state");
        loadGraphState (*graphXml);
    }

    rewireExclusively();
    initializeModules();
    refreshChannelConfig();

    // The child state goes in before the editor is told, so the editor shows the restored child state.
    const auto childText = xml->getStringAttribute (childStateAttr);
    if (childText.isNotEmpty())
    {
        juce::MemoryBlock childState;
        if (qv::decodeBase64Text (childText, maxChildStateBytes, childState) && childState.getSize() > 0)
            setChildClassStateInformation (childState.getData(), (int) childState.getSize());
        else
            juce::Logger::writeToLog ("Error: the child state does not decode");
    }

    onSetStateUpdate();
}

void ToneDialProcessorBase::restoreEmbeddedImpulseResponse (const juce::String& wavData, double sampleRate)
{
    customIrBuffer.setSize (0, 0);
    customIrSampleRate = 0.0;

    if (wavData.isEmpty())
        return;

    if (! ImpulseResponseData::isUsableSampleRate (sampleRate))
    {
        juce::Logger::writeToLog ("Error: the saved IR has an unusable sample rate: " + juce::String (sampleRate));
        return;
    }

    auto decoded = base64ToAudioBuffer (wavData, sampleRate);
    if (decoded.getNumSamples() == 0)
    {
        juce::Logger::writeToLog ("Error: the saved IR was refused");
        return;
    }

    customIrBuffer = std::move (decoded);
    customIrSampleRate = sampleRate;
}

std::unique_ptr<juce::XmlElement> ToneDialProcessorBase::setLegacyStateInformation (const void* data, int sizeInBytes)
{
    const auto old = qv::untrustedXmlFromBinary (data, sizeInBytes, "the old plug-in state");
    if (old == nullptr)
    {
        juce::Logger::writeToLog ("Error: oldStateXml is null. Can not load state.");
        return nullptr;
    }

    int numElements = 0;

    for (auto* child : old->getChildIterator())
    {
        juce::ignoreUnused (child);

        if (++numElements > maxLegacyElements)
        {
            juce::Logger::writeToLog ("Error: the old state holds more than " + juce::String (maxLegacyElements)
                                      + " elements. Can not load state.");
            return nullptr;
        }
    }

    juce::Logger::writeToLog ("old state:" + old->toString());

    // Any root element may be an old state, but one with neither a parameter nor a setting is not one
    // (a cut-off or foreign document often parses as such an element); it must not reset the plug-in.
    const bool hasSettings = std::any_of (std::begin (legacySettingAttrs), std::end (legacySettingAttrs),
                                          [&old] (const char* name) { return old->hasAttribute (name); });
    if (! hasSettings && old->getChildByName ("PARAM") == nullptr)
    {
        juce::Logger::writeToLog ("Error: the old state holds neither parameters nor settings. Can not load state.");
        return nullptr;
    }

    // Only the parameters this processor has are taken, the last entry of each as a restore would apply
    // it, in the order of the live parameters; anything else would only be saved again for ever. The old
    // form wrote a PARAM without a value for 0; one whose value is no number is left out, so that the
    // parameter keeps the value in use.
    std::unordered_map<juce::String, std::optional<double>> oldValues;

    for (auto* child : old->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = child->getStringAttribute ("id");

        if (parameters.getParameter (id) != nullptr)
            oldValues[id] = child->hasAttribute ("value") ? anyNumber (child->getStringAttribute ("value")) : 0.0;
    }

    auto parametersXml = std::make_unique<juce::XmlElement> (parameters.state.getType().toString());
    auto root = std::make_unique<juce::XmlElement> (rootTag);

    for (const auto& live : parameters.state)
    {
        const auto id = live["id"].toString();

        if (const auto found = oldValues.find (id); found != oldValues.end() && found->second.has_value())
        {
            auto* param = parametersXml->createNewChildElement ("PARAM");
            param->setAttribute ("id", id);
            param->setAttribute ("value", *found->second);
        }
    }

    // The old form keeps the quality setting as an attribute only. Restoring the parameters gives every
    // parameter the document does not name the value it had before, which would undo the attribute, so
    // the setting also becomes the quality parameter's saved value.
    if (old->hasAttribute (ultraQualityOnAttr) && parametersXml->getChildByAttribute ("id", DspQualityParamId.getParamID()) == nullptr)
    {
        auto* quality = parametersXml->createNewChildElement ("PARAM");
        quality->setAttribute ("id", DspQualityParamId.getParamID());
        quality->setAttribute ("value", old->getBoolAttribute (ultraQualityOnAttr) ? 1.0 : 0.0);
    }

    root->addChildElement (parametersXml.release());

    // The settings this processor reads; other attributes of the old root would be dropped by the next save anyway.
    for (const auto* name : { uiWidthAttr, monoOnAttr, cabIrValueAttr, ultraQualityOnAttr, customIrPathAttr, childStateAttr })
        if (old->hasAttribute (name))
            root->setAttribute (name, old->getStringAttribute (name));

    if (old->hasAttribute (customIrPathAttr))
    {
        const auto path = old->getStringAttribute (customIrPathAttr);
        const bool customSelected = integerSetting (*root, cabIrValueAttr, 0) == customCabinet;

        // The old form knows the response by its path only; it is read with every check of a user's load.
        if (customSelected)
        {
            if (setCustomIRPath (path))
            {
                root->setAttribute (customIrWavDataAttr, audioBufferToBase64 (customIrBuffer, customIrSampleRate));
                root->setAttribute (customIrSampleRateAttr, customIrSampleRate);
            }
            else
            {
                root->setAttribute (cabIrValueAttr, noCabinet);
            }
        }
        else
        {
            // Another cabinet is chosen, but the response stays on offer as "Custom IR": it is embedded so
            // that choosing it later (also on a machine without the file) plays it, and nothing is loaded
            // now. A file that cannot be used takes its path along, so nothing offers an absent response.
            const auto unselected = readUserImpulseResponse (path);
            if (unselected.ok())
            {
                root->setAttribute (customIrWavDataAttr, audioBufferToBase64 (unselected.ir.samples, unselected.ir.sampleRate));
                root->setAttribute (customIrSampleRateAttr, unselected.ir.sampleRate);
            }
            else
            {
                juce::Logger::writeToLog ("The unselected custom IR of the old state is dropped: " + unselected.message);
                root->removeAttribute (customIrPathAttr);
            }
        }
    }

    juce::Logger::writeToLog ("new state tree: " + root->toString());
    return root;
}

void ToneDialProcessorBase::loadGraphState (juce::XmlElement& graphXml)
{
    if (! graphXml.hasTagName (Quillnote::ProcessorGraph::graphAttrName))
    {
        juce::Logger::writeToLog ("No graph state found in XML");
        return;
    }

    // The saved modules are built in a graph of their own; only their states move into the live modules,
    // whose nodes and connections stay as they are.
    Quillnote::ProcessorGraph savedGraph (*moduleFactory, Quillnote::ProcessorGraph::GuiConfig { true, true, true });
    if (! savedGraph.restoreFromXml (graphXml))
    {
        juce::Logger::writeToLog ("Error: the saved graph was refused, module states are left as they are");
        return;
    }

    const juce::Identifier factoryIdKey { Quillnote::ProcessorGraph::factoryId };

    // Each saved node's own blob, by node id. A live module reads that rather than the temporary module's
    // copy of it: a value the module refuses then keeps the live module's value, not the temporary
    // module's default, and a blob the module refuses as a whole leaves the live module as it was. The
    // graph keeps the first node of an id, and so does this.
    using Graph = Quillnote::ProcessorGraph;
    std::map<juce::uint32, const juce::XmlElement*> savedStates;

    for (const auto* filter : graphXml.getChildWithTagNameIterator (Graph::filterAttrName))
        for (const auto* property : filter->getChildWithTagNameIterator (Graph::propertyAttrName))
            if (property->getStringAttribute (Graph::nameTag) == Graph::nodeId)
                if (const auto uid = qv::documentInteger (property->getStringAttribute (Graph::valueTag)))
                    savedStates.emplace ((juce::uint32) *uid, filter->getChildByName (Graph::stateAttrName));

    for (auto* savedNode : savedGraph.graph.getNodes())
    {
        const auto savedFactoryId = savedNode->properties[factoryIdKey];
        const auto instanceText = savedNode->properties[nodeInstanceId].toString();
        auto* liveNode = processorGraph->graph.getNodeForId (savedNode->nodeID);

        // A saved module only fits the live module of the same node id and the same type.
        if (liveNode == nullptr || ! savedFactoryId.isInt() || (int) liveNode->properties[factoryIdKey] != (int) savedFactoryId)
        {
            juce::Logger::writeToLog ("Node not found in graph. Factory ID: " + savedFactoryId.toString()
                                      + " Instance ID: " + instanceText);
            continue;
        }

        auto* savedModule = savedNode->getProcessor();
        auto* liveModule = liveNode->getProcessor();
        juce::Logger::writeToLog ("Found Node of type: " + savedModule->getName() + " with instance ID: " + instanceText);

        const auto found = savedStates.find (savedNode->nodeID.uid);
        juce::MemoryBlock state;

        if (found == savedStates.end() || found->second == nullptr)
            continue;

        if (! qv::decodeBase64Text (found->second->getAllSubText(), Quillnote::ProcessorGraph::maxModuleStateBytes, state))
        {
            juce::Logger::writeToLog (liveModule->getName() + ": saved module state refused: it does not decode or is larger than "
                                      + juce::String ((int) Quillnote::ProcessorGraph::maxModuleStateBytes) + " bytes");
            continue;
        }

        if (auto* module = dynamic_cast<TessikProcessorModuleBase*> (liveModule); module != nullptr && keepsStateInModuleTree (*module))
        {
            if (! module->restoreModuleState (state.getData(), (int) state.getSize()))
                juce::Logger::writeToLog (module->getName() + ": saved module state refused: " + module->getLastStateError());
        }
        else
        {
            liveModule->setStateInformation (state.getData(), (int) state.getSize());
        }
    }
}

//==============================================================================
bool ToneDialProcessorBase::setCustomIRPath (juce::StringRef path)
{
    juce::Logger::writeToLog ("entering setCustomIRPath (base tonedial)");

    const juce::String pathText (path);

    auto result = readUserImpulseResponse (pathText);
    if (! result.ok())
    {
        juce::Logger::writeToLog (result.message);

        switch (result.error)
        {
            case qv::CustomIrError::tooLong: customIrTooLongError = true; break;
            case qv::CustomIrError::silent: customIrSilentError = true; break;
            case qv::CustomIrError::float64Wav: customIrFloat64Error = true; break;
            case qv::CustomIrError::readFailed: customIrReadError = true; break;
            case qv::CustomIrError::unusableWav:
            {
                const juce::ScopedLock lock (stateLock);
                customIrRefusalReason = result.reason;
                customIrUnusableError = true;
                break;
            }
            case qv::CustomIrError::loadFailed:
            case qv::CustomIrError::none: customIrLoadError = true; break;
        }

        return false;
    }

    // The file was read without the lock (it may be large); the response, its path and the choice change
    // together, so a state saved meanwhile holds either the old or the new response with its own path.
    const juce::ScopedLock lock (stateLock);

    if (cabProcessor != nullptr && ! cabProcessor->setExternalImpulseResponse (result.ir.samples, result.ir.sampleRate, false))
    {
        juce::Logger::writeToLog ("Error: the cabinet refused the IR file");
        customIrReadError = true;
        return false;
    }

    customIrBuffer = std::move (result.ir.samples);
    customIrSampleRate = result.ir.sampleRate;
    customIrPath = pathText;

    // The audio side hands the choice to the cabinet at its next block, as for every cabinet change.
    setCabIrValue (customCabinet);
    return true;
}

juce::String ToneDialProcessorBase::getCustomIRPath() const
{
    const juce::ScopedLock lock (stateLock);
    return customIrPath;
}

juce::String ToneDialProcessorBase::getCustomIrRefusalReason() const
{
    const juce::ScopedLock lock (stateLock);
    return customIrRefusalReason;
}

void ToneDialProcessorBase::resetNeedsToDisplayCustomIrError()
{
    customIrLoadError = false;
    customIrReadError = false;
    customIrTooLongError = false;
    customIrSilentError = false;
    customIrFloat64Error = false;
    customIrUnusableError = false;
}
