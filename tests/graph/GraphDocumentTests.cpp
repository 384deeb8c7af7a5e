#include <gtest/gtest.h>

#include <BinaryData.h>

#include "dsp/eq/SimpleEQProcessor.h"
#include "modules/TestModules.h"
#include "processorgraph/ProcessorGraph.h"

using namespace Quillnote;
using tessik::test::ConstantModule;
using Connection = juce::AudioProcessorGraph::Connection;
using NodeID = juce::AudioProcessorGraph::NodeID;
using NodePtr = juce::AudioProcessorGraph::Node::Ptr;
using IO = juce::AudioProcessorGraph::AudioGraphIOProcessor;
using EffectType = TessikProcessorModuleBase::EffectType;

namespace
{
// The keys are the factory ids that documents name in their "factoryId" property: 0 and 1 are the
// graph's own input and output, 2 is Alpha, 5 is Beta. The gaps matter, since the malformed table
// uses id 6 as one that no constructor answers to.
ModuleFactory::ConstructorMap makeTestMap()
{
    ModuleFactory::ConstructorMap map;
    map[0] = [] { return std::make_unique<IO> (IO::audioInputNode); };
    map[1] = [] { return std::make_unique<IO> (IO::audioOutputNode); };
    // The settings these tests give the modules; a restored state keeps only what a module declares.
    auto module = [] (const char* name)
    {
        auto made = std::make_unique<ConstantModule> (EffectType::Insert, name);
        made->declareStateProperty ("trim");
        made->declareStateProperty ("mode");
        return made;
    };
    map[2] = [module] { return module ("Alpha"); };
    map[5] = [module] { return module ("Beta"); };
    return map;
}

// Gives nullptr both for a missing node and for a processor of another type, such as the graph's
// input and output. The tests use the first to show that a filter was skipped, and the second to
// leave the input and output nodes out of the layout comparison.
ConstantModule* moduleOf (const NodePtr& node)
{
    return node != nullptr ? dynamic_cast<ConstantModule*> (node->getProcessor()) : nullptr;
}

// Must be removed from its graph before it goes out of scope: the tests declare it after the
// graph, so it is destroyed first and the graph would be left with a dangling pointer.
struct CountingListener : ProcessorGraph::Listener
{
    void nodeAdded (NodeID) override { ++added; }
    void connectionAdded (const Connection& c) override { announced.push_back (c); }
    void graphIsAboutToBeCleared() override { ++cleared; }

    int added = 0, cleared = 0;
    // The connections as the graph announces them, kept apart from graph.getConnections() because
    // a connection can be announced without being made.
    std::vector<Connection> announced;
};

/** input -> Alpha -> Beta -> output, with properties of every kind, a module state, a mono layout. */
struct ChainFixture : ::testing::Test
{
    ChainFixture()
    {
        // The channel counts are set before any node is created, because the graph's input and
        // output processors take their channels from the graph. Without this the stereo
        // connections below would have no channels to attach to.
        source.graph.setPlayConfigDetails (2, 2, 48000.0, 256);
        copy.graph.setPlayConfigDetails (2, 2, 48000.0, 256);
        in = source.createModule (0, 0.5, 0.1);
        alpha = source.createModule (2, 0.5, 0.4);
        beta = source.createModule (5, 0.5, 0.7);
        out = source.createModule (1, 0.5, 0.9);

        alpha->properties.set ("nodeInstanceId", 0);
        alpha->properties.set ("label", "amp");
        alpha->properties.set ("enabled", true);
        moduleOf (alpha)->getModuleState().setProperty ("trim", -3.5, nullptr);
        moduleOf (beta)->getModuleState().setProperty ("mode", "wide", nullptr);

        // Beta runs mono in, stereo out.
        auto layout = beta->getProcessor()->getBusesLayout();
        // The layout is edited as a copy and then applied as a whole. It has to be in place before
        // the connections are made: with one input channel, Beta can take a connection on channel
        // 0 and none on channel 1.
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
        beta->getProcessor()->setBusesLayout (layout);

        for (int ch = 0; ch < 2; ++ch)
        {
            source.addConnection ({ { in->nodeID, ch }, { alpha->nodeID, ch } });
            source.addConnection ({ { beta->nodeID, ch }, { out->nodeID, ch } });
        }
        // The fifth and last connection: the loop made two from the input to Alpha and two from
        // Beta to the output, and the mono input of Beta takes one more. The tests count on this
        // total of five.
        source.addConnection ({ { alpha->nodeID, 0 }, { beta->nodeID, 0 } });
    }

