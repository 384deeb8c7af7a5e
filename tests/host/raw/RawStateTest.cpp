// States with texts far longer than anything the plug-in writes, restored through the bare VST3 interfaces as a
// host restores a project: each is refused as a whole, the state the host saves next is byte for byte the one
// it had, and the plug-in goes on playing. Such states once kept the host waiting for seconds with the audio
// suspended, and every later save carried the padding again.
#include "AllocationCounter.h"
#include "RawVst3Host.h"
#include "common/CraftedWavs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr size_t hugeText = 90 * 1000 * 1000;

std::string bundlePath()
{
    return std::filesystem::path (TONEDIAL_VST3_BINARY_DIR).parent_path().parent_path().string();
}

rawhost::Bundle& bundle()
{
    static rawhost::Bundle loaded (bundlePath());
    return loaded;
}

// JUCE's Base64 form of binary data ("<byte count>.<characters>"): the bytes as one stream of bits, lowest bit
// first, six bits a character. The plug-in stores its module states and its child state so.
const std::string juceBase64Alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

std::string toJuceBase64 (const std::string& bytes)
{
    const auto numChars = (bytes.size() * 8 + 5) / 6;
    auto text = std::to_string (bytes.size()) + ".";
    for (size_t i = 0; i < numChars; ++i)
    {
        unsigned value = 0;
        for (size_t bit = 0; bit < 6 && (i * 6 + bit) / 8 < bytes.size(); ++bit)
            value |= (((unsigned char) bytes[(i * 6 + bit) / 8] >> ((i * 6 + bit) % 8)) & 1u) << bit;
        text += juceBase64Alphabet[value];
    }
    return text;
}

std::string fromJuceBase64 (const std::string& text)
{
    const auto dot = text.find ('.');
    std::string bytes ((size_t) std::stoul (text.substr (0, dot)), '\0');
    for (size_t i = 0; dot + 1 + i < text.size(); ++i)
    {
        const auto value = juceBase64Alphabet.find (text[dot + 1 + i]);
        for (size_t bit = 0; bit < 6 && value != std::string::npos && (i * 6 + bit) / 8 < bytes.size(); ++bit)
            if ((value >> bit) & 1u)
                bytes[(i * 6 + bit) / 8] = (char) (bytes[(i * 6 + bit) / 8] | (1 << ((i * 6 + bit) % 8)));
    }
    return bytes;
}

