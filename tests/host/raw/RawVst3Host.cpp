/*
 * Loads a VST3 bundle on Linux and drives its plug-in through the bare interfaces. A Bundle opens
 * the module and uses its factory to make components and controllers; a Plugin takes over a
 * component and leads it through arrangement, setup, activation, process calls and teardown. State
 * travels as plain bytes through a stream on the stack, while edits and parameter changes pass
 * through host-side objects. A Bundle must outlive what it created, because its destructor unloads
 * the code those objects run.
 */
#include "RawVst3Host.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>

using namespace Steinberg;

namespace rawhost
{
namespace
{
// A host's memory stream: the bytes of a state, read or written from a position, with its size known.
class MemoryStream final : public StreamPosition, public ISizeableStream
{
public:
    explicit MemoryStream (std::string initial = {}) : bytes (std::move (initial)) {}

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        // FUnknown is answered through the IBStream base because the class inherits it twice,
        // which makes a direct cast ambiguous. Giving the same pointer each time also keeps the
        // object's identity stable.
        if (FUnknownPrivate::iidEqual (iid, IBStream::iid.toTUID()) || FUnknownPrivate::iidEqual (iid, FUnknown::iid.toTUID()))
            *object = static_cast<IBStream*> (this);
        else if (FUnknownPrivate::iidEqual (iid, ISizeableStream::iid.toTUID()))
            *object = static_cast<ISizeableStream*> (this);
        else
        {
            *object = nullptr;
            return kNoInterface;
        }

        addRef();
        return kResultOk;
    }

    // Owned by the caller on the stack; the plug-in may hold references only while it is called.
    uint32 PLUGIN_API addRef() override { return ++references; }
    uint32 PLUGIN_API release() override { return --references; }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // With 10 bytes, position 8 and a request for 5, this gives 2. At position 12 it gives -2,
        // which the clamps below turn into 0. A short read still returns kResultOk, so only
        // numBytesRead tells the caller how much arrived.
        const auto count = (int32) std::min<int64> (std::max (numBytes, 0), (int64) bytes.size() - position);
        std::memcpy (buffer, bytes.data() + position, (size_t) std::max (count, 0));
        position += std::max (count, 0);
        if (numBytesRead != nullptr)
            *numBytesRead = std::max (count, 0);
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0)
            return kInvalidArgument;
        // Grows only when the write passes the end: 4 bytes at position 8 of a 10-byte stream
        // overwrite two and extend it to 12. A gap left by seeking past the end is filled with
        // zero bytes.
        if ((size_t) position + (size_t) numBytes > bytes.size())
            bytes.resize ((size_t) position + (size_t) numBytes);
        std::memcpy (bytes.data() + position, buffer, (size_t) numBytes);
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }

    tresult PLUGIN_API getStreamSize (int64& size) override
    {
        size = (int64) bytes.size();
        return kResultOk;
    }

    tresult PLUGIN_API setStreamSize (int64 size) override
    {
        // Shrinking cuts the tail and growing adds zero bytes; the position stays where it was, so
        // it may then lie beyond the end.
        bytes.resize ((size_t) size);
        return kResultOk;
    }

    std::string bytes;

private:
    int64 streamLength() const override { return (int64) bytes.size(); }

    uint32 references = 1;
};

using ModuleEntryFunction = bool (*) (void*);
using ModuleExitFunction = bool (*)();
using GetFactoryFunction = IPluginFactory* (*) ();

std::string findModuleBinary (const std::string& bundlePath)
{
    namespace fs = std::filesystem;
    const auto folder = fs::path (bundlePath) / "Contents" / "x86_64-linux";
    std::error_code error;
    // The error_code overload turns a missing folder into an empty loop instead of an exception,
    // so the result is an empty string. Directory order is unspecified: with several .so files,
    // whichever is listed first is taken.
    for (const auto& entry : fs::directory_iterator (folder, error))
        if (entry.path().extension() == ".so")
            return entry.path().string();
    return {};
}

