/*
 * Assembles the plug-in's processor: its parameters, its graph of modules, the wiring for each
 * channel layout, and the saved product state. Construction runs in a fixed order: parameters and
 * module builders first, then the nodes, their default settings, the wiring, and last the
 * parameter values pushed into the modules. In the graph, the signal leaving ostrelNode fans out
 * to gainer, delay and reverb, and the three results add up at the output. Later parameter changes
 * come in through parameterValueChanged, while saving reads a ready-made copy of the state guarded
 * by stateLock.
 */
#include "ToneDialProcessor.h"
#include "ToneDialEditor.h"

#include "dsp/cab/CabProcessor.h"
#include "dsp/delay/MaxonDelayProcessor.h"
#include "dsp/eq/SimpleEQProcessor.h"
#include "dsp/ostrel/Ostrel1Processor.h"
#include "dsp/amp/AmpProcessor.h"
#include "dsp/utility/GainerProcessor.h"
#include "dsp/utility/PannerProcessor.h"
#include "modules/QV_core/processor/MessageThreadCall.h"
#include "modules/QV_core/processor/UntrustedXml.h"

#include <BinaryData.h>

#include <thread>

namespace
{
using Connection = juce::AudioProcessorGraph::Connection;

// Looks a resource up by its original file name, because BinaryData's own names are altered to be
// valid C++ identifiers. The two BinaryData tables share one index. The data is static, so the
// caller must not free it.
const char* findResource (const char* originalName, int& size)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (juce::String (BinaryData::originalFilenames[i]) == originalName)
            return BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);

    size = 0;
    return nullptr;
}

// A null module is skipped. When the name matches no resource, the module's setStateInformation is
// called with a null pointer and size 0, so a module loaded this way has to accept that.
void loadDefaultDocument (juce::AudioProcessor* module, const char* name)
{
    if (module == nullptr)
        return;

    int size = 0;
    const auto* data = findResource (name, size);
    module->setStateInformation (data, size);
}
} // namespace

ToneDialProcessor::ToneDialProcessor()
    : ToneDialProcessorBase (std::make_unique<Quillnote::ModuleFactory> (createProductModuleConstructors (*this)),
                             createParameterLayout())
{
    // A missing id or a parameter of another type gives null here, which is why the code below
    // tests these pointers before use.
    delayOnParameter = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (qv::MaxonDelayProcessor::DELAY_POWER_ID.getParamID()));
    reverbOnParameter = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (REVERB_ON_ID.getParamID()));
    powerSwitchParameter = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (PLUGIN_BYPASS_INVERSE_ID.getParamID()));

    // The switch state takes both parameters by reference, so it exists only when both were found.
    if (reverbOnParameter != nullptr && delayOnParameter != nullptr)
        fxSwitchState = std::make_unique<FXSwitchState<juce::AudioParameterBool, juce::AudioParameterBool, juce::ValueTree>> (
            *reverbOnParameter, *delayOnParameter, guiState);

    channelParam = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (CHANNEL_ID.getParamID()));
    if (channelParam != nullptr)
        channelParam->addListener (this);

    // Creation order is part of the saved state: saved module states are matched by node id.
    pannerNode = processorGraph->createModule (7, 0.1, 0.1);
    // The first argument is the key under which createProductModuleConstructors registers the
    // builder: 7 panner, 8 delay, 10 gainer, 11 reverb. Changing a number means changing it in
    // both places.
    delayNode = processorGraph->createModule (8, 0.5, 0.5);
    gainerNode = processorGraph->createModule (10, 0.5, 0.5);
    // These three are made directly on processorGraph, so their instance id is set here by hand. A
    // node that could not be made is passed over.
    for (auto* node : { &pannerNode, &delayNode, &gainerNode })
        if (*node != nullptr)
            (*node)->properties.set (nodeInstanceId, 0);
    reverbNode = createModule (11, 0);
    postEqNode = createModule (4, 0);

    // A null node gives a null processor, and dynamic_cast passes null through, so a module that
    // was not created ends as a null pointer. The pointers do not own anything; the nodes do.
    auto moduleOf = [] (const NodePtr& node) { return node != nullptr ? node->getProcessor() : nullptr; };
    pannerProcessor = dynamic_cast<qv::PannerProcessor*> (moduleOf (pannerNode));
    delayProcessor = dynamic_cast<qv::MaxonDelayProcessor*> (moduleOf (delayNode));
    gainerProcessor = dynamic_cast<qv::GainerProcessor*> (moduleOf (gainerNode));
    reverbProcessor = dynamic_cast<ReverbModule*> (moduleOf (reverbNode));
    postEqProcessor = dynamic_cast<qv::SimpleEQProcessor*> (moduleOf (postEqNode));

    // Registered after reverbProcessor is set, so a change that arrives from here on finds the
    // reverb it has to switch.
    if (reverbOnParameter != nullptr)
        reverbOnParameter->addListener (this);

    // The default documents go in first and initializeModules comes last, so the reverb's bypass
    // ends up following its parameter, whatever the loaded document put there.
    loadDefaultModulesSettings();
    rewireGraph();
    initializeModules();

    // Clears the reverb and the delay, so that no old tail or echo is heard when the plug-in is
    // switched on again.
    onPluginWasBypassed = [this] {
        if (reverbProcessor != nullptr)
            reverbProcessor->reset();
        if (delayProcessor != nullptr)
            delayProcessor->reset();
    };
}

