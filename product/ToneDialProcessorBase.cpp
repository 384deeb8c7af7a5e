/*
 * Builds the audio graph that carries the signal from an input node through the amp, cabinet and
 * Ostrel1 modules to an output node, and keeps its wiring matched to the host's channel counts and
 * the mono setting. Construction creates the nodes, wires them and then applies the stored
 * settings. Later edits arrive through functions keyed by GUI-state property, through parameter
 * callbacks, or through the host's bus and render calls. Rewires run on the message thread under
 * stateLock and share the rewire record, which holds the target layout, nesting depth and last
 * finished wiring. Modules may be absent, so their pointers are tested before use.
 */
#include "ToneDialProcessorBase.h"

#include "dsp/amp/AmpProcessor.h"
#include "dsp/base/TessikProcessorModuleBase.h"
#include "dsp/cab/CabProcessor.h"
#include "dsp/eq/SimpleEQProcessor.h"
#include "dsp/ostrel/Ostrel1Processor.h"
#include "modules/QV_core/processor/HostRules.h"
#include "modules/QV_core/processor/MessageThreadCall.h"

// This name is stored on graph nodes, where createModule writes it and getNode reads it. The names
// after it are property keys in guiState.
const juce::Identifier ToneDialProcessorBase::nodeInstanceId { "nodeInstanceId" };
const juce::Identifier ToneDialProcessorBase::crossOver1Id { "crossOver1" };
const juce::Identifier ToneDialProcessorBase::crossOver2Id { "crossOver2" };
const juce::Identifier ToneDialProcessorBase::ampDspBypassId { "ampDspBypass" };
const juce::Identifier ToneDialProcessorBase::ostrelBypassId { "ostrelBypass" };
const juce::Identifier ToneDialProcessorBase::showReferenceImageId { "showReferenceImage" };
const juce::Identifier ToneDialProcessorBase::inputPeakLId { "inputPeakL" };
const juce::Identifier ToneDialProcessorBase::inputPeakRId { "inputPeakR" };
const juce::Identifier ToneDialProcessorBase::postGatePeakLId { "postGatePeakL" };
const juce::Identifier ToneDialProcessorBase::postGatePeakRId { "postGatePeakR" };
const juce::Identifier ToneDialProcessorBase::outputPeakLId { "outputPeakL" };
const juce::Identifier ToneDialProcessorBase::outputPeakRId { "outputPeakR" };
const juce::Identifier ToneDialProcessorBase::meterDecayTimeId { "meterDecayTime" };

namespace
{
using Connection = juce::AudioProcessorGraph::Connection;
using UpdateKind = juce::AudioProcessorGraph::UpdateKind;

void setBypass (juce::AudioProcessor* module, bool bypassed)
{
    // A module that was not created, or that has no bypass parameter, is passed over. The
    // parameter takes normalised values, so 1 means bypassed.
    if (module != nullptr)
        if (auto* bypass = module->getBypassParameter())
            bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
}

juce::AudioChannelSet channelSetFor (int numChannels)
{
    // Zero stands for a bus without channels, as on the far side of an input or output node. One
    // gives mono and two gives stereo.
    return numChannels == 0 ? juce::AudioChannelSet::disabled() : juce::AudioChannelSet::canonicalChannelSet (numChannels);
}
} // namespace

