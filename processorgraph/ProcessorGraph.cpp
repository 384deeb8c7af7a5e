/*
 * Wraps a juce::AudioProcessorGraph: it makes modules through the factory, reports edits to
 * listeners and converts the whole graph to and from XML. Adding and removing change the graph
 * first and notify afterwards, while clearing notifies first, so that listeners can let go of
 * nodes that still exist. createXml() writes the nodes with their properties, window places, state
 * and buses, then the connections. restoreFromXml() checks the document before it clears anything,
 * then rebuilds the nodes and after them the connections, which refer to nodes by id.
 */
#include "processorgraph/ProcessorGraph.h"
#include "modules/QV_core/processor/Base64Text.h"
#include "modules/QV_core/processor/DocumentValues.h"

#include <limits>

namespace Quillnote
{

// These strings are the document format. Writer and reader share them, so a changed string no
// longer matches documents already stored. Some, such as x, y and factoryId, are also keys in a
// node's properties and reach the document through the general property loop in createXml().
const juce::String ProcessorGraph::graphAttrName ("FILTERGRAPH");
const juce::String ProcessorGraph::filterAttrName ("FILTER");
const juce::String ProcessorGraph::propertyAttrName ("PROPERTY");
const juce::String ProcessorGraph::stateAttrName ("STATE");
const juce::String ProcessorGraph::layoutAttrName ("LAYOUT");
const juce::String ProcessorGraph::inputsAttrName ("INPUTS");
const juce::String ProcessorGraph::outputsAttrName ("OUTPUTS");
const juce::String ProcessorGraph::busAttrName ("BUS");
const juce::String ProcessorGraph::indexAttrName ("index");
const juce::String ProcessorGraph::disabledAttrValue ("disabled");
const juce::String ProcessorGraph::nodeId ("uid");
const juce::String ProcessorGraph::factoryId ("factoryId");
const juce::String ProcessorGraph::xPosId ("x");
const juce::String ProcessorGraph::yPosId ("y");
const juce::String ProcessorGraph::connectionAttrName ("CONNECTION");
const juce::String ProcessorGraph::srcFilterAttrName ("srcFilter");
const juce::String ProcessorGraph::srcChannelAttrName ("srcChannel");
const juce::String ProcessorGraph::dstFilterAttrName ("dstFilter");
const juce::String ProcessorGraph::dstChannelAttrName ("dstChannel");
const juce::String ProcessorGraph::nameTag ("name");
const juce::String ProcessorGraph::typeTag ("type");
const juce::String ProcessorGraph::valueTag ("value");
const juce::String ProcessorGraph::intValue ("int");
const juce::String ProcessorGraph::floatValue ("float");
const juce::String ProcessorGraph::stringValue ("string");
const juce::String ProcessorGraph::boolValue ("bool");

namespace
{
using UpdateKind = juce::AudioProcessorGraph::UpdateKind;

std::unique_ptr<juce::XmlElement> createBusLayoutXml (const juce::AudioProcessor::BusesLayout& layout, bool isInput)
{
    const auto& buses = isInput ? layout.inputBuses : layout.outputBuses;
    auto element = std::make_unique<juce::XmlElement> (isInput ? ProcessorGraph::inputsAttrName : ProcessorGraph::outputsAttrName);

    for (int i = 0; i < buses.size(); ++i)
    {
        auto* bus = element->createNewChildElement (ProcessorGraph::busAttrName);
        bus->setAttribute (ProcessorGraph::indexAttrName, i);

        const auto& set = buses.getReference (i);
        // An empty set has no speaker text, and the reader takes empty text to mean that no layout
        // was given. The word "disabled" keeps the two apart: it names no speaker, so it reads
        // back as an empty set.
        bus->setAttribute (ProcessorGraph::layoutAttrName,
                           set.size() == 0 ? ProcessorGraph::disabledAttrValue : set.getSpeakerArrangementAsString());
    }

    return element;
}

// Adds or removes buses on the module until their number fits the document, and edits the copied
// layout alongside; the caller applies that copy with setBusesLayout(). maxBuses ends as the
// highest accepted index plus one: indices 0 and 2 give 3, and bus 1, which is not listed, keeps
// the channel set it has.
void readBusLayoutFromXml (juce::AudioProcessor::BusesLayout& layout,
                           juce::AudioProcessor& module,
                           const juce::XmlElement& layoutElement,
                           bool isInput)
{
    auto& target = isInput ? layout.inputBuses : layout.outputBuses;
    int maxBuses = 0;

    if (const auto* buses = layoutElement.getChildByName (isInput ? ProcessorGraph::inputsAttrName : ProcessorGraph::outputsAttrName))
    {
        for (const auto* bus : buses->getChildWithTagNameIterator (ProcessorGraph::busAttrName))
        {
            // The document comes from a host's project: a bus number no module can have is ignored
            // rather than used as an index.
            const auto index = qv::documentInteger (bus->getStringAttribute (ProcessorGraph::indexAttrName));

            if (! index || *index < 0 || *index >= ProcessorGraph::maxBusesPerDirection)
                continue;

            const auto busIdx = *index;

            maxBuses = juce::jmax (maxBuses, busIdx + 1);

            // When the module refuses a further bus, the rest of this direction is skipped, the
            // trimming below included, and the layout stays as read so far.
            while (module.getBusCount (isInput) <= busIdx)
                if (! module.addBus (isInput))
                    return;

            // Buses the layout did not list yet start with their own channel sets.
            while (target.size() <= busIdx)
                target.add (module.getChannelLayoutOfBus (isInput, target.size()));

            const auto text = bus->getStringAttribute (ProcessorGraph::layoutAttrName);

            // A bus without layout text, or with more channels than maxChannelsPerBus, keeps its
            // present set but still counts towards maxBuses.
            if (text.isNotEmpty())
            {
                const auto set = juce::AudioChannelSet::fromAbbreviatedString (text);

                if (set.size() <= ProcessorGraph::maxChannelsPerBus)
                    target.getReference (busIdx) = set;
            }
        }
    }

    // Surplus buses go from the end: three buses and a document that lists only index 0 mean two
    // removals. If the direction is absent from the LAYOUT element, maxBuses is 0 and removal is
    // tried for all of them. The module is asked first, so a refusal does not shorten the copy.
    while (maxBuses < target.size())
    {
        if (! module.removeBus (isInput))
            return;

        target.removeLast();
    }
}

// A property's value as its type says; nothing for a number that is none, so that the property is not set.
std::optional<juce::var> readPropertyValue (const juce::XmlElement& property)
{
    const auto type = property.getStringAttribute (ProcessorGraph::typeTag);
    const auto text = property.getStringAttribute (ProcessorGraph::valueTag);
    // Carries an empty optional through as empty and wraps a parsed number in a var, so that both
    // number types share one rule for text that does not parse.
    const auto asVar = [] (const auto& number) { return number ? std::optional<juce::var> (*number) : std::nullopt; };

    if (type == ProcessorGraph::intValue)
        return asVar (qv::documentInteger (text));

    if (type == ProcessorGraph::floatValue)
        return asVar (qv::documentNumber (text, std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max()));

    if (type == ProcessorGraph::stringValue)
        return text;

    if (type == ProcessorGraph::boolValue)
        return property.getBoolAttribute (ProcessorGraph::valueTag, false);

    // A missing or unknown type gives a void value, which is not the same as nothing: the property
    // is still set. This matches createXml(), which writes such values with a name alone.
    return juce::var();
}

// A connection's end as the document names it; nothing when a node id or channel is no whole number (JUCE's
// reader would wrap "4294967297" round to node 1).
std::optional<juce::AudioProcessorGraph::NodeAndChannel> readConnectionEnd (const juce::XmlElement& connection,
                                                                            const juce::String& nodeKey,
                                                                            const juce::String& channelKey)
{
    const auto node = qv::documentInteger (connection.getStringAttribute (nodeKey));
    const auto channel = qv::documentInteger (connection.getStringAttribute (channelKey));

    if (! node || ! channel)
        return std::nullopt;

    // The document holds a node id as the int of the same bits.
    return juce::AudioProcessorGraph::NodeAndChannel { ProcessorGraph::NodeID { (juce::uint32) *node }, *channel };
}
} // namespace

//==============================================================================
ProcessorGraph::ProcessorGraph (const ModuleFactory& factoryToUse, GuiConfig config)
    : factory (factoryToUse),
      guiConfig (config)
{
}

ProcessorGraph::~ProcessorGraph()
{
    callListeners ([] (Listener& l) { l.graphIsAboutToBeCleared(); });
    graph.clear();
}

template <typename Callback>
void ProcessorGraph::callListeners (Callback&& callback)
{
    listeners.call (std::forward<Callback> (callback));
}

ProcessorGraph::NodePtr ProcessorGraph::createModule (int factoryIdToUse, double x, double y)
{
    auto module = factory.createProcessor (factoryIdToUse);

    if (module == nullptr)
        return nullptr;

    // No id is passed, so the graph picks one; createNodeFromXml() has to pass the saved id
    // instead.
    auto node = graph.addNode (std::move (module), {}, UpdateKind::sync);

    if (node == nullptr)
        return nullptr;

    node->getProcessor()->enableAllBuses();

    // The properties are set before the listeners are called, so a nodeAdded handler can already
    // read the position. The factory id is what lets createNodeFromXml() find the constructor
    // again.
    node->properties.set (xPosId, x);
    node->properties.set (yPosId, y);
    node->properties.set (factoryId, factoryIdToUse);

    const auto id = node->nodeID;
    callListeners ([id] (Listener& l) { l.nodeAdded (id); });
    return node;
}

void ProcessorGraph::setNodePosition (NodeID id, juce::Point<double> position) const
{
    if (auto* node = graph.getNodeForId (id))
    {
        // Each coordinate is held within 0 to 1: (1.2, -0.3) is stored as (1.0, 0.0).
        node->properties.set (xPosId, juce::jlimit (0.0, 1.0, position.x));
        node->properties.set (yPosId, juce::jlimit (0.0, 1.0, position.y));
    }
}

juce::Point<double> ProcessorGraph::getNodePosition (NodeID id) const
{
    if (auto* node = graph.getNodeForId (id))
        return { (double) node->properties.getWithDefault (xPosId, 0.0),
                 (double) node->properties.getWithDefault (yPosId, 0.0) };

    return {};
}

void ProcessorGraph::removeNode (NodeID id)
{
    // Without this check listeners would hear of the removal of a node that was not there. They
    // get the id alone, since the node has left the graph by the time they are called.
    if (graph.getNodeForId (id) == nullptr)
        return;

    graph.removeNode (id, UpdateKind::sync);
    callListeners ([id] (Listener& l) { l.nodeRemoved (id); });
}

void ProcessorGraph::removeNode (const NodePtr& node)
{
    if (node != nullptr)
        removeNode (node->nodeID);
}

void ProcessorGraph::addConnection (const Connection& connection)
{
    graph.addConnection (connection, UpdateKind::sync);
    callListeners ([&connection] (Listener& l) { l.connectionAdded (connection); });
}

void ProcessorGraph::removeConnection (const Connection& connection)
{
    graph.removeConnection (connection, UpdateKind::sync);
    callListeners ([&connection] (Listener& l) { l.connectionRemoved (connection); });
}

void ProcessorGraph::disconnectNode (NodeID id)
{
    if (graph.getNodeForId (id) == nullptr)
        return;

    // The list is copied first because the graph can no longer name the lost connections once they
    // are cut, and listeners are told of them one by one.
    const auto before = graph.getConnections();
    graph.disconnectNode (id, UpdateKind::sync);

    for (const auto& c : before)
        if (c.source.nodeID == id || c.destination.nodeID == id)
            callListeners ([&c] (Listener& l) { l.connectionRemoved (c); });
}

void ProcessorGraph::disconnectNode (const NodePtr& node)
{
    if (node != nullptr)
        disconnectNode (node->nodeID);
}

void ProcessorGraph::clear()
{
    callListeners ([] (Listener& l) { l.graphIsAboutToBeCleared(); });
    graph.clear (UpdateKind::sync);
}

void ProcessorGraph::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void ProcessorGraph::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> ProcessorGraph::createXml() const
{
    auto xml = std::make_unique<juce::XmlElement> (graphAttrName);

    for (auto* node : graph.getNodes())
    {
        auto* filter = new juce::XmlElement (filterAttrName);

        auto* uid = filter->createNewChildElement (propertyAttrName);
        uid->setAttribute (nameTag, nodeId);
        uid->setAttribute (typeTag, intValue);
        uid->setAttribute (valueTag, (int) node->nodeID.uid);

        for (const auto& property : node->properties)
        {
            auto* element = filter->createNewChildElement (propertyAttrName);
            element->setAttribute (nameTag, property.name.toString());

            const auto& value = property.value;
            // XML attributes hold only text, so the kind of value is written beside it for
            // readPropertyValue(). A bool becomes "1" or "0", which getBoolAttribute()
            // understands.
            const juce::String* type = value.isInt()      ? &intValue
                                       : value.isDouble() ? &floatValue
                                       : value.isString() ? &stringValue
                                       : value.isBool()   ? &boolValue
                                                          : nullptr;

            if (type != nullptr)
            {
                element->setAttribute (typeTag, *type);
                element->setAttribute (valueTag, value.toString());
            }
        }

        // The window keys go out a second time as attributes of the FILTER element, for the types
        // whose open flag exists. That includes windows that were closed again, so their last
        // place is kept as well.
        for (auto type : ModuleWindow::allTypes)
        {
            const auto openKey = ModuleWindow::getOpenProp (type);

            if (node->properties.contains (openKey))
            {
                for (const auto& key : { ModuleWindow::getLastXProp (type), ModuleWindow::getLastYProp (type), openKey })
                    filter->setAttribute (key, node->properties[key].toString());
            }
        }

        auto* processor = node->getProcessor();

        juce::MemoryBlock state;
        processor->getStateInformation (state);
        // The module's state is binary, so it is stored as Base64 text inside its own element.
        filter->createNewChildElement (stateAttrName)->addTextElement (state.toBase64Encoding());

        const auto layout = processor->getBusesLayout();
        auto* layoutElement = filter->createNewChildElement (layoutAttrName);
        layoutElement->addChildElement (createBusLayoutXml (layout, true).release());
        layoutElement->addChildElement (createBusLayoutXml (layout, false).release());

        // The new element is a plain pointer up to here; from now on the document owns it.
        xml->addChildElement (filter);
    }

    for (const auto& c : graph.getConnections())
    {
        auto* element = xml->createNewChildElement (connectionAttrName);
        element->setAttribute (srcFilterAttrName, (int) c.source.nodeID.uid);
        element->setAttribute (srcChannelAttrName, c.source.channelIndex);
        element->setAttribute (dstFilterAttrName, (int) c.destination.nodeID.uid);
        element->setAttribute (dstChannelAttrName, c.destination.channelIndex);
    }

    return xml;
}

bool ProcessorGraph::restoreFromXml (const juce::XmlElement& xml)
{
    if (! xml.hasTagName (graphAttrName))
        return false;

    // Counting comes before any change, so a result of false, for a wrong tag or for too many
    // elements, means that the present graph is untouched.
    int numFilters = 0, numConnections = 0;

    for (const auto* child : xml.getChildIterator())
    {
        if (child->hasTagName (filterAttrName))
            ++numFilters;
        else if (child->hasTagName (connectionAttrName))
            ++numConnections;
    }

    if (numFilters > maxFiltersInDocument || numConnections > maxConnectionsInDocument)
    {
        juce::Logger::writeToLog ("ProcessorGraph: refused a graph document with " + juce::String (numFilters)
                                  + " nodes and " + juce::String (numConnections) + " connections");
        return false;
    }

    restoredState = xml;

    // The connections are read into plain values before the graph is cleared. One with an
    // unreadable end is left out and the others are kept. The space reserved is bounded by the
    // limit checked above.
    std::vector<Connection> savedConnections;
    savedConnections.reserve ((size_t) numConnections);

    for (const auto* c : xml.getChildWithTagNameIterator (connectionAttrName))
    {
        const auto source = readConnectionEnd (*c, srcFilterAttrName, srcChannelAttrName);
        const auto destination = readConnectionEnd (*c, dstFilterAttrName, dstChannelAttrName);

        if (source && destination)
            savedConnections.push_back ({ *source, *destination });
    }

    callListeners ([] (Listener& l) { l.graphIsAboutToBeCleared(); });

    graph.clear (UpdateKind::sync);

    // Many edits in a row: rebuild the render sequence once at the end instead of after each one.
    const juce::ScopedValueSetter<UpdateKind> bulk (updateKind, UpdateKind::async);

    // Nodes come before connections because a connection needs both of its ends in the graph. A
    // FILTER that yields no node is passed over and the rest continue. Saved windows open inside
    // createNodeFromXml(), so they appear before nodeAdded is called for their node.
    for (const auto* filter : xml.getChildWithTagNameIterator (filterAttrName))
    {
        if (auto node = createNodeFromXml (*filter))
        {
            const auto id = node->nodeID;
            callListeners ([id] (Listener& l) { l.nodeAdded (id); });
        }
    }

    for (const auto& c : savedConnections)
    {
        graph.addConnection (c, updateKind);
        callListeners ([&c] (Listener& l) { l.connectionAdded (c); });
    }

    // Drops the connections that the rebuilt nodes cannot carry. The sync kind is spelled out
    // because updateKind is still async in this scope, and this is the one rebuild that the edits
    // above put off.
    graph.removeIllegalConnections (UpdateKind::sync);
    return true;
}

ProcessorGraph::NodePtr ProcessorGraph::createNodeFromXml (const juce::XmlElement& filter)
{
    // -1 means not found yet. The two ids need a pass of their own, because the remaining
    // properties can be stored only once the node exists.
    int uid = -1, moduleType = -1;

    for (const auto* property : filter.getChildWithTagNameIterator (propertyAttrName))
    {
        const auto name = property->getStringAttribute (nameTag);
        auto* target = name == nodeId ? &uid : name == factoryId ? &moduleType : nullptr;

        // Text that is no whole number leaves the target as it was: "7" sets 7, while "abc" keeps
        // -1 and the node is then refused below.
        if (target != nullptr)
            *target = qv::documentInteger (property->getStringAttribute (valueTag)).value_or (*target);
    }

    // Node id 0 would make the juce graph pick another id, and negative ids are no ids at all.
    if (uid <= 0 || moduleType == -1)
        return nullptr;

    auto module = factory.createProcessor (moduleType);

    if (module == nullptr)
        return nullptr;

    // Layout, then state, then addNode(): the module enters the graph with its saved buses, so the
    // connections restored later find the channels they name.
    auto layout = module->getBusesLayout();

    if (const auto* layoutElement = filter.getChildByName (layoutAttrName))
    {
        readBusLayoutFromXml (layout, *module, *layoutElement, true);
        readBusLayoutFromXml (layout, *module, *layoutElement, false);
    }

    module->setBusesLayout (layout);

    if (const auto* state = filter.getChildByName (stateAttrName))
    {
        // A damaged or oversized STATE leaves the module at its defaults.
        juce::MemoryBlock block;
        if (qv::decodeBase64Text (state->getAllSubText(), maxModuleStateBytes, block))
            module->setStateInformation (block.getData(), (int) block.getSize());
    }

    // The saved id must be kept because the connections use it. The graph refuses an id already in
    // use, so a second FILTER with the same uid gives no node.
    auto node = graph.addNode (std::move (module), NodeID { (juce::uint32) uid }, updateKind);

    if (node == nullptr)
        return nullptr;

    // Copies the named properties, factoryId and the position among them, so that the next
    // createXml() can write them again.
    for (const auto* property : filter.getChildWithTagNameIterator (propertyAttrName))
    {
        const auto name = property->getStringAttribute (nameTag);

        if (name.isNotEmpty())
            if (const auto value = readPropertyValue (*property))
                node->properties.set (name, *value);
    }

    // The attributes are read after the properties and so win where both hold the same key.
    // Without the open attribute a type takes nothing from here and opens no window.
    for (auto type : ModuleWindow::allTypes)
    {
        const auto openKey = ModuleWindow::getOpenProp (type);

        if (! filter.hasAttribute (openKey))
            continue;

        for (const auto& key : { ModuleWindow::getLastXProp (type), ModuleWindow::getLastYProp (type), openKey })
            if (const auto value = qv::documentInteger (filter.getStringAttribute (key)))
                node->properties.set (key, *value);

        // The position keys must be set by now, since the ModuleWindow constructor reads them.
        // openModuleWindow may be unset, in which case the flags are restored but no window opens,
        // and it may also return null.
        if ((bool) node->properties[openKey] && openModuleWindow)
            if (auto* window = openModuleWindow (node, type))
                window->toFront (true);
    }

    return node;
}

} // namespace Quillnote