Vst::SpeakerArrangement arrangementFor (int channels)
{
    // Every count other than 1 becomes stereo, so 0 or 6 does too.
    return channels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
}
} // namespace

tresult StreamPosition::seek (int64 pos, int32 mode, int64* result)
{
    // Any mode other than set and current counts from the end: with length 100, a pos of -10 gives
    // 90. A target before 0 is refused and leaves the position alone, while one past the end is
    // accepted.
    const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : streamLength();
    if (base + pos < 0)
        return kInvalidArgument;
    position = base + pos;
    if (result != nullptr)
        *result = position;
    return kResultTrue;
}

tresult StreamPosition::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = position;
    return kResultOk;
}

// Each failure returns early with factory still null and the reason in lastError, so isLoaded() is
// the one check a caller needs.
Bundle::Bundle (const std::string& bundlePath)
{
    const auto binary = findModuleBinary (bundlePath);
    if (binary.empty())
    {
        lastError = "no module binary in " + bundlePath;
        return;
    }

    // RTLD_NOW resolves symbols at once, so an unresolved function fails here with a dlerror text
    // and not in a later call. RTLD_LOCAL keeps this module's symbols from serving libraries
    // loaded after it, which matters when two bundles share the same wrapper code.
    library = dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        lastError = dlerror();
        return;
    }

    auto entry = reinterpret_cast<ModuleEntryFunction> (dlsym (library, "ModuleEntry"));
    auto getFactory = reinterpret_cast<GetFactoryFunction> (dlsym (library, "GetPluginFactory"));
    // The order of the tests matters: the module is entered only once both symbols are found, and
    // the factory is asked for only after entry has succeeded.
    if (entry == nullptr || getFactory == nullptr || ! entry (library))
    {
        lastError = "the module does not enter";
        return;
    }

    factory = getFactory();
    if (factory == nullptr)
        lastError = "no plug-in factory";
}

Bundle::~Bundle()
{
    // The factory's code lives in the module, so it is released before ModuleExit runs and before
    // the library is closed.
    if (factory != nullptr)
        factory->release();

    if (library != nullptr)
    {
        if (auto exit = reinterpret_cast<ModuleExitFunction> (dlsym (library, "ModuleExit")))
            exit();
        dlclose (library);
    }
}

Vst::IComponent* Bundle::createComponent()
{
    if (factory == nullptr)
        return nullptr;

    // Returns the first audio effect class that can be both created and initialised, passing over
    // those that fail. The caller owns the returned reference.
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo info {};
        if (factory->getClassInfo (i, &info) != kResultOk || std::strcmp (info.category, kVstAudioEffectClass) != 0)
            continue;

        Vst::IComponent* component = nullptr;
        if (factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component)) != kResultOk
            || component == nullptr)
            continue;

        if (component->initialize (nullptr) == kResultOk)
            return component;

        // An instance that failed to initialise is released without terminate, and the search goes
        // on.
        component->release();
    }

    lastError = "no audio effect class could be created";
    return nullptr;
}

Vst::IEditController* Bundle::createController (Vst::IComponent& component)
{
    TUID controllerClass {};
    // A null result from this method leaves lastError unchanged, so error() does not explain it.
    if (factory == nullptr || component.getControllerClassId (controllerClass) != kResultTrue)
        return nullptr;

    Vst::IEditController* controller = nullptr;
    if (factory->createInstance (controllerClass, Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) != kResultOk
        || controller == nullptr)
        return nullptr;

    if (controller->initialize (nullptr) == kResultOk)
        return controller;

    controller->release();
    return nullptr;
}

//==============================================================================
Plugin::Plugin (Vst::IComponent* componentToUse) : component (componentToUse)
{
    // The component's reference is taken over without addRef, while the query adds a separate one
    // for the processor; releaseComponent gives back both. Check isValid() before using either.
    if (component != nullptr)
        component->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor));
}

Plugin::~Plugin()
{
    // Each step does nothing once it has run, because the flag and pointers are cleared. A host
    // may therefore have called either half itself, in any order.
    stop();
    releaseController();
    releaseComponent();
}