//==============================================================================
ToneDialProcessorBase::ToneDialProcessorBase (std::unique_ptr<Quillnote::ModuleFactory> factory,
                                              juce::AudioProcessorValueTreeState::ParameterLayout layout)
    : TessikProcessorBase (parameters),
      parameters (*this, nullptr, "PARAMETERS", std::move (layout)),
      moduleFactory (std::move (factory))
{
    // The table is filled before it is handed to the listener, and both steps come before the
    // property writes further down.
    fillGuiStateUpdateFunctions();
    guiStateListener = std::make_unique<GuiStateListener> (guiState, guiStateUpdateFunctions);
    channelConfigTimer.checkSoon();

    juce::Logger::writeToLog ("entering tonedial processor base");

    if (wrapperType == wrapperType_Standalone)
        uiWidth = 1000;

    // The nodes must exist before initializeModules configures them. While this constructor runs,
    // virtual calls do not reach the overrides of a derived class, so a subclass that adds nodes
    // has to wire and initialise them itself once its own construction begins.
    initializeGraph();
    setLatencySamples (0);
    dspQualityParam = dynamic_cast<juce::AudioParameterChoice*> (parameters.getParameter (DspQualityParamId.getParamID()));
    setUltraQualityOn (true);
    addParameterListeners();
    setDefaultStereoSetting();
    setDefaultUltraQualitySetting();

    for (auto* gate : { &monoGate, &stereoGate })
    {
        gate->setRatio (3.0f);
        gate->setAttack (3.0f);
        gate->setRelease (100.0f);
        gate->setThreshold (-55.0f);
    }

    // These point at the plain, unnormalised values kept by the parameter tree, so they can be
    // read without a lookup by name and stay valid as long as parameters does. ampGainParam has to
    // be set before initializeModules, which dereferences it.
    ampGainParam = parameters.getRawParameterValue (MAIN_GAIN_ID.getParamID());
    powerParam = parameters.getRawParameterValue (PLUGIN_BYPASS_INVERSE_ID.getParamID());
    gateEnableParam = parameters.getRawParameterValue (GATE_ON_ID.getParamID());
    gateThresholdParam = parameters.getRawParameterValue (GATE_THRESHOLD_ID.getParamID());
    inputVolumeParam = parameters.getRawParameterValue (INPUT_GAIN_ID.getParamID());
    outputVolumeParam = parameters.getRawParameterValue (OUTPUT_GAIN_ID.getParamID());

    irFormatManager.registerBasicFormats();

    // The peak properties get a value first, so the meters bound below start from existing entries
    // at zero.
    for (auto* id : { &inputPeakLId, &inputPeakRId, &outputPeakLId, &outputPeakRId, &postGatePeakLId, &postGatePeakRId })
        guiState.setProperty (*id, 0.0, nullptr);
    guiState.setProperty (meterDecayTimeId, 200.0, nullptr);

    inputMeter.bindTo (guiState, inputPeakLId, inputPeakRId);
    outputMeter.bindTo (guiState, outputPeakLId, outputPeakRId);
    postGateMeter.bindTo (guiState, postGatePeakLId, postGatePeakRId);

    // Widening 0.3f keeps the float's rounding, so the tree holds about 0.30000001. An exact
    // comparison with the double 0.3 would fail.
    guiState.setProperty (crossOver1Id, (double) 0.3f, nullptr);
    guiState.setProperty (crossOver2Id, (double) 0.6f, nullptr);
    guiState.setProperty (ampDspBypassId, false, nullptr);
    guiState.setProperty (ostrelBypassId, false, nullptr);
    guiState.setProperty (showReferenceImageId, false, nullptr);
    guiState.setProperty (juce::Identifier (channelConfigPropertyId), (int) getChannelConfig(), nullptr);

    // This comes last because it reads the bypass flags just written to guiState and the gain
    // pointer looked up above.
    initializeModules();
}

ToneDialProcessorBase::~ToneDialProcessorBase()
{
    juce::Logger::writeToLog ("entering ~tonedial processor base");
    // These removals pair with the registrations at the end of initializeModules.
    parameters.removeParameterListener (MAIN_GAIN_ID.getParamID(), this);
    parameters.removeParameterListener (DspQualityParamId.getParamID(), this);

    // The timer is stopped while the graph and the other members still exist, because its callback
    // rewires them. The listener goes next, ahead of the state tree and function table it was
    // built with.
    channelConfigTimer.stopTimer();
    guiStateListener.reset();
}

TessikProcessorBase::ParameterList ToneDialProcessorBase::createFamilyParameters()
{
    ParameterList list;
    addAndConnectFloatParameter (list, INPUT_GAIN_ID, ToneDialParameterRanges::inputVolume(), 0.0f);
    addAndConnectFloatParameter (list, OUTPUT_GAIN_ID, ToneDialParameterRanges::outputVolume(), 0.0f);
    addAndConnectBoolParameter (list, GATE_ON_ID, true);
    addAndConnectFloatParameter (list, GATE_THRESHOLD_ID, ToneDialParameterRanges::gateThreshold(), -60.0f);
    addAndConnectBoolParameterWithCustomNames (list, PLUGIN_BYPASS_INVERSE_ID, "Power", true, "Power", "On", "Off");

    // The inherited parameters follow the five declared above, and the entries are moved out of
    // the temporary list instead of being copied.
    for (auto& parameter : TessikProcessorBase::createBaseParameters())
        list.push_back (std::move (parameter));

    return list;
}

ToneDialProcessorBase::ModuleConstructors ToneDialProcessorBase::createFamilyModuleConstructors()
{
    // The keys are the factory numbers that createModule takes. The cabinet's number, 5, is not
    // among them, so it has to come from the constructors a product adds to this table.
    ModuleConstructors constructors;
    constructors.emplace (2, [] { return std::make_unique<AmpProcessor>(); });
    constructors.emplace (3, [] { return std::make_unique<Ostrel1Processor>(); });
    constructors.emplace (4, [] { return std::make_unique<qv::SimpleEQProcessor>(); });
    constructors.emplace (0, [] {
        return std::make_unique<juce::AudioProcessorGraph::AudioGraphIOProcessor> (
            juce::AudioProcessorGraph::AudioGraphIOProcessor::audioInputNode);
    });
    constructors.emplace (1, [] {
        return std::make_unique<juce::AudioProcessorGraph::AudioGraphIOProcessor> (
            juce::AudioProcessorGraph::AudioGraphIOProcessor::audioOutputNode);
    });
    return constructors;
}

