#pragma once

// Modules, graph and mouse events for the graph editor's tests. Every module is a test module: the
// constant modules of the graph tests, the graph's own input and output nodes, and DevModule, whose
// channels, MIDI, programs, editor and parameters a test chooses.
#include <JuceHeader.h>

#include "modules/TestModules.h"
#include "processorgraph/ProcessorGraph.h"
#include "processorgraph/editor/GraphDocument.h"
#include "common/WaitFor.h"

namespace graphtest
{
using NodeID = juce::AudioProcessorGraph::NodeID;
using NodePtr = juce::AudioProcessorGraph::Node::Ptr;
using Connection = juce::AudioProcessorGraph::Connection;
using IO = juce::AudioProcessorGraph::AudioGraphIOProcessor;

struct DevOptions
{
    juce::String name = "Dev";
    std::vector<int> inputBuses { 2 };
    std::vector<int> outputBuses { 2 };
    bool midiIn = false;
    bool midiOut = false;
    bool editor = true;
    int programs = 1;
    juce::String parameterName = "Level";
};

/** A module whose own editor is a fixed 240 x 120 panel. */
class DevModule : public TessikProcessorModuleBase
{
public:
    explicit DevModule (DevOptions o)
        : TessikProcessorModuleBase (o.name, 0, makeBuses (o)),
          options (std::move (o))
    {
        addParameter (level = new juce::AudioParameterFloat (juce::ParameterID { "level", 1 }, options.parameterName, 0.0f, 1.0f, 0.5f));
        // The settings the editor tests store and restore; a restored state keeps only what a module declares.
        declareStateProperty ("tone");
        declareStateProperty ("kept");
    }

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using TessikProcessorModuleBase::processBlock;

    bool acceptsMidi() const override { return options.midiIn; }
    bool producesMidi() const override { return options.midiOut; }
    bool hasEditor() const override { return options.editor; }

    juce::AudioProcessorEditor* createEditor() override
    {
        struct FixedEditor : juce::AudioProcessorEditor
        {
            explicit FixedEditor (juce::AudioProcessor& p) : AudioProcessorEditor (p) { setSize (240, 120); }
        };

        return options.editor ? new FixedEditor (*this) : nullptr;
    }

    int getNumPrograms() override { return options.programs; }
    int getCurrentProgram() override { return currentProgram; }
    void setCurrentProgram (int index) override { currentProgram = index; }
    const juce::String getProgramName (int index) override { return "Program " + juce::String (index + 1); }

    juce::AudioParameterFloat* level = nullptr;
    int currentProgram = 0;

private:
    static BusesProperties makeBuses (const DevOptions& o)
    {
        BusesProperties buses;

        for (size_t i = 0; i < o.inputBuses.size(); ++i)
            buses.addBus (true, i == 0 ? "Main" : "Side", juce::AudioChannelSet::discreteChannels (o.inputBuses[i]), true);

        for (size_t i = 0; i < o.outputBuses.size(); ++i)
            buses.addBus (false, i == 0 ? "Main" : "Aux", juce::AudioChannelSet::discreteChannels (o.outputBuses[i]), true);

        return buses;
    }

    DevOptions options;
};

/** Factory ids of the test modules. */
enum ModuleId
{
    inputId = 0,
    outputId = 1,
    alphaId = 2,      // constant module, no editor
    betaId = 5,       // constant module, no editor
    gammaId = 6,      // stereo with an editor, 25 programs, a parameter with a long name
    midiId = 7,       // stereo plus MIDI in and out
    fiveId = 8,       // 2 inputs, 5 outputs
    longNameId = 9,   // a name wider than 300 px
    twoBusesId = 10   // two stereo input buses
};

inline const juce::String longParameterName = "An unusually long parameter name that goes on";
inline const juce::String wideName = "A module name so long that no box could ever show it on one line at thirteen";

inline Quillnote::ModuleFactory::ConstructorMap makeEditorTestMap()
{
    using tessik::test::ConstantModule;
    using EffectType = TessikProcessorModuleBase::EffectType;

    const auto dev = [] (DevOptions o) { return [o] { return std::make_unique<DevModule> (o); }; };

    Quillnote::ModuleFactory::ConstructorMap map;
    map[inputId] = [] { return std::make_unique<IO> (IO::audioInputNode); };
    map[outputId] = [] { return std::make_unique<IO> (IO::audioOutputNode); };
    map[alphaId] = [] { return std::make_unique<ConstantModule> (EffectType::Insert, "Alpha"); };
    map[betaId] = [] { return std::make_unique<ConstantModule> (EffectType::Insert, "Beta"); };
    map[gammaId] = dev ({ .name = "Gamma", .programs = 25, .parameterName = longParameterName });
    map[midiId] = dev ({ .name = "Midi", .midiIn = true, .midiOut = true });
    map[fiveId] = dev ({ .name = "Five", .outputBuses = { 5 } });
    map[longNameId] = dev ({ .name = wideName });
    map[twoBusesId] = dev ({ .name = "Sides", .inputBuses = { 2, 2 } });
    return map;
}

/** A synthesised mouse event on `component` at `position`, pressed at `downPosition` (both local). */
inline juce::MouseEvent mouseEvent (juce::Component& component,
                                    juce::Point<float> position,
                                    juce::Point<float> downPosition,
                                    juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                    int clicks = 1,
                                    bool dragged = false,
                                    juce::Component* originator = nullptr)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &component, originator != nullptr ? originator : &component,
             now, downPosition, now, clicks, dragged };
}

inline juce::MouseEvent press (juce::Component& c, juce::Point<float> at, int clicks = 1)
{
    return mouseEvent (c, at, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), clicks);
}

inline juce::MouseEvent rightPress (juce::Component& c, juce::Point<float> at)
{
    return mouseEvent (c, at, at, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
}

/** Runs the message loop for a while, so that async updates and change broadcasts arrive. */
inline void pump (int milliseconds = 20)
{
    testwait::pumpAndDrain (milliseconds);
}

} // namespace graphtest