    // Members are constructed in the order they are declared, so the factory has to stand before
    // the two graphs that are given it.
    ModuleFactory factory { makeTestMap() };
    ProcessorGraph source { factory, { false, true, true } };
    ProcessorGraph copy { factory, { true, true, true } };
    NodePtr in, alpha, beta, out;
};

// Leaves out the XML declaration, so that two elements can be compared as plain text whether they
// come from a document or from a literal.
juce::String toText (const juce::XmlElement& xml)
{
    return xml.toString (juce::XmlElement::TextFormat().withoutHeader());
}

// Uses EXPECT and not ASSERT because a fatal assertion returns without a value, which gtest allows
// in void functions alone. The text goes into the message, so a typing slip in a literal document
// shows at once.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    auto xml = juce::parseXML (text);
    EXPECT_NE (xml, nullptr) << text;
    return xml;
}
} // namespace

//==============================================================================
TEST_F (ChainFixture, WritesTheDocumentVocabulary)
{
    const auto xml = source.createXml();
    ASSERT_TRUE (xml->hasTagName ("FILTERGRAPH"));
    // Four FILTER elements, one for each node of the chain, and five CONNECTION elements, all
    // direct children of the root.
    EXPECT_EQ (xml->getNumChildElements(), 4 + 5);

    const auto* filter = xml->getChildElement (1); // Alpha, second node id
    ASSERT_TRUE (filter->hasTagName ("FILTER"));
    const auto* uid = filter->getChildElement (0);
    EXPECT_EQ (uid->getStringAttribute ("name"), "uid");
    EXPECT_EQ (uid->getStringAttribute ("type"), "int");
    EXPECT_EQ (uid->getIntAttribute ("value"), (int) alpha->nodeID.uid);

    // Each property is folded into one string of the form name=type:value, so a single lookup
    // checks all three. The order in which the properties are written is left open.
    juce::StringArray kinds;
    for (const auto* p : filter->getChildWithTagNameIterator ("PROPERTY"))
        kinds.add (p->getStringAttribute ("name") + "=" + p->getStringAttribute ("type") + ":" + p->getStringAttribute ("value"));
    EXPECT_TRUE (kinds.contains ("x=float:0.5"));
    EXPECT_TRUE (kinds.contains ("factoryId=int:2"));
    EXPECT_TRUE (kinds.contains ("label=string:amp"));
    EXPECT_TRUE (kinds.contains ("enabled=bool:1"));

    const auto* state = filter->getChildByName ("STATE");
    ASSERT_NE (state, nullptr);
    juce::MemoryBlock blob;
    // The text is JUCE's own base64 form, the number of bytes, a dot, then the characters, and not
    // the common one, so it has to be decoded by MemoryBlock.
    ASSERT_TRUE (blob.fromBase64Encoding (state->getAllSubText()));
    EXPECT_TRUE (blob.toString().contains ("<Alpha trim=\"-3.5\"/>"));

    const auto* betaLayout = xml->getChildElement (2)->getChildByName ("LAYOUT");
    ASSERT_NE (betaLayout, nullptr);
    EXPECT_EQ (toText (*betaLayout),
               toText (*parse ("<LAYOUT><INPUTS><BUS index=\"0\" LAYOUT=\"C\"/></INPUTS>"
                               "<OUTPUTS><BUS index=\"0\" LAYOUT=\"L R\"/></OUTPUTS></LAYOUT>")));

    const auto* connection = xml->getChildByName ("CONNECTION");
    ASSERT_NE (connection, nullptr);
    // Pins the order of the attributes as well as their names: srcFilter comes first and
    // dstChannel fourth.
    EXPECT_EQ (connection->getAttributeName (0), "srcFilter");
    EXPECT_EQ (connection->getAttributeName (3), "dstChannel");
}