std::string repeatedText (const std::string& piece, size_t times)
{
    std::string text;
    text.reserve (piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Adds attribute text right after the name of the root element of an XML text.
std::string withRootAttribute (std::string xml, const std::string& attribute)
{
    auto open = xml.find ('<');
    while (open != std::string::npos && (xml[open + 1] == '?' || xml[open + 1] == '!'))
        open = xml.find ('<', open + 1);
    if (open == std::string::npos)
        return xml;
    const auto nameEnd = xml.find_first_of (" \t\r\n/>", open + 1);
    return xml.insert (nameEnd, attribute);
}

// The plug-in's document inside a VST3 state: JUCE's binary XML block (a magic number, the text's length,
// the text and a zero), followed by what the framework keeps of its own.
struct Document
{
    std::string xml, trailer;

    static bool read (const std::string& state, Document& document)
    {
        std::uint32_t magic = 0, length = 0;
        if (state.size() < 9)
            return false;
        std::memcpy (&magic, state.data(), 4);
        std::memcpy (&length, state.data() + 4, 4);
        if (magic != 0x21324356u || (size_t) length + 9 > state.size() || state[8 + length] != 0)
            return false;
        document.xml = state.substr (8, length);
        document.trailer = state.substr (8 + (size_t) length + 1);
        return true;
    }

    std::string write() const
    {
        const auto length = (std::uint32_t) xml.size();
        const std::uint32_t magic = 0x21324356u;
        std::string state (8, '\0');
        std::memcpy (state.data(), &magic, 4);
        std::memcpy (state.data() + 4, &length, 4);
        state += xml;
        state += '\0';
        state += trailer;
        return state;
    }

    // The value of an attribute of the root element; empty when it has none.
    std::string attribute (const std::string& name) const
    {
        const auto [begin, end] = valueOf (name);
        return begin == std::string::npos ? std::string() : xml.substr (begin, end - begin);
    }

    void setAttribute (const std::string& name, const std::string& value)
    {
        const auto [begin, end] = valueOf (name);
        if (begin != std::string::npos)
            xml.replace (begin, end - begin, value);
        else
            xml.insert (rootEnd(), " " + name + "=\"" + value + "\"");
    }

    // Appends text to the longest module state of the graph (the text of a "STATE" element).
    void padLongestModuleState (size_t numChars)
    {
        size_t longest = std::string::npos, longestLength = 0;
        for (auto open = xml.find ("<STATE>"); open != std::string::npos; open = xml.find ("<STATE>", open + 1))
        {
            const auto close = xml.find ("</STATE>", open);
            if (close != std::string::npos && close - open > longestLength)
            {
                longest = close;
                longestLength = close - open;
            }
        }
        ASSERT_NE (longest, std::string::npos);
        xml.insert (longest, numChars, 'A');
    }

    // Adds attribute text (` name="value"`, as many as given) to the start tag of the saved parameters.
    void addToParameters (const std::string& attributes)
    {
        const auto tag = xml.find ("<PARAMETERS");
        ASSERT_NE (tag, std::string::npos);
        xml.insert (tag + std::strlen ("<PARAMETERS"), attributes);
    }

    // Adds elements to the module graph, before the modules.
    void addToGraph (const std::string& elements)
    {
        const auto tag = xml.find ("<FILTERGRAPH");
        ASSERT_NE (tag, std::string::npos);
        xml.insert (xml.find ('>', tag) + 1, elements);
    }

    // Adds attribute text to the first module state that is an XML document (some modules keep binary states).
    void addToModuleState (const std::string& attributes)
    {
        for (auto open = xml.find ("<STATE>"); open != std::string::npos; open = xml.find ("<STATE>", open + 1))
        {
            const auto begin = open + std::strlen ("<STATE>");
            const auto end = xml.find ("</STATE>", begin);
            const auto state = fromJuceBase64 (xml.substr (begin, end - begin));
            if (state.find ("<?xml") != 0)
                continue;
            xml.replace (begin, end - begin, toJuceBase64 (withRootAttribute (state, attributes)));
            return;
        }
        FAIL() << "no module keeps its state as XML";
    }

    // Adds attribute text to the root of the child state (JUCE's binary XML block, in Base64).
    void addToChildState (const std::string& attributes)
    {
        const auto block = fromJuceBase64 (attribute ("childState"));
        std::uint32_t length = 0;
        ASSERT_GE (block.size(), 9u);
        std::memcpy (&length, block.data() + 4, 4);
        const auto text = withRootAttribute (block.substr (8, length), attributes);
        length = (std::uint32_t) text.size();
        auto changed = block.substr (0, 4);
        changed.append (reinterpret_cast<const char*> (&length), 4);
        changed += text;
        changed += '\0';
        setAttribute ("childState", toJuceBase64 (changed));
    }

private:
    size_t rootEnd() const { return xml.find ('>', xml.find ("<ToneDialState")); }

    std::pair<size_t, size_t> valueOf (const std::string& name) const
    {
        const auto key = " " + name + "=\"";
        const auto at = xml.find (key, xml.find ("<ToneDialState"));
        if (at == std::string::npos || at > rootEnd())
            return { std::string::npos, std::string::npos };
        const auto begin = at + key.size();
        return { begin, xml.find ('"', begin) };
    }
};

// A few blocks of a guitar-like tone: the plug-in still processes, with finite output.
void expectStillPlaying (rawhost::Plugin& plugin)
{
    std::vector<float> left (blockSize), right (blockSize), outLeft (blockSize), outRight (blockSize);
    float* inputs[] = { left.data(), right.data() };
    float* outputs[] = { outLeft.data(), outRight.data() };
    for (int block = 0; block < 8; ++block)
    {
        for (int i = 0; i < blockSize; ++i)
            left[(size_t) i] = right[(size_t) i] = (float) (0.3 * std::sin (2.0 * M_PI * 196.0 * (block * blockSize + i) / sampleRate));
        ASSERT_EQ (plugin.process (inputs, 2, outputs, 2, blockSize), Steinberg::kResultOk);
        for (int i = 0; i < blockSize; ++i)
            ASSERT_TRUE (std::isfinite (outLeft[(size_t) i]) && std::isfinite (outRight[(size_t) i]));
    }
}

struct Case
{
    const char* name;
    std::function<void (Document&)> damage;
};

std::ostream& operator<< (std::ostream& stream, const Case& c)
{
    return stream << c.name;
}

const Case cases[] = {
    { "ImpulseResponseOf90MBDeclaring100Bytes", [] (Document& d) { d.setAttribute ("customIrWavData", "100." + std::string (hugeText, 'A')); } },
    { "ChildStatePaddedTo90MB", [] (Document& d) { d.setAttribute ("childState", d.attribute ("childState") + std::string (hugeText, 'A')); } },
    { "ModuleStatePaddedTo90MB", [] (Document& d) { d.padLongestModuleState (hugeText); } },
    { "PathOf90MB", [] (Document& d) { d.setAttribute ("customIrPath", "/" + std::string (hugeText, 'a')); } },
    // Within the size a state may have, so it is read as XML before its texts are measured.
    { "ImpulseResponseOf15MBDeclaring100Bytes", [] (Document& d) { d.setAttribute ("customIrWavData", "100." + std::string (15 * 1000 * 1000, 'A')); } },
    { "PathOneByteLongerThanTheSystemOpens", [] (Document& d) { d.setAttribute ("customIrPath", "/" + std::string (4095, 'a')); } },
    { "CabinetChoiceOfAThousandDigits", [] (Document& d) { d.setAttribute ("cabIrValue", std::string (1000, '2')); } },
    // Binary data JUCE's tree reader would decode by the size it declares: a negative size throws, killing
    // the host; a huge one allocates gigabytes.
    { "ParametersWithABinaryOfNegativeSize", [] (Document& d) { d.addToParameters (" base64:x=\"-5.AAAA\""); } },
    { "ParametersWithABinaryOf4000000000Bytes", [] (Document& d) { d.addToParameters (" base64:x=\"4000000000.AAAA\""); } },
    { "ParametersWithABinaryOf2000000000Bytes", [] (Document& d) { d.addToParameters (" base64:x=\"2000000000.AAAA\""); } },
    { "ModuleStateWithABinaryOfNegativeSize", [] (Document& d) { d.addToModuleState (" base64:x=\"-5.AAAA\""); } },
    { "ModuleStateWithABinaryOf2000000000Bytes", [] (Document& d) { d.addToModuleState (" base64:x=\"2000000000.AAAA\""); } },
    { "ChildStateWithABinaryOfNegativeSize", [] (Document& d) { d.addToChildState (" base64:x=\"-5.AAAA\""); } },
    { "ChildStateWithABinaryOf4000000000Bytes", [] (Document& d) { d.addToChildState (" base64:x=\"4000000000.AAAA\""); } },
    // Names JUCE's reader enters into the process's string pool, each new one costing time in proportion to
    // those already there: a million different names once kept the host waiting for over a minute.
    { "ParametersWithAMillionAttributeNames",
      [] (Document& d) {
          std::string attributes;
          for (int i = 0; i < 1000 * 1000; ++i)
              attributes += " n" + std::to_string (i) + "=\"\"";
          d.addToParameters (attributes);
      } },
    { "GraphWithAMillionElementNames",
      [] (Document& d) {
          std::string elements;
          for (int i = 0; i < 1000 * 1000; ++i)
              elements += "<e" + std::to_string (i) + "/>";
          d.addToGraph (elements);
      } },
    // JUCE's reader copies all of a value for each entity in it: this one would take hours.
    { "ParametersWithAValueOfThreeMillionEntities", [] (Document& d) { d.addToParameters (" v=\"" + repeatedText ("&lt;", 3000000) + "\""); } },
    { "ParametersWithTwoAndAHalfMillionAttributesOfOneName",
      [] (Document& d) {
          std::string attributes;
          while (attributes.size() < 15 * 1000 * 1000)
              attributes += " a=\"1\"";
          d.addToParameters (attributes);
      } },
    // Close to the largest state taken: two and a half million attributes (a name may repeat), the refused
    // one last.
    { "ParametersWithMillionsOfAttributesAndABinaryOfNegativeSize",
      [] (Document& d) {
          std::string attributes;
          while (attributes.size() < 15 * 1000 * 1000)
              attributes += " a=\"1\"";
          d.addToParameters (attributes + " base64:x=\"-5.AAAA\"");
      } },
};

class OversizedState : public testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (OversizedState, IsRefusedWholeAndTheNextSaveIsTheSame)
{
    const auto& c = GetParam();
    ASSERT_TRUE (bundle().isLoaded()) << bundle().error();

    rawhost::Plugin plugin (bundle().createComponent());
    ASSERT_TRUE (plugin.isValid());
    ASSERT_TRUE (plugin.setArrangement (2, 2));
    ASSERT_TRUE (plugin.start (sampleRate, blockSize));

    std::string fresh;
    ASSERT_EQ (plugin.getState (fresh), Steinberg::kResultOk);
    Document document;
    ASSERT_TRUE (Document::read (fresh, document));
    ASSERT_EQ (document.attribute ("cabIrValue"), "0");

    // The plug-in first holds settings other than those of the damaged state, so that a restore that went
    // ahead, even in part, would show in the next save.
    auto customised = document;
    customised.setAttribute ("cabIrValue", "3");
    customised.setAttribute ("uiWidth", "1296");
    ASSERT_EQ (plugin.setState (customised.write()), Steinberg::kResultTrue);
    std::string before;
    ASSERT_EQ (plugin.getState (before), Steinberg::kResultOk);
    Document saved;
    ASSERT_TRUE (Document::read (before, saved));
    ASSERT_EQ (saved.attribute ("cabIrValue"), "3");

    auto damaged = document;
    c.damage (damaged);
    const auto state = damaged.write();

    // For the record, not a pass mark: the restore's time beside that of one copy of the bytes into fresh
    // memory, of which the host's stream and the framework's reading make two.
    auto since = [] (auto start) { return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count(); };
    auto start = std::chrono::steady_clock::now();
    const auto copied = std::make_unique<std::string> (state);
    const auto copyTime = since (start);
    start = std::chrono::steady_clock::now();
    plugin.setState (state);
    const auto restoreTime = since (start);
    std::cout << "[ restore  ] " << c.name << ": " << state.size() << " bytes refused in " << restoreTime << " ms (one copy of them: "
              << copyTime << " ms)" << std::endl;

    std::string after;
    ASSERT_EQ (plugin.getState (after), Steinberg::kResultOk);
    EXPECT_EQ (after.size(), before.size());
    EXPECT_TRUE (after == before) << "the refused state changed what the plug-in saves";
    expectStillPlaying (plugin);
}

INSTANTIATE_TEST_SUITE_P (RawHost, OversizedState, testing::ValuesIn (cases), [] (const auto& info) { return std::string (info.param.name); });

namespace
{
// A plug-in playing at 48 kHz and its fresh state's document.
struct Started
{
    Started() : plugin (bundle().createComponent())
    {
        ok = plugin.isValid() && plugin.setArrangement (2, 2) && plugin.start (sampleRate, blockSize);
        std::string fresh;
        ok = ok && plugin.getState (fresh) == Steinberg::kResultOk && Document::read (fresh, document);
    }

    // Restores the document and reads the next save's.
    Document restoreAndSave (const Document& state)
    {
        plugin.setState (state.write());
        std::string after;
        Document saved;
        EXPECT_EQ (plugin.getState (after), Steinberg::kResultOk);
        EXPECT_TRUE (Document::read (after, saved));
        return saved;
    }

    rawhost::Plugin plugin;
    Document document;
    bool ok = false;
};

class CraftedImpulseResponse : public testing::TestWithParam<craftedwav::Case>
{
};
} // namespace

// A project whose state embeds a crafted WAV as its custom impulse response: the host gets the plug-in back,
// playing that sound or, refused, no cabinet.
TEST_P (CraftedImpulseResponse, EmbeddedInAStateLoadsOrIsRefused)
{
    const auto& c = GetParam();
    ASSERT_TRUE (bundle().isLoaded()) << bundle().error();
    Started started;
    ASSERT_TRUE (started.ok);

    auto state = started.document;
    state.setAttribute ("cabIrValue", "2");
    state.setAttribute ("customIrSampleRate", "48000.0");
    state.setAttribute ("customIrWavData", toJuceBase64 (c.bytes));
    const auto saved = started.restoreAndSave (state);

    EXPECT_EQ (saved.attribute ("cabIrValue"), c.loads ? "2" : "1");
    EXPECT_EQ (saved.attribute ("customIrWavData").empty(), ! c.loads);
    expectStillPlaying (started.plugin);
}

// An old project names its impulse response by path: the file is read as a user's file is.
TEST_P (CraftedImpulseResponse, NamedByAnOldStateLoadsOrIsRefused)
{
    const auto& c = GetParam();
    ASSERT_TRUE (bundle().isLoaded()) << bundle().error();
    Started started;
    ASSERT_TRUE (started.ok);

    const auto file = std::filesystem::temp_directory_path() / (c.name + ".wav");
    {
        std::ofstream out (file, std::ios::binary);
        out.write (c.bytes.data(), (std::streamsize) c.bytes.size());
    }

    Document old;
    old.xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TonedialLegacy cabIrValue=\"2\" customIrPath=\"" + file.string()
            + "\"><PARAM id=\"Amp-Gain\" value=\"7.25\"/></TonedialLegacy>";
    old.trailer = started.document.trailer;
    const auto saved = started.restoreAndSave (old);
    std::filesystem::remove (file);

    EXPECT_EQ (saved.attribute ("cabIrValue"), c.loads ? "2" : "1");
    EXPECT_EQ (saved.attribute ("customIrWavData").empty(), ! c.loads);
    EXPECT_NE (saved.xml.find ("value=\"7.25\""), std::string::npos) << "the old state's parameters are restored";
    expectStillPlaying (started.plugin);
}

INSTANTIATE_TEST_SUITE_P (RawHost, CraftedImpulseResponse, testing::ValuesIn (craftedwav::cases()),
                          [] (const auto& info) { return info.param.name; });

//==============================================================================
namespace
{
using namespace Steinberg;

// The largest state the plug-in takes (it refuses more) and the most the wrapper may read to find that out: the
// state, what the wrapper keeps after it, and one read of its own.
constexpr size_t largestState = 16 * 1024 * 1024;
constexpr size_t mostReadOfAnyStream = largestState + 64 * 1024 + 4096;

// A host's stream that may not say its size: it hands out the bytes it starts with and then filler, up to a
// length it only claims; it counts every byte it hands out. How it answers for its size and for seeking, how
// much it gives a read at most and how many bytes it claims a read gave are the case's.
class HostStream final : public rawhost::StreamPosition, public ISizeableStream
{
public:
    enum class Size
    {
        none,     // no ISizeableStream at all
        fails,    // getStreamSize returns an error
        true_,    // the real length
        absurd,   // a terabyte
        negative, // -5
    };

    // What a read claims to have given. Where a read gave less than it was asked for, only halfThenIntMax lies: a
    // claim of no more than was asked cannot be told from the truth (the wrapper takes it, as zeros).
    enum class Claim
    {
        truth,
        twice,          // twice what it gave
        hundredfold,    // a hundred times what it gave
        intMax,         // INT32_MAX bytes
        halfThenIntMax, // the first read gives half of what was asked and says so; every later one claims INT32_MAX
    };

    HostStream (std::string startBytes, int64 lengthIn, Size sizeIn, bool seekFailsIn = false, Claim claimIn = Claim::truth,
                int32 largestReadIn = std::numeric_limits<int32>::max())
        : start (std::move (startBytes)), length (lengthIn), size (sizeIn), seekFails (seekFailsIn), claim (claimIn),
          largestRead (largestReadIn)
    {
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, IBStream::iid.toTUID()) || FUnknownPrivate::iidEqual (iid, FUnknown::iid.toTUID()))
            *object = static_cast<IBStream*> (this);
        else if (size != Size::none && FUnknownPrivate::iidEqual (iid, ISizeableStream::iid.toTUID()))
            *object = static_cast<ISizeableStream*> (this);
        else
        {
            *object = nullptr;
            return kNoInterface;
        }

        return kResultOk;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto firstRead = reads++ == 0;
        const auto most = claim == Claim::halfThenIntMax && firstRead ? numBytes / 2 : std::min (numBytes, largestRead);
        const auto count = std::max<int64> (0, std::min<int64> (most, length - position));
        auto* out = static_cast<char*> (buffer);

        for (int64 i = 0; i < count; ++i)
        {
            const auto at = position + i;
            out[i] = at < (int64) start.size() ? start[(size_t) at] : 'A';
        }

        position += count;
        handedOut += count;

        if (numBytesRead != nullptr)
            *numBytesRead = (int32) (count > 0 ? claimFor (count, numBytes, firstRead) : 0);
        return kResultTrue;
    }

    tresult PLUGIN_API write (void*, int32, int32*) override { return kResultFalse; }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        return seekFails ? kResultFalse : StreamPosition::seek (pos, mode, result);
    }

    tresult PLUGIN_API getStreamSize (int64& result) override
    {
        switch (size)
        {
            case Size::true_: result = length; return kResultOk;
            case Size::absurd: result = (int64) 1 << 40; return kResultOk;
            case Size::negative: result = -5; return kResultOk;
            case Size::none:
            case Size::fails: break;
        }

        return kResultFalse;
    }

    tresult PLUGIN_API setStreamSize (int64) override { return kResultFalse; }

    int64 handedOut = 0;

private:
    int64 streamLength() const override { return length; }

    int64 claimFor (int64 count, int32 asked, bool firstRead) const
    {
        if (claim == Claim::halfThenIntMax)
            return firstRead ? count : std::numeric_limits<int32>::max();

        if (count < asked)
            return count;

        switch (claim)
        {
            case Claim::twice: return count * 2;
            case Claim::hundredfold: return std::min<int64> (count * 100, std::numeric_limits<int32>::max());
            case Claim::intMax: return std::numeric_limits<int32>::max();
            case Claim::halfThenIntMax:
            case Claim::truth: break;
        }

        return count;
    }

    std::string start;
    int64 length;
    Size size;
    bool seekFails;
    Claim claim;
    int32 largestRead;
    int64 reads = 0;
};

