// The reader of the data JUCE's VST3 wrapper keeps at the end of every state (the raw host's WrapperData tests
// restore such data through the built plug-in; the wrapper_state fuzz harness compares it with JUCE's reader).
#include "modules/QV_core/processor/WrapperPrivateData.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
const juce::Identifier bypass (qv::wrapperprivatedata::bypassName);

juce::MemoryBlock written (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

juce::ValueTree read (const juce::MemoryBlock& bytes)
{
    return qv::readWrapperPrivateData (bytes.getData(), bytes.getSize());
}

// Data in JUCE's binary form, written piece by piece with JUCE's own writers.
struct Data
{
    Data() = default;

    Data (const char* type, int numProperties) { text (type).count (numProperties); }

    Data& text (const char* s)
    {
        out.writeString (s);
        return *this;
    }

    Data& count (int n)
    {
        out.writeCompressedInt (n);
        return *this;
    }

    Data& value (const juce::var& v)
    {
        v.writeToStream (out);
        return *this;
    }

    Data& bytes (std::initializer_list<int> raw)
    {
        for (const auto b : raw)
            out.writeByte ((char) b);
        return *this;
    }

    Data& bypassOn() { return text ("Bypass").value (true); }

    juce::MemoryBlock block() const { return out.getMemoryBlock(); }

    juce::MemoryOutputStream out;
};

// The wrapper's type and a property count, the properties to follow.
Data tree (int numProperties)
{
    return { "JUCEPrivateData", numProperties };
}
} // namespace

// Every value JUCE writes for the bypass reads as JUCE's reader reads it: the same tree, written alike (a NaN
// too), and the same bypass.
TEST (WrapperPrivateData, ReadsEveryValueKindAsJuceDoes)
{
    const juce::var values[] = {
        true, false, 0, 1, -7, (juce::int64) 1 << 40, 0.0, 0.5, std::numeric_limits<double>::quiet_NaN(),
        "yes", "true", "0", "1", "", juce::String (juce::CharPointer_UTF8 ("\xc3\xbc\xf0\x9f\x8e\xb8")), juce::var(),
    };

    for (const auto& v : values)
    {
        SCOPED_TRACE (v.toString());
        juce::ValueTree saved ("JUCEPrivateData");
        saved.setProperty (bypass, v, nullptr);
        const auto bytes = written (saved);

        const auto ours = read (bytes), juces = juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
        EXPECT_EQ (written (ours), bytes);
        EXPECT_EQ (written (juces), bytes);
        EXPECT_EQ ((bool) ours.getProperty (bypass, false), (bool) juces.getProperty (bypass, false));
    }
}

namespace
{
struct Case
{
    const char* name;
    std::function<juce::MemoryBlock()> bytes;
    bool valid;            // a tree at all
    juce::var bypassFound; // void where there is none
};

std::ostream& operator<< (std::ostream& stream, const Case& c)
{
    return stream << c.name;
}

const Case cases[] = {
    { "AsTheWrapperWritesIt", [] { return tree (1).bypassOn().count (0).block(); }, true, true },
    { "WithoutItsChildCount", [] { return tree (1).bypassOn().block(); }, true, true },
    { "EmptyType", [] { return Data().text ("").count (1).bypassOn().count (0).block(); }, false, {} },
    { "TypeWithoutItsEnd", [] { return Data().bytes ({ 'J', 'U', 'C', 'E' }).block(); }, false, {} },
    { "AnyType", [] { return Data().text ("other").count (1).bypassOn().count (0).block(); }, true, true },
    { "NegativePropertyCount", [] { return tree (-1).bypassOn().count (0).block(); }, true, {} },
    { "PropertyCountInFiveBytes", [] { return Data().text ("JUCEPrivateData").bytes ({ 5, 1, 0, 0, 0, 0 }).bypassOn().block(); }, true, {} },
    { "PropertyCountBeyondTheData", [] { return tree (std::numeric_limits<int>::max()).bypassOn().count (0).block(); }, true, true },
    { "TheLastOfTwoBypasses", [] { return tree (2).bypassOn().text ("Bypass").value (false).count (0).block(); }, true, false },
    { "OtherPropertiesLeftOut", [] { return tree (3).text ("Program").value (3).bypassOn().text ("x").value ("y").count (0).block(); }, true, true },
    { "EmptyNameReadsNoValue", [] { return tree (2).text ("").bypassOn().count (0).block(); }, true, true },
    { "ChildrenLeftOut",
      []
      {
          juce::ValueTree withChild ("JUCEPrivateData");
          withChild.setProperty (bypass, true, nullptr);
          juce::ValueTree child ("c");
          child.setProperty (bypass, false, nullptr);
          withChild.appendChild (child, nullptr);
          return written (withChild);
      },
      true, true },
    // Values of other kinds are stepped over by their size, and an earlier bypass stays.
    { "ArrayBypassStepsOver", [] { return tree (2).bypassOn().text ("Bypass").value (juce::Array<juce::var> { 0, 1 }).count (0).block(); }, true, true },
    { "BinaryBeforeTheBypass", [] { return tree (2).text ("b").value (juce::MemoryBlock (100, true)).bypassOn().count (0).block(); }, true, true },
    { "IntOfTheWrongSize", [] { return tree (1).text ("Bypass").count (3).bytes ({ 1, 1, 0 }).count (0).block(); }, true, {} },
    { "TextWithoutItsZero", [] { return tree (1).text ("Bypass").count (3).bytes ({ 5, '1', '1' }).count (0).block(); }, true, {} },
    { "TextCutInsideACharacter", [] { return tree (1).text ("Bypass").count (3).bytes ({ 5, 0xf0, 0 }).count (0).block(); }, true, {} },
    // The first thing no writer makes ends the reading; what came before it stays.
    { "ValueSizeBeyondTheData", [] { return tree (2).bypassOn().text ("b").count (std::numeric_limits<int>::max()).bytes ({ 8, 1, 2 }).block(); }, true, true },
    { "NegativeValueSize", [] { return tree (2).bypassOn().text ("Bypass").count (-1).value (false).count (0).block(); }, true, true },
    { "NameWithoutItsEnd", [] { return tree (2).bypassOn().bytes ({ 'B', 'y', 'p', 'a', 's', 's' }).block(); }, true, true },
};

class WrapperPrivateDataShapes : public testing::TestWithParam<Case>
{
};
} // namespace

// Whatever the counts and sizes say, the reader takes the bypass where the data holds one of the values the
// wrapper may write, keeps nothing else, and stops at what no writer makes, keeping what came before.
TEST_P (WrapperPrivateDataShapes, TakesTheBypassAndNoCountOnTrust)
{
    const auto& c = GetParam();
    const auto tree = read (c.bytes());
    EXPECT_EQ (tree.isValid(), c.valid);
    EXPECT_EQ (tree.getNumChildren(), 0);
    EXPECT_EQ (tree.getNumProperties(), c.bypassFound.isVoid() ? 0 : 1);
    EXPECT_TRUE (tree.getProperty (bypass) == c.bypassFound) << tree.getProperty (bypass).toString();
}

INSTANTIATE_TEST_SUITE_P (WrapperData, WrapperPrivateDataShapes, testing::ValuesIn (cases), [] (const auto& info) { return std::string (info.param.name); });