TEST_F (ChainFixture, ReadingBackGivesTheSameNodesPropertiesStatesLayoutsAndConnections)
{
    const auto xml = source.createXml();

    CountingListener listener;
    copy.addListener (&listener);
    ASSERT_TRUE (copy.restoreFromXml (*xml));
    copy.removeListener (&listener);

    // The graph is cleared once, and the four nodes and five connections are each announced
    // singly, so a listener can follow a restore step by step.
    EXPECT_EQ (listener.cleared, 1);
    EXPECT_EQ (listener.added, 4);
    EXPECT_EQ (listener.announced.size(), 5u);

    ASSERT_EQ (copy.graph.getNumNodes(), 4);
    for (const auto& original : { in, alpha, beta, out })
    {
        const auto restored = copy.graph.getNodeForId (original->nodeID);
        ASSERT_NE (restored, nullptr);
        EXPECT_EQ (restored->getProcessor()->getName(), original->getProcessor()->getName());
        // The graph's own input and output nodes take their layout from the graph, not the document.
        if (moduleOf (original) != nullptr)
            EXPECT_TRUE (restored->getProcessor()->getBusesLayout() == original->getProcessor()->getBusesLayout());

        // Runs over the original's properties and not the restored node's, because a restored node
        // has one more: its own uid, checked below.
        for (const auto& property : original->properties)
            EXPECT_EQ (restored->properties[property.name], property.value) << property.name.toString();

        EXPECT_EQ ((int) restored->properties["uid"], (int) original->nodeID.uid);
    }

    // The types are checked separately because comparing two juce::var values ignores their type:
    // a number that came back as text could still pass the loop above.
    EXPECT_TRUE (copy.graph.getNodeForId (alpha->nodeID)->properties["x"].isDouble());
    EXPECT_TRUE (copy.graph.getNodeForId (alpha->nodeID)->properties["enabled"].isBool());
    EXPECT_DOUBLE_EQ ((double) moduleOf (copy.graph.getNodeForId (alpha->nodeID))->getModuleState()["trim"], -3.5);
    EXPECT_EQ (moduleOf (copy.graph.getNodeForId (beta->nodeID))->getModuleState()["mode"].toString(), "wide");
    EXPECT_EQ (copy.graph.getConnections(), source.graph.getConnections());
    // The false means that the order of attributes counts too, so the state the graph keeps from
    // the restore has to match the document attribute for attribute.
    EXPECT_TRUE (copy.getRestoredState().isEquivalentTo (xml.get(), false));
}

TEST_F (ChainFixture, TheRebuiltGraphProcessesAudio)
{
    ASSERT_TRUE (copy.restoreFromXml (*source.createXml()));

    copy.graph.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    // The input is silent, so the 0.25 expected below cannot be input passed through: it has to be
    // produced inside the graph and reach the output over the restored connections.
    buffer.clear();
    juce::MidiBuffer midi;
    copy.graph.processBlock (buffer, midi);

    // Beta (mono in) replaces its signal by its wet value on both outputs.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 100), 0.25f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 100), 0.25f);
    copy.graph.releaseResources();
}

TEST_F (ChainFixture, ARestoredNodeIsWrittenWithTwoUidPropertiesAndReadingTakesTheLast)
{
    // The first document carries one uid per node, taken from the node id. Restoring also stores
    // that uid among the node's properties, so writing the copy gives it twice: once from the id
    // and once with the other properties.
    ASSERT_TRUE (copy.restoreFromXml (*source.createXml()));
    const auto again = copy.createXml();

    int uids = 0;
    for (const auto* p : again->getChildElement (0)->getChildWithTagNameIterator ("PROPERTY"))
        uids += p->getStringAttribute ("name") == "uid" ? 1 : 0;
    EXPECT_EQ (uids, 2);

    // Make the second one differ: it wins.
    for (auto* p : again->getChildElement (0)->getChildWithTagNameIterator ("PROPERTY"))
        if (p->getStringAttribute ("name") == "uid")
            p->setAttribute ("value", 40);

    ProcessorGraph third (factory, { true, true, true });
    ASSERT_TRUE (third.restoreFromXml (*again));
    EXPECT_NE (third.graph.getNodeForId (NodeID { 40 }), nullptr);
}

