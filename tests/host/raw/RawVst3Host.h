#pragma once

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
    // A new, initialised edit controller of the class the component names, or null.
    Steinberg::Vst::IEditController* createController (Steinberg::Vst::IComponent& component);

    Bundle (const Bundle&) = delete;
    Bundle& operator= (const Bundle&) = delete;

private:
    void* library = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    std::string lastError;
};

// The position of a host's stream: seek and tell as the SDK defines them, within the length the stream has.
class StreamPosition : public Steinberg::IBStream
{
public:
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;

protected:
    virtual Steinberg::int64 streamLength() const = 0;

    Steinberg::int64 position = 0;
};

// The bundles under test: the product, and a test plug-in on the same VST3 wrapper that reports what each of
// its processBlock calls received (tests/host/raw/probe). Each is entered once for the whole program, as hosts
// keep a module loaded while they use it.
Bundle& productBundle();
Bundle& probeBundle();

// A whole session with the product, without DISPLAY and watching for connections to an X server, run by this
// program as a child of its own (NoDisplayTest.cpp): given this argument, the raw host's main runs it in place
// of the tests and returns what it returns.
inline constexpr const char* noDisplayChildArgument = "--session-without-display";
int runAsHostWithoutDisplay();

// The host's side of the interfaces a process call carries besides audio. They live on the host's stack or in
// its members, as in real hosts: reference counting does nothing.
class EventList : public Steinberg::Vst::IEventList
{
public:
    std::vector<Steinberg::Vst::Event> events;

    Steinberg::int32 PLUGIN_API getEventCount() override { return (Steinberg::int32) events.size(); }
    Steinberg::tresult PLUGIN_API getEvent (Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API addEvent (Steinberg::Vst::Event& e) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

// One value per parameter, at the block's first sample.
class ParameterChanges : public Steinberg::Vst::IParameterChanges
{
public:
    void set (Steinberg::Vst::ParamID id, double value);

    Steinberg::int32 PLUGIN_API getParameterCount() override { return (Steinberg::int32) queues.size(); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id, Steinberg::int32& index) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    struct Queue : public Steinberg::Vst::IParamValueQueue
    {
        Steinberg::Vst::ParamID id = 0;
        double value = 0.0;

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return 1; }
        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset, Steinberg::Vst::ParamValue& v) override;
        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32, Steinberg::Vst::ParamValue v, Steinberg::int32& index) override;

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }
    };

    std::vector<std::unique_ptr<Queue>> queues;
};

// The host's side of the edits a plug-in announces: every beginEdit, performEdit and endEdit, and every
// restart it asks for, in order, with the thread that called (the plug-in may call from any of its threads).
class ComponentHandler : public Steinberg::Vst::IComponentHandler
{
public:
    struct Call
    {
        enum Kind
        {
            begin,
            perform,
            end,
            restart
        } kind;
        Steinberg::Vst::ParamID id; // the restart flags for a restart
        double value;
        std::thread::id thread;
    };

    std::vector<Call> calls() const;
    // The edits only (begin, perform and end), without the restarts.
    std::vector<Call> edits() const;
    void clear();

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    void add (Call::Kind kind, Steinberg::Vst::ParamID id, double value);

    mutable std::mutex lock;
    std::vector<Call> log;
};

// One line per call, for failure messages: "performEdit 0x1234 0.5 (thread 2)".
std::string describe (const std::vector<ComponentHandler::Call>& calls);

// What a process call carries besides the audio buses; null members are left out, as hosts may.
struct ProcessExtras
{
    Steinberg::Vst::ProcessContext* context = nullptr;
    Steinberg::Vst::IEventList* inputEvents = nullptr;
    Steinberg::Vst::IEventList* outputEvents = nullptr;
    Steinberg::Vst::IParameterChanges* parameterChanges = nullptr;
};

// The VST3 wrapper's own bypass parameter, 'byps' (the product leaves host bypass to the wrapper).
inline constexpr Steinberg::Vst::ParamID hostBypassId = 0x62797073;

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
    // Activates both audio buses, the input bus first unless told otherwise.
    bool activateBuses (bool outputBusFirst = false);
    // The first half of start: both buses activated and setupProcessing called, but the component not active.
    bool setUp (double sampleRate, int maxBlockSize, Steinberg::Vst::ProcessModes mode = Steinberg::Vst::kRealtime,
                bool outputBusFirst = false);
    // The second half: setActive and setProcessing.
    bool activate();
    void stop();

    // The component's state as getState writes it.
    std::string state();

    // The process mode the following process calls carry in their ProcessData, without a new setupProcessing:
    // Ardour turns to an export so, by the mode of its process calls alone.
    void setProcessMode (Steinberg::Vst::ProcessModes mode) { processMode = mode; }

    // One process call with the host's own bus buffers: the channel pointer arrays and the channel counts the
    // host announces for its one input and one output bus.
    Steinberg::tresult process (float** inputs, int numInputs, float** outputs, int numOutputs, int numSamples,
                                const ProcessExtras& extras = {});

    // Sets the host's bypass with a process call that carries no samples, as hosts flush parameter changes.
    Steinberg::tresult setHostBypass (bool on);

    // The component's state as a host keeps it in its project (getState into a memory stream of the host's),
    // and the restore of such bytes (setState from a sizeable memory stream, as hosts pass them).
    Steinberg::tresult getState (std::string& state);
    Steinberg::tresult setState (const std::string& state);

    // The edit controller as hosts set it up: created from the class the component names, initialised,
    // connected to the component both ways and given the host's component handler. Terminated before the
    // component when the plug-in goes.
    bool openController (Bundle& bundle, Steinberg::Vst::IComponentHandler& handler);
    // The halves of the plug-in's end, for a host that ends them in an order of its own: the controller
    // disconnected, terminated and released; the component stopped, disconnected, terminated and released.
    // The destructor stops processing, then does what is left of both, the controller first.
    void releaseController();
    void releaseComponent();
    // A project's restore: setState on the component, then setComponentState on the controller (if open)
    // with the same bytes.
    Steinberg::tresult restore (const std::string& state);
    // The id of the parameter of that title (as the controller lists it), or -1.
    Steinberg::int64 parameterIdOf (const std::u16string& title);

    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;

private:
    void disconnect();

    bool started = false;
    Steinberg::int32 processMode = Steinberg::Vst::kRealtime;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
};
} // namespace rawhost
