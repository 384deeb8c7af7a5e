#pragma once

#include <JuceHeader.h>

#include "processorgraph/ModuleFactory.h"
#include "processorgraph/ModuleWindow.h"

#include <functional>

namespace Quillnote
{

/**
    Owns the juce::AudioProcessorGraph in which the modules run, creates modules through the factory,
    keeps each node's editor position ("x", "y") and module type ("factoryId") as node properties,
    tells listeners about every change made through its own editing operations, and saves and
    restores itself as a "FILTERGRAPH" XML document.

    The owner wires, prepares and processes `graph` directly; those calls do not reach the listeners.
    The graph keeps its own copy of the factory (a table of constructors, fixed once built), so it does
    not depend on the owner's factory outliving it, whatever order the owner destroys them in.

    Every operation here runs on the message thread.
*/
class ProcessorGraph
{
public:
    struct GuiConfig
    {
        bool graphMenuEnabled = false;
        bool nodeMenuEnabled = true;
        bool moduleWindowsEnabled = true;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void nodeAdded (juce::AudioProcessorGraph::NodeID) {}
        virtual void nodeRemoved (juce::AudioProcessorGraph::NodeID) {}
        virtual void connectionAdded (const juce::AudioProcessorGraph::Connection&) {}
        virtual void connectionRemoved (const juce::AudioProcessorGraph::Connection&) {}
        virtual void graphIsAboutToBeCleared() = 0;
    };

    using NodeID = juce::AudioProcessorGraph::NodeID;
    using NodePtr = juce::AudioProcessorGraph::Node::Ptr;
    using Connection = juce::AudioProcessorGraph::Connection;

    ProcessorGraph (const ModuleFactory& factory, GuiConfig config);
    ~ProcessorGraph();

    /** Creates a module of this type id and adds it as a new node at (x, y), stored unchanged.
        Null when the factory does not know the id. */
    NodePtr createModule (int factoryId, double x, double y);

    /** Stores the position limited to 0..1; ignores ids that are not in the graph. */
    void setNodePosition (NodeID nodeId, juce::Point<double> position) const;

    /** (0, 0) for ids that are not in the graph. */
    juce::Point<double> getNodePosition (NodeID nodeId) const;

    void removeNode (NodeID nodeId);
    void removeNode (const NodePtr& node);

    /** Hands the connection to the juce graph and announces it, whether or not it was accepted. */
    void addConnection (const Connection& connection);

    /** Removes the connection and announces the removal, whether or not it existed. */
    void removeConnection (const Connection& connection);

    /** Removes every connection of the node, announcing each one as it was before the removal. */
    void disconnectNode (NodeID nodeId);
    void disconnectNode (const NodePtr& node);

    void clear();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** The "FILTERGRAPH" document of the graph as it is now; asks each module for its state. */
    std::unique_ptr<juce::XmlElement> createXml() const;

    /** Replaces the whole graph by the one the document describes.

        The document is untrusted (it comes from a host's project): one with another root tag, or with
        more than maxFiltersInDocument nodes or maxConnectionsInDocument connections, is refused and
        leaves the graph untouched (false). Otherwise the graph is rebuilt, skipping nodes that cannot
        be made, and true is returned. */
    bool restoreFromXml (const juce::XmlElement& xml);

    /** Builds and adds the node a "FILTER" element describes; null when it cannot. */
    NodePtr createNodeFromXml (const juce::XmlElement& filter);

    /** Opens (or finds) the window of a type for a node; set by the developer views, empty otherwise. */
    std::function<ModuleWindow* (NodePtr, ModuleWindow::Type)> openModuleWindow;

    juce::AudioProcessorGraph graph;

    const GuiConfig& getGuiConfig() const noexcept { return guiConfig; }
    const ModuleFactory& getFactory() const noexcept { return factory; }
    const juce::XmlElement& getRestoredState() const noexcept { return restoredState; }

    //==============================================================================
    static const juce::String graphAttrName, filterAttrName, propertyAttrName, stateAttrName,
        layoutAttrName, inputsAttrName, outputsAttrName, busAttrName, indexAttrName, disabledAttrValue,
        nodeId, factoryId, xPosId, yPosId, connectionAttrName, srcFilterAttrName, srcChannelAttrName,
        dstFilterAttrName, dstChannelAttrName, nameTag, typeTag, valueTag, intValue, floatValue,
        stringValue, boolValue;

    /** Sanity limits for documents read from a host's project (the product's graph has ten nodes and a
        few dozen connections; every node of a document builds a module, some of them heavy). */
    static constexpr int maxFiltersInDocument = 64;
    static constexpr int maxConnectionsInDocument = 1024;
    static constexpr int maxBusesPerDirection = 16;
    static constexpr int maxChannelsPerBus = 64;
    /** A module's state blob is a small XML document (a few properties, at most a parameter tree of a
        few dozen entries); a larger one is not a module's and is not decoded. */
    static constexpr size_t maxModuleStateBytes = 64 * 1024;

private:
    template <typename Callback>
    void callListeners (Callback&& callback);

    const ModuleFactory factory;
    GuiConfig guiConfig;
    juce::XmlElement restoredState { "RestoredState" };
    juce::ListenerList<Listener> listeners;
    juce::AudioProcessorGraph::UpdateKind updateKind = juce::AudioProcessorGraph::UpdateKind::sync;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorGraph)
};

} // namespace Quillnote
