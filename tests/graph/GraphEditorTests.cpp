// The graph editor panel, its hosts and the module windows, driven through their public mouse handlers
// with synthesised events, on a graph of test modules with all three GUI flags set.
#include <gtest/gtest.h>

#include "../product/AllocationCounter.h"
#include "GraphEditorTestSupport.h"
#include "processorgraph/ModuleDebugWindow.h"

#include <dlfcn.h>
#include <pthread.h>
#include <thread>
#include "common/Screen.h"

using namespace graphtest;
using Quillnote::GraphDocumentComponent;
using Quillnote::GraphEditor;
using Quillnote::GraphEditorPanel;
using Quillnote::GraphWindow;
using Quillnote::ModuleWindow;
using Type = ModuleWindow::Type;
using PluginComponent = GraphEditorPanel::PluginComponent;
using PinComponent = GraphEditorPanel::PinComponent;
using ConnectorComponent = GraphEditorPanel::ConnectorComponent;

namespace
{
// Each test gets its own factory, graph and open GraphEditor. Calls go straight to the panel's and
// the components' handlers, and pump() is needed only where a test waits for a change broadcast.
// The editor gives the panel 600 x 380 pixels, which the pixel figures in the tests rest on.
class EditorFixture : public ::testing::Test
{
protected:
    explicit EditorFixture (Quillnote::ProcessorGraph::GuiConfig config = { true, true, true })
        : graph (factory, config)
    {
        // The editor is built in the body because it needs the graph and hostProcessor, which are
        // both complete by then.
        editor = std::make_unique<GraphEditor> (hostProcessor, graph);
        panel = editor->getDocument().getGraphPanel();
    }

    ~EditorFixture() override
    {
        // A menu left open by a test goes before the editor, so that it can't outlive the panel
        // and boxes it was opened from.
        juce::PopupMenu::dismissAllActiveMenus();
        editor = nullptr;
    }

    // Takes x and y as fractions of the panel, from 0 to 1, and places the box's centre there.
    // Calling updateComponents() at once makes the box exist on return; otherwise a test would
    // have to pump the message loop before using box() or pin().
    NodePtr add (int id, double x, double y)
    {
        auto node = graph.createModule (id, x, y);
        panel->updateComponents();
        return node;
    }

    // Dereferences without a check, so the node must already have a box: it came from add(), or
    // the panel was updated since it was made. The reference ends with the box, which goes when
    // its node leaves the graph and the panel updates.
    PluginComponent& box (const NodePtr& node) { return *panel->getComponentForPlugin (node->nodeID); }
    // The channel must exist on that side, since a missing pin would be dereferenced as null.
    // Tests that want to check for a pin call getPin() themselves.
    PinComponent& pin (const NodePtr& node, int channel, bool isInput) { return *box (node).getPin (channel, isInput); }

    /** A point of the panel in the coordinates of one of its descendants. */
    juce::Point<float> local (juce::Component& c, juce::Point<float> panelPoint) { return c.getLocalPoint (panel, panelPoint); }

    // Goes the other way from local(): from the pin's own coordinates to the panel's, so the two
    // combine to aim an event on one component at another.
    juce::Point<float> centreOf (PinComponent& p) { return panel->getLocalPoint (&p, p.getLocalBounds().getCentre().toFloat()); }

    // The factory is declared before the graph because the graph's constructor takes it, and
    // members are initialised in this order and destroyed in reverse.
    Quillnote::ModuleFactory factory { makeEditorTestMap() };
    Quillnote::ProcessorGraph graph;
    DevModule hostProcessor { {} };
    std::unique_ptr<GraphEditor> editor;
    // Not owned: the panel belongs to the editor's document, so this pointer dangles once a test
    // or the destructor resets the editor.
    GraphEditorPanel* panel = nullptr;
};

// Lists the item texts in menu order. The iterator doesn't enter submenus, so only top-level
// entries are compared.
juce::StringArray menuTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            texts.add (it.getItem().text);

    return texts;
}

// Runs the item's action directly and synchronously, without showing the menu, so a test can check
// the effect on the next line. An item without an action counts as not found. FAIL() leaves only
// this helper; the calling test records the failure and goes on.
void chooseMenuItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text && it.getItem().action)
            return it.getItem().action();

    FAIL() << "no menu item " << text;
}

// Paints the component into an image instead of reading the screen, so the result doesn't depend
// on a visible window.
juce::Colour pixelAtCentre (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds()).getPixelAt (c.getWidth() / 2, c.getHeight() / 2);
}

// Finds a node's element in a saved document by its uid, which is stored as a PROPERTY child and
// not as an attribute of FILTER. The result points into doc, which must outlive it, and is null if
// no element has that id.
const juce::XmlElement* filterOf (const juce::XmlElement& doc, NodeID id)
{
    for (const auto* filter : doc.getChildWithTagNameIterator ("FILTER"))
        for (const auto* property : filter->getChildWithTagNameIterator ("PROPERTY"))
            if (property->getStringAttribute ("name") == "uid" && property->getIntAttribute ("value") == (int) id.uid)
                return filter;

    return nullptr;
}
} // namespace

//==============================================================================
TEST_F (EditorFixture, BoxesTakeTheirSizeFromNameAndPins)
{
    struct Case
    {
        int id;
        int width, height;
    };

    // The smallest width is 100: two pins a side would need only (2 + 1) x 20 = 60, and three (3 +
    // 1) x 20 = 80. Five outputs need 120 and so widen the box.
    const Case cases[] {
        { alphaId, 100, 60 },     // short name, two pins a side
        { fiveId, 120, 60 },      // (5 + 1) x 20
        { longNameId, 316, 100 }, // name cut at 300 px plus 16, on two lines
        { twoBusesId, 100, 60 },  // (4 + 1) x 20
        { midiId, 100, 60 },      // 3 pins a side
    };

    for (const auto& c : cases)
    {
        auto node = add (c.id, 0.5, 0.5);
        SCOPED_TRACE (node->getProcessor()->getName());

        EXPECT_EQ (box (node).getWidth(), c.width);
        EXPECT_EQ (box (node).getHeight(), c.height);
        // Half of the 600 x 380 panel is (300, 190), whatever the size of the box, because a
        // node's position fixes the centre and not a corner.
        EXPECT_EQ (box (node).getBounds().getCentre(), juce::Point<int> (300, 190));
        EXPECT_EQ (box (node).getName(), node->getProcessor()->getName());
    }

    // Before its first update a box has its starting size.
    auto node = graph.createModule (alphaId, 0.5, 0.5);
    // Built by hand, since the box the panel makes through add() has already been updated and
    // resized.
    PluginComponent fresh (*panel, node->nodeID);
    EXPECT_EQ (fresh.getWidth(), 150);
    EXPECT_EQ (fresh.getHeight(), 60);
}