struct StreamCase
{
    const char* name;
    HostStream::Size size;
    bool seekFails;
    HostStream::Claim claim;
};

std::ostream& operator<< (std::ostream& stream, const StreamCase& c)
{
    return stream << c.name;
}

const StreamCase streamCases[] = {
    { "WithoutSize", HostStream::Size::none, false, HostStream::Claim::truth },
    { "WhoseSizeFails", HostStream::Size::fails, false, HostStream::Claim::truth },
    { "ThatSaysATerabyte", HostStream::Size::absurd, false, HostStream::Claim::truth },
    { "ThatSaysANegativeSize", HostStream::Size::negative, false, HostStream::Claim::truth },
    { "ThatReportsTwiceWhatItReads", HostStream::Size::none, false, HostStream::Claim::twice },
    { "WhoseSeekFailsToo", HostStream::Size::fails, true, HostStream::Claim::truth },
};

class StateStream : public testing::TestWithParam<StreamCase>
{
};

std::unique_ptr<rawhost::Plugin> startedProduct()
{
    auto plugin = std::make_unique<rawhost::Plugin> (bundle().createComponent());
    if (! plugin->isValid() || ! plugin->setArrangement (2, 2) || ! plugin->start (sampleRate, blockSize))
        return nullptr;
    return plugin;
}