TEST (GraphDocument, AValueOfAnUnsupportedKindIsWrittenByNameAndReadBackEmpty)
{
    ModuleFactory factory (makeTestMap());
    ProcessorGraph graph (factory, {});
    auto node = graph.createModule (2, 0, 0);
    // The cast comes before the shift, so the shift is done in 64 bits: the value is
    // 1099511627776, far beyond an int. It makes the var an int64, which is none of the int,
    // float, bool and string kinds the document has types for.
    node->properties.set ("big", (juce::int64) 1 << 40);

    ProcessorGraph copy (factory, {});
    ASSERT_TRUE (copy.restoreFromXml (*graph.createXml()));
    const auto restored = copy.graph.getNodeForId (node->nodeID);
    ASSERT_NE (restored, nullptr);
    // Looking up a missing name also gives a void value, so contains() is needed to tell a
    // property that came back empty from one that was lost.
    EXPECT_TRUE (restored->properties.contains ("big"));
    EXPECT_TRUE (restored->properties["big"].isVoid());
}

TEST (GraphDocument, AnOpenWindowIsReopenedOnlyWhenAWindowFunctionIsSet)
{
    ModuleFactory factory (makeTestMap());
    const auto doc = parse (R"(<FILTERGRAPH>
        <FILTER uiLastX_Normal="120" uiLastY_Normal="80" uiopen_Normal="1" uiopen_Debug="0">
          <PROPERTY name="uid" type="int" value="3"/><PROPERTY name="factoryId" type="int" value="2"/>
        </FILTER></FILTERGRAPH>)");

    // With no openModuleWindow set, the restore still succeeds and the window attributes become
    // node properties, so the position and the open flag are not lost.
    ProcessorGraph without (factory, {});
    ASSERT_TRUE (without.restoreFromXml (*doc));
    const auto node = without.graph.getNodeForId (NodeID { 3 });
    ASSERT_NE (node, nullptr);
    EXPECT_EQ ((int) node->properties["uiLastX_Normal"], 120);
    EXPECT_TRUE ((bool) node->properties["uiopen_Normal"]);
    EXPECT_TRUE (node->properties.contains ("uiopen_Debug"));

    ProcessorGraph with (factory, {});
    std::vector<ModuleWindow::Type> opened;
    with.openModuleWindow = [&opened] (NodePtr, ModuleWindow::Type type) -> ModuleWindow*
    {
        // Records the request and returns no window, so the restore also has to cope with a window
        // function that yields nullptr. Of the two flags in the document, Normal is "1" and Debug
        // is "0", so one call is expected.
        opened.push_back (type);
        return nullptr;
    };
    ASSERT_TRUE (with.restoreFromXml (*doc));
    EXPECT_EQ (opened, std::vector<ModuleWindow::Type> { ModuleWindow::Type::Normal });

    // Written back with the window attributes.
    const auto again = with.createXml();
    EXPECT_EQ (again->getChildElement (0)->getStringAttribute ("uiLastY_Normal"), "80");
}

