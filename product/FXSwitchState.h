/*
 * Keeps one flag per effect as a property of the tree it is given, beside the two live on/off
 * parameters. The constructor fills in absent flags from the parameters, updateStoredState
 * rewrites both when one effect is switched by itself, and setFxState reads them to decide what to
 * turn on. Switching FX off leaves the flags alone, and the restore depends on that.
 */
#pragma once

#include <JuceHeader.h>

// Memory of the two effect switches behind the front panel's single FX switch: switching FX off and on
// again brings back whichever effects were on, or both when none was.
template <typename ReverbParameter, typename DelayParameter, typename Tree>
class FXSwitchState
{
public:
    enum FXType
    {
        delay = 0,
        reverb = 1
    };

    FXSwitchState (ReverbParameter& reverbOnToUse, DelayParameter& delayOnToUse, Tree& treeToUse)
        : reverbOn (reverbOnToUse), delayOn (delayOnToUse), tree (treeToUse)
    {
        // A flag already in the tree is kept; only an absent one is seeded from the live
        // parameter.
        if (! tree.hasProperty (lastReverbStateId))
            tree.setProperty (lastReverbStateId, isOn (reverbOn), nullptr);
        if (! tree.hasProperty (lastDelayStateId))
            tree.setProperty (lastDelayStateId, isOn (delayOn), nullptr);
    }

    // The user's FX switch: each effect switch it moves reaches the host as one whole edit.
    void setFxState (bool on)
    {
        if (! on)
        {
            switchTo (reverbOn, false);
            switchTo (delayOn, false);
            return;
        }

        const bool lastReverb = tree.getProperty (lastReverbStateId);
        const bool lastDelay = tree.getProperty (lastDelayStateId);

        if (lastReverb || lastDelay)
        {
            switchTo (reverbOn, lastReverb);
            switchTo (delayOn, lastDelay);
        }
        else
        {
            switchTo (reverbOn, true);
            switchTo (delayOn, true);
            tree.setProperty (lastReverbStateId, true, nullptr);
            tree.setProperty (lastDelayStateId, true, nullptr);
        }
    }

    // The new state is an argument because a caller may report it before the parameter moves; the
    // other effect is read live. After FX off with both flags true, turning delay on stores delay
    // true and reverb false.
    void updateStoredState (FXType type, bool on)
    {
        if (type == reverb)
        {
            tree.setProperty (lastReverbStateId, on, nullptr);
            tree.setProperty (lastDelayStateId, isOn (delayOn), nullptr);
        }
        else
        {
            tree.setProperty (lastDelayStateId, on, nullptr);
            tree.setProperty (lastReverbStateId, isOn (reverbOn), nullptr);
        }
    }

    inline static const juce::Identifier lastReverbStateId { "lastReverbState" };
    inline static const juce::Identifier lastDelayStateId { "lastDelayState" };

private:
    template <typename Parameter>
    static void switchTo (Parameter& parameter, bool on)
    {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (on ? 1.0f : 0.0f);
        parameter.endChangeGesture();
    }

    template <typename Parameter>
    static bool isOn (const Parameter& parameter)
    {
        // The cast reaches getValue through the base class, where it is public; JUCE's
        // AudioParameterBool overrides it privately.
        return static_cast<const juce::AudioProcessorParameter&> (parameter).getValue() >= 0.5f;
    }

    ReverbParameter& reverbOn;
    DelayParameter& delayOn;
    Tree& tree;
};