ToneDialProcessor::~ToneDialProcessor()
{
    juce::Logger::writeToLog ("ToneDialProcessor destructor");
    // The parameters belong to the base and outlive this part of the object, so they must not keep
    // a pointer to a listener that is being destroyed.
    if (reverbOnParameter != nullptr)
        reverbOnParameter->removeListener (this);
    if (channelParam != nullptr)
        channelParam->removeListener (this);
    juce::Logger::writeToLog ("ToneDialProcessor destructor end");
}

// JUCE takes ownership of the returned editor and deletes it.
juce::AudioProcessorEditor* ToneDialProcessor::createEditor()
{
    return new ToneDialEditor (*this);
}

//==============================================================================
TessikProcessorBase::ParameterList ToneDialProcessor::createProductParameters()
{
    // The family's parameters come first and the product's are appended. JUCE numbers parameters
    // in the order they are added, so inserting one in the middle shifts the index of those after
    // it.
    auto list = ToneDialProcessorBase::createFamilyParameters();

    // The default of 4.0 is a value, not a knob position: through the taper it lies at knob 3.8,
    // or 0.38 normalised.
    addAndConnectFloatParameter (list, MAIN_GAIN_ID, ToneDialParameterRanges::ampGain(), 4.0f);
    addAndConnectChoiceParameterWithName (list, CHANNEL_ID, "Pedal", { "Off", "On" }, 1);
    list.push_back (std::make_unique<juce::AudioParameterBool> (REVERB_ON_ID, "Reverb On", true));
    list.push_back (std::make_unique<juce::AudioParameterFloat> (REVERB_WET_ID, "Reverb Level",
                                                                 juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f), 35.0f));
    list.push_back (std::make_unique<juce::AudioParameterFloat> (REVERB_SIZE_ID, "Reverb Size",
                                                                 juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f), 35.0f));

    // The list takes over ownership of each parameter, so the pointers are moved rather than
    // copied.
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