TEST_F (EditorFixture, PinsSitAtTheirFractionsWithAHalfStepBetweenBusesAndTheMidiPinLast)
{
    struct Case
    {
        int id;
        bool isInput;
        std::vector<int> channels;
        // The left edge of each 16 pixel pin, matched by index with channels, so both lists must
        // have the same length.
        std::vector<int> xs;
    };

    const auto m = juce::AudioProcessorGraph::midiChannelIndex;
    // A pin's left edge is its fraction of the box's width less half a pin, rounded. In a 100
    // pixel box the third input of the two-bus module is at 3.5 / 5.5 x 100 - 8 = 55.6, so 56. The
    // MIDI pin is at 3.5 / 4 x 100 - 8 = 79.5, so 80: its half step moves the pin but doesn't
    // enlarge the divisor.
    const Case cases[] {
        { twoBusesId, true, { 0, 1, 2, 3 }, { 10, 28, 56, 74 } }, // 1, 2, 3.5, 4.5 of 5.5 spaces
        { twoBusesId, false, { 0, 1 }, { 25, 59 } },              // thirds
        { midiId, true, { 0, 1, m }, { 17, 42, 80 } },            // quarters, the MIDI pin a half step further
        { midiId, false, { 0, 1, m }, { 17, 42, 80 } },
    };

    for (const auto& c : cases)
    {
        auto node = add (c.id, 0.5, 0.5);
        SCOPED_TRACE (node->getProcessor()->getName() + (c.isInput ? " in" : " out"));
        const auto& b = box (node);

        for (size_t i = 0; i < c.channels.size(); ++i)
        {
            auto* p = b.getPin (c.channels[i], c.isInput);
            ASSERT_NE (p, nullptr);
            // Inputs touch the top edge and outputs the bottom one, so in a box 60 high the output
            // pins start at 44.
            EXPECT_EQ (p->getBounds(), juce::Rectangle<int> (c.xs[i], c.isInput ? 0 : b.getHeight() - 16, 16, 16));
        }

        // The reference b is dead after the update that follows, as the box goes with its node;
        // the next case makes a new one.
        graph.removeNode (node);
        panel->updateComponents();
    }
}

TEST_F (EditorFixture, PinsShowTheirChannelAndTheMidiPinIsRed)
{
    auto node = add (midiId, 0.5, 0.5);
    auto sides = add (twoBusesId, 0.2, 0.2);

    auto& midiIn = pin (node, juce::AudioProcessorGraph::midiChannelIndex, true);
    EXPECT_EQ (midiIn.getTooltip(), "MIDI Input");
    EXPECT_EQ (pin (node, juce::AudioProcessorGraph::midiChannelIndex, false).getTooltip(), "MIDI Output");
    // Channel 2 counts across the buses. The main bus has channels 0 and 1, so channel 2 is the
    // first of the side bus, and the tooltip names the bus and the channel within it.
    EXPECT_EQ (pin (sides, 2, true).getTooltip(), "Side: " + juce::AudioChannelSet::getAbbreviatedChannelTypeName (juce::AudioChannelSet::discreteChannel0));

    const auto red = pixelAtCentre (midiIn);
    const auto audio = pixelAtCentre (pin (node, 0, true));
    const auto secondBus = pixelAtCentre (pin (sides, 2, true));

    // The colours are checked by bounds and not by exact values, so a change of shade passes as
    // long as the MIDI pin stays red and the main bus green.
    EXPECT_GT (red.getRed(), 200);
    EXPECT_LT (red.getGreen(), 40);
    EXPECT_LT (audio.getRed(), 40);
    EXPECT_GT (audio.getGreen(), 100);
    EXPECT_NE (secondBus, audio); // the hue turns a fifth per bus
}

TEST_F (EditorFixture, ABoxIsHitOnlyInsideItsBodyOrOnAPin)
{
    auto node = add (alphaId, 0.5, 0.5);
    auto& b = box (node);
    const int w = b.getWidth(), h = b.getHeight();

    struct Case
    {
        int x, y;
        bool hit;
    };

    // The box is 100 x 60, so these points mark out a body from x = 3 to 93 and y = 16 to 43, both
    // ends included, each paired with a miss one pixel outside. The pins cover x = 25 to 40 and 59
    // to 74, so (50, 15) falls between them and misses, while (30, 5) lies on the first.
    const Case cases[] {
        { 3, 16, true }, { 2, 30, false }, { w - 7, h - 17, true }, { w - 6, 30, false },
        { 50, 15, false }, { 50, h - 16, false }, { 30, 5, true } /* an input pin */,
    };

    for (const auto& c : cases)
        EXPECT_EQ (b.hitTest (c.x, c.y), c.hit) << c.x << ", " << c.y;
}

//==============================================================================
TEST_F (EditorFixture, DraggingABoxMovesItsNodeAndStopsWithItsCentreOnTheEdge)
{
    auto node = add (alphaId, 0.5, 0.5);
    auto& b = box (node);
    const auto grip = b.getLocalBounds().getCentre().toFloat();

    b.mouseDown (press (b, grip));
    b.mouseDrag (mouseEvent (b, grip + juce::Point<float> (60.0f, -38.0f), grip, {}, 1, true));
    // The box started at (300, 190) and was dragged by (60, -38), which gives (360, 152). The node
    // stores that as fractions of the panel's size, here 0.6 and 0.4.
    EXPECT_NEAR (graph.getNodePosition (node->nodeID).x, 360.0 / 600.0, 1e-9);
    EXPECT_NEAR (graph.getNodePosition (node->nodeID).y, 152.0 / 380.0, 1e-9);
    EXPECT_EQ (b.getBounds().getCentre(), juce::Point<int> (360, 152));

    // The drag's offset counts from the press, however far the box has moved since.
    b.mouseDrag (mouseEvent (b, grip + juce::Point<float> (2000.0f, 0.0f), grip, {}, 1, true));
    // The horizontal position is held at 1.0 although the pointer went 2000 pixels to the right.
    // The vertical one is back at 0.5, not 0.4, because this drag has no vertical offset from the
    // press and the earlier drag isn't added to it.
    EXPECT_EQ (graph.getNodePosition (node->nodeID), juce::Point<double> (1.0, 0.5));
    EXPECT_EQ (b.getBounds().getCentre(), juce::Point<int> (600, 190));

    // Counts the graph's change broadcasts. It lives on the stack, so it has to be removed from
    // the graph before the test ends.
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
        int calls = 0;
    } counter;

    // Delivers the broadcasts still pending from add() and the drags before the listener is
    // attached. Left in the queue, they would reach the counter and hide whether the release
    // itself sends one.
    pump();
    graph.graph.addChangeListener (&counter);
    b.mouseUp (mouseEvent (b, grip, grip, {}, 1, true));
    pump();
    graph.graph.removeChangeListener (&counter);
    EXPECT_EQ (counter.calls, 1);
}

