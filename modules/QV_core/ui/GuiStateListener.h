#pragma once

#include <JuceHeader.h>

// Calls the function mapped to a property of a ValueTree whenever that property changes.
// The map must outlive the listener; identifiers without an entry are ignored.
class GuiStateListener : public juce::ValueTree::Listener
{
public:
    using UpdateFunctions = std::map<juce::Identifier, std::function<void (const juce::var&)>>;

    GuiStateListener (juce::ValueTree treeToFollow, const UpdateFunctions& functions)
        : tree (std::move (treeToFollow)), updateFunctions (&functions)
    {
        tree.addListener (this);
    }

    ~GuiStateListener() override
    {
        tree.removeListener (this);
    }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        const auto entry = updateFunctions->find (property);
        if (entry != updateFunctions->end() && entry->second)
            entry->second (tree.getProperty (property));
    }

private:
    juce::ValueTree tree;
    const UpdateFunctions* updateFunctions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuiStateListener)
};