// A state with settings of its own, as the plug-in writes it.
std::string customisedState (rawhost::Plugin& plugin, const std::string& cabinet)
{
    std::string fresh;
    EXPECT_EQ (plugin.getState (fresh), kResultOk);
    Document document;
    EXPECT_TRUE (Document::read (fresh, document));
    document.setAttribute ("cabIrValue", cabinet);
    return document.write();
}
} // namespace

// A stream that goes on far longer than any state, and that does not say so (no size, a size that fails or
// makes no sense, reads that claim more than they gave): the wrapper stops reading once the stream is longer
// than the largest state, refuses it, and the plug-in keeps its state and plays on. Once such streams were
// read to their end: 1.5 GB took 6 s and as much memory before the plug-in could refuse them.
TEST_P (StateStream, LongerThanAnyStateIsRefusedWithoutReadingItAll)
{
    const auto& c = GetParam();
    ASSERT_TRUE (bundle().isLoaded()) << bundle().error();
    auto plugin = startedProduct();
    ASSERT_NE (plugin, nullptr);

    ASSERT_EQ (plugin->setState (customisedState (*plugin, "3")), kResultTrue);
    std::string before;
    ASSERT_EQ (plugin->getState (before), kResultOk);

    // A real state of another cabinet at the start, then filler: far more than any state, but short enough
    // that reading it all (as the wrapper once did) stays bearable for a failing run.
    HostStream stream (customisedState (*plugin, "4"), 256 * 1024 * 1024, c.size, c.seekFails, c.claim);
    EXPECT_NE (plugin->component->setState (&stream), kResultTrue);
    EXPECT_LE ((size_t) stream.handedOut, mostReadOfAnyStream) << "read " << stream.handedOut << " bytes";

    std::string after;
    ASSERT_EQ (plugin->getState (after), kResultOk);
    EXPECT_TRUE (after == before) << "the refused stream changed what the plug-in saves";
    expectStillPlaying (*plugin);
}

