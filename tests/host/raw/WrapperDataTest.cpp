// The data JUCE's VST3 wrapper keeps at the end of every state (a tree of the type "JUCEPrivateData" holding the
// host's bypass, in JUCE's binary form, followed by its size and a marker), restored through the bare VST3
// interfaces. JUCE read that data with its tree reader, which believes every count in it and recurses once per
// child: crafted data kept a host waiting for minutes or overflowed its stack before the plug-in saw its own
// state. Every restore here runs on a thread with a stack of 512 KB, as hosts give some of their threads, where
// a reader recursing once per level of the data would end the test process.
#include "AllocationCounter.h"
#include "RawVst3Host.h"
#include "common/HangWatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <pthread.h>
#include <string>
#include <vector>

using namespace Steinberg;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
const std::string marker = "JUCEPrivateData";

// JUCE's binary form as the wrapper writes its data: a text with its zero; a count or size as a byte of how many
// bytes follow, then those bytes, least significant first; a value as its size, a marker byte and its bytes.
std::string text (const std::string& s)
{
    return s + '\0';
}

std::string count (std::uint32_t n)
{
    std::string bytes;
    for (; n > 0; n >>= 8)
        bytes += (char) (n & 0xff);
    return (char) bytes.size() + bytes;
}

std::string value (char kind, const std::string& bytes)
{
    return count ((std::uint32_t) bytes.size() + 1) + kind + bytes;
}

constexpr char arrayKind = 7, binaryKind = 8;
const std::string bypassOn = text ("Bypass") + value (2, {});

// What the wrapper writes at the end of a state: the tree of its one property, the bypass, and no children.
std::string wrapperData (bool bypass)
{
    return text (marker) + count (1) + text ("Bypass") + value (bypass ? 2 : 3, {}) + count (0);
}

// Children nested that deep, each with no properties and the next as its one child.
std::string nestedChildren (size_t depth)
{
    std::string result;
    for (size_t level = 1; level < depth; ++level)
        result += text ("c") + count (0) + count (1);
    return result + text ("c") + count (0) + count (0);
}

// Arrays nested that deep, each holding the next, the innermost one no value: built from the outside in, each
// level's size known from the sizes of the levels inside it.
std::string nestedArrays (size_t depth)
{
    std::vector<std::uint32_t> contentBytes (depth);
    std::uint32_t inner = (std::uint32_t) count (0).size();
    for (size_t level = 0; level < depth; ++level)
    {
        contentBytes[level] = 1 + (std::uint32_t) count (1).size() + inner;
        inner = (std::uint32_t) count (contentBytes[level]).size() + contentBytes[level];
    }

    std::string result;
    result.reserve (inner);
    for (size_t level = depth; level-- > 0;)
        result += count (contentBytes[level]) + arrayKind + count (1);
    return result + count (0);
}

// A VST3 state as the wrapper writes it: the plug-in's own bytes, eight zero bytes, the wrapper's data, the
// data's size in eight bytes and the marker.
struct WrapperState
{
    std::string plugIn, data;

    static bool read (const std::string& state, WrapperState& into)
    {
        const auto n = state.size(), m = marker.size();
        std::uint64_t size = 0;
        if (n < m + 16 || state.compare (n - m, m, marker) != 0)
            return false;
        std::memcpy (&size, state.data() + n - m - 8, 8);
        if (size > n - m - 16 || state.compare (n - m - 16 - size, 8, std::string (8, '\0')) != 0)
            return false;
        into.plugIn = state.substr (0, n - m - 16 - size);
        into.data = state.substr (n - m - 8 - size, size);
        return true;
    }

    std::string write() const
    {
        const auto size = (std::uint64_t) data.size();
        std::string sizeBytes (8, '\0');
        std::memcpy (sizeBytes.data(), &size, 8);
        return plugIn + std::string (8, '\0') + data + sizeBytes + marker;
    }
};