void ToneDialProcessorBase::setDefaultStereoSetting()
{
    // Mono is the default unless the host is one that starts with a stereo input: for such a host
    // the rule returns true and mono is switched off.
    setMonoOn (! qv::HostRules::hostDefaultsToStereoInput (qv::HostRules::detectedHost(), wrapperType));
}

void ToneDialProcessorBase::setDefaultUltraQualitySetting()
{
    setUltraQualityOn (true);
}

//==============================================================================
void ToneDialProcessorBase::fillGuiStateUpdateFunctions()
{
    // Some module setters take two values at once although a property change delivers only one.
    // This reads the partner from the tree; a property that has not been set reads as 0.
    auto treeFloat = [this] (const juce::Identifier& id) { return (float) guiState.getProperty (id); };
    // A module setting is part of a saved state like the graph and the impulse response: it changes under the
    // state lock, so a host thread saving meanwhile writes each module's settings as they were before or after.
    // Only changes that never wait for the message thread may run under it.
    auto underStateLock = [this] (std::function<void (const juce::var&)> change) {
        // The returned function owns the change it wraps, because it runs long after
        // underStateLock has returned.
        return [this, change = std::move (change)] (const juce::var& value) {
            const juce::ScopedLock lock (stateLock);
            change (value);
        };
    };

    // The two bypass entries read the flag back from the tree and do not take stateLock: setting
    // the parameter notifies the host and listeners, whose code would otherwise run while the lock
    // is held.
    guiStateUpdateFunctions[ampDspBypassId] = [this] (const juce::var&) {
        setBypass (ampProcessor, (bool) guiState.getProperty (ampDspBypassId));
    };
    guiStateUpdateFunctions[ostrelBypassId] = [this] (const juce::var&) {
        setBypass (ostrelProcessor, (bool) guiState.getProperty (ostrelBypassId));
    };
    // Writing the property is enough to request a rewire. If the graph already has the wanted
    // layout, rewireExclusively returns early and the request costs only a comparison.
    guiStateUpdateFunctions[juce::Identifier (channelConfigPropertyId)] = [this] (const juce::var&) {
        juce::Logger::writeToLog ("Channel config changed to " + getChannelConfigDisplayString (getChannelConfig()));
        rewireGraph();
        channelConfigTimer.checkSoon();
    };
    // The mono input mode and the wiring made for it change as one, so a state saved meanwhile on another
    // thread records a mode together with the graph wired for it.
    guiStateUpdateFunctions[monoInputModeId] = [this] (const juce::var&) {
        rewireGraph();
        channelConfigTimer.checkSoon();
    };
    guiStateUpdateFunctions[meterDecayTimeId] = [this] (const juce::var& value) { setDecayTimeOnMeters ((float) value); };
    // The changed side comes from the argument and the other from the tree. With an out value of
    // -2 stored, changing in to 4 calls setClipperIOParams (4, -2); the entry for out does the
    // reverse, keeping the argument order.
    guiStateUpdateFunctions[AmpProcessor::ampClipperInId] = underStateLock ([this, treeFloat] (const juce::var& value) {
        juce::Logger::writeToLog ("Setting clipper in to " + value.toString());
        if (ampProcessor != nullptr)
            ampProcessor->setClipperIOParams ((float) value, treeFloat (AmpProcessor::ampClipperOutId));
    });
    guiStateUpdateFunctions[AmpProcessor::ampClipperOutId] = underStateLock ([this, treeFloat] (const juce::var& value) {
        juce::Logger::writeToLog ("Setting clipper out to " + value.toString());
        if (ampProcessor != nullptr)
            ampProcessor->setClipperIOParams (treeFloat (AmpProcessor::ampClipperInId), (float) value);
    });
    // Only the second gain follows the property; the first is passed as 0 each time.
    guiStateUpdateFunctions[AmpProcessor::ampDspOutId] = underStateLock ([this] (const juce::var& value) {
        juce::Logger::writeToLog ("Setting amp dsp out to " + value.toString());
        if (ampProcessor != nullptr)
            ampProcessor->setGainParameters (0.0f, (float) value);
    });
    guiStateUpdateFunctions[CabProcessor::convolutionOutId] = underStateLock ([this] (const juce::var& value) {
        juce::Logger::writeToLog ("Setting cab convolution out to " + value.toString());
        if (cabProcessor != nullptr)
            cabProcessor->setTrimDB ((float) value);
    });
    guiStateUpdateFunctions[Ostrel1Processor::ostrelAmountId] = underStateLock ([this] (const juce::var& value) {
        juce::Logger::writeToLog ("Setting ostrel amount to " + value.toString());
        if (ostrelProcessor != nullptr)
            ostrelProcessor->setAmount ((float) value);
    });
    // Drive is the first argument and out boost the second, in this entry and in the next, so that
    // changing one sends the other again unchanged.
    guiStateUpdateFunctions[Ostrel1Processor::ostrelDriveId] = underStateLock ([this, treeFloat] (const juce::var& value) {
        juce::Logger::writeToLog ("Setting ostrel drive to " + value.toString());
        if (ostrelProcessor != nullptr)
            ostrelProcessor->setTrimDB ((float) value, treeFloat (Ostrel1Processor::ostrelOutBoostId));
    });
    guiStateUpdateFunctions[Ostrel1Processor::ostrelOutBoostId] = underStateLock ([this, treeFloat] (const juce::var& value) {
        juce::Logger::writeToLog ("Setting ostrel out boost to " + value.toString());
        if (ostrelProcessor != nullptr)
            ostrelProcessor->setTrimDB (treeFloat (Ostrel1Processor::ostrelDriveId), (float) value);
    });
}