TEST_F (EditorFixture, DraggingAConnectorOffDisconnectsAndDroppingItOnAFittingPinReconnects)
{
    auto a = add (alphaId, 0.25, 0.3);
    auto b = add (betaId, 0.75, 0.7);
    auto g = add (gammaId, 0.25, 0.75);
    graph.addConnection ({ { a->nodeID, 0 }, { b->nodeID, 0 } });
    // Makes the connector component at once; the connection added to the graph would otherwise
    // show up only with the change broadcast.
    panel->updateComponents();
    ASSERT_EQ (panel->getNumConnectorComponents(), 1);

    // Plays one whole drag of the single connector, with the three points given in panel
    // coordinates. The connector follows the drag, so its local coordinates change on the way and
    // each event converts its points afresh. A failed ASSERT leaves only this lambda.
    const auto dragConnector = [this] (juce::Point<float> grabAt, juce::Point<float> dragTo, juce::Point<float> dropAt)
    {
        auto* c = panel->getConnectorComponent (0);
        const auto down = local (*c, grabAt);
        // A point that misses the curve would make the rest of the drag meaningless, as a real
        // press there would never reach the connector.
        ASSERT_TRUE (c->hitTest ((int) down.x, (int) down.y));

        c->mouseDown (press (*c, down));
        c->mouseDrag (mouseEvent (*c, local (*c, dragTo), down, {}, 1, true));
        EXPECT_EQ (panel->getDraggingConnector(), c);
        // While it is dragged, the connector is no longer one of the panel's settled connectors
        // and is held apart as the dragging one.
        EXPECT_EQ (panel->getNumConnectorComponents(), 0);
        // The press position is converted again because the connector's bounds have followed the
        // drag since `down` was worked out.
        c->mouseUp (mouseEvent (*c, local (*c, dropAt), local (*c, grabAt), {}, 1, true));
        EXPECT_EQ (panel->getDraggingConnector(), nullptr);
    };

    const auto source = box (a).getPinPos (0, false);
    const auto destination = box (b).getPinPos (0, true);
    // The midpoint lies on the curve and is equally far from both ends. Each drag in this test
    // grabs such a midpoint, so the point dragged to, near one end or the other, decides which end
    // comes loose.
    const auto middle = (source + destination) * 0.5f;

    // Off onto empty space: gone.
    dragConnector (middle, destination, { 590.0f, 10.0f });
    EXPECT_TRUE (graph.graph.getConnections().empty());

    // Again, dropping the destination end on another node's input.
    graph.addConnection ({ { a->nodeID, 0 }, { b->nodeID, 0 } });
    panel->updateComponents();
    // Dragging to 20 pixels above the destination loosens that end and keeps the source, so the
    // drop on the other module's input gives a connection from the same output.
    dragConnector (middle, destination - juce::Point<float> (0.0f, 20.0f), centreOf (pin (g, 1, true)));
    ASSERT_EQ (graph.graph.getConnections().size(), 1u);
    EXPECT_EQ (graph.graph.getConnections()[0], (Connection { { a->nodeID, 0 }, { g->nodeID, 1 } }));

    // And the source end, grabbed nearer the source, onto another output.
    pump();
    ASSERT_EQ (panel->getNumConnectorComponents(), 1);
    const auto newDestination = box (g).getPinPos (1, true);
    const auto newMiddle = (source + newDestination) * 0.5f;
    // Here the drag goes to 12 pixels below the source, so the source end comes loose and the
    // destination at channel 1 stays.
    dragConnector (newMiddle, source + juce::Point<float> (0.0f, 12.0f), centreOf (pin (b, 1, false)));
    ASSERT_EQ (graph.graph.getConnections().size(), 1u);
    EXPECT_EQ (graph.graph.getConnections()[0], (Connection { { b->nodeID, 1 }, { g->nodeID, 1 } }));
}

TEST_F (EditorFixture, DraggingFromPinToPinConnectsOnlyAnOutputToAnInput)
{
    auto a = add (alphaId, 0.25, 0.3);
    auto b = add (betaId, 0.75, 0.7);

    struct Case
    {
        const char* what;
        // True picks the alpha module and false the beta module. The drag starts on channel 0 of
        // one and ends on channel 1 of the other, each on the input or output side as given.
        bool fromA, fromInput;
        bool toA, toInput;
        bool connects;
    };

    const Case cases[] {
        { "output to input", true, false, false, true, true },
        { "input to output", false, true, true, false, true },
        { "input to input", true, true, false, true, false },
        { "output to output", true, false, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case counts connections from zero. The first case leaves one behind, so without
        // this the second would end with two.
        graph.disconnectNode (a);
        graph.disconnectNode (b);

        auto& from = pin (c.fromA ? a : b, 0, c.fromInput);
        auto& to = pin (c.toA ? a : b, 1, c.toInput);
        const auto down = from.getLocalBounds().getCentre().toFloat();

        from.mouseDown (press (from, down));
        // The event goes to the pin that was pressed although the pointer is over another, because
        // JUCE keeps sending drags and the release to the component that got the press. The target
        // is therefore converted to the first pin's coordinates.
        from.mouseDrag (mouseEvent (from, local (from, centreOf (to)), down, {}, 1, true));

        // The loose end snaps to a pin it may connect to and shows that pin's tooltip.
        ASSERT_NE (panel->getDraggingConnector(), nullptr);
        // A pin of the same direction gives no snap, so the loose connector has no tooltip; this
        // check would fail if the connector snapped and refused only on release.
        EXPECT_EQ (panel->getDraggingConnector()->getTooltip(), c.connects ? to.getTooltip() : juce::String());

        from.mouseUp (mouseEvent (from, local (from, centreOf (to)), down, {}, 1, true));
        EXPECT_EQ (panel->getDraggingConnector(), nullptr);
        EXPECT_EQ (graph.graph.getConnections().size(), c.connects ? 1u : 0u);
    }
}

TEST_F (EditorFixture, APressNearAConnectorEndReachesThePinBelow)
{
    auto a = add (alphaId, 0.25, 0.2);
    auto b = add (betaId, 0.75, 0.8);
    graph.addConnection ({ { a->nodeID, 0 }, { b->nodeID, 0 } });
    panel->updateComponents();

    // A pin is 16 pixels square, so a point 5 pixels above its centre is inside both the pin and
    // the connector's line. The connector has to decline the hit there, or no drag could start
    // from a pin that is already connected.
    auto& destinationPin = pin (b, 0, true);
    const auto end = box (b).getPinPos (0, true);
    const auto start = box (a).getPinPos (0, false);

    // The curve arrives vertically: 5 px above its end lies on it, within the clearance.
    EXPECT_EQ (panel->getComponentAt ((end - juce::Point<float> (0.0f, 5.0f)).toInt()), &destinationPin);
    // Far from both ends the connector takes the press itself, so it can still be grabbed and
    // pulled off.
    EXPECT_EQ (panel->getComponentAt (((start + end) * 0.5f).toInt()), panel->getConnectorComponent (0));
}

//==============================================================================
TEST_F (EditorFixture, TheBackgroundMenuListsTheFactoryAndAddsTheChosenModuleWhereClicked)
{
    juce::PopupMenu menu;
    panel->addPluginsToMenu (menu);

    const auto names = factory.getNames();
    const auto ids = factory.getIds();
    int row = 0;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next(); ++row)
    {
        // Item ids are the factory ids plus one, because JUCE reports 0 when a menu is dismissed
        // without a choice and the input node's factory id is 0.
        EXPECT_EQ (it.getItem().itemID, ids[(size_t) row] + 1);
        EXPECT_EQ (it.getItem().text, names[row]);
    }

    EXPECT_EQ (row, factory.getNumModules());

    panel->addModuleChosenFromMenu (gammaId + 1, { 150, 95 });
    // An id of 0 stands for a dismissed menu and must add nothing, which is why the graph has one
    // node and not two.
    panel->addModuleChosenFromMenu (0, { 150, 95 });
    ASSERT_EQ (graph.graph.getNumNodes(), 1);
    pump();
    auto* added = panel->getComponentForPlugin (graph.graph.getNodes()[0]->nodeID);
    ASSERT_NE (added, nullptr);
    EXPECT_EQ (added->getName(), "Gamma");
    // The click at (150, 95) is stored as the fractions 150 / 600 and 95 / 380, both 0.25, and the
    // box is centred back on the same pixel.
    EXPECT_EQ (added->getBounds().getCentre(), juce::Point<int> (150, 95));
}