// Restores the state on a thread of its own with a stack of 512 KB and waits for it; a restore that never
// returns ends the test process (HangWatch), one that overflows the stack ends it at once.
tresult restoreOnSmallStack (rawhost::Plugin& plugin, const std::string& state, const std::string& what)
{
    struct Call
    {
        rawhost::Plugin& plugin;
        const std::string& state;
        tresult result = kResultFalse;
    } call { plugin, state };

    const tessiktest::HangWatch watch ("restoring " + what);
    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    pthread_attr_setstacksize (&attributes, 512 * 1024);
    pthread_t thread;
    const auto started = pthread_create (
        &thread, &attributes,
        [] (void* c) -> void*
        {
            auto& restore = *static_cast<Call*> (c);
            restore.result = restore.plugin.setState (restore.state);
            return nullptr;
        },
        &call);
    pthread_attr_destroy (&attributes);
    EXPECT_EQ (started, 0);
    if (started == 0)
        pthread_join (thread, nullptr);
    return call.result;
}

// The product playing at 48 kHz, its fresh state, and the same state with another cabinet, which shows in every
// later save once the plug-in has restored it.
struct Product
{
    Product() : plugin (rawhost::productBundle().createComponent())
    {
        std::string state;
        ok = plugin.isValid() && plugin.setArrangement (2, 2) && plugin.start (sampleRate, blockSize)
             && plugin.getState (state) == kResultOk && WrapperState::read (state, fresh);
        customised = fresh;
        const auto at = customised.plugIn.find (freshCabinet);
        ok = ok && at != std::string::npos;
        if (ok)
            customised.plugIn.replace (at, freshCabinet.size(), otherCabinet);
    }

    // The next save: the plug-in's own bytes hold the other cabinet (or not), the wrapper's data the bypass.
    void expectSaved (bool otherCabinetRestored, bool bypass)
    {
        std::string state;
        WrapperState saved;
        ASSERT_EQ (plugin.getState (state), kResultOk);
        ASSERT_TRUE (WrapperState::read (state, saved));
        EXPECT_EQ (saved.plugIn.find (otherCabinet) != std::string::npos, otherCabinetRestored) << "the plug-in's own state";
        EXPECT_EQ (saved.data, wrapperData (bypass)) << "the bypass should be " << (bypass ? "on" : "off");
    }

    inline static const std::string freshCabinet = " cabIrValue=\"0\"", otherCabinet = " cabIrValue=\"3\"";
    rawhost::Plugin plugin;
    WrapperState fresh, customised;
    bool ok = false;
};

struct Case
{
    const char* name;
    std::function<std::string()> data;
};

std::ostream& operator<< (std::ostream& stream, const Case& c)
{
    return stream << c.name;
}

constexpr std::uint32_t intMax = std::numeric_limits<std::int32_t>::max();

// Each holds the bypass, on, where a reader that takes no count on trust still finds it: before what JUCE's
// reader choked on, or after something that says its size.
const Case cases[] = {
    // A host waited 114 s for JUCE's reader to go through the claimed properties.
    { "PropertyCountOf2To31", [] { return text (marker) + count (intMax) + bypassOn + count (0); } },
    // JUCE's reader reserved room for every child the data claimed (12 GB for these) before reading any.
    { "ChildCountOf2To30", [] { return text (marker) + count (1) + bypassOn + count (1u << 30); } },
    // JUCE's reader recursed once per level: 40,000 took a minute, 100,000 overflowed the host's stack.
    { "Children100000Deep",
      [] { return text (marker) + count (1) + bypassOn + count (1) + nestedChildren (100000); } },
    // JUCE's reader added every claimed item (here a thousand items of no value, then the end of the data), and
    // recursed once per nested array too.
    { "ArrayOf2To31ItemsBeforeTheBypass",
      [] { return text (marker) + count (2) + text ("a") + value (arrayKind, count (intMax) + std::string (1000, '\0')) + bypassOn + count (0); } },
    { "Arrays100000DeepBeforeTheBypass", [] { return text (marker) + count (2) + text ("a") + nestedArrays (100000) + bypassOn + count (0); } },
    // JUCE's reader allocated the size a binary value declared, read what there was and went on.
    { "BinaryOf2GBAfterTheBypass",
      [] { return text (marker) + count (2) + bypassOn + text ("b") + count (intMax) + binaryKind + "some bytes"; } },
    // JUCE's reader looked each name up among those before it, and entered it into the process's string pool.
    { "AMillionPropertyNamesBeforeTheBypass",
      []
      {
          std::string names;
          for (int i = 0; i < 1000 * 1000; ++i)
              names += text ("n" + std::to_string (i)) + count (0);
          return text (marker) + count (1000 * 1000 + 1) + names + bypassOn + count (0);
      } },
};