// Called while the constructor's arguments are being made, before the base that holds the
// parameters exists. Only the owner's address may be taken here; the lambdas read its parameters
// later, when a module is created.
ToneDialProcessorBase::ModuleConstructors ToneDialProcessor::createProductModuleConstructors (ToneDialProcessor& owner)
{
    auto constructors = ToneDialProcessorBase::createFamilyModuleConstructors();
    auto* processor = &owner;

    constructors.emplace (5, [] { return CabProcessor::createWithBuiltInCabinets(); });
    constructors.emplace (11, [processor] {
        ReverbModule::ExposedParameters exposed;
        exposed.mix = processor->parameters.getParameter (REVERB_WET_ID.getParamID());
        exposed.size = processor->parameters.getParameter (REVERB_SIZE_ID.getParamID());
        return std::make_unique<ReverbModule> (exposed);
    });
    // The panner takes its parameter by reference, so PAN_ID must already be in the layout as a
    // float parameter. createProductParameters puts it there through
    // PannerProcessor::getParameters.
    constructors.emplace (7, [processor] {
        auto* pan = dynamic_cast<juce::AudioParameterFloat*> (processor->parameters.getParameter (qv::PannerProcessor::PAN_ID.getParamID()));
        jassert (pan != nullptr);
        return std::make_unique<qv::PannerProcessor> (*pan);
    });
    constructors.emplace (8, [processor] { return std::make_unique<qv::MaxonDelayProcessor> (processor->parameters, processor->tempoBpm); });
    constructors.emplace (10, [] { return std::make_unique<qv::GainerProcessor> (juce::NormalisableRange<float> (-12.0f, 12.0f, 0.1f, 1.0f), 0.0f); });
    return constructors;
}

//==============================================================================
void ToneDialProcessor::loadDefaultModulesSettings()
{
    juce::Logger::writeToLog ("entering loadDefaultModulesSettings (derived tonedial)");

    loadDefaultDocument (postEqProcessor, "PostEQ.xml");
    loadDefaultDocument (reverbProcessor, "Reverb.xml");
    loadDefaultDocument (delayProcessor, "Delay.xml");

    // These amplifier and drive settings live in guiState rather than in a document. The null undo
    // manager keeps the writes out of any undo history.
    guiState.setProperty (AmpProcessor::ampClipperInId, -1.5, nullptr);
    guiState.setProperty (AmpProcessor::ampClipperOutId, 1.0, nullptr);
    guiState.setProperty (AmpProcessor::ampDspOutId, 3.0, nullptr);
    guiState.setProperty (Ostrel1Processor::ostrelDriveId, 22.0, nullptr);
    // Widening the float keeps its exact value, about 0.319999993, which differs slightly from the
    // double 0.32.
    guiState.setProperty (Ostrel1Processor::ostrelAmountId, (double) 0.32f, nullptr);
    guiState.setProperty (Ostrel1Processor::ostrelOutBoostId, 3.0, nullptr);
}