TEST (GraphEditorMenus, TheBackgroundMenuOpensOnlyInAGraphEditorWhoseGraphAllowsIt)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    Quillnote::ModuleFactory factory { makeEditorTestMap() };
    Quillnote::ProcessorGraph allowing (factory, { true, true, true });
    // Differs from the other graph only in the first flag, so a menu that stays closed here is
    // down to that flag alone.
    Quillnote::ProcessorGraph refusing (factory, { false, true, true });
    DevModule processor { {} };

    // A dismissed menu leaves the list of active menus only when its window has gone, a message later.
    const auto opensMenu = [] (GraphEditorPanel& panel, juce::ModifierKeys mods)
    {
        panel.mouseDown (mouseEvent (panel, { 40.0f, 40.0f }, { 40.0f, 40.0f }, mods));
        const bool opened = juce::PopupMenu::dismissAllActiveMenus();
        pump();
        return opened;
    };

    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

    GraphEditor inEditor (processor, allowing);
    EXPECT_TRUE (opensMenu (*inEditor.getDocument().getGraphPanel(), right));
    EXPECT_FALSE (opensMenu (*inEditor.getDocument().getGraphPanel(), left));

    GraphEditor notAllowed (processor, refusing);
    EXPECT_FALSE (opensMenu (*notAllowed.getDocument().getGraphPanel(), right));

    // This window shows the same permissive graph but isn't an editor, so the flag alone isn't
    // enough for the menu to open.
    GraphWindow inWindow (allowing);
    EXPECT_FALSE (opensMenu (*inWindow.getDocument().getGraphPanel(), right));

    // Outside an editor a chosen item adds nothing either.
    inWindow.getDocument().getGraphPanel()->addModuleChosenFromMenu (alphaId + 1, { 10, 10 });
    EXPECT_EQ (allowing.graph.getNumNodes(), 0);
}

TEST_F (EditorFixture, TheNodeMenuListsItsEntriesInOrderAndActsOnTheNode)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    auto g = add (gammaId, 0.3, 0.3);
    auto in = add (inputId, 0.5, 0.1);
    auto out = add (outputId, 0.5, 0.9);
    graph.addConnection ({ { in->nodeID, 0 }, { g->nodeID, 0 } });
    graph.addConnection ({ { g->nodeID, 0 }, { out->nodeID, 0 } });

    // A right click opens the node menu.
    box (g).mouseDown (rightPress (box (g), { 20.0f, 30.0f }));
    ASSERT_NE (box (g).getNodeMenu(), nullptr);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    pump();

    // The box keeps its menu after the popup is dismissed, so the entries can be run from it
    // later. The reference is good only while the box exists; the last use is the delete entry,
    // before the pump that removes the box.
    const auto& menu = *box (g).getNodeMenu();
    const juce::StringArray expected { "Delete this filter", "Disconnect all pins", "Toggle Bypass", "Show GUI",
                                       "Show all programs", "Show all parameters", "Show debug log",
                                       "Test state save/load", "Save plugin state", "Load plugin state" };
    EXPECT_EQ (menuTexts (menu), expected);

    // The graph's own nodes have no editor: no "Show GUI", and their window entries open nothing.
    juce::PopupMenu ioMenu;
    box (in).fillNodeMenu (ioMenu);
    auto withoutGui = expected;
    // Index 3 is "Show GUI" in the list above, so a change in the order of the entries has to be
    // followed here.
    withoutGui.remove (3);
    EXPECT_EQ (menuTexts (ioMenu), withoutGui);

    // The entries are listed for the graph's own nodes too, so they must be harmless to choose
    // there.
    for (const auto* entry : { "Show all programs", "Show all parameters", "Show debug log" })
        chooseMenuItem (ioMenu, entry);

    EXPECT_TRUE (panel->getModuleWindows().isEmpty());

    // Window entries: one window per type, brought back rather than opened twice.
    chooseMenuItem (menu, "Show debug log");
    chooseMenuItem (menu, "Show debug log");
    chooseMenuItem (menu, "Show all programs");
    // Three choices give two windows, kept in the order they were first opened.
    ASSERT_EQ (panel->getModuleWindows().size(), 2);
    EXPECT_EQ (panel->getModuleWindows()[0]->getType(), Type::Debug);
    EXPECT_EQ (panel->getModuleWindows()[1]->getType(), Type::Programs);

    auto* module = dynamic_cast<DevModule*> (g->getProcessor());
    chooseMenuItem (menu, "Toggle Bypass");
    // The bypass has to agree in three places: the module, the graph node that wraps it, and the
    // box that draws it.
    EXPECT_TRUE (module->isBypassed());
    EXPECT_TRUE (g->isBypassed());
    EXPECT_TRUE (box (g).isNodeBypassed());
    chooseMenuItem (menu, "Toggle Bypass");
    EXPECT_FALSE (module->isBypassed());

    // The property is one that DevModule declares, since an undeclared one would be dropped on
    // restoring and the check after the round trip would fail.
    module->getModuleState().setProperty ("kept", 7, nullptr);
    chooseMenuItem (menu, "Test state save/load");
    EXPECT_EQ ((int) module->getModuleState()["kept"], 7);

    chooseMenuItem (menu, "Disconnect all pins");
    EXPECT_TRUE (graph.graph.getConnections().empty());

    chooseMenuItem (menu, "Delete this filter");
    // The node has left the graph, but g still holds a reference to it, so its id can be read here
    // and after the pump.
    EXPECT_EQ (graph.graph.getNodeForId (g->nodeID), nullptr);

    // The node's windows close at the next change broadcast; its box goes too.
    pump();
    EXPECT_TRUE (panel->getModuleWindows().isEmpty());
    EXPECT_EQ (panel->getComponentForPlugin (g->nodeID), nullptr);
}