// The most a restore of such a state may ask of the heap. It asks for about 1.4 MB besides two copies of the state
// (the host's stream and the wrapper's); JUCE's reader asked for whatever the data declared, 2 GB for a binary
// value and 12 GB for the list of 2^30 children.
long long mostHeapForARestore (size_t stateBytes)
{
    return 16 * 1024 * 1024 + 4 * (long long) stateBytes;
}

class CraftedWrapperData : public testing::TestWithParam<Case>
{
};
} // namespace

// A state saved with the host's bypass on or off brings it back, with the plug-in's own state.
TEST (RawHostWrapperData, RestoresTheBypassTheStateWasSavedWith)
{
    for (const bool bypass : { true, false })
    {
        SCOPED_TRACE (bypass ? "saved bypassed" : "saved playing");
        Product saving, restoring;
        ASSERT_TRUE (saving.ok && restoring.ok);
        ASSERT_EQ (saving.plugin.setState (saving.customised.write()), kResultTrue);
        ASSERT_EQ (saving.plugin.setHostBypass (bypass), kResultOk);
        std::string state;
        ASSERT_EQ (saving.plugin.getState (state), kResultOk);

        ASSERT_EQ (restoring.plugin.setHostBypass (! bypass), kResultOk);
        EXPECT_EQ (restoreOnSmallStack (restoring.plugin, state, "a saved state"), kResultTrue);
        restoring.expectSaved (true, bypass);
    }
}

// Data that kept JUCE's reader busy for minutes, overflowed the stack or asked the heap for gigabytes: answered at
// once, within little more memory than the state takes, the bypass it holds restored and the plug-in's own state
// loaded.
TEST_P (CraftedWrapperData, RestoresThePlugInAndTheBypass)
{
    Product product;
    ASSERT_TRUE (product.ok);
    auto state = product.customised;
    state.data = GetParam().data();
    const auto bytes = state.write();

    long long heapBytes = 0;
    {
        allocations::ScopedBytes counted;
        EXPECT_EQ (restoreOnSmallStack (product.plugin, bytes, GetParam().name), kResultTrue);
        heapBytes = counted.bytes();
    }
    RecordProperty ("heapBytes", std::to_string (heapBytes));
    if (allocations::available)
    {
        EXPECT_LT (heapBytes, mostHeapForARestore (bytes.size())) << "for a state of " << bytes.size() << " bytes";
    }
    product.expectSaved (true, true);
}

INSTANTIATE_TEST_SUITE_P (RawHost, CraftedWrapperData, testing::ValuesIn (cases), [] (const auto& info) { return std::string (info.param.name); });

// The wrapper's data cut short at every byte (and its size saying so): the plug-in's own state still loads, and
// the bypass comes back only where all of its value is there, as JUCE read such data.
TEST (RawHostWrapperData, CutAtEveryByteRestoresThePlugInAndTheBypassWhereWhole)
{
    Product product;
    ASSERT_TRUE (product.ok);
    const auto whole = wrapperData (true);

    for (size_t length = 0; length < whole.size(); ++length)
    {
        SCOPED_TRACE (length);
        ASSERT_EQ (product.plugin.setState (product.fresh.write()), kResultTrue);
        auto state = product.customised;
        state.data = whole.substr (0, length);
        EXPECT_EQ (restoreOnSmallStack (product.plugin, state.write(), "data cut to " + std::to_string (length) + " bytes"), kResultTrue);
        product.expectSaved (true, length == whole.size() - 1);
    }
}