void ToneDialProcessorBase::ChannelConfigTimerCallback::checkSoon()
{
    // Only the message thread starts timers; the callers above all run there.
    if (juce::MessageManager::existsAndIsCurrentThread())
        startTimer (checkDelayMs);
}

void ToneDialProcessorBase::ChannelConfigTimerCallback::timerCallback()
{
    // A JUCE timer repeats until stopped, so this makes each request a single check.
    stopTimer();
    const auto config = (int) owner.getChannelConfig();
    // The configuration is compared as a number with the one this timer last handled. An unchanged
    // one ends here without asking for a rewire.
    if (config == lastChannelConfig)
        return;

    juce::Logger::writeToLog ("Channel config changed to "
                              + getChannelConfigDisplayString ((ChannelConfig) config));
    owner.rewireGraph();
    lastChannelConfig = config;
}

void ToneDialProcessorBase::setDecayTimeOnMeters (float decayMs)
{
    inputMeter.setDecayTimeMs (decayMs);
    outputMeter.setDecayTimeMs (decayMs);
}

//==============================================================================
void ToneDialProcessorBase::initializeGraph()
{
    juce::Logger::writeToLog ("entering initialize graph");

    // The graph is given the factory by reference while this object keeps ownership of it, so the
    // graph must not be used after the factory is gone.
    processorGraph = std::make_unique<Quillnote::ProcessorGraph> (*moduleFactory, Quillnote::ProcessorGraph::GuiConfig {});
    const auto playback = getPlaybackDetails();
    // These are starting values. The rewire at the end sets the channel counts again, with a
    // single input when mono is on.
    processorGraph->graph.setPlayConfigDetails (getTotalNumInputChannels(), getTotalNumOutputChannels(),
                                                playback.sampleRate, playback.blockSize);
    processorGraph->graph.setLatencySamples (getLatencySamples());

    inputNode = createModule (0, 0);
    outputNode = createModule (1, 0);
    cabNode = createModule (5, 0);
    ostrelNode = createModule (3, 0);
    ampNode = createModule (2, 0);

    // A node that was not created, or that holds another type, yields a null pointer here, which
    // the rest of the class takes as "module absent". The pointers do not own the modules; the
    // graph's nodes do, so these must be fetched again whenever the nodes are replaced.
    auto moduleOf = [] (const NodePtr& node) { return node != nullptr ? node->getProcessor() : nullptr; };
    ampProcessor = dynamic_cast<AmpProcessor*> (moduleOf (ampNode));
    cabProcessor = dynamic_cast<CabProcessor*> (moduleOf (cabNode));
    ostrelProcessor = dynamic_cast<Ostrel1Processor*> (moduleOf (ostrelNode));

    rewireGraph();
}

ToneDialProcessorBase::NodePtr ToneDialProcessorBase::createModule (int factoryId, int instanceId)
{
    auto node = processorGraph->createModule (factoryId, 0.5, 0.5);
    // The instance number tells apart several modules made with the same factory number. A failed
    // creation is handed on to the caller as null.
    if (node != nullptr)
        node->properties.set (nodeInstanceId, instanceId);
    return node;
}

ToneDialProcessorBase::NodePtr ToneDialProcessorBase::getNode (int factoryId, int instanceId)
{
    // A property missing from a node reads as 0, so a node that was never given an instance number
    // matches instance 0. The first match in node order wins, and null means there is none.
    for (auto* node : processorGraph->graph.getNodes())
        if ((int) node->properties[juce::Identifier (Quillnote::ProcessorGraph::factoryId)] == factoryId
            && (int) node->properties[nodeInstanceId] == instanceId)
            return node;
    return nullptr;
}

