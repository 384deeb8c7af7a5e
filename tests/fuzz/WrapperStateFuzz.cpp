// The data JUCE's VST3 wrapper keeps at the end of every state, restored through the patched wrapper's own
// setState as a host calls it (the wrapper is linked in, the product behind it): the input is that data, framed
// as the wrapper frames it (eight zero bytes before it, its size and the marker after it) with nothing of the
// plug-in's own before it, so each restore goes to the wrapper's reader alone. The restore must bring back the
// bypass the bounded reader finds in the data (or leave the bypass alone where the data is empty), and where
// the data is a tree of simple values as JUCE writes it, JUCE's own reader, which takes such data within its
// bytes, must read the same tree.
#include "FuzzHarness.h"

#include "modules/QV_core/processor/WrapperPrivateData.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "public.sdk/source/common/memorystream.h"

#include <cstring>
#include <string>

namespace
{
using namespace Steinberg;

const std::string marker = "JUCEPrivateData";

// The component of the linked-in plug-in, created and initialised as a host does once for many restores. It is
// never released: the process ends with the fuzzer, or the replay, while JUCE is still up.
Vst::IComponent& component()
{
    static auto* instance = []
    {
        auto* factory = GetPluginFactory();
        TESSIK_FUZZ_REQUIRE (factory != nullptr);

        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info {};
            Vst::IComponent* created = nullptr;
            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0
                && factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&created)) == kResultOk
                && created != nullptr)
            {
                TESSIK_FUZZ_REQUIRE (created->initialize (nullptr) == kResultOk);
                return created;
            }
        }

        tessikfuzz::broken ("the plug-in has an audio component", __FILE__, __LINE__);
    }();
    return *instance;
}

// The state a host holds for the data: the plug-in's own part empty, then the wrapper's framing.
std::string framed (const void* data, size_t size)
{
    const auto sizeWord = (juce::uint64) size;
    std::string state (8, '\0');
    if (size > 0)
        state.append (static_cast<const char*> (data), size);
    state.append (reinterpret_cast<const char*> (&sizeWord), sizeof (sizeWord));
    return state + marker;
}

void restore (const std::string& state)
{
    MemoryStream stream (const_cast<char*> (state.data()), (TSize) state.size());
    TESSIK_FUZZ_REQUIRE (component().setState (&stream) == kResultTrue);
}

juce::MemoryBlock written (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// What the wrapper writes for a bypass, as JUCE writes it.
const std::string& wrapperData (bool bypass)
{
    static const auto make = [] (bool on)
    {
        juce::ValueTree tree (marker.c_str());
        tree.setProperty (qv::wrapperprivatedata::bypassName, on, nullptr);
        const auto bytes = written (tree);
        return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
    };
    static const std::string on = make (true), off = make (false);
    return bypass ? on : off;
}

// The bypass the wrapper saves next, which it writes at the end of the plug-in's own state.
bool savedBypass()
{
    MemoryStream stream;
    TESSIK_FUZZ_REQUIRE (component().getState (&stream) == kResultOk);
    const std::string state (stream.getData(), (size_t) stream.getSize());

    for (const auto bypass : { true, false })
    {
        const auto tail = framed (wrapperData (bypass).data(), wrapperData (bypass).size());
        if (state.size() >= tail.size() && state.compare (state.size() - tail.size(), tail.size(), tail) == 0)
            return bypass;
    }

    tessikfuzz::broken ("the saved state ends with the wrapper's data", __FILE__, __LINE__);
}
} // namespace

TESSIK_FUZZ_TARGET (wrapper_state)
{
    const auto tree = qv::readWrapperPrivateData (data, size);
    const auto found = (bool) tree.getProperty (qv::wrapperprivatedata::bypassName, false);

    // The bypass starts as the opposite of what the data holds, so that a restore that read nothing shows.
    restore (framed (wrapperData (! found).data(), wrapperData (! found).size()));
    restore (framed (data, size));
    TESSIK_FUZZ_REQUIRE (savedBypass() == (size > 0 ? found : ! found));

    const auto rewritten = written (tree);

    if (size > 0 && rewritten.matches (data, size))
    {
        // A tree as JUCE writes it, of simple values and without children: JUCE's reader finds every count in it
        // true, and must read what the bounded reader read (NaN included, so compared as written).
        const auto juces = juce::ValueTree::readFromData (data, size);
        TESSIK_FUZZ_REQUIRE (written (juces).matches (data, size));
        TESSIK_FUZZ_REQUIRE ((bool) juces.getProperty (qv::wrapperprivatedata::bypassName, false) == found);
    }

    return 0;
}