void Plugin::releaseComponent()
{
    // Stopping and disconnecting both call into the component, so they come before its references
    // are given up.
    stop();
    disconnect();

    if (processor != nullptr)
        processor->release();
    processor = nullptr;

    if (component != nullptr)
    {
        component->terminate();
        component->release();
    }
    component = nullptr;
}

bool Plugin::setArrangement (int inputChannels, int outputChannels)
{
    auto in = arrangementFor (inputChannels);
    auto out = arrangementFor (outputChannels);
    // A refusal by the plug-in shows as false. The processor is used unchecked, and VST3 expects
    // this call while the component is inactive.
    return processor->setBusArrangements (&in, 1, &out, 1) == kResultTrue;
}

bool Plugin::start (double sampleRate, int maxBlockSize, Vst::ProcessModes mode, bool outputBusFirst)
{
    return setUp (sampleRate, maxBlockSize, mode, outputBusFirst) && activate();
}

bool Plugin::activateBuses (bool outputBusFirst)
{
    const Vst::BusDirection order[] = { outputBusFirst ? Vst::kOutput : Vst::kInput, outputBusFirst ? Vst::kInput : Vst::kOutput };
    // Only bus 0 of each direction is activated. If the second call fails, the first bus stays
    // active.
    for (const auto direction : order)
        if (component->activateBus (Vst::kAudio, direction, 0, true) != kResultOk)
            return false;
    return true;
}

bool Plugin::setUp (double sampleRate, int maxBlockSize, Vst::ProcessModes mode, bool outputBusFirst)
{
    if (! activateBuses (outputBusFirst))
        return false;

    // VST3 requires setupProcessing before the component becomes active, which is why setUp and
    // activate are separate steps. maxBlockSize is the upper limit for numSamples in later process
    // calls.
    Vst::ProcessSetup setup {};
    setup.processMode = mode;
    setup.symbolicSampleSize = Vst::kSample32;
    setup.maxSamplesPerBlock = maxBlockSize;
    setup.sampleRate = sampleRate;

    if (processor->setupProcessing (setup) != kResultOk)
        return false;

    // Kept only after the plug-in has accepted the setup, so that process() announces the same
    // mode.
    processMode = mode;
    return true;
}

bool Plugin::activate()
{
    if (component->setActive (true) != kResultOk)
        return false;

    // Processing is switched on only in an active component. The result is not looked at, so a
    // plug-in that does not implement the call still starts.
    processor->setProcessing (true);
    started = true;
    return true;
}

bool Plugin::openController (Bundle& bundle, Vst::IComponentHandler& handler)
{
    controller = bundle.createController (*component);
    if (controller == nullptr)
        return false;

    component->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&componentPoint));
    controller->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&controllerPoint));
    // A false result here or below leaves the controller and any connection point held;
    // releaseController or the destructor gives them back.
    if (componentPoint == nullptr || controllerPoint == nullptr)
        return false;

    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);
    return controller->setComponentHandler (&handler) == kResultTrue;
}

void Plugin::disconnect()
{
    // Undoes the two connect calls, which were made only if both points existed. The loop below
    // also releases a point that was found without its partner, and clearing both makes a second
    // call harmless, as both release methods come through here.
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
    }

    for (auto** point : { &componentPoint, &controllerPoint })
    {
        if (*point != nullptr)
            (*point)->release();
        *point = nullptr;
    }
}

void Plugin::releaseController()
{
    disconnect();

    if (controller != nullptr)
    {
        // The handler belongs to the host and may go before the plug-in does, so the controller
        // lets go of it before terminating.
        controller->setComponentHandler (nullptr);
        controller->terminate();
        controller->release();
        controller = nullptr;
    }
}

tresult Plugin::restore (const std::string& state)
{
    const auto result = setState (state);
    if (controller != nullptr)
    {
        // A new stream is needed because the component has moved the position of its own. Only the
        // component's result is returned; the controller's is ignored.
        MemoryStream stream (state);
        controller->setComponentState (&stream);
    }
    return result;
}