// Lets the base wire its own chain first, then adapts the result: the post EQ is placed after the
// amplifier, and the direct output of ostrelNode is replaced by parallel paths through gainer,
// delay and reverb.
void ToneDialProcessor::updateNodeChannelsAndConnections()
{
    juce::Logger::writeToLog ("entering updateNodeChannelsAndConnections (derived tonedial)");
    ToneDialProcessorBase::updateNodeChannelsAndConnections();

    const auto config = getWiredLayout().config;
    const auto outs = getWiredLayout().counts.outputs;
    recorder.setNumChannels (config == Mono ? 1 : 2);

    // Leaves before any bus or connection is touched here, so the base's wiring stays as it is
    // when a node is absent.
    if (reverbNode == nullptr || inputNode == nullptr || outputNode == nullptr || ostrelNode == nullptr || postEqNode == nullptr
        || pannerNode == nullptr || delayNode == nullptr || gainerNode == nullptr)
    {
        juce::Logger::writeToLog ("updateNodeChannelsAndConnections: one of the nodes is nullptr");
        return;
    }

    setNodeBuses (reverbNode, outs, outs);
    // The post EQ sits ahead of the panner, so in the mono-to-stereo layout it still handles one
    // channel.
    const auto eqChannels = config == Stereo ? 2 : 1;
    setNodeBuses (postEqNode, eqChannels, eqChannels);
    placeNodeAfterOther (postEqNode, ampNode);
    // Outside mono the delay has three inputs: 0 and 1 carry the two sides, and 2 gets a
    // single-channel feed of the same signal. The tables below fill all three.
    setNodeBuses (delayNode, config == Mono ? 1 : 3, outs);
    setNodeBuses (pannerNode, 1, 2);
    setNodeBuses (gainerNode, outs, outs);

    // Must come before the new wires: a connection left from ostrelNode by the base would run
    // beside the gainer's path and add the dry signal twice.
    removeOutputConnections (ostrelNode);

    // One planned connection. It points at the processor's node members without owning them, and
    // channels count from 0.
    struct Wire
    {
        NodePtr* source;
        int sourceChannel;
        NodePtr* destination;
        int destinationChannel;
    };

    auto& dyn = ostrelNode;
    // Dry, delayed and reverberated signals all end at output channel 0, where the graph adds
    // them.
    const std::vector<Wire> mono = { { &dyn, 0, &gainerNode, 0 }, { &dyn, 0, &delayNode, 0 }, { &dyn, 0, &reverbNode, 0 },
                                     { &delayNode, 0, &outputNode, 0 }, { &gainerNode, 0, &outputNode, 0 },
                                     { &reverbNode, 0, &outputNode, 0 } };
    // Both sides go into delay input 2, where the graph sums them: samples of 0.25 and 0.5 arrive
    // as 0.75.
    const std::vector<Wire> stereo = { { &dyn, 0, &gainerNode, 0 },      { &dyn, 0, &delayNode, 0 },      { &dyn, 0, &reverbNode, 0 },
                                       { &dyn, 1, &gainerNode, 1 },      { &dyn, 1, &delayNode, 1 },      { &dyn, 0, &delayNode, 2 },
                                       { &dyn, 1, &delayNode, 2 },       { &dyn, 1, &reverbNode, 1 },     { &delayNode, 0, &outputNode, 0 },
                                       { &gainerNode, 0, &outputNode, 0 }, { &reverbNode, 0, &outputNode, 0 }, { &gainerNode, 1, &outputNode, 1 },
                                       { &delayNode, 1, &outputNode, 1 }, { &reverbNode, 1, &outputNode, 1 } };
    // The panner turns the one channel into two for all three paths. Delay input 2 is taken ahead
    // of the panner, so the pan position does not change it.
    const std::vector<Wire> monoToStereo = {
        { &dyn, 0, &pannerNode, 0 },         { &pannerNode, 0, &delayNode, 0 },  { &pannerNode, 1, &delayNode, 1 },
        { &dyn, 0, &delayNode, 2 },          { &pannerNode, 0, &reverbNode, 0 }, { &pannerNode, 1, &reverbNode, 1 },
        { &pannerNode, 0, &gainerNode, 0 },  { &pannerNode, 1, &gainerNode, 1 }, { &gainerNode, 0, &outputNode, 0 },
        { &gainerNode, 1, &outputNode, 1 },  { &delayNode, 0, &outputNode, 0 },  { &delayNode, 1, &outputNode, 1 },
        { &reverbNode, 0, &outputNode, 0 },  { &reverbNode, 1, &outputNode, 1 }
    };

    // Any layout other than Mono and Stereo uses the mono-to-stereo table.
    const auto& wires = config == Mono ? mono : (config == Stereo ? stereo : monoToStereo);
    for (const auto& wire : wires)
    {
        auto& source = *wire.source;
        auto& destination = *wire.destination;
        const Connection connection { { source->nodeID, wire.sourceChannel }, { destination->nodeID, wire.destinationChannel } };

        // Channels the current layout lacks (while a host sets up one bus after the other) are left out;
        // a connection the graph refuses between channels that exist is a real failure.
        if (channelsExist (connection) && ! addGraphConnection (connection))
        {
            // A refused wire is reported and the loop goes on, so the remaining paths are still
            // connected.
            std::cout << "Adding connection in ToneDialProcessor::updateNodeChannelsAndConnections: failure" << std::endl;
            std::cout << "Connection source: " << source->getProcessor()->getName()
                      << ", destination: " << destination->getProcessor()->getName()
                      << ", source channel: " << wire.sourceChannel << ", destination channel: " << wire.destinationChannel
                      << std::endl;
        }
    }

    auto& graph = processorGraph->graph;
    // Spreads the nodes first; the positions set below then override it, so the order matters.
    GraphPanelHelpers::distributeNodesVertically (graph);

    // An empty coordinate keeps the one the node already has.
    auto setPosition = [] (NodePtr& node, std::optional<double> x, std::optional<double> y)
    {
        if (x)
            node->properties.set ("x", *x);
        if (y)
            node->properties.set ("y", *y);
    };
    setPosition (pannerNode, {}, 0.68);
    setPosition (reverbNode, 0.3, 0.68);
    setPosition (delayNode, 0.7, 0.83);
    setPosition (gainerNode, {}, 0.83);
    setPosition (outputNode, {}, 0.95);
    // In these layouts no wire reaches the panner, so it is put off to the side.
    if (config != MonoToStereo)
        setPosition (pannerNode, 0.1, {});
}