TEST_F (EditorFixture, PluginStateGoesToAFileAndComesBackByteForByte)
{
    auto g = add (gammaId, 0.3, 0.3);
    auto* module = dynamic_cast<DevModule*> (g->getProcessor());
    module->getModuleState().setProperty ("tone", 0.625, nullptr);

    const juce::TemporaryFile file (".xml");
    box (g).saveStateToFile (file.getFile());

    juce::MemoryBlock state;
    module->getStateInformation (state);
    juce::MemoryBlock written;
    file.getFile().loadFileAsData (written);
    // The file holds exactly the block that getStateInformation() returns, with nothing added
    // around it.
    EXPECT_EQ (written, state);

    // A different value is set in between, so that finding 0.625 afterwards can only come from
    // loading the file.
    module->getModuleState().setProperty ("tone", 0.125, nullptr);
    box (g).loadStateFromFile (file.getFile());
    EXPECT_DOUBLE_EQ ((double) module->getModuleState()["tone"], 0.625);

    // A file that cannot be read changes nothing.
    box (g).loadStateFromFile (file.getFile().getSiblingFile ("missing.xml"));
    EXPECT_DOUBLE_EQ ((double) module->getModuleState()["tone"], 0.625);
}

//==============================================================================
TEST_F (EditorFixture, ADoubleClickOpensTheNormalWindowAndOtherClickCountsNothing)
{
    auto g = add (gammaId, 0.3, 0.3);
    auto in = add (inputId, 0.6, 0.3);
    const juce::Point<float> at { 20.0f, 30.0f };

    // Three cases that must open nothing: a third click, a single click, and a double click on a
    // node without an editor.
    box (g).mouseUp (press (box (g), at, 3));
    box (g).mouseUp (press (box (g), at, 1));
    box (in).mouseUp (press (box (in), at, 2));
    EXPECT_TRUE (panel->getModuleWindows().isEmpty());

    box (g).mouseUp (press (box (g), at, 2));
    ASSERT_EQ (panel->getModuleWindows().size(), 1);
    auto* window = panel->getModuleWindows()[0];
    EXPECT_EQ (window->getType(), Type::Normal);
    EXPECT_EQ (window->getName(), "Gamma");
    EXPECT_TRUE (window->isVisible());

    // The module's own editor is the content, and the window is sized around it.
    auto* content = window->getContentComponent();
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getWidth(), 240);
    EXPECT_EQ (content->getHeight(), 120);
    // The window shows the editor that the processor itself regards as active, not a second one
    // made beside it.
    EXPECT_EQ (g->getProcessor()->getActiveEditor(), content);

    // A second double click finds the window already open for this node and type, so the count
    // stays at one.
    box (g).mouseUp (press (box (g), at, 2));
    EXPECT_EQ (panel->getModuleWindows().size(), 1);
}

TEST_F (EditorFixture, AWindowOpensWhereItWasAndRecordsWhereItMoves)
{
    auto g = add (gammaId, 0.3, 0.3);

    // Without content a window keeps its starting size.
    ModuleWindow::WindowList windows;
    // The cast gives a type without content, so nothing resizes the window. The list owns the
    // window, and clearing it below deletes it, after which `empty` must not be used.
    auto* empty = windows.add (new ModuleWindow (g, static_cast<Type> (7), windows));
    EXPECT_EQ (empty->getWidth(), 400);
    EXPECT_EQ (empty->getHeight(), 300);
    EXPECT_EQ (empty->getContentComponent(), nullptr);
    windows.clear();

    // No stored place: somewhere in 0..499, and that place is stored.
    auto* window = panel->getOrCreateWindowFor (g, Type::Debug);
    ASSERT_NE (window, nullptr);
    // The place is kept in the node's properties under a key that ends in the type's name, so the
    // windows of one node don't overwrite each other's places.
    const auto x = (int) g->properties["uiLastX_Debug"];
    const auto y = (int) g->properties["uiLastY_Debug"];
    EXPECT_TRUE (juce::isPositiveAndBelow (x, 500) && juce::isPositiveAndBelow (y, 500));
    EXPECT_EQ (window->getPosition(), juce::Point<int> (x, y));
    EXPECT_TRUE ((bool) g->properties["uiopen_Debug"]);

    // A stored place is used as it is, and a move is recorded.
    g->properties.set ("uiLastX_Generic", 123);
    g->properties.set ("uiLastY_Generic", 77);
    window = panel->getOrCreateWindowFor (g, Type::Generic);
    EXPECT_EQ (window->getPosition(), juce::Point<int> (123, 77));

    window->setTopLeftPosition (210, 145);
    // The move is recorded as it happens, without a pump and without closing the window.
    EXPECT_EQ ((int) g->properties["uiLastX_Generic"], 210);
    EXPECT_EQ ((int) g->properties["uiLastY_Generic"], 145);
}

TEST_F (EditorFixture, EachWindowTypeHasItsContent)
{
    auto g = add (gammaId, 0.3, 0.3);
    auto a = add (alphaId, 0.6, 0.3);

    enum class Content { own, generic, programs, debug, none };

    struct Case
    {
        NodePtr node;
        Type type;
        Content content;
    };

    const Case cases[] {
        { g, Type::Normal, Content::own },
        { a, Type::Normal, Content::generic }, // no editor of its own
        { g, Type::Generic, Content::generic },
        { g, Type::Programs, Content::programs },
        { g, Type::Debug, Content::debug },
        { g, static_cast<Type> (4), Content::none },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.type);
        std::unique_ptr<juce::AudioProcessorEditor> content (ModuleWindow::createProcessorEditor (*c.node->getProcessor(), c.type));

        // Works out the kind by elimination. The module's own editor is a class local to
        // createEditor(), which can't be named here, so whatever is none of the known editors
        // counts as the module's own.
        const auto kind = content == nullptr                                                              ? Content::none
                          : dynamic_cast<juce::GenericAudioProcessorEditor*> (content.get()) != nullptr       ? Content::generic
                          : dynamic_cast<ModuleWindow::ProgramAudioProcessorEditor*> (content.get()) != nullptr ? Content::programs
                          : dynamic_cast<Quillnote::ModuleDebugWindow*> (content.get()) != nullptr             ? Content::debug
                                                                                                                : Content::own;
        EXPECT_EQ (kind, c.content);

        // JUCE requires the processor to be told before its editor is deleted, or it would keep a
        // pointer to a dead active editor. This has to run before the unique_ptr goes at the end
        // of the loop body.
        if (content != nullptr)
            c.node->getProcessor()->editorBeingDeleted (content.get());
    }
}