int64 Plugin::parameterIdOf (const std::u16string& title)
{
    if (controller == nullptr)
        return -1;

    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        // The title must match exactly, case included. Ids are unsigned 32-bit values, so as int64
        // none of them can collide with the -1 for not found.
        if (controller->getParameterInfo (i, info) == kResultOk
            && std::u16string (reinterpret_cast<const char16_t*> (info.title)) == title)
            return (int64) info.id;
    }
    return -1;
}

std::string Plugin::state()
{
    std::string bytes;
    // A failed getState and an empty state both give an empty string; call getState(std::string&)
    // to tell them apart.
    return getState (bytes) == kResultOk ? bytes : std::string();
}

void Plugin::stop()
{
    if (! started)
        return;

    // The reverse order of activate: processing ends before the component becomes inactive.
    processor->setProcessing (false);
    component->setActive (false);
    started = false;
}

tresult Plugin::process (float** inputs, int numInputs, float** outputs, int numOutputs, int numSamples, const ProcessExtras& extras)
{
    // Channel counts and pointers go through as given, without a check against the negotiated
    // arrangement, and input and output may share buffers. The bus structures live on this stack
    // frame, so they are valid only during the call.
    Vst::AudioBusBuffers inputBus;
    inputBus.numChannels = numInputs;
    inputBus.channelBuffers32 = inputs;

    Vst::AudioBusBuffers outputBus;
    outputBus.numChannels = numOutputs;
    outputBus.channelBuffers32 = outputs;

    Vst::ProcessData data;
    data.processMode = processMode;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;
    data.processContext = extras.context;
    data.inputEvents = extras.inputEvents;
    data.outputEvents = extras.outputEvents;
    data.inputParameterChanges = extras.parameterChanges;
    return processor->process (data);
}

tresult Plugin::setHostBypass (bool on)
{
    ParameterChanges changes;
    changes.set (hostBypassId, on ? 1.0 : 0.0);
    // With numSamples at 0 no audio is processed, but the one-sample arrays still give both stereo
    // buses real channel pointers.
    float in[2][1] {}, out[2][1] {};
    float* inputs[] = { in[0], in[1] };
    float* outputs[] = { out[0], out[1] };
    ProcessExtras extras;
    extras.parameterChanges = &changes;
    return process (inputs, 2, outputs, 2, 0, extras);
}

tresult Plugin::getState (std::string& state)
{
    MemoryStream stream;
    const auto result = component->getState (&stream);
    // The caller's string is replaced even when getState fails, with whatever was written until
    // then.
    state = std::move (stream.bytes);
    return result;
}

tresult Plugin::setState (const std::string& state)
{
    MemoryStream stream (state);
    return component->setState (&stream);
}

