/*
 * Checks how module ids turn into processors, how edits to a processor graph are announced to
 * listeners, and how window property keys are spelled. The graph tests share a fixture whose
 * factory comes from makeTestMap, so only the ids registered there create a node. Edits go through
 * the ProcessorGraph, and the outcome is read from its inner `graph` member, from node properties
 * or from a RecordingListener, which turns callbacks into lines of text. Listeners live on the
 * test's stack, so each is unregistered, by the test or by itself, before it goes out of scope.
 */
#include <gtest/gtest.h>

#include "modules/TestModules.h"
#include "processorgraph/ProcessorGraph.h"

using namespace Quillnote;
using tessik::test::ConstantModule;
using Connection = juce::AudioProcessorGraph::Connection;
using NodeID = juce::AudioProcessorGraph::NodeID;
using IO = juce::AudioProcessorGraph::AudioGraphIOProcessor;

namespace
{
// Ids 3 and 4 are left out on purpose of the numbering: the map has a gap, so an id is a key and
// not a position. Ids 0 and 1 give the graph's own audio input and output nodes.
ModuleFactory::ConstructorMap makeTestMap()
{
    ModuleFactory::ConstructorMap map;
    map[0] = [] { return std::make_unique<IO> (IO::audioInputNode); };
    map[1] = [] { return std::make_unique<IO> (IO::audioOutputNode); };
    map[2] = [] { return std::make_unique<ConstantModule> (TessikProcessorModuleBase::EffectType::Insert, "Alpha"); };
    map[5] = [] { return std::make_unique<ConstantModule> (TessikProcessorModuleBase::EffectType::Parallel, "Beta"); };
    return map;
}

// Keeps callbacks in arrival order, so a test can compare text, count and sequence in one step.
struct RecordingListener : ProcessorGraph::Listener
{
    void nodeAdded (NodeID id) override { events.add ("added " + juce::String (id.uid)); }
    void nodeRemoved (NodeID id) override { events.add ("removed " + juce::String (id.uid)); }
    void connectionAdded (const Connection& c) override { events.add ("connected " + describe (c)); }
    void connectionRemoved (const Connection& c) override { events.add ("disconnected " + describe (c)); }
    void graphIsAboutToBeCleared() override { events.add ("cleared"); }

    // Writes source:channel->destination:channel, so channel 1 of node 4 feeding channel 0 of node
    // 6 reads "4:1->6:0".
    static juce::String describe (const Connection& c)
    {
        return juce::String (c.source.nodeID.uid) + ":" + juce::String (c.source.channelIndex) + "->"
               + juce::String (c.destination.nodeID.uid) + ":" + juce::String (c.destination.channelIndex);
    }

    juce::StringArray events;
};

class GraphTest : public ::testing::Test
{
protected:
    // Must stay declared before `graph`: members are initialised in declaration order, and the
    // graph's constructor takes this factory.
    ModuleFactory factory { makeTestMap() };
    ProcessorGraph graph { factory, { false, true, true } };
};
} // namespace

//==============================================================================
TEST (ModuleFactory, NumbersAListInOrderAndAnswersOnlyItsIds)
{
    // Constructors given as a list get their position as id, here 0 to 2, so 3 and -1 are the
    // nearest ids on either side that must yield null.
    ModuleFactory factory { [] { return std::make_unique<ConstantModule> (TessikProcessorModuleBase::EffectType::Insert, "A"); },
                            [] { return std::make_unique<ConstantModule> (TessikProcessorModuleBase::EffectType::Insert, "B"); },
                            [] { return std::make_unique<ConstantModule> (TessikProcessorModuleBase::EffectType::Insert, "C"); } };

    EXPECT_EQ (factory.getNumModules(), 3);
    EXPECT_EQ (factory.createProcessor (0)->getName(), "A");
    EXPECT_EQ (factory.createProcessor (2)->getName(), "C");
    EXPECT_EQ (factory.createProcessor (3), nullptr);
    EXPECT_EQ (factory.createProcessor (-1), nullptr);
}