void ToneDialProcessorBase::initializeModules()
{
    juce::Logger::writeToLog ("entering initialize modules (base tonedial)");

    setBypass (ampProcessor, (bool) guiState.getProperty (ampDspBypassId));

    if (cabProcessor != nullptr)
    {
        // A custom impulse response is kept in this processor, so a newly created cabinet can be
        // given it again. An empty buffer means none is loaded.
        if (customIrBuffer.getNumSamples() > 0)
            cabProcessor->setExternalImpulseResponse (customIrBuffer, customIrSampleRate, false);
        // The choice itself reaches the cabinet through the audio side's hand-over, like every cabinet change.
        appliedCabIrValue.store (-1);
    }

    setBypass (ostrelProcessor, (bool) guiState.getProperty (ostrelBypassId));

    // The casts give both pointers one type for the list, and casting a null pointer leaves it
    // null, so the test in the loop still works.
    for (TessikProcessorModuleBase* module : { static_cast<TessikProcessorModuleBase*> (cabProcessor),
                                               static_cast<TessikProcessorModuleBase*> (ostrelProcessor) })
    {
        if (module != nullptr)
        {
            // The module receives the address of a flag owned by this processor, so it must not
            // use that pointer after the processor is destroyed.
            module->fadeOutFlag = &inputIsSilent;
            module->fadeOutTimeSeconds = 0.1;
        }
    }

    // The link needs both modules and has to be made again if either is replaced, which is why it
    // is set here and not once at construction.
    if (ostrelProcessor != nullptr && cabProcessor != nullptr)
        ostrelProcessor->linkedBypassParameter = cabProcessor->getSharedBypassParameter();

    // The quality rule with its offline check: a restore during an offline render keeps the full models.
    refreshUltraQualityMode();
    // The gain is scaled by a tenth, so a parameter value of 5 reaches the amp as 0.5.
    // parameterChanged uses the same factor, and the two must stay equal or the gain would jump at
    // the first change after a restore.
    if (ampProcessor != nullptr)
        ampProcessor->setUnidialParam (ampGainParam->load() * 0.1f, false);

    // JUCE's listener list holds a given listener once, so running initializeModules again does
    // not double the callbacks.
    parameters.addParameterListener (MAIN_GAIN_ID.getParamID(), this);
    parameters.addParameterListener (DspQualityParamId.getParamID(), this);
}

//==============================================================================
void ToneDialProcessorBase::rewireGraph()
{
    // A host without a run loop calls from its own thread while JUCE's message thread runs the graph's
    // asynchronous rebuilds and the channel-configuration timer; both read what a rewire changes.
    qv::callOnMessageThread ([this] { rewireExclusively(); });
}

void ToneDialProcessorBase::rewireExclusively()
{
    // Connections change with deferred updates and the rendering order is rebuilt once at the end, so the
    // audio thread never renders a half-wired graph. Module layouts change under suspended processing
    // (see setNodeBuses), because a module must not change shape in the middle of a block. A state saved
    // meanwhile waits for the whole rewire.
    const juce::ScopedLock lock (stateLock);
    if (rewire.depth == 0)
    {
        // The layout is read once, by the outermost call, and kept for the whole rewire. Nested
        // calls use this copy, so a channel count that changes halfway cannot leave one part of
        // the chain stereo and another mono.
        const auto counts = getChannelCounts();
        const auto mono = getIsMono();
        const WiredLayout wanted { counts, mono, getChannelConfig (counts, mono) };

        // A rebuild reaches the audio thread when the message thread gets round to handing it over, and
        // blocks that meet a hand-over just after a prepare are silent (on a busy machine, many of them). A
        // prepare, the channel timer or a restore asking again for the wiring in place rebuilds nothing.
        if (rewire.done && wanted.counts.inputs == rewire.layout.counts.inputs && wanted.counts.outputs == rewire.layout.counts.outputs
            && wanted.mono == rewire.layout.mono && wanted.config == rewire.layout.config && wiredGraphIsIntact())
            return;

        // This point is reached on the first wiring, when the counts, mono flag or configuration
        // differ, or when the graph was edited since the last rewire.
        rewire.layout = wanted;
    }
    // A depth above zero makes the connection helpers defer their updates and allows setNodeBuses
    // to suspend processing. It has to rise before the wiring starts.
    ++rewire.depth;
    updateNodeChannelsAndConnections();
    // The value comes from the layout just wired and not from a fresh getIsMono, which may already
    // have changed again.
    wiredMono = rewire.layout.mono;

    // A nested call leaves the record of the wiring, the rebuild and the resuming of audio to the
    // outermost one.
    if (--rewire.depth > 0)
        return;

    // The record is taken after the virtual update, so it also covers nodes and connections added
    // by a subclass. wiredGraphIsIntact compares the graph with it later, and an edit made outside
    // a rewire shows up as a difference.
    rewire.done = true;
    rewire.connections = processorGraph->graph.getConnections();
    rewire.nodes.clear();
    for (auto* node : processorGraph->graph.getNodes())
        rewire.nodes.push_back (node->nodeID);

    // When neither branch applies, the deferred connection changes have already asked the graph to
    // rebuild itself on the message thread, and no prepared module has changed its layout.
    if (qv::isMessageThreadOrAlone())
    {
        rebuildRenderingOrder();
    }
    else if (rewire.layoutChanged && processingPrepared)
    {
        // This thread holds the message manager's lock, so the graph leaves the rebuild to the message
        // thread. Until it is done the old order must not render modules whose layouts changed.
        awaitingRebuild.store (true);
        // The flag is raised before the call is posted, so the message thread cannot clear it too
        // early. The weak reference covers a processor deleted before the call runs.
        juce::MessageManager::callAsync ([self = juce::WeakReference<ToneDialProcessorBase> (this)] {
            if (self != nullptr)
                self->rebuildRenderingOrder();
        });
    }
    rewire.layoutChanged = false;

    // Processing resumes only if this rewire suspended it. A caller's own suspension is left in
    // place.
    if (rewire.suspended)
    {
        rewire.suspended = false;
        suspendProcessing (false);
    }
}