TEST_F (EditorFixture, TheGenericEditorKeepsItsLimitsInsideTheWindowFrame)
{
    auto g = add (gammaId, 0.3, 0.3);
    auto* window = panel->getOrCreateWindowFor (g, Type::Generic);
    auto* editorContent = dynamic_cast<juce::AudioProcessorEditor*> (window->getContentComponent());
    ASSERT_NE (editorContent, nullptr);

    auto* limits = editorContent->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 200);
    EXPECT_EQ (limits->getMinimumHeight(), 300);
    EXPECT_EQ (limits->getMaximumWidth(), 1000);
    EXPECT_EQ (limits->getMaximumHeight(), 10000);
    EXPECT_TRUE (window->isResizable());

    const auto border = window->getContentComponentBorder();
    const auto before = window->getBounds();

    // Shrinking from the bottom right stops at the editor's minimum plus the frame, top-left kept.
    auto shrunk = before.withSize (50, 50);
    // The four flags say which edges are being dragged, in the order top, left, bottom, right. The
    // empty rectangle sets no outer area to keep the window in, so only the size limits act.
    window->getConstrainer()->checkBounds (shrunk, before, {}, false, false, true, true);
    EXPECT_EQ (shrunk, before.withSize (200 + border.getLeftAndRight(), 300 + border.getTopAndBottom()));

    // Growing from the top left stops at the maximum width, the bottom-right corner kept.
    auto grown = juce::Rectangle<int>::leftTopRightBottom (before.getRight() - 5000, before.getY(), before.getRight(), before.getBottom());
    // Only the left edge is marked as dragged, so cutting the extra 5000 pixels back to the
    // maximum moves that edge and leaves the right one where it was.
    window->getConstrainer()->checkBounds (grown, before, {}, false, true, false, false);
    EXPECT_EQ (grown.getWidth(), 1000 + border.getLeftAndRight());
    EXPECT_EQ (grown.getRight(), before.getRight());
}

TEST_F (EditorFixture, TheProgramListIsARowPerProgramUpTo400Pixels)
{
    auto g = add (gammaId, 0.3, 0.3);
    auto a = add (alphaId, 0.6, 0.3);

    ModuleWindow::ProgramAudioProcessorEditor many (*g->getProcessor());
    ModuleWindow::ProgramAudioProcessorEditor one (*a->getProcessor());

    // The heights below are multiples of the row height, so the test stops here if that differs.
    ASSERT_EQ (many.getListBox().getRowHeight(), 22);
    EXPECT_EQ (many.getHeight(), 400); // 25 x 22 = 550 is too tall
    EXPECT_EQ (many.getWidth(), 400);
    EXPECT_EQ (one.getHeight(), 22);
    EXPECT_EQ (many.getListBox().getModel()->getNumRows(), 25);

    // Selecting a row is enough to switch the module's program; there is no separate confirmation.
    many.getListBox().selectRow (3);
    EXPECT_EQ (g->getProcessor()->getCurrentProgram(), 3);
}

TEST_F (EditorFixture, OnlyTheCloseButtonRecordsAWindowAsClosed)
{
    auto g = add (gammaId, 0.3, 0.3);

    // The close button removes the window and also stores that this type is closed, which the
    // saved document shows below as "0".
    panel->getOrCreateWindowFor (g, Type::Normal)->closeButtonPressed();
    EXPECT_TRUE (panel->getModuleWindows().isEmpty());
    EXPECT_EQ (g->getProcessor()->getActiveEditor(), nullptr);

    panel->getOrCreateWindowFor (g, Type::Generic);
    EXPECT_TRUE (panel->closeAnyOpenModuleWindows());
    // The return value says whether a window was closed, so the second call, with none left, gives
    // false. Closing this way leaves the stored state at open, so a later restore can bring the
    // window back.
    EXPECT_FALSE (panel->closeAnyOpenModuleWindows());

    const auto doc = graph.createXml();
    const auto* filter = filterOf (*doc, g->nodeID);
    ASSERT_NE (filter, nullptr);
    EXPECT_EQ (filter->getStringAttribute ("uiopen_Normal"), "0");
    EXPECT_EQ (filter->getStringAttribute ("uiopen_Generic"), "1");
    // A type that was never opened has no entry, which differs from one that was opened and then
    // closed.
    EXPECT_FALSE (filter->hasAttribute ("uiopen_Debug"));
}

TEST_F (EditorFixture, ARestoredDocumentReopensItsWindowsThroughThePanel)
{
    auto g = add (gammaId, 0.3, 0.3);
    // The place is set before the window opens, since otherwise it would be chosen at random and
    // there would be no fixed position to compare after the restore.
    g->properties.set ("uiLastX_Programs", 140);
    g->properties.set ("uiLastY_Programs", 90);
    panel->getOrCreateWindowFor (g, Type::Programs);
    // Closed by its button and so recorded as closed; the restored document brings back only the
    // programs window.
    panel->getOrCreateWindowFor (g, Type::Debug)->closeButtonPressed();
    const auto doc = graph.createXml();

    // Restoring clears the graph first, which closes the windows; the document brings one back.
    ASSERT_TRUE (graph.restoreFromXml (*doc));
    ASSERT_EQ (panel->getModuleWindows().size(), 1);
    const auto* window = panel->getModuleWindows()[0];
    EXPECT_EQ (window->getType(), Type::Programs);
    EXPECT_EQ (window->getPosition(), juce::Point<int> (140, 90));
    EXPECT_EQ (window->getNode()->nodeID, g->nodeID);
    EXPECT_NE (window->getNode(), g); // a new node of the same id

    // The box of that id follows the new module's bypass, not the old one's.
    pump();
    auto& sameBox = *panel->getComponentForPlugin (g->nodeID);
    // Clears any update left from the restore, so that isUpdatePending() below speaks only of the
    // bypass change just before it.
    sameBox.cancelPendingUpdate();
    // The old node is still alive through g, so its parameter can be changed. If the box were
    // still listening to it, this would queue an update.
    g->getProcessor()->getBypassParameter()->setValueNotifyingHost (1.0f);
    EXPECT_FALSE (sameBox.isUpdatePending());
    window->getNode()->getProcessor()->getBypassParameter()->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (sameBox.isUpdatePending());
}