// Every number of a graph document is read as the number it writes or not at all. JUCE's readers wrapped uid
// "4294967300" round to node 4, a connection's "4294967299" to node 3 and channel "4294967296" to 0, read
// "4.8e4294967300" as 48000 and "--0.5" as 0. A whole number may be written with a fraction of nothing.
TEST (GraphDocument, NumbersAreReadAsWrittenOrNotAtAll)
{
    ModuleFactory factory (makeTestMap());
    // The large numbers are 2^32 = 4294967296 plus a small one, so 32-bit wrapping would make them
    // look valid: 4294967416 would become 120, 4294967298 would become 2, and uid 4294967300 would
    // become 4. Beside them stand whole numbers with an empty fraction ("2.0", "7.0", "80.0",
    // "3.0"), which have to be accepted.
    const auto doc = parse (R"(<FILTERGRAPH>
        <FILTER uiLastX_Normal="4294967416" uiLastY_Normal="80.0" uiopen_Normal="0">
          <PROPERTY name="uid" type="int" value="3"/><PROPERTY name="factoryId" type="int" value="2.0"/>
          <PROPERTY name="level" type="int" value="4294967298"/><PROPERTY name="count" type="int" value="7.0"/>
          <PROPERTY name="share" type="int" value="7.5"/><PROPERTY name="gain" type="float" value="4.8e4294967300"/>
          <PROPERTY name="x" type="float" value="--0.5"/><PROPERTY name="y" type="float" value="0.25"/>
          <LAYOUT><INPUTS><BUS index="4294967296" LAYOUT="M"/></INPUTS></LAYOUT>
        </FILTER>
        <FILTER><PROPERTY name="uid" type="int" value="4294967300"/><PROPERTY name="factoryId" type="int" value="5"/></FILTER>
        <FILTER><PROPERTY name="uid" type="int" value="5"/><PROPERTY name="factoryId" type="int" value="5"/></FILTER>
        <CONNECTION srcFilter="4294967299" srcChannel="0" dstFilter="5" dstChannel="0"/>
        <CONNECTION srcFilter="3" srcChannel="4294967296" dstFilter="5" dstChannel="1"/>
        <CONNECTION srcFilter="3" srcChannel="--1" dstFilter="5" dstChannel="0"/>
        <CONNECTION srcFilter="3.0" srcChannel="1" dstFilter="5" dstChannel="1.0"/>
        </FILTERGRAPH>)");

    ProcessorGraph graph (factory, {});
    ASSERT_TRUE (graph.restoreFromXml (*doc));

    // Of the three filters, the one with uid 4294967300 gives no node at all, neither under the
    // wrapped id 4 nor under some other id.
    EXPECT_EQ (graph.graph.getNumNodes(), 2);
    EXPECT_EQ (graph.graph.getNodeForId (NodeID { 4 }), nullptr);
    const auto alpha = graph.graph.getNodeForId (NodeID { 3 });
    ASSERT_NE (alpha, nullptr);
    ASSERT_NE (graph.graph.getNodeForId (NodeID { 5 }), nullptr);

    const auto& properties = alpha->properties;
    // "2.0" and "7.0" with type int arrive as real ints, not as doubles, while "7.5" under the
    // same type is dropped further down.
    EXPECT_TRUE (properties["factoryId"].isInt());
    EXPECT_EQ ((int) properties["factoryId"], 2);
    EXPECT_TRUE (properties["count"].isInt());
    EXPECT_EQ ((int) properties["count"], 7);
    EXPECT_DOUBLE_EQ ((double) properties["y"], 0.25);
    // These have to be absent, not zero. Casting a missing property to a number gives 0 as well,
    // so the check is on the name.
    for (const auto* name : { "level", "share", "gain", "x", "uiLastX_Normal" })
        EXPECT_FALSE (properties.contains (name)) << name;
    // A refused attribute does not take its neighbour with it: uiLastX_Normal is dropped while
    // uiLastY_Normal, written "80.0", is kept as 80.
    EXPECT_EQ ((int) properties["uiLastY_Normal"], 80);

    EXPECT_EQ (alpha->getProcessor()->getChannelCountOfBus (true, 0), 2) << "the bus index is no index";
    // Three of the four connections have a source node or channel that is no valid number. The
    // last one, from "3.0" channel 1 to node 5 channel "1.0", is left, and its channel 1 to 1
    // cannot be mistaken for one of the others wrapped round to channel 0.
    EXPECT_EQ (graph.graph.getConnections(), (std::vector<Connection> { { { NodeID { 3 }, 1 }, { NodeID { 5 }, 1 } } }));
}

//==============================================================================
struct BadDocumentCase
{
    const char* what;
    const char* filters;    // FILTER elements (and anything else) inside FILTERGRAPH
    int expectedNodes;      // nodes after the restore
    // Any value other than nullptr also demands that the node with uid 3 exists and is an Alpha or
    // Beta module, before its "trim" is compared as text.
    const char* alphaTrim;  // expected "trim" of the Alpha module at uid 3, or nullptr when it is absent
};

class MalformedGraphDocument : public ::testing::TestWithParam<BadDocumentCase>
{
};