INSTANTIATE_TEST_SUITE_P (RawHost, StateStream, testing::ValuesIn (streamCases), [] (const auto& info) { return std::string (info.param.name); });

// The limit refuses only what no state can be: a state read from a stream that does not say its size, or that
// names a size no state has, is restored as from any other stream, as long as it is.
TEST (StateStreamOfAState, IsRestoredWhateverTheStreamSaysOfItsSize)
{
    ASSERT_TRUE (bundle().isLoaded()) << bundle().error();

    for (const auto size : { HostStream::Size::none, HostStream::Size::fails, HostStream::Size::absurd, HostStream::Size::negative })
    {
        SCOPED_TRACE ((int) size);
        auto plugin = startedProduct();
        ASSERT_NE (plugin, nullptr);

        const auto state = customisedState (*plugin, "4");
        HostStream stream (state, (int64) state.size(), size);
        EXPECT_EQ (plugin->component->setState (&stream), kResultTrue);
        EXPECT_EQ ((size_t) stream.handedOut, state.size());

        std::string after;
        ASSERT_EQ (plugin->getState (after), kResultOk);
        Document document;
        ASSERT_TRUE (Document::read (after, document));
        EXPECT_EQ (document.attribute ("cabIrValue"), "4");
        expectStillPlaying (*plugin);
    }
}