//==============================================================================
namespace
{
// Shared by the host objects whose reference counting does nothing, hence no addRef on success.
template <typename Interface>
tresult answerFor (Interface* self, const TUID iid, void** object)
{
    if (FUnknownPrivate::iidEqual (iid, Interface::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
    {
        *object = self;
        return kResultOk;
    }

    *object = nullptr;
    return kNoInterface;
}
} // namespace

void ComponentHandler::add (Call::Kind kind, Vst::ParamID id, double value)
{
    // The plug-in may call from several threads at once. The thread id is taken here because add
    // runs on the caller's own thread.
    const std::lock_guard<std::mutex> hold (lock);
    log.push_back ({ kind, id, value, std::this_thread::get_id() });
}

std::vector<ComponentHandler::Call> ComponentHandler::calls() const
{
    // Returns a copy made under the lock, so the caller can walk it while the plug-in adds more.
    const std::lock_guard<std::mutex> hold (lock);
    return log;
}

std::vector<ComponentHandler::Call> ComponentHandler::edits() const
{
    auto result = calls();
    const auto isRestart = [] (const Call& c) { return c.kind == Call::restart; };
    // Works on the copy, so the log keeps its restarts; the remaining edits stay in order.
    result.erase (std::remove_if (result.begin(), result.end(), isRestart), result.end());
    return result;
}

void ComponentHandler::clear()
{
    const std::lock_guard<std::mutex> hold (lock);
    log.clear();
}

tresult ComponentHandler::beginEdit (Vst::ParamID id)
{
    add (Call::begin, id, 0.0);
    return kResultOk;
}

tresult ComponentHandler::performEdit (Vst::ParamID id, Vst::ParamValue value)
{
    add (Call::perform, id, value);
    return kResultOk;
}

tresult ComponentHandler::endEdit (Vst::ParamID id)
{
    add (Call::end, id, 0.0);
    return kResultOk;
}

tresult ComponentHandler::restartComponent (int32 flags)
{
    add (Call::restart, (Vst::ParamID) flags, 0.0);
    return kResultOk;
}

tresult ComponentHandler::queryInterface (const TUID iid, void** object)
{
    return answerFor<Vst::IComponentHandler> (this, iid, object);
}

std::string describe (const std::vector<ComponentHandler::Call>& calls)
{
    // Indexed by Call::Kind, so the names must stay in the order of that enum.
    static const char* const names[] = { "beginEdit", "performEdit", "endEdit", "restartComponent" };
    std::string text;
    for (const auto& call : calls)
    {
        char line[160];
        // The thread is shown as its hash modulo 1000, short enough to read, though two threads
        // can end up with the same number.
        std::snprintf (line, sizeof (line), "%s 0x%x %g (thread %zu)\n", names[call.kind], (unsigned) call.id, call.value,
                       std::hash<std::thread::id>() (call.thread) % 1000);
        text += line;
    }
    return text;
}

tresult EventList::getEvent (int32 index, Vst::Event& e)
{
    if (index < 0 || index >= getEventCount())
        return kInvalidArgument;
    e = events[(size_t) index];
    return kResultOk;
}

tresult EventList::addEvent (Vst::Event& e)
{
    events.push_back (e);
    return kResultOk;
}

tresult EventList::queryInterface (const TUID iid, void** object)
{
    return answerFor<Vst::IEventList> (this, iid, object);
}

void ParameterChanges::set (Vst::ParamID id, double value)
{
    int32 index = 0;
    // Setting the same id twice reuses its queue, so the later value wins. The index first
    // receives the queue's place and then the point's.
    if (auto* queue = addParameterData (id, index))
        queue->addPoint (0, value, index);
}

Vst::IParamValueQueue* ParameterChanges::getParameterData (int32 index)
{
    return index >= 0 && index < getParameterCount() ? queues[(size_t) index].get() : nullptr;
}

Vst::IParamValueQueue* ParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    // A known id returns its existing queue, which keeps one queue per parameter. Queues are held
    // by unique_ptr so that pointers handed out stay valid when the vector grows.
    for (size_t i = 0; i < queues.size(); ++i)
    {
        if (queues[i]->id == id)
        {
            index = (int32) i;
            return queues[i].get();
        }
    }

    queues.push_back (std::make_unique<Queue>());
    queues.back()->id = id;
    index = (int32) queues.size() - 1;
    return queues.back().get();
}

tresult ParameterChanges::queryInterface (const TUID iid, void** object)
{
    return answerFor<Vst::IParameterChanges> (this, iid, object);
}

tresult ParameterChanges::Queue::getPoint (int32 index, int32& offset, Vst::ParamValue& v)
{
    if (index != 0)
        return kInvalidArgument;
    offset = 0;
    v = value;
    return kResultOk;
}

tresult ParameterChanges::Queue::addPoint (int32, Vst::ParamValue v, int32& index)
{
    // The offset is dropped and the value overwritten: points of 0.2 at 0 and then 0.8 at 64 leave
    // just 0.8, reported at offset 0.
    value = v;
    index = 0;
    return kResultOk;
}

tresult ParameterChanges::Queue::queryInterface (const TUID iid, void** object)
{
    return answerFor<Vst::IParamValueQueue> (this, iid, object);
}
} // namespace rawhost
