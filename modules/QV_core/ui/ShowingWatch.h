#pragma once

#include <JuceHeader.h>

#include <functional>

namespace qv
{
/** Tells its owner when a component starts or stops showing on the screen: when it or any of its parents
    is shown or hidden, or it reaches or leaves a window. A display that refreshes itself from a timer runs
    the timer only while it shows; nobody can see it otherwise. Message thread. */
class ShowingWatch : private juce::ComponentMovementWatcher
{
public:
    ShowingWatch (juce::Component& componentToWatch, std::function<void (bool isShowing)> onChange)
        : juce::ComponentMovementWatcher (&componentToWatch), watched (componentToWatch), changed (std::move (onChange))
    {
    }

private:
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override { tell(); }
    void componentVisibilityChanged() override { tell(); }
    void tell()
    {
        if (changed)
            changed (watched.isShowing());
    }

    juce::Component& watched;
    std::function<void (bool)> changed;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShowingWatch)
};
} // namespace qv