//==============================================================================
namespace
{
struct LyingCase
{
    const char* name;
    HostStream::Size size; // said (the true length) or not said at all
    HostStream::Claim claim;
    int32 largestRead;
};

std::ostream& operator<< (std::ostream& stream, const LyingCase& c)
{
    return stream << c.name;
}

constexpr auto anyRead = std::numeric_limits<int32>::max();

const LyingCase lyingCases[] = {
    { "SizedInShortReads", HostStream::Size::true_, HostStream::Claim::truth, 1000 },
    { "SizedClaimingAHundredfold", HostStream::Size::true_, HostStream::Claim::hundredfold, anyRead },
    { "SizedClaimingIntMax", HostStream::Size::true_, HostStream::Claim::intMax, anyRead },
    { "SizedClaimingIntMaxAfterAHalfRead", HostStream::Size::true_, HostStream::Claim::halfThenIntMax, anyRead },
    { "UnsizedInShortReads", HostStream::Size::none, HostStream::Claim::truth, 1000 },
    { "UnsizedClaimingAHundredfold", HostStream::Size::none, HostStream::Claim::hundredfold, anyRead },
    { "UnsizedClaimingIntMax", HostStream::Size::none, HostStream::Claim::intMax, anyRead },
};

class LyingStream : public testing::TestWithParam<LyingCase>
{
};

std::string fnv1aHex (const std::string& bytes)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const auto b : bytes)
        hash = (hash ^ (unsigned char) b) * 0x100000001b3ull;
    std::ostringstream text;
    text << std::hex << hash;
    return text.str();
}