// Runs after the modules exist and brings them in line with the parameters. The channel choice is
// passed on in normalised form: with two entries, index 0 becomes 0.0 and index 1 becomes 1.0.
void ToneDialProcessor::initializeModules()
{
    juce::Logger::writeToLog ("entering initialize modules (derived tonedial)");
    ToneDialProcessorBase::initializeModules();

    if (reverbProcessor != nullptr)
        reverbProcessor->setModuleName ("Reverb");
    if (postEqProcessor != nullptr)
        postEqProcessor->setModuleName ("Post EQ");

    // The amplifier takes the model choice again; the parameter's other listeners, the host among them,
    // hear of nothing, since nothing changed.
    if (channelParam != nullptr)
        ToneDialProcessorBase::parameterValueChanged (channelParam->getParameterIndex(),
                                                      channelParam->convertTo0to1 ((float) channelParam->getIndex()));

    refreshReverb();
}

// Resets the base's chain, then the product's own modules. The casts give the braced list a single
// element type; a null module stays null through the cast and is skipped.
void ToneDialProcessor::clearSignalChainState() noexcept
{
    ToneDialProcessorBase::clearSignalChainState();

    // The panner holds no filter or line.
    for (auto* module : { static_cast<juce::AudioProcessor*> (postEqProcessor), static_cast<juce::AudioProcessor*> (delayProcessor),
                          static_cast<juce::AudioProcessor*> (reverbProcessor), static_cast<juce::AudioProcessor*> (gainerProcessor) })
        if (module != nullptr)
            module->reset();
}

// Picks the latency from the current sample rate, so processSpec must be filled in beforehand. At
// 48000 the result is 3 and at 192000 it is 13; a rate matching none of the four, such as 96000,
// gives 0.
int ToneDialProcessor::calculateToneDialLatency()
{
    const auto rate = processSpec.sampleRate;

    if (rateMatches (rate, 44100.0) || rateMatches (rate, 48000.0))
        return 3;
    if (rateMatches (rate, 176400.0) || rateMatches (rate, 192000.0))
        return 13;
    return 0;
}

// The base sees each change first, including the channel choice, which has no branch here. JUCE
// may call this from the audio thread, so whatever is added must not block.
void ToneDialProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    ToneDialProcessorBase::parameterValueChanged (parameterIndex, newValue);

    if (reverbProcessor != nullptr && reverbOnParameter != nullptr && parameterIndex == reverbOnParameter->getParameterIndex())
        refreshReverb();
}

