#pragma once

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <memory>
#include <string>
#include <vector>

// A host on the bare VST3 interfaces, without any framework between it and the plug-in: it negotiates bus
// arrangements and fills ProcessData itself, so it can pass the channel counts and buffer sharing that real
// hosts pass, also where they differ from what was negotiated.
namespace rawhost
{
class Bundle
{
public:
    // Loads the module of a .vst3 bundle folder and enters it; empty when that fails (see error()).
    explicit Bundle (const std::string& bundlePath);
    ~Bundle();

    bool isLoaded() const { return factory != nullptr; }
    const std::string& error() const { return lastError; }

    // A new, initialised audio component of the bundle's first audio effect class, or null.
    Steinberg::Vst::IComponent* createComponent();

    Bundle (const Bundle&) = delete;
    Bundle& operator= (const Bundle&) = delete;

private:
    void* library = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    std::string lastError;
};

// One audio component with its processor interface, set up for processing as a host does.
class Plugin
{
public:
    explicit Plugin (Steinberg::Vst::IComponent* component);
    ~Plugin();

    bool isValid() const { return component != nullptr && processor != nullptr; }

    // setBusArrangements with one input and one output bus of the given channel counts (1 mono, 2 stereo).
    bool setArrangement (int inputChannels, int outputChannels);
    // Activates both audio buses (the input bus first, as Ardour does, unless told otherwise), sets up 32-bit
    // processing and starts processing.
    bool start (double sampleRate, int maxBlockSize, Steinberg::Vst::ProcessModes mode = Steinberg::Vst::kRealtime,
                bool outputBusFirst = false);
    void stop();

    // One process call with the host's own bus buffers: the channel pointer arrays and the channel counts the
    // host announces for its one input and one output bus.
    Steinberg::tresult process (float** inputs, int numInputs, float** outputs, int numOutputs, int numSamples);

    // The component's state as a host keeps it in its project (getState into a memory stream of the host's),
    // and the restore of such bytes (setState from a sizeable memory stream, as hosts pass them).
    Steinberg::tresult getState (std::string& state);
    Steinberg::tresult setState (const std::string& state);

    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;

private:
    bool started = false;
    Steinberg::int32 processMode = Steinberg::Vst::kRealtime;
};
} // namespace rawhost