bool ToneDialProcessorBase::wiredGraphIsIntact() const
{
    const auto& graph = processorGraph->graph;
    const auto& nodes = graph.getNodes();
    // Equal counts are checked first, which also keeps the indexing below within the node list.
    if ((size_t) nodes.size() != rewire.nodes.size())
        return false;

    for (size_t i = 0; i < rewire.nodes.size(); ++i)
        if (nodes[(int) i]->nodeID != rewire.nodes[i])
            return false;

    return graph.getConnections() == rewire.connections;
}

void ToneDialProcessorBase::rebuildRenderingOrder()
{
    auto& graph = processorGraph->graph;
    // This is a copy, so its last element stays usable after that connection has been removed from
    // the graph.
    const auto connections = graph.getConnections();
    if (! connections.empty())
    {
        // JUCE 7.0.5 has no public rebuild: re-adding the last connection with a synchronous update builds
        // the new rendering order in one step.
        graph.removeConnection (connections.back(), UpdateKind::async);
        // The removal above is deferred, so no order lacking this connection is built in between;
        // the synchronous add builds one from the complete graph.
        graph.addConnection (connections.back(), UpdateKind::sync);
    }
    // The flag is cleared only now that the new order is in place, and also when there are no
    // connections to rebuild.
    awaitingRebuild.store (false);
}

void ToneDialProcessorBase::updateNodeChannelsAndConnections()
{
    juce::Logger::writeToLog ("entering updateNodeChannelsAndConnections (base tonedial)");

    // The check comes before the first removal, so a missing node leaves the existing connections
    // as they are.
    if (outputNode == nullptr || inputNode == nullptr || cabNode == nullptr || ostrelNode == nullptr || ampNode == nullptr)
    {
        juce::Logger::writeToLog ("One or more of the nodes is null, returning");
        return;
    }

    auto& graph = processorGraph->graph;
    // All connections go, including those a subclass made, so an override has to call this version
    // before adding its own paths. getConnections returns a copy, which allows removal inside the
    // loop.
    for (const auto& connection : graph.getConnections())
        graph.removeConnection (connection, UpdateKind::async);

    const auto& layout = rewire.layout;
    // In mono the graph takes one input whatever the host supplies: 2 in and 2 out with mono on
    // becomes a graph with 1 in and 2 out.
    const auto inputs = layout.mono ? 1 : layout.counts.inputs;
    const auto playback = getPlaybackDetails();
    graph.setPlayConfigDetails (inputs, layout.counts.outputs, playback.sampleRate, playback.blockSize);

    // Two host inputs without mono give a stereo chain. One input, or two with mono on, gives a
    // single channel up to the Ostrel1 module.
    const bool stereoPath = ! layout.mono && layout.counts.inputs > 1;
    connectNodes (inputNode, ampNode, stereoPath);
    connectNodes (ampNode, cabNode, stereoPath);
    connectNodes (cabNode, ostrelNode, stereoPath);

    // Here the chain stays mono up to the last module, whose single output then feeds both output
    // channels.
    if (layout.config == MonoToStereo)
        connectNodesMonoToStereo (ostrelNode, outputNode, 1);
    else
        connectNodes (ostrelNode, outputNode, stereoPath);

    GraphPanelHelpers::distributeNodesVertically (graph);
}

bool ToneDialProcessorBase::addGraphConnection (const Connection& connection)
{
    // Outside a rewire no rebuild follows, so the connection has to update the graph itself.
    return processorGraph->graph.addConnection (connection, rewire.depth > 0 ? UpdateKind::async : UpdateKind::sync);
}

bool ToneDialProcessorBase::channelsExist (const Connection& connection) const
{
    auto& graph = processorGraph->graph;
    auto* source = graph.getNodeForId (connection.source.nodeID);
    auto* destination = graph.getNodeForId (connection.destination.nodeID);

    // Indices run from 0 to one below the count, so channel 1 of a mono module does not exist. The
    // counts are those set by setNodeBuses, which must therefore run first.
    return source != nullptr && destination != nullptr
        && juce::isPositiveAndBelow (connection.source.channelIndex, source->getProcessor()->getTotalNumOutputChannels())
        && juce::isPositiveAndBelow (connection.destination.channelIndex, destination->getProcessor()->getTotalNumInputChannels());
}

