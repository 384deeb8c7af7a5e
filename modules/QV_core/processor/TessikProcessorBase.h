#pragma once

#include "HalcyraBuffer.h"
#include "QVLogger.h"
#include "modules/QV_core/editor/WebsiteNewsGetter.h"
#include "modules/QV_core/practice/Metronome.h"
#include "modules/QV_core/practice/Recorder.h"
#include "modules/QV_core/practice/Tuner.h"

class StateAndPresetManager;

// The maker-wide processor base: the services every Tessik product carries (recorder, metronome, tuner,
// news getter, undo manager), the "GuiState" tree shared with the editors, the channel configuration,
// the DSP-quality switch, the bus rules and the fixed answers to the host's MIDI and program questions.
class TessikProcessorBase : public juce::AudioProcessor
{
public:
    enum ChannelConfig
    {
        Mono = 0,
        Stereo = 1,
        MonoToStereo = 2
    };

    explicit TessikProcessorBase (juce::AudioProcessorValueTreeState& parameters);
    ~TessikProcessorBase() override;

    //==============================================================================
    const juce::String getName() const override;
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // The VST3 wrapper always publishes this one program, and hosts and validators refuse one without a name.
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void numChannelsChanged() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    using ParameterList = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

    // The parameters this class contributes; the static form lets a layout be built before construction.
    virtual ParameterList getParameters() { return createBaseParameters(); }
    static ParameterList createBaseParameters();
    virtual void addParameterListeners() {}
    // (latency reported to the host, part of it that the signal path already has)
    virtual std::pair<int, int> calculateLatency() { return { 0, 0 }; }
    virtual BusesProperties createBusLayout();

    //==============================================================================
    // The main buses' channel counts as the thread that last changed the layout left them. JUCE keeps its own
    // counts in plain fields that a host's setBusesLayout writes on a thread of its own, so every other thread
    // (the message thread rewiring, the audio thread) reads this copy: both counts of one layout at once.
    struct ChannelCounts
    {
        int inputs = 0, outputs = 0;
    };
    ChannelCounts getChannelCounts() const noexcept;
    // Takes JUCE's counts into the copy; call on the thread that changed the layout, before anyone rewires.
    void publishChannelCounts() noexcept;

    // The sample rate and block size the processor was last set up with (setupSpec), both of one moment.
    // JUCE keeps its own in plain fields that a host's setupProcessing writes on a thread of its own, so
    // the rewiring on the message thread reads this copy instead. Before the first set-up: JUCE's at
    // construction.
    struct PlaybackDetails
    {
        double sampleRate = 0.0;
        int blockSize = 0;
    };
    PlaybackDetails getPlaybackDetails() const noexcept;

    // The mono input mode lives in the gui-state tree, but the audio thread must never read a tree the message
    // thread may reallocate: it reads this copy, which the tree's listener below keeps.
    bool getIsMono() const;
    void setMonoOn (bool shouldBeMono);
    void setDefaultStereoSetting();
    void refreshChannelConfig();
    ChannelConfig getChannelConfig() const;
    ChannelConfig getChannelConfig (ChannelCounts counts, bool mono) const noexcept;
    static juce::String getChannelConfigDisplayString (ChannelConfig config);

    // The pure rules behind getChannelConfig and isBusesLayoutSupported.
    static ChannelConfig channelConfigFor (int numInputs, int numOutputs, bool monoInputMode) noexcept;
    static bool isLayoutSupported (int numInputs, int numOutputs, WrapperType wrapper) noexcept;

    bool getIsUltraQualityOn();
    void setUltraQualityOn (bool shouldBeOn);

    float getParameterFloat (juce::StringRef id);
    float getParameterBool (juce::StringRef id);
    juce::String getParameterChoiceName (juce::StringRef id);

    void setupSpec (double sampleRate, juce::uint32 maximumBlockSize, juce::uint32 numChannels);
    int getMaxChannels() const;

    void prepareLatencyDelay (double sampleRate, juce::uint32 maximumBlockSize);
    void updateLatencyDelay();
    void updateLatencyDelayIfNeeded();
    void processWithLatencyDelay (juce::dsp::AudioBlock<float>& block);

    void initializeStateAndPresetManager (StateAndPresetManager* manager);
    void flipSectionState (int index);

    //==============================================================================
    static const juce::Identifier numInputChannelsId;
    static const juce::Identifier numOutputChannelsId;
    static const juce::Identifier monoInputModeId;
    static const juce::String channelConfigPropertyId;
    static const juce::ParameterID DspQualityParamId;

    // First in, last out: every line the processor's parts write while they are made and destroyed is swallowed.
    juce::SharedResourcePointer<qv::InstalledLogger> logger;
    juce::AudioProcessorValueTreeState& valueTreeState;
    Recorder recorder;
    Metronome metronome;
    Tuner tuner;
    WebsiteNewsGetter websiteNewsGetter;
    StateAndPresetManager* stateAndPresetManager = nullptr;
    juce::UndoManager undoManager { 30000, 30 };
    juce::ValueTree guiState { "GuiState" };
    int currentlyChosenSection = 1;
    std::array<std::atomic<bool>, 5> sectionStates { true, true, true, true, true };
    juce::dsp::ProcessSpec processSpec { 44100.0, 128, 2 };
    juce::AudioParameterChoice* dspQualityParam = nullptr;
    std::atomic<bool> stateLoadingStarted { false };
    std::atomic<bool> stateLoadingEnded { false };
    bool proToolsFirstLoad = true;
    HalcyraBuffer presetIrBuffers[2];
    std::array<HalcyraBuffer*, 2> presetIrBufferPointers { &presetIrBuffers[0], &presetIrBuffers[1] };
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> latencyDelayLine;

private:
    struct MonoModeMirror : public juce::ValueTree::Listener
    {
        explicit MonoModeMirror (TessikProcessorBase& p) : owner (p) {}
        void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
        void valueTreeRedirected (juce::ValueTree& tree) override;

        TessikProcessorBase& owner;
    };

    static juce::uint32 packCounts (int inputs, int outputs) noexcept;

    std::atomic<bool> monoInputMode { true };
    std::atomic<juce::uint32> channelCounts { 0 };
    mutable juce::SpinLock playbackDetailsLock;
    PlaybackDetails playbackDetails;
    MonoModeMirror monoModeMirror { *this };

    static BusesProperties defaultBusLayout();
    void writeLog (const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessikProcessorBase)
};