TEST_F (EditorFixture, TheWindowHookBelongsToTheLatestPanelAndDiesWithAnyPanel)
{
    auto g = add (gammaId, 0.3, 0.3);
    {
        // Building a second document on the same graph replaces the graph's single window hook, so
        // the request below goes to the second panel and the fixture's panel stays empty.
        GraphDocumentComponent second (graph);
        graph.openModuleWindow (g, Type::Generic);
        EXPECT_TRUE (panel->getModuleWindows().isEmpty());
        EXPECT_EQ (second.getGraphPanel()->getModuleWindows().size(), 1);
    }
    // The second panel clears the hook when it goes and doesn't hand it back to the first, so the
    // hook has to be tested before it is called from here on.
    EXPECT_FALSE ((bool) graph.openModuleWindow);

    // The earlier panel going also leaves no hook, whoever installed it.
    GraphDocumentComponent later (graph);
    editor = nullptr;
    EXPECT_FALSE ((bool) graph.openModuleWindow);

    // A graph that allows no module windows gets none from the hook.
    Quillnote::ProcessorGraph noWindows (factory, { true, true, false });
    GraphDocumentComponent third (noWindows);
    auto node = noWindows.createModule (gammaId, 0.5, 0.5);
    // The hook is installed on this graph as well, and can be called, but it returns null because
    // the third flag is off.
    EXPECT_EQ (noWindows.openModuleWindow (node, Type::Normal), nullptr);
}

//==============================================================================
namespace
{
// Both are per thread, so locks taken by other threads while a count runs don't enter the result.
thread_local bool countingLocks = false;
thread_local int locksTaken = 0;

// Counts the locks the current thread takes during its lifetime. Counts must not be nested: an
// inner one would reset the number and switch counting off for the outer one when it ends.
struct ScopedLockCount
{
    ScopedLockCount() { locksTaken = 0; countingLocks = true; }
    ~ScopedLockCount() { countingLocks = false; }
    int count() const { return locksTaken; }
};
} // namespace

// Every mutex this program locks (JUCE's critical sections, std::mutex) passes through here.
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using LockFunction = int (*) (pthread_mutex_t*);
    // RTLD_NEXT finds the definition after this one in the search order, which is the real
    // function; a plain call by name would recurse without end. The static keeps the lookup to
    // once.
    static const auto realLock = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));

    if (countingLocks)
        ++locksTaken;

    return realLock (mutex);
}

TEST (BoundedMpscQueue, HandsOverEveryItemOnceInEachProducersOrderAndRefusesWhenFull)
{
    // 60000 items pass through 1024 places, so producers can run into a full queue and have to
    // retry until the consumer has made room.
    Quillnote::BoundedMpscQueue<int, 1024> queue;
    constexpr int producers = 3, perProducer = 20000;

    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back ([&queue, p]
        {
            // The value carries both its producer and its place in that producer's order: 45003 is
            // item 5003 of producer 2.
            for (int i = 0; i < perProducer; ++i)
                while (! queue.push (p * perProducer + i))
                    std::this_thread::yield();
        });

    // The item number expected next from each producer. Comparing with it catches a lost, repeated
    // or reordered item, while the order between producers is left open.
    std::vector<int> next (producers, 0);
    int received = 0, item = 0;

    // This thread is the only consumer, as the queue allows many producers but one reader. An
    // empty queue makes pop() return false, and the loop tries again.
    while (received < producers * perProducer)
    {
        if (! queue.pop (item))
            continue;

        const auto p = item / perProducer;
        ASSERT_EQ (item % perProducer, next[(size_t) p]) << "producer " << p;
        ++next[(size_t) p];
        ++received;
    }

    for (auto& t : threads)
        t.join();

    // The expected total has been received, so a further item could only be a duplicate.
    EXPECT_FALSE (queue.pop (item));

    for (int i = 0; i < 1024; ++i)
        ASSERT_TRUE (queue.push (i));

    // The whole capacity of 1024 can be used, and the next push is refused without overwriting
    // anything: the oldest item, 0, still comes out first. One pop frees one place, which the last
    // push takes.
    EXPECT_FALSE (queue.push (-1));
    ASSERT_TRUE (queue.pop (item));
    EXPECT_EQ (item, 0);
    EXPECT_TRUE (queue.push (1024));
}

TEST_F (EditorFixture, TheDebugLogWritesOneLinePerChangeAndGesture)
{
    auto g = add (gammaId, 0.3, 0.3);
    auto* module = dynamic_cast<DevModule*> (g->getProcessor());
    Quillnote::ModuleDebugWindow log (*module);
    EXPECT_EQ (log.getWidth(), 500);
    EXPECT_EQ (log.getHeight(), 200);
    EXPECT_EQ (log.getLines(), juce::StringArray ("Parameter debug log started"));

    const auto cutName = longParameterName.substring (0, 30).quoted();
    // The callbacks are called directly with the parameter's index and only queue their events;
    // the lines are built when appendPendingLines() runs on this thread.
    log.parameterGestureChanged (0, true);
    log.parameterValueChanged (0, 0.25f);
    log.parameterGestureChanged (0, false);
    log.appendPendingLines();

    // The parameter's name is cut to 30 characters and quoted, and the value is given both as the
    // parameter's own text and as a number with four decimals. The cast to the base class is
    // needed because AudioParameterFloat makes its getText() private.
    juce::StringArray expected { "Parameter debug log started",
                                 "gesture " + cutName + " [0]: start",
                                 "parameter change " + cutName + " [0]: " + static_cast<juce::AudioProcessorParameter*> (module->level)->getText (0.25f, 1024).quoted() + " (0.2500)",
                                 "gesture " + cutName + " [0]: end" };
    EXPECT_EQ (log.getLines(), expected);

    // Through the parameter itself, picked up by the window's own poll.
    module->level->setValueNotifyingHost (0.75f);
    // Waits for at most 50 rounds of 10 ms and stops as soon as the fifth line is there. No
    // gesture surrounds this change, so it adds one line and not three.
    for (int i = 0; i < 50 && log.getLines().size() < 5; ++i)
        pump (10);

    ASSERT_EQ (log.getLines().size(), 5);
    EXPECT_TRUE (log.getLines()[4].endsWith ("(0.7500)"));
}

TEST_F (EditorFixture, TheDebugLogTrimsOnlyAtTheUpdateAfterItGrewPast400Lines)
{
    auto g = add (gammaId, 0.3, 0.3);
    Quillnote::ModuleDebugWindow log (*g->getProcessor());

    // Queues the values 0.001 to 0.450 in order, so each line can be told from its number.
    for (int i = 1; i <= 450; ++i)
        log.parameterValueChanged (0, (float) i / 1000.0f);

    log.appendPendingLines();
    // The starting line and 450 changes make 451. The limit is looked at before new lines are
    // added, so one large batch may pass it.
    ASSERT_EQ (log.getLines().size(), 451);
    EXPECT_EQ (log.getLines()[0], "Parameter debug log started");

    log.parameterValueChanged (0, 0.999f);
    log.appendPendingLines();
    // This update first cuts the 451 lines to the last 300, dropping the starting line and the
    // values 0.001 to 0.150, and then adds its own. That gives 301 lines, of which the first is
    // 0.151.
    ASSERT_EQ (log.getLines().size(), 301);
    EXPECT_TRUE (log.getLines()[0].endsWith ("(0.1510)")) << log.getLines()[0];
    EXPECT_TRUE (log.getLines()[300].endsWith ("(0.9990)"));
}