TEST (ModuleFactory, NamesOfAMapWithGapsComeWithIdsInTheSameOrder)
{
    ModuleFactory::ConstructorMap map;
    // Ids 6 and 9 are missing, so position and id part ways after 5: index 6 holds "M7" and index
    // 9 holds "M11".
    for (int id : { 0, 1, 2, 3, 4, 5, 7, 8, 10, 11 })
        map[id] = [id] { return std::make_unique<ConstantModule> (TessikProcessorModuleBase::EffectType::Insert, "M" + juce::String (id)); };

    ModuleFactory factory (std::move (map));
    const auto names = factory.getNames();
    const auto ids = factory.getIds();

    ASSERT_EQ (names.size(), 10);
    ASSERT_EQ (ids.size(), 10u);
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ (names[(int) i], "M" + juce::String (ids[i]));
}

TEST (ModuleFactory, AnEmptyConstructorMakesNothingAndIsNotCalled)
{
    // The empty entry still occupies id 0 and counts as a module, but it can make no processor and
    // so contributes no name.
    ModuleFactory factory { ModuleFactory::ModuleConstructor {} };
    EXPECT_EQ (factory.getNumModules(), 1);
    EXPECT_EQ (factory.createProcessor (0), nullptr);
    EXPECT_TRUE (factory.getNames().isEmpty());
}

//==============================================================================
TEST_F (GraphTest, CreateModuleStoresTypeAndPositionUnchangedAndAnnouncesTheNode)
{
    RecordingListener listener;
    graph.addListener (&listener);
    graph.addListener (&listener); // a second registration is ignored

    // Both coordinates lie outside 0 to 1 because creation stores them as given; limiting happens
    // in setNodePosition.
    auto node = graph.createModule (2, -0.5, 1.7);
    ASSERT_NE (node, nullptr);
    EXPECT_EQ ((int) node->properties["factoryId"], 2);
    EXPECT_DOUBLE_EQ ((double) node->properties["x"], -0.5);
    EXPECT_DOUBLE_EQ ((double) node->properties["y"], 1.7);
    EXPECT_EQ (listener.events, juce::StringArray ("added " + juce::String (node->nodeID.uid)));

    // Id 9 is not in the map, so the call must leave both the node count and the event list at
    // one.
    EXPECT_EQ (graph.createModule (9, 0.5, 0.5), nullptr);
    EXPECT_EQ (graph.graph.getNumNodes(), 1);
    EXPECT_EQ (listener.events.size(), 1);
    graph.removeListener (&listener);
}

TEST_F (GraphTest, SetNodePositionLimitsToTheUnitSquareAndIgnoresUnknownNodes)
{
    auto node = graph.createModule (2, 0.5, 0.5);
    // Each axis is limited separately: -0.5 becomes 0.0 and 1.7 becomes 1.0.
    graph.setNodePosition (node->nodeID, { -0.5, 1.7 });
    EXPECT_EQ (graph.getNodePosition (node->nodeID), juce::Point<double> (0.0, 1.0));

    // Setting an unknown node must not create an entry for it, so reading it back gives the
    // default point and not 0.3, 0.3.
    graph.setNodePosition (NodeID { 999 }, { 0.3, 0.3 });
    EXPECT_EQ (graph.getNodePosition (NodeID { 999 }), juce::Point<double>());
}

