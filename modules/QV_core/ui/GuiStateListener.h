#pragma once

#include <JuceHeader.h>

#include <functional>
#include <map>
#include <memory>

/** Calls the function mapped to a property of a ValueTree whenever that property changes, with the
    tree's current value of that property. The map must outlive the listener and may be filled after
    construction; identifiers without an entry are ignored.

    ValueTree notifications arrive on the thread that wrote the property, and hosts change channel counts
    off the message thread. The processor's listener runs on that thread (it rewires the graph at once).
    An editor's listener, which touches components, asks for delivery on the message thread: a change
    made there is dispatched at once, one made elsewhere is posted and dispatched on the message thread,
    reading the property only then, and dropped if the listener is gone by that time.
*/
class GuiStateListener : public juce::ValueTree::Listener
{
public:
    using UpdateFunctions = std::map<juce::Identifier, std::function<void (const juce::var&)>>;

    enum class Delivery
    {
        onWritingThread,
        onMessageThread
    };

    GuiStateListener (juce::ValueTree treeToFollow, const UpdateFunctions& functions, Delivery deliveryToUse = Delivery::onWritingThread)
        : tree (std::move (treeToFollow)), updateFunctions (&functions), delivery (deliveryToUse)
    {
        tree.addListener (this);
    }

    ~GuiStateListener() override
    {
        tree.removeListener (this);
        self.reset(); // calls already posted find nobody
    }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        if (delivery == Delivery::onWritingThread || juce::MessageManager::existsAndIsCurrentThread())
        {
            dispatch (property);
            return;
        }

        juce::MessageManager::callAsync ([weakSelf = std::weak_ptr<GuiStateListener*> (self), property] {
            if (const auto listener = weakSelf.lock())
                (*listener)->dispatch (property);
        });
    }

private:
    void dispatch (const juce::Identifier& property)
    {
        const auto entry = updateFunctions->find (property);
        if (entry != updateFunctions->end() && entry->second)
            entry->second (tree.getProperty (property));
    }

    juce::ValueTree tree;
    const UpdateFunctions* updateFunctions;
    Delivery delivery;
    std::shared_ptr<GuiStateListener*> self = std::make_shared<GuiStateListener*> (this);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuiStateListener)
};
