#pragma once

#include "ToneDialParameters.h"
#include "modules/QV_core/processor/GuardedCallback.h"
#include "modules/QV_core/processor/LevelMeter.h"
#include "modules/QV_core/processor/TessikProcessorBase.h"
#include "modules/QV_core/ui/GuiStateListener.h"
#include "processorgraph/ProcessorGraph.h"
#include "tdsp/Ballistics.h"
#include "tdsp/LinearDelay.h"

class AmpProcessor;
class CabProcessor;
class Ostrel1Processor;

// The processor of the one-knob amplifier family: the parameter tree, the module graph with the family's
// chain (input, amplifier, cabinet, cabinet dynamics, output), gates, meters, the power crossfade, the
// custom impulse response and the plug-in state. Products add modules and wiring through the virtual hooks.
class ToneDialProcessorBase : public TessikProcessorBase,
                              public juce::AudioProcessorValueTreeState::Listener,
                              public juce::AudioProcessorParameter::Listener
{
public:
    using NodePtr = juce::AudioProcessorGraph::Node::Ptr;
    using ModuleConstructors = Quillnote::ModuleFactory::ConstructorMap;

    ToneDialProcessorBase (std::unique_ptr<Quillnote::ModuleFactory> factory,
                           juce::AudioProcessorValueTreeState::ParameterLayout layout);
    ~ToneDialProcessorBase() override;

    //==============================================================================
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    using TessikProcessorBase::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using TessikProcessorBase::processBlockBypassed;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void setNonRealtime (bool isNonRealtime) noexcept override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Converts a document written before the state had a version number into a "ToneDialState"
    // document; null when the data is not readable.
    virtual std::unique_ptr<juce::XmlElement> setLegacyStateInformation (const void* data, int sizeInBytes);
    // Copies the module states of a saved "FILTERGRAPH" into the live modules of the same node id and type.
    void loadGraphState (juce::XmlElement& graphXml);
    // Loads a user's impulse-response WAV file (at most 15 s; the first second is used) and selects it.
    // False, with the matching error flag raised, when the file is refused; the current response stays.
    bool setCustomIRPath (juce::StringRef path);
    juce::String getCustomIRPath() const;
    // Why the last file was refused as customIrUnusableError says: "WAV of 1441 channels not supported".
    juce::String getCustomIrRefusalReason() const;
    void resetNeedsToDisplayCustomIrError();
    void numChannelsChanged() override;

    ParameterList getParameters() override { return createFamilyParameters(); }
    static ParameterList createFamilyParameters();

    //==============================================================================
    virtual void getChildClassStateInformation (juce::MemoryBlock&) {}
    virtual void setChildClassStateInformation (const void*, int) {}
    virtual int calculateToneDialLatency();
    // Whether a sample rate is a row of a latency table (within 0.0001 Hz).
    static bool rateMatches (double rate, double row) noexcept;
    virtual void loadDefaultModulesSettings() {}
    virtual void updateNodeChannelsAndConnections();
    virtual void initializeModules();
    virtual ModuleConstructors getModuleConstructors() { return createFamilyModuleConstructors(); }
    static ModuleConstructors createFamilyModuleConstructors();
    // Clears the filter and line state of the gates and of every module of the signal chain. Called on the
    // audio thread when the chain's output is not finite; allocates nothing. The product adds its own modules.
    virtual void clearSignalChainState() noexcept;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    //==============================================================================
    void initializeGraph();
    NodePtr createModule (int factoryId, int instanceId);
    void setDefaultStereoSetting();
    void setDefaultUltraQualitySetting();

    // Rewires the graph for the current channel configuration. The audio thread keeps rendering the old
    // wiring until the new one is complete, and module layouts only change while processing is suspended.
    // Safe from any thread: the work runs where nothing on the message thread can run beside it.
    void rewireGraph();

    // The layout the current rewire wires: taken once when it starts, so a host changing buses meanwhile
    // cannot make one rewire mix two layouts. Valid only inside updateNodeChannelsAndConnections.
    struct WiredLayout
    {
        ChannelCounts counts;
        bool mono = true;
        ChannelConfig config = MonoToStereo;
    };
    const WiredLayout& getWiredLayout() const noexcept { return rewire.layout; }

    void connectNodes (NodePtr& source, NodePtr& destination, bool stereo);
    void connectNodesMonoToStereo (NodePtr& source, NodePtr& destination, int sourceChannels);
    void setNodeBuses (NodePtr& node, int numInputChannels, int numOutputChannels);
    void setNodeBuses (NodePtr& node);
    void removeOutputConnections (NodePtr& node);
    void placeNodeAfterOther (NodePtr& node, NodePtr& other);
    // Adds a connection as part of the current rewiring; false when the graph refuses it.
    bool addGraphConnection (const juce::AudioProcessorGraph::Connection& connection);
    // Whether both channels of a connection exist in the modules' current layouts. A host that sets up its
    // buses one at a time passes through layouts (an input bus without an output bus) in which part of the
    // wiring has nowhere to go; such connections are not attempted.
    bool channelsExist (const juce::AudioProcessorGraph::Connection& connection) const;
    NodePtr getNode (int factoryId, int instanceId);

    void setDecayTimeOnMeters (float decayMs);
    void refreshUltraQualityMode();
    void setToneDialLatency();
    void setCabIrValue (int value);
    void crossFadeBuffers (juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& wet, bool fadeToOff);

    //==============================================================================
    static const juce::Identifier nodeInstanceId;
    static const juce::Identifier crossOver1Id, crossOver2Id, ampDspBypassId, ostrelBypassId, showReferenceImageId,
        inputPeakLId, inputPeakRId, postGatePeakLId, postGatePeakRId, outputPeakLId, outputPeakRId, meterDecayTimeId;

    /** Rewires once more, a frame later, when the channel configuration differs from the one it last saw.
        It runs only after something that can change the configuration (the channel counts, the mono
        input switch), not on a steady beat: the configuration cannot change otherwise. */
    struct ChannelConfigTimerCallback : public juce::Timer
    {
        static constexpr int checkDelayMs = 33;
        explicit ChannelConfigTimerCallback (ToneDialProcessorBase& processor) : owner (processor) {}
        void checkSoon();
        void timerCallback() override;

        ToneDialProcessorBase& owner;
        int lastChannelConfig = 0;
    };

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;
    /** Told at the end of every restore, on whichever thread ran it; editors replace it while they live. */
    qv::GuardedCallback onSetStateUpdate { [] {} };
    qv::TreeConnectedLevelMeterProcessor<2> inputMeter { false, 60.0f };
    qv::TreeConnectedLevelMeterProcessor<2> outputMeter { false, 60.0f };
    qv::TreeConnectedLevelMeterProcessor<2> postGateMeter { true, 60.0f };
    std::atomic<double> tempoBpm { 120.0 };
    std::atomic<bool> inputIsSilent { false };
    // The custom impulse response: its path, samples and rate change together under stateLock.
    juce::String customIrPath;
    juce::AudioFormatManager irFormatManager;
    juce::AudioBuffer<float> customIrBuffer;
    double customIrSampleRate = 0.0;
    std::atomic<bool> customIrLoadError { false }, customIrReadError { false }, customIrTooLongError { false };
    std::atomic<bool> customIrSilentError { false }; ///< the file's response holds no sound
    std::atomic<bool> customIrFloat64Error { false }; ///< the file is a 64-bit float WAV, which is not read
    std::atomic<bool> customIrUnusableError { false }; ///< a damaged WAV, or one the cabinet does not read: see the reason
    HalcyraBuffer workBuffer, crossfadeBuffer, metronomeBuffer;
    tdsp::NoiseGate monoGate, stereoGate;
    std::unique_ptr<Quillnote::ModuleFactory> moduleFactory;
    std::unique_ptr<Quillnote::ProcessorGraph> processorGraph;
    AmpProcessor* ampProcessor = nullptr;
    CabProcessor* cabProcessor = nullptr;
    Ostrel1Processor* ostrelProcessor = nullptr;
    // Delays the dry side by the reported latency (at most 20 samples at the rates that report one).
    static constexpr int maxLatencySamples = 100;
    tdsp::LinearDelay latencyDelay;
    NodePtr inputNode, outputNode, ampNode, cabNode, ostrelNode;
    std::function<void()> onPluginWasBypassed = [] { juce::Logger::writeToLog ("Plugin was bypassed and just faded out."); };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> powerDryGain { 0.0f }, powerWetGain { 1.0f };
    std::atomic<float>* powerParam = nullptr;
    std::atomic<float>* ampGainParam = nullptr;
    juce::AudioParameterChoice* channelParam = nullptr;
    std::atomic<float>* gateEnableParam = nullptr;
    std::atomic<float>* gateThresholdParam = nullptr;
    std::atomic<float>* inputVolumeParam = nullptr;
    std::atomic<float>* outputVolumeParam = nullptr;
    float lastGateThreshold = -130.0f;
    float lastInputVolumeDb = -100.0f, lastOutputVolumeDb = -100.0f;
    // The editor writes its width on every layout; hosts save the state on threads of their own.
    std::atomic<int> uiWidth { 891 };
    std::atomic<int> cabIrValue { 0 }, appliedCabIrValue { 0 };
    GuiStateListener::UpdateFunctions guiStateUpdateFunctions;
    std::unique_ptr<GuiStateListener> guiStateListener;
    ChannelConfigTimerCallback channelConfigTimer { *this };

protected:
    // Held by everything that changes what a saved state holds (a rewire of the graph, a restore, a new custom
    // impulse response, the mono input mode) for the whole change, and by getStateInformation while it writes
    // the document: hosts save from threads of their own, and a document must show one moment. It is never
    // held while waiting for the message thread, so a saver on any thread, the message thread or one that
    // holds the message manager's lock, cannot deadlock on it; the audio thread never takes it.
    juce::CriticalSection stateLock;
    juce::String customIrRefusalReason; ///< under stateLock

private:
    void fillGuiStateUpdateFunctions();
    // Takes the custom impulse response of a state; a refused one leaves none.
    void restoreEmbeddedImpulseResponse (const juce::String& wavData, double sampleRate);
    void processPowerOff (juce::AudioBuffer<float>& buffer);
    // One block of at most the prepared size.
    void processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    // Finds where in the block the input turns silent or sounds again (see silenceEdges).
    void findSilenceEdges (const juce::AudioBuffer<float>& input, int numSamples) noexcept;
    // The graph over the block, stretch by stretch between the silence edges, each with its silence flag.
    void processGraphBetweenSilenceEdges (juce::AudioBuffer<float>& work, juce::MidiBuffer& midi, int numSamples);
    // The bodies of the host calls that change the graph; each runs where the message thread cannot run.
    void prepareExclusively (double sampleRate, int samplesPerBlock);
    void setStateExclusively (const void* data, int sizeInBytes);
    void rewireExclusively();
    // On the message thread only: there the graph's synchronous update takes effect at once.
    void rebuildRenderingOrder();
    void readTempo();
    static float decibelsToGain (float dB) noexcept { return dB > -100.0f ? std::pow (10.0f, dB * 0.05f) : 0.0f; }

    struct RewireState
    {
        WiredLayout layout;
        int depth = 0;
        bool suspended = false;
        bool layoutChanged = false;
        // What the last complete rewire left: a rewire for the same layout that finds the same nodes and
        // connections has nothing to do.
        bool done = false;
        std::vector<juce::AudioProcessorGraph::NodeID> nodes;
        std::vector<juce::AudioProcessorGraph::Connection> connections;
    } rewire;
    bool wiredGraphIsIntact() const;

    // Set once a prepare at a usable rate completed, cleared by releaseResources; until then the audio thread
    // plays silence, whatever a host sends first.
    std::atomic<bool> processingPrepared { false };
    // The input counts as silent from the sample that ends 5 ms of samples below the threshold until the next
    // sample above it (audio thread; inputIsSilent tells the modules). silenceEdges lists the samples of the
    // block being processed where that changes, in order; inputSilentAtStart is the state at its first sample.
    static constexpr double silenceHoldSeconds = 0.005;
    int silenceHold = 1, silentFor = 0, numSilenceEdges = 0;
    bool inputSilent = true, inputSilentAtStart = true;
    std::vector<int> silenceEdges;
    // The mono input mode the graph is wired for: what a saved state records with that wiring.
    bool wiredMono = true;
    // Set while the graph still renders an order built for module layouts that have since changed; the
    // audio thread then plays silence instead of waiting.
    std::atomic<bool> awaitingRebuild { false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (ToneDialProcessorBase)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToneDialProcessorBase)
};

namespace GraphPanelHelpers
{
// Lays the chain that starts at the first node without inputs out top to bottom, for the graph editor.
void distributeNodesVertically (juce::AudioProcessorGraph& graph);
} // namespace GraphPanelHelpers
