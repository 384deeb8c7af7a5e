#pragma once

#include "FXSwitchState.h"
#include "ToneDialProcessorBase.h"

namespace qv
{
class PannerProcessor;
class MaxonDelayProcessor;
class GainerProcessor;
class SimpleEQProcessor;
} // namespace qv

#include "dsp/reverb/Wendrel93Reverb.h"

// The plug-in the host creates: "Tonedial - RZT 450 Gnarler". On the family's chain it adds the post
// equaliser and three parallel output paths (dry gainer, delay, reverb), the panner for "Mono to Stereo",
// its own parameters, module defaults, wiring, latency table, tail and child state.
class ToneDialProcessor : public ToneDialProcessorBase
{
public:
    using ReverbModule = qv::Wendrel93Reverb<TessikProcessorModuleBase::EffectType::Parallel>;

    ToneDialProcessor();
    ~ToneDialProcessor() override;

    double getTailLengthSeconds() const override { return 10.0; }
    juce::AudioProcessorEditor* createEditor() override;

    ParameterList getParameters() override { return createProductParameters(); }
    static ParameterList createProductParameters();
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    void getChildClassStateInformation (juce::MemoryBlock& destination) override;
    void setChildClassStateInformation (const void* data, int size) override;
    int calculateToneDialLatency() override;
    void loadDefaultModulesSettings() override;
    void updateNodeChannelsAndConnections() override;
    void initializeModules() override;
    void clearSignalChainState() noexcept override;
    ModuleConstructors getModuleConstructors() override { return createProductModuleConstructors (*this); }
    // The family's constructors plus the product's; the product's read the processor when they run, so they
    // may be built before the processor is.
    static ModuleConstructors createProductModuleConstructors (ToneDialProcessor& owner);
    void parameterValueChanged (int parameterIndex, float newValue) override;

    void refreshReverb();

    juce::ValueTree additionalState { "additionalState" };
    qv::PannerProcessor* pannerProcessor = nullptr;
    NodePtr pannerNode;
    qv::MaxonDelayProcessor* delayProcessor = nullptr;
    NodePtr delayNode;
    qv::GainerProcessor* gainerProcessor = nullptr;
    NodePtr gainerNode;
    ReverbModule* reverbProcessor = nullptr;
    NodePtr reverbNode;
    qv::SimpleEQProcessor* postEqProcessor = nullptr;
    NodePtr postEqNode;
    juce::AudioParameterBool* delayOnParameter = nullptr;
    juce::AudioParameterBool* reverbOnParameter = nullptr;
    juce::AudioParameterBool* powerSwitchParameter = nullptr;
    juce::Value backPanelShown { juce::var (false) };
    std::unique_ptr<FXSwitchState<juce::AudioParameterBool, juce::AudioParameterBool, juce::ValueTree>> fxSwitchState;

private:
    // The saved form of additionalState, rewritten under the state lock whenever the tree changes (the editor
    // writes it on the message thread), so a state saved on another thread never reads the tree itself.
    struct ChildStateMirror : public juce::ValueTree::Listener
    {
        explicit ChildStateMirror (ToneDialProcessor& processor);
        ~ChildStateMirror() override;
        void refresh();

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { refresh(); }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { refresh(); }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { refresh(); }
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { refresh(); }
        void valueTreeRedirected (juce::ValueTree&) override { refresh(); }

        ToneDialProcessor& owner;
        juce::MemoryBlock saved;
    };

    ChildStateMirror childStateMirror { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToneDialProcessor)
};