TEST_P (MalformedGraphDocument, LeavesAWorkingGraph)
{
    const auto& param = GetParam();
    ModuleFactory factory (makeTestMap());
    ProcessorGraph graph (factory, {});

    const auto doc = parse (juce::String ("<FILTERGRAPH>") + param.filters + "</FILTERGRAPH>");
    // The result is deliberately left unchecked here, since what each case pins down is the state
    // of the graph afterwards.
    graph.restoreFromXml (*doc);

    EXPECT_EQ (graph.graph.getNumNodes(), param.expectedNodes) << param.what;

    auto* alpha = moduleOf (graph.graph.getNodeForId (NodeID { 3 }));
    if (param.alphaTrim == nullptr)
    {
        EXPECT_EQ (alpha, nullptr) << param.what;
    }
    else
    {
        ASSERT_NE (alpha, nullptr) << param.what;
        EXPECT_EQ (alpha->getModuleState()["trim"].toString(), param.alphaTrim) << param.what;
    }

    // Whatever was read, the graph still prepares, runs and takes new modules.
    graph.graph.setPlayConfigDetails (2, 2, 44100.0, 128);
    // The play configuration is set first, because prepareToPlay and the processing after it rely
    // on the graph's channel count. A layout or connection left half restored would show up in
    // this block.
    graph.graph.prepareToPlay (44100.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    buffer.clear();
    juce::MidiBuffer midi;
    graph.graph.processBlock (buffer, midi);
    graph.graph.releaseResources();
    EXPECT_NE (graph.createModule (5, 0.5, 0.5), nullptr) << param.what;
}

// Expands to a string literal, which the compiler joins to the literals on either side, so it can
// be placed in the middle of a document. Its uid of 3 is the id under which the tests look the
// Alpha module up.
#define ALPHA_PROPS R"(<PROPERTY name="uid" type="int" value="3"/><PROPERTY name="factoryId" type="int" value="2"/>)"
#define GOOD_STATE "<STATE>" // filled in by the test table below

// The expected counts follow one rule: a filter whose uid or factory id is missing or unusable is
// dropped whole, giving 0 nodes, while damage to its layout, state, extra properties or
// connections costs that part alone and the node stays. Two filters with the same uid give one
// node. The state "2000000000.abc" claims two billion bytes but carries three characters, so the
// size in the text cannot be taken at its word.
INSTANTIATE_TEST_SUITE_P (
    Documents,
    MalformedGraphDocument,
    ::testing::Values (
        BadDocumentCase { "negative bus index",
                          "<FILTER>" ALPHA_PROPS R"(<LAYOUT><INPUTS><BUS index="-3" LAYOUT="M"/></INPUTS><OUTPUTS/></LAYOUT></FILTER>)",
                          1, "" },
        BadDocumentCase { "bus index far out of range",
                          "<FILTER>" ALPHA_PROPS R"(<LAYOUT><INPUTS><BUS index="2000000000" LAYOUT="M"/></INPUTS></LAYOUT></FILTER>)",
                          1, "" },
        BadDocumentCase { "bus that the module cannot add",
                          "<FILTER>" ALPHA_PROPS R"(<LAYOUT><OUTPUTS><BUS index="3" LAYOUT="L R"/></OUTPUTS></LAYOUT></FILTER>)",
                          1, "" },
        BadDocumentCase { "filter without factory id",
                          R"(<FILTER><PROPERTY name="uid" type="int" value="7"/></FILTER><CONNECTION srcFilter="7" srcChannel="0" dstFilter="3" dstChannel="0"/>)",
                          0, nullptr },
        BadDocumentCase { "filter without uid", R"(<FILTER><PROPERTY name="factoryId" type="int" value="2"/></FILTER>)", 0, nullptr },
        BadDocumentCase { "uid zero or negative",
                          R"(<FILTER><PROPERTY name="uid" value="0"/><PROPERTY name="factoryId" value="2"/></FILTER>)"
                          R"(<FILTER><PROPERTY name="uid" value="-4"/><PROPERTY name="factoryId" value="2"/></FILTER>)",
                          0, nullptr },
        BadDocumentCase { "unknown factory id", R"(<FILTER><PROPERTY name="uid" value="3"/><PROPERTY name="factoryId" value="6"/></FILTER>)", 0, nullptr },
        BadDocumentCase { "duplicate uid", "<FILTER>" ALPHA_PROPS "</FILTER><FILTER>" ALPHA_PROPS "</FILTER>", 1, "" },
        BadDocumentCase { "negative state size", "<FILTER>" ALPHA_PROPS "<STATE>-5.abcdef</STATE></FILTER>", 1, "" },
        BadDocumentCase { "huge state size", "<FILTER>" ALPHA_PROPS "<STATE>2000000000.abc</STATE></FILTER>", 1, "" },
        BadDocumentCase { "state that is not base64", "<FILTER>" ALPHA_PROPS "<STATE>%%%</STATE></FILTER>", 1, "" },
        BadDocumentCase { "connections without attributes or to missing channels",
                          "<FILTER>" ALPHA_PROPS R"(</FILTER><CONNECTION/><CONNECTION srcFilter="3" srcChannel="-9" dstFilter="3" dstChannel="99"/>)",
                          1, "" },
        BadDocumentCase { "property without a name", "<FILTER>" ALPHA_PROPS R"(<PROPERTY type="int" value="1"/><PROPERTY name="" type="bool" value="1"/></FILTER>)", 1, "" }));

TEST (GraphDocument, AValidStateTextReachesTheModule)
{
    ModuleFactory factory (makeTestMap());
    // The donor stands outside any graph and declares no properties itself. The Alpha built by the
    // factory does declare "trim", so the value is kept on restoring.
    ConstantModule donor (EffectType::Insert, "Alpha");
    donor.getModuleState().setProperty ("trim", 2.0, nullptr);
    juce::MemoryBlock blob;
    donor.getStateInformation (blob);

    const auto doc = parse ("<FILTERGRAPH><FILTER>" ALPHA_PROPS "<STATE>" + blob.toBase64Encoding() + "</STATE></FILTER></FILTERGRAPH>");
    ProcessorGraph graph (factory, {});
    ASSERT_TRUE (graph.restoreFromXml (*doc));
    EXPECT_EQ (moduleOf (graph.graph.getNodeForId (NodeID { 3 }))->getModuleState()["trim"].toString(), "2.0");
}

TEST (GraphDocument, AFloodOfFiltersOrAnotherRootIsRefusedAndTheGraphKept)
{
    ModuleFactory factory (makeTestMap());
    ProcessorGraph graph (factory, {});
    const auto existing = graph.createModule (2, 0.5, 0.5);

    CountingListener listener;
    graph.addListener (&listener);

    juce::String flood ("<FILTERGRAPH>");
    // Counts from 1 because a uid of 0 is refused, and runs to the limit plus one, so the document
    // is over by exactly one filter.
    for (int i = 1; i <= ProcessorGraph::maxFiltersInDocument + 1; ++i)
        flood << "<FILTER><PROPERTY name=\"uid\" value=\"" << i << "\"/><PROPERTY name=\"factoryId\" value=\"2\"/></FILTER>";
    flood << "</FILTERGRAPH>";

    EXPECT_FALSE (graph.restoreFromXml (*parse (flood)));
    EXPECT_FALSE (graph.restoreFromXml (*parse ("<SOMETHINGELSE/>")));

    // No clearing was announced, so both documents are turned down before the graph is touched. A
    // check made after clearing would lose the existing node.
    EXPECT_EQ (listener.cleared, 0);
    EXPECT_EQ (graph.graph.getNumNodes(), 1);
    EXPECT_NE (graph.graph.getNodeForId (existing->nodeID), nullptr);
    graph.removeListener (&listener);

    // A document right at the limit is still read.
    juce::String full ("<filtergraph>");
    // The root is written in lower case here, which is accepted too: the tag is matched without
    // regard to case. The filters leave out the type attribute, and their uid and factoryId are
    // still read.
    for (int i = 1; i <= ProcessorGraph::maxFiltersInDocument; ++i)
        full << "<FILTER><PROPERTY name=\"uid\" value=\"" << i << "\"/><PROPERTY name=\"factoryId\" value=\"2\"/></FILTER>";
    full << "</filtergraph>";
    EXPECT_TRUE (graph.restoreFromXml (*parse (full)));
    EXPECT_EQ (graph.graph.getNumNodes(), ProcessorGraph::maxFiltersInDocument);
}

TEST (GraphDocument, ADisabledBusIsDisabledAndAnEmptyLayoutKeepsTheModulesOwn)
{
    ModuleFactory factory (makeTestMap());
    ProcessorGraph graph (factory, {});
    const auto doc = parse (R"(<FILTERGRAPH><FILTER>)" ALPHA_PROPS
                            R"(<LAYOUT><INPUTS><BUS index="0" LAYOUT="disabled"/></INPUTS><OUTPUTS><BUS index="0" LAYOUT=""/></OUTPUTS></LAYOUT>
                            </FILTER></FILTERGRAPH>)");
    ASSERT_TRUE (graph.restoreFromXml (*doc));
    const auto layout = graph.graph.getNodeForId (NodeID { 3 })->getProcessor()->getBusesLayout();
    // The two buses show the difference: the word "disabled" switches the input off, while an
    // empty LAYOUT is no instruction, so the output stays at the module's own stereo.
    EXPECT_TRUE (layout.getMainInputChannelSet().isDisabled());
    EXPECT_EQ (layout.getMainOutputChannelSet(), juce::AudioChannelSet::stereo());
}

TEST (GraphDocument, AConnectionFromASkippedNodeIsStillAnnounced)
{
    ModuleFactory factory (makeTestMap());
    ProcessorGraph graph (factory, {});
    CountingListener listener;
    graph.addListener (&listener);

    const auto doc = parse (R"(<FILTERGRAPH><FILTER><PROPERTY name="uid" type="int" value="7"/></FILTER>
        <FILTER>)" ALPHA_PROPS R"(</FILTER>
        <CONNECTION srcFilter="7" srcChannel="0" dstFilter="3" dstChannel="0"/></FILTERGRAPH>)");
    // Filter 7 has no factory id, so no node is made for it, yet the connection from it is read
    // and passed to the listener. A listener therefore cannot assume that an announced connection
    // has both its nodes or is in the graph.
    ASSERT_TRUE (graph.restoreFromXml (*doc));

    // Has to be fatal, since the next line indexes the first entry.
    ASSERT_EQ (listener.announced.size(), 1u);
    EXPECT_EQ (listener.announced[0].source.nodeID, NodeID { 7 });
    EXPECT_TRUE (graph.graph.getConnections().empty());
    graph.removeListener (&listener);
}

//==============================================================================
TEST (GraphDocument, AnEqualiserStateTravelsThroughTheDocumentAndACorruptOneLeavesItsDefaults)
{
    ModuleFactory::ConstructorMap map;
    map[4] = [] { return std::make_unique<qv::SimpleEQProcessor>(); };
    ModuleFactory factory (std::move (map));

    ProcessorGraph live (factory, {});
    auto node = live.createModule (4, 0.5, 0.5);
    int size = 0;
    // The size is filled in by this call and is needed for the state handed over on the next line.
    const auto* doc = BinaryData::getNamedResource ("PostEQ_xml", size);
    node->getProcessor()->setStateInformation (doc, size);
    const auto xml = live.createXml();

    // The state restore's way: a temporary graph, then each module's state into the live module.
    ProcessorGraph temporary (factory, { true, true, true });
    ASSERT_TRUE (temporary.restoreFromXml (*xml));
    auto* restored = dynamic_cast<qv::SimpleEQProcessor*> (temporary.graph.getNodeForId (node->nodeID)->getProcessor());
    ASSERT_NE (restored, nullptr);
    qv::SimpleEQProcessor fresh;
    juce::MemoryBlock blob;
    restored->getStateInformation (blob);
    ASSERT_TRUE (fresh.restoreModuleState (blob.getData(), (int) blob.getSize()));
    // Both values differ from the defaults checked at the end of this test, 1000 Hz and on, so
    // they show that the state really passed through the document, the temporary graph and the
    // blob into a module outside any graph.
    EXPECT_FLOAT_EQ (fresh.getBandFrequency (3), 2716.0f);
    EXPECT_FALSE (fresh.isBandOn (0));

    // The same document with its STATE text damaged: the node is still built, with the defaults.
    auto damaged = std::make_unique<juce::XmlElement> (*xml);
    // Works on a deep copy, so the document restored above stays as it was. The old text has to go
    // before the new is added, or the two would be read as one.
    damaged->getChildByName ("FILTER")->getChildByName ("STATE")->deleteAllTextElements();
    // Announces 180 bytes but carries four characters of six bits each, enough for three bytes, so
    // no equaliser state can come out of it.
    damaged->getChildByName ("FILTER")->getChildByName ("STATE")->addTextElement ("180.zzzz");
    ProcessorGraph second (factory, {});
    ASSERT_TRUE (second.restoreFromXml (*damaged));
    auto* defaults = dynamic_cast<qv::SimpleEQProcessor*> (second.graph.getNodeForId (node->nodeID)->getProcessor());
    // The node has to exist even though its state was unusable: the filter's uid and factory id
    // are intact, and they decide whether the module is built.
    ASSERT_NE (defaults, nullptr);
    EXPECT_FLOAT_EQ (defaults->getBandFrequency (3), 1000.0f);
    EXPECT_TRUE (defaults->isBandOn (0));
}