// What the test plug-in says the last restore handed it: "restored <bytes> <FNV-1a of them>", or nothing.
std::string restoredLine (const std::string& probeState)
{
    std::istringstream lines (probeState);
    for (std::string line; std::getline (lines, line);)
        if (line.rfind ("restored ", 0) == 0)
            return line;
    return {};
}
} // namespace

// A stream whose reads give less than they were asked for, or claim more bytes than they were asked for (a
// hundred times what they gave, INT_MAX, INT_MAX after a read that told the truth), whether or not it says its
// size: the plug-in is handed exactly the bytes the stream holds, each read where the last one ended, and the
// heap is asked for little more than those. Once a stream that said its size had each read written at its
// start and its claims believed: 100 MB for a stream of 1 MB, 2 GB for a claim of INT_MAX, and a count that
// wrapped.
TEST_P (LyingStream, HandsThePlugInExactlyTheBytesItHolds)
{
    const auto& c = GetParam();
    ASSERT_TRUE (rawhost::probeBundle().isLoaded()) << rawhost::probeBundle().error();
    rawhost::Plugin probe (rawhost::probeBundle().createComponent());
    ASSERT_TRUE (probe.isValid());
    ASSERT_TRUE (probe.setArrangement (2, 2));
    ASSERT_TRUE (probe.start (sampleRate, blockSize));
    probe.state(); // the probe forgets what it noted so far

    std::string bytes (1024 * 1024 + 7, '\0');
    uint32_t noise = 12345;
    for (auto& b : bytes)
        b = (char) ((noise = noise * 1664525u + 1013904223u) >> 24);

    HostStream stream (bytes, (int64) bytes.size(), c.size, false, c.claim, c.largestRead);
    tresult result = kResultFalse;
    long long heapBytes = 0;
    {
        allocations::ScopedBytes counted;
        result = probe.component->setState (&stream);
        heapBytes = counted.bytes();
    }
    RecordProperty ("heapBytes", std::to_string (heapBytes));

    EXPECT_EQ (result, kResultTrue);
    EXPECT_EQ (stream.handedOut, (int64) bytes.size());
    EXPECT_EQ (restoredLine (probe.state()), "restored " + std::to_string (bytes.size()) + " " + fnv1aHex (bytes));
    if (allocations::available)
    {
        EXPECT_LT (heapBytes, 8 * (long long) bytes.size()) << "for a stream of " << bytes.size() << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P (RawHost, LyingStream, testing::ValuesIn (lyingCases), [] (const auto& info) { return std::string (info.param.name); });

// The wrapper keeps data of its own at the end of a state: the data, its size and a marker. A state whose end
// names a size larger than the state holds (JUCE once read from wherever that size pointed: a state of 34 bytes
// crashed the host) is handed whole to the plug-in; one that fits is taken off as before.
TEST (RawHostPrivateData, IsTakenOffOnlyWhereTheStateHoldsIt)
{
    ASSERT_TRUE (rawhost::probeBundle().isLoaded()) << rawhost::probeBundle().error();
    rawhost::Plugin probe (rawhost::probeBundle().createComponent());
    ASSERT_TRUE (probe.isValid());
    ASSERT_TRUE (probe.setArrangement (2, 2));
    ASSERT_TRUE (probe.start (sampleRate, blockSize));
    probe.state(); // the probe forgets what it noted so far

    // With nothing noted, the probe's state is the wrapper's data alone.
    const auto marker = std::string ("JUCEPrivateData");
    const auto trailer = probe.state();
    ASSERT_GT (trailer.size(), marker.size() + 16);
    ASSERT_EQ (trailer.substr (trailer.size() - marker.size()), marker);
    uint64_t sizeWritten = 0;
    std::memcpy (&sizeWritten, trailer.data() + trailer.size() - marker.size() - 8, 8);
    const std::string plugInBytes = "the plug-in's own state, as the host keeps it";
    const auto whole = plugInBytes + trailer;
    const auto mostThatFits = (uint64_t) whole.size() - marker.size() - 16;

    const struct
    {
        const char* name;
        uint64_t sizeNamed;
        size_t handed; // the bytes the plug-in is handed
    } cases[] = {
        { "as written", sizeWritten, plugInBytes.size() },
        { "all that fits", mostThatFits, 0 },
        { "one more than fits", mostThatFits + 1, whole.size() },
        { "larger than the state", (uint64_t) whole.size(), whole.size() },
        { "2^63", (uint64_t) 1 << 63, whole.size() },
        { "2^63 - 2^16", ((uint64_t) 1 << 63) - 65536, whole.size() },
        { "UINT64_MAX", std::numeric_limits<uint64_t>::max(), whole.size() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto state = whole;
        std::memcpy (state.data() + state.size() - marker.size() - 8, &c.sizeNamed, 8);
        EXPECT_EQ (probe.setState (state), kResultTrue);
        const auto line = restoredLine (probe.state());
        if (c.handed == 0)
        {
            EXPECT_EQ (line, "") << "the plug-in was handed bytes";
            continue;
        }
        EXPECT_EQ (line, "restored " + std::to_string (c.handed) + " " + fnv1aHex (state.substr (0, c.handed)));
    }
}