void ToneDialProcessorBase::connectNodes (NodePtr& source, NodePtr& destination, bool stereo)
{
    juce::Logger::writeToLog ("entering connectNodes (base tonedial)");

    // With 2 in, 2 out and a stereo path, both modules become 2 in, 2 out and get two connections.
    // With mono on and stereo false, both become 1 in, 1 out and get one.
    const auto& layout = rewire.layout;
    const auto inChannels = layout.mono ? 1 : layout.counts.inputs;
    const auto outChannels = stereo ? layout.counts.outputs : 1;

    setNodeBuses (source, inChannels, outChannels);
    // The output node ends the graph, so it is given no output channels.
    setNodeBuses (destination, outChannels, destination->nodeID == outputNode->nodeID ? 0 : outChannels);

    // Stereo tries two channels, and channelsExist drops the second if the layout has only one, as
    // with 2 inputs and 1 output.
    for (int channel = 0; channel < (stereo ? 2 : 1); ++channel)
        if (const Connection connection { { source->nodeID, channel }, { destination->nodeID, channel } }; channelsExist (connection))
            addGraphConnection (connection);
}

void ToneDialProcessorBase::connectNodesMonoToStereo (NodePtr& source, NodePtr& destination, int sourceChannels)
{
    // With one source channel, channel 0 feeds both sides of the destination. With two, channel 0
    // goes left and channel 1 right.
    setNodeBuses (source, 1, sourceChannels);
    setNodeBuses (destination, 2, destination->nodeID == outputNode->nodeID ? 0 : 2);

    for (const Connection connection : { Connection { { source->nodeID, 0 }, { destination->nodeID, 0 } },
                                         Connection { { source->nodeID, sourceChannels >= 2 ? 1 : 0 }, { destination->nodeID, 1 } } })
        if (channelsExist (connection))
            addGraphConnection (connection);
}

void ToneDialProcessorBase::setNodeBuses (NodePtr& node, int numInputChannels, int numOutputChannels)
{
    if (node == nullptr)
        return;

    // The graph's audio input has no inputs of its own: every rebuild of the rendering order gives it none
    // again, so asking for one would count as a layout change at every rewire and suspend processing.
    if (node == inputNode)
        numInputChannels = 0;

    auto* module = node->getProcessor();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSetFor (numInputChannels));
    layout.outputBuses.add (channelSetFor (numOutputChannels));

    // A layout counts as unchanged only if the module has exactly one bus each way with the same
    // channel sets. Returning early then avoids suspending audio for nothing.
    const auto current = module->getBusesLayout();
    const bool unchanged = current.inputBuses.size() == 1 && current.outputBuses.size() == 1
                        && current.getMainInputChannelSet() == layout.getMainInputChannelSet()
                        && current.getMainOutputChannelSet() == layout.getMainOutputChannelSet();
    if (unchanged)
        return;

    // rewireExclusively reads this to decide whether the old rendering order must be held back
    // until the rebuild.
    rewire.layoutChanged = true;

    // A caller that has already suspended processing (a state restore) keeps it suspended until it is done.
    if (processingPrepared && rewire.depth > 0 && ! rewire.suspended && ! isSuspended())
    {
        // The first module that changes suspends processing and later ones find it suspended. JUCE
        // takes the callback lock for this, which its plug-in wrappers hold during a block, so the
        // layout change below does not start mid-block.
        suspendProcessing (true);
        rewire.suspended = true;
    }

    module->setBusesLayout (layout);
}

void ToneDialProcessorBase::setNodeBuses (NodePtr& node)
{
    // This form gives a module as many outputs as inputs: one in mono, otherwise the host's input
    // count.
    const auto n = rewire.layout.mono ? 1 : rewire.layout.counts.inputs;
    setNodeBuses (node, n, n);
}

void ToneDialProcessorBase::removeOutputConnections (NodePtr& node)
{
    // The node must not be null. Connections leading into it stay in place.
    auto& graph = processorGraph->graph;
    for (const auto& connection : graph.getConnections())
        if (connection.source.nodeID == node->nodeID)
            graph.removeConnection (connection, rewire.depth > 0 ? UpdateKind::async : UpdateKind::sync);
}

void ToneDialProcessorBase::placeNodeAfterOther (NodePtr& node, NodePtr& other)
{
    auto& graph = processorGraph->graph;
    const auto kind = rewire.depth > 0 ? UpdateKind::async : UpdateKind::sync;
    // Both loops work from this list, taken before any change. For A to B on channels 0 and 1, the
    // first loop replaces these with A to the new node and the second adds the new node to B on
    // the same channels.
    const auto connections = graph.getConnections();

    for (const auto& c : connections)
    {
        if (c.source.nodeID != other->nodeID)
            continue;

        graph.removeConnection (c, kind);
        // The new node's buses must be set beforehand, because the graph refuses connections to
        // channels that do not exist and the result is not checked here. If A fed several modules,
        // repeated requests for the same connection are refused too.
        graph.addConnection ({ { other->nodeID, c.source.channelIndex }, { node->nodeID, c.destination.channelIndex } }, kind);
    }

    for (const auto& c : connections)
        if (c.source.nodeID == other->nodeID)
            graph.addConnection ({ { node->nodeID, c.source.channelIndex }, c.destination }, kind);

    GraphPanelHelpers::distributeNodesVertically (graph);
}