// Carries the reverb switch over to the module's own bypass parameter, whose sense is opposite:
// switch on writes 0.0, switch off writes 1.0.
void ToneDialProcessor::refreshReverb()
{
    if (reverbProcessor == nullptr || reverbOnParameter == nullptr)
        return;

    if (auto* bypass = reverbProcessor->getBypassParameter())
        bypass->setValueNotifyingHost (reverbOnParameter->get() ? 0.0f : 1.0f);
}

//==============================================================================
void ToneDialProcessor::getChildClassStateInformation (juce::MemoryBlock& destination)
{
    // Copies the mirror's finished block instead of walking additionalState. A host may save from
    // a thread of its own, and a ValueTree must not be read while another thread changes it.
    const juce::ScopedLock lock (stateLock);
    destination = childStateMirror.saved;
}

// Needs additionalState and stateLock to be constructed already and to outlive it. The first
// refresh fills the saved block, so a save made before the first change still has content.
ToneDialProcessor::ChildStateMirror::ChildStateMirror (ToneDialProcessor& processor) : owner (processor)
{
    owner.additionalState.addListener (this);
    refresh();
}

ToneDialProcessor::ChildStateMirror::~ChildStateMirror()
{
    owner.additionalState.removeListener (this);
}

// The XML is built before the lock is taken, so a saving thread waits for no more than a swap.
// Locals are destroyed in reverse order, so the old block is freed after the lock is released. If
// no XML can be made, the saved block becomes empty.
void ToneDialProcessor::ChildStateMirror::refresh()
{
    juce::MemoryBlock updated;
    if (auto xml = owner.additionalState.createXml())
        copyXmlToBinary (*xml, updated);

    const juce::ScopedLock lock (owner.stateLock);
    saved.swapWith (updated);
}

// Restores the product's tree in three steps: parse the data, compare the root tag, convert to a
// ValueTree. A failure at any of them is logged and leaves additionalState unchanged.
void ToneDialProcessor::setChildClassStateInformation (const void* data, int size)
{
    const auto xml = qv::untrustedXmlFromBinary (data, size, "the product's child state");
    if (xml == nullptr)
    {
        juce::Logger::writeToLog ("Error: the child state is not an XML document, it is left as it was");
        return;
    }

    // Only our own tree replaces ours: a document of another kind would take its place and be saved again.
    if (! xml->hasTagName (additionalState.getType().toString()))
    {
        juce::Logger::writeToLog ("Error: the child state's root is " + xml->getTagName() + ", not "
                                  + additionalState.getType().toString() + "; it is left as it was");
        return;
    }

    juce::String whyRefused;
    // Assigning a tree keeps the listeners of additionalState registered: JUCE informs them, the
    // mirror among them, through valueTreeRedirected.
    auto tree = qv::untrustedValueTreeFromXml (*xml, whyRefused);
    if (tree.isValid())
        additionalState = tree;
    else
        juce::Logger::writeToLog ("Error: the child state is refused: " + whyRefused + "; it is left as it was");
}

// The entry point JUCE's wrappers call for a new plug-in; the caller owns the result. The lambda
// writes to locals by reference, so callOnMessageThread must not return before it has run.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Made where its timers tick: the level meters start theirs as they are made, and the constructors go on
    // writing the tree the meters publish into. Linux hosts create the plug-in on a thread of their own while
    // JUCE's thread runs the messages, where a meter's first tick read the tree under those writes. On another
    // thread the type of wrapper that asked for the plug-in must be named there too.
    const auto wrapperType = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
    // Kept for comparison inside the lambda: when the caller already is the message thread, its
    // wrapper type is left alone.
    const auto caller = std::this_thread::get_id();
    ToneDialProcessor* made = nullptr;
    qv::callOnMessageThread ([&] {
        const bool elsewhere = std::this_thread::get_id() != caller;
        if (elsewhere)
            juce::AudioProcessor::setTypeOfNextNewPlugin (wrapperType);
        made = new ToneDialProcessor();
        // Puts the message thread's setting back, so that a processor made there later does not
        // inherit this wrapper type.
        if (elsewhere)
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    });
    return made;
}