TEST_F (EditorFixture, TheDebugLogsParameterCallbacksNeitherAllocateNorLock)
{
    auto g = add (gammaId, 0.3, 0.3);
    Quillnote::ModuleDebugWindow log (*g->getProcessor());

    // The lock counter sees the locks this program takes.
    {
        juce::CriticalSection section;
        ScopedLockCount locks;
        const juce::ScopedLock held (section);
        // Shows that the counter works; if it saw no locks at all, the zero expected further down
        // would prove nothing.
        EXPECT_EQ (locks.count(), 1);
    }

    // Both start at -1, which the checks reject, so they can pass only if the thread has stored
    // its results.
    long allocations = -1;
    int locks = -1;

    // The callbacks run on a thread of their own, as parameter changes may come from the audio
    // thread, where allocating or waiting for a lock could cause dropouts. The counters start
    // inside the thread, after its own setup.
    std::thread audioThread ([&]
    {
        const allocations::ScopedCount heap;
        const ScopedLockCount locked;

        for (int i = 0; i < 100; ++i)
        {
            log.parameterGestureChanged (0, true);
            log.parameterValueChanged (0, (float) i / 100.0f);
            log.parameterGestureChanged (0, false);
        }

        allocations = heap.count();
        locks = locked.count();
    });
    // The join comes before the results are read, as the thread writes them without any other
    // synchronisation.
    audioThread.join();

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (locks, 0);

    log.appendPendingLines();
    // 100 rounds of three events plus the starting line make 301, so no event was dropped to keep
    // the callbacks free of locks and allocations.
    EXPECT_EQ (log.getLines().size(), 301);
}

//==============================================================================
TEST (GraphHosts, HaveTheirSizesAndTheTooltipBarTakesTheBottomStrip)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    Quillnote::ModuleFactory factory { makeEditorTestMap() };
    Quillnote::ProcessorGraph graph (factory, { true, true, true });
    DevModule processor { {} };

    GraphDocumentComponent document (graph);
    document.setSize (300, 200);
    EXPECT_EQ (document.getTooltipBar()->getBounds(), juce::Rectangle<int> (0, 180, 300, 20));
    EXPECT_EQ (document.getGraphPanel()->getBounds(), juce::Rectangle<int> (0, 0, 300, 180));
    document.setSize (300, 15);
    // With less than 20 pixels of height the bar takes what there is, and the panel gets a height
    // of zero and not a negative one.
    EXPECT_EQ (document.getTooltipBar()->getHeight(), 15);
    EXPECT_EQ (document.getGraphPanel()->getHeight(), 0);

    GraphEditor editor (processor, graph);
    // These 400 pixels less the bar's 20 give the panel of 600 x 380 that the positions in the
    // fixture's tests are worked out from.
    EXPECT_EQ (editor.getWidth(), 600);
    EXPECT_EQ (editor.getHeight(), 400);
    EXPECT_EQ (editor.getDocument().getBounds(), editor.getLocalBounds());

    GraphWindow window (graph);
    EXPECT_EQ (window.getName(), "Graph");
    EXPECT_EQ (window.getWidth(), 800);
    EXPECT_EQ (window.getHeight(), 600);
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_FALSE (window.isVisible());
    // The close button doesn't take the window off the desktop, so its owner decides when it goes.
    window.closeButtonPressed();
    EXPECT_TRUE (window.isOnDesktop());
}

TEST (GraphHosts, TheTooltipBarShowsThePinUnderTheMouse)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    Quillnote::ModuleFactory factory { makeEditorTestMap() };
    Quillnote::ProcessorGraph graph (factory, { true, true, true });
    auto node = graph.createModule (midiId, 0.5, 0.5);

    // The real pointer stays away; the mouse moves come through the window's peer, as the system's do.
    juce::Desktop::setMousePosition ({ 2000, 2000 });

    GraphWindow window (graph);
    window.setTopLeftPosition (0, 0);
    window.setVisible (true);
    pump (50);

    auto* panel = window.getDocument().getGraphPanel();
    auto* bar = window.getDocument().getTooltipBar();
    auto* midiIn = panel->getComponentForPlugin (node->nodeID)->getPin (juce::AudioProcessorGraph::midiChannelIndex, true);
    ASSERT_NE (midiIn, nullptr);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    // Takes a screen position and converts it to the peer's coordinates, so JUCE itself finds the
    // component under the pointer. That is needed here because the bar looks at the mouse source,
    // which an event handed straight to a component wouldn't update.
    const auto mouseTo = [&] (juce::Point<int> screenPoint, juce::ModifierKeys buttons)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                peer->globalToLocal (screenPoint.toFloat()), buttons,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };

    // The bar shows a tip on a tick of its timer, which a busy machine delays by any amount: waits for the tip,
    // and gives up only on one that never comes.
    const auto waitForTip = [bar] (const juce::String& tip)
    {
        const auto start = juce::Time::getMillisecondCounter();
        while (bar->getTip() != tip && juce::Time::getMillisecondCounter() - start < 30000)
            pump (5);
    };

    const auto onPin = midiIn->getScreenBounds().getCentre();
    mouseTo (onPin, {});
    ASSERT_EQ (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(), midiIn);

    // The next tick of the bar's timer shows it; the bar polls ten times a second, so a tip follows the mouse
    // without a lag one notices. Its timer is a private base, which only a C-style cast reaches from here.
    EXPECT_EQ (((const juce::Timer&) *bar).getTimerInterval(), 100);
    waitForTip ("MIDI Input");
    EXPECT_EQ (bar->getTip(), "MIDI Input");

    // A button held down over the pin hides its tip.
    mouseTo (onPin, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    waitForTip ({});
    EXPECT_TRUE (bar->getTip().isEmpty());
    mouseTo (onPin, {});
    waitForTip ("MIDI Input");
    EXPECT_EQ (bar->getTip(), "MIDI Input");

    // So does a modal component elsewhere that blocks the window.
    {
        juce::Component blocker;
        // Placed well away from the pin, so that it is the modal state and not a covered pointer
        // that hides the tip.
        blocker.setBounds (1000, 1000, 20, 20);
        blocker.addToDesktop (0);
        blocker.enterModalState (false);
        waitForTip ({});
        EXPECT_TRUE (bar->getTip().isEmpty());
        // The modal state ends before the component is destroyed at the end of the block. The tip
        // then comes back without another mouse move, as the pointer never left the pin.
        blocker.exitModalState (0);
    }
    waitForTip ("MIDI Input");
    EXPECT_EQ (bar->getTip(), "MIDI Input");

    // Away from every pin the bar empties.
    mouseTo (panel->getScreenBounds().getTopLeft() + juce::Point<int> (3, 3), {});
    waitForTip ({});
    EXPECT_TRUE (bar->getTip().isEmpty());
}