void ToneDialProcessorBase::numChannelsChanged()
{
    // Hosts switch buses from their own threads; the gui-state listeners and the rewire belong to the message
    // thread. JUCE's counts are read here, on the thread that just wrote them, and only the copy goes on.
    publishChannelCounts();
    qv::callOnMessageThread ([this] {
        TessikProcessorBase::numChannelsChanged();
        // The rewire precedes the property write, so when that write triggers the channel entry of
        // the update table, the wanted wiring is already in place and nothing is rebuilt twice.
        rewireExclusively();
        guiState.setProperty (juce::Identifier (channelConfigPropertyId), (int) getChannelConfig(), nullptr);
        channelConfigTimer.checkSoon();
    });
}

//==============================================================================
void ToneDialProcessorBase::parameterChanged (const juce::String& parameterID, float)
{
    if (ampProcessor == nullptr)
        return;

    // The parameter tree stores the new value before it calls its listeners, so reading through
    // ampGainParam gives the current gain.
    if (parameterID == MAIN_GAIN_ID.getParamID())
        ampProcessor->setUnidialParam (ampGainParam->load() * 0.1f, false);
    else if (parameterID == DspQualityParamId.getParamID())
        refreshUltraQualityMode();
}

void ToneDialProcessorBase::parameterValueChanged (int parameterIndex, float)
{
    // The float passed in is normalised, so the model number is read from the parameter with
    // getIndex.
    if (channelParam != nullptr && ampProcessor != nullptr && parameterIndex == channelParam->getParameterIndex())
        ampProcessor->setModelChoice (channelParam->getIndex());
}

void ToneDialProcessorBase::refreshUltraQualityMode()
{
    if (ampProcessor == nullptr)
        return;

    // The quality choice and the offline flag change on different threads (a restore or the editor on one,
    // the host's render switch on another), each followed by a call here. Whoever stores last checks the rule
    // again afterwards, so the models end as the latest choice and flag say, whatever the order.
    for (;;)
    {
        // Performance mode needs both ultra quality off and real-time rendering. Suppose one call
        // computes false, another thread then turns quality off and stores true, and the first
        // stores its false last: its second check yields true, and it goes round again.
        const auto performance = ! getIsUltraQualityOn() && ! isNonRealtime();
        ampProcessor->setPerformanceMode (performance);
        if (performance == (! getIsUltraQualityOn() && ! isNonRealtime()))
            return;
    }
}

void ToneDialProcessorBase::setNonRealtime (bool isNonRealtime) noexcept
{
    // The base class has to store the flag first, because refreshUltraQualityMode reads it back.
    TessikProcessorBase::setNonRealtime (isNonRealtime);
    refreshUltraQualityMode();
}

void ToneDialProcessorBase::releaseResources()
{
    qv::callOnMessageThread ([this] {
        const juce::ScopedLock lock (stateLock);
        // With this false, a later rewire changes layouts without suspending audio or waiting for
        // a rebuild. The lock keeps the release from overlapping a rewire or a state save.
        processingPrepared = false;
        monoGate.reset();
        stereoGate.reset();
        processorGraph->graph.releaseResources();
    });
}

//==============================================================================
namespace GraphPanelHelpers
{
void distributeNodesVertically (juce::AudioProcessorGraph& graph)
{
    const auto connections = graph.getConnections();
    std::set<juce::AudioProcessorGraph::NodeID> destinations;
    for (const auto& c : connections)
        destinations.insert (c.destination.nodeID);

    juce::AudioProcessorGraph::Node* first = nullptr;
    // The chain starts at the first node in graph order that nothing feeds. An unconnected node
    // qualifies too, and would then form a chain of one.
    for (auto* node : graph.getNodes())
        if (destinations.count (node->nodeID) == 0)
        {
            first = node;
            break;
        }

    if (first == nullptr)
        return;

    std::vector<juce::AudioProcessorGraph::Node*> chain { first };
    for (auto* current = first;;)
    {
        juce::AudioProcessorGraph::Node* next = nullptr;
        // Where a node feeds several others, the walk follows the first connection only, so nodes
        // on parallel branches keep the positions they had.
        for (const auto& c : connections)
            if (c.source.nodeID == current->nodeID)
                if ((next = graph.getNodeForId (c.destination.nodeID)) != nullptr)
                    break;

        // The graph refuses feedback loops, but a chain longer than the graph would mean one slipped in.
        if (next == nullptr || chain.size() > (size_t) graph.getNumNodes())
            break;

        chain.push_back (next);
        current = next;
    }

    // Positions run from 0.1 downwards and stay below 1. A chain of five gets a step of 0.18,
    // giving 0.1, 0.28, 0.46, 0.64 and 0.82.
    const auto step = 0.9 / (double) chain.size();
    for (size_t i = 0; i < chain.size(); ++i)
    {
        chain[i]->properties.set (juce::Identifier ("x"), 0.5);
        chain[i]->properties.set (juce::Identifier ("y"), 0.1 + step * (double) i);
    }
}
} // namespace GraphPanelHelpers