TEST_F (GraphTest, ConnectionEditsAreAnnouncedWhetherOrNotTheyTookEffect)
{
    auto in = graph.createModule (0, 0, 0);
    auto a = graph.createModule (2, 0, 0);
    auto out = graph.createModule (1, 0, 0);

    // Registered after the three modules exist, so no "added" lines mix with the connection events
    // counted below.
    RecordingListener listener;
    graph.addListener (&listener);

    graph.addConnection ({ { in->nodeID, 0 }, { a->nodeID, 0 } });
    graph.addConnection ({ { in->nodeID, 1 }, { a->nodeID, 1 } });
    graph.addConnection ({ { a->nodeID, 0 }, { out->nodeID, 0 } });
    graph.addConnection ({ { a->nodeID, 7 }, { out->nodeID, 0 } }); // no channel 7: refused, still announced
    // Three connections but four events: listeners hear of the request, so a listener that needs
    // the real state has to ask the graph.
    EXPECT_EQ (graph.graph.getConnections().size(), 3u);
    EXPECT_EQ (listener.events.size(), 4);

    listener.events.clear();
    graph.removeConnection ({ { out->nodeID, 0 }, { a->nodeID, 0 } }); // never existed
    EXPECT_EQ (listener.events.size(), 1);

    // Two incoming and one outgoing connection: three announcements, as they were before removal.
    listener.events.clear();
    graph.disconnectNode (a);
    EXPECT_TRUE (graph.graph.getConnections().empty());
    const auto i = juce::String (in->nodeID.uid), m = juce::String (a->nodeID.uid), o = juce::String (out->nodeID.uid);
    // The comparison is sensitive to order: the incoming connections by channel first, then the
    // outgoing one.
    juce::StringArray expected;
    expected.add ("disconnected " + i + ":0->" + m + ":0");
    expected.add ("disconnected " + i + ":1->" + m + ":1");
    expected.add ("disconnected " + m + ":0->" + o + ":0");
    EXPECT_EQ (listener.events, expected);

    listener.events.clear();
    // The node has no connections left, so its removal is the only event. Unlike connection edits,
    // removing an unknown id or a null pointer announces nothing.
    graph.removeNode (a);
    graph.removeNode (NodeID { 999 });
    graph.removeNode (juce::AudioProcessorGraph::Node::Ptr());
    EXPECT_EQ (listener.events, juce::StringArray ("removed " + m));
    graph.removeListener (&listener);
}

TEST_F (GraphTest, AListenerMayRemoveItselfWhileBeingCalled)
{
    struct SelfRemoving : RecordingListener
    {
        ProcessorGraph* owner = nullptr;
        void graphIsAboutToBeCleared() override
        {
            // Records the event before unregistering, so the count shows that this call did
            // arrive.
            RecordingListener::graphIsAboutToBeCleared();
            owner->removeListener (this);
        }
    };

    SelfRemoving first;
    RecordingListener second;
    // The callback dereferences `owner`, so it has to be set before the first clear.
    first.owner = &graph;
    graph.addListener (&first);
    graph.addListener (&second);

    // The first clear reaches both listeners even though one leaves during the round; the second
    // reaches only the one remaining, giving counts of 1 and 2.
    graph.clear();
    graph.clear();
    EXPECT_EQ (first.events.size(), 1);
    EXPECT_EQ (second.events.size(), 2);
    graph.removeListener (&second);
}

//==============================================================================
TEST (ModuleWindowKeys, AreBuiltFromTheTypeName)
{
    EXPECT_EQ (ModuleWindow::getOpenProp (ModuleWindow::Type::Normal), "uiopen_Normal");
    EXPECT_EQ (ModuleWindow::getLastXProp (ModuleWindow::Type::Programs), "uiLastX_Programs");
    EXPECT_EQ (ModuleWindow::getLastYProp (ModuleWindow::Type::Debug), "uiLastY_Debug");
    // 7 matches no named type, so the key is the bare prefix.
    EXPECT_EQ (ModuleWindow::getOpenProp (static_cast<ModuleWindow::Type> (7)), "uiopen_");
}

TEST (ProcessorGraphLifetime, TheGraphOutlivesTheFactoryItWasBuiltOn)
{
    // Both objects are held by pointer so the test can choose the order of destruction, which the
    // fixture's members would fix.
    auto factory = std::make_unique<ModuleFactory> (makeTestMap());
    auto graph = std::make_unique<ProcessorGraph> (*factory, ProcessorGraph::GuiConfig {});
    ASSERT_NE (graph->createModule (2, 0.5, 0.5), nullptr);

    // The owner tears down its factory first.
    factory.reset();
    // Id 5 was not created before the factory went away, so the graph must still have its own
    // access to the constructors.
    EXPECT_NE (graph->createModule (5, 0.5, 0.5), nullptr);
    EXPECT_EQ (graph->graph.getNumNodes(), 2);
    graph.reset();
}
