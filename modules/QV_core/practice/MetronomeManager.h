#pragma once

#include <JuceHeader.h>

#include <functional>

#include "modules/QV_core/practice/Metronome.h"

/** Message-thread side of the metronome: a 60 Hz poll that turns the engine's event flags into
    callbacks, ends tap mode two seconds after the last tap, and a null-safe facade for the editor. The
    poll runs only while the metronome plays or counts taps (the engine raises no flag otherwise): starting
    either starts it, and the first poll that finds both over stops it.

    Only the standalone app points it at the processor's Metronome; without one every operation does
    nothing and the getters return fixed fallbacks.
*/
class MetronomeManager : public juce::Timer
{
public:
    static constexpr int pollRateHz = 60;
    /** Ticks without a tap after which tap mode ends (about two seconds). */
    static constexpr int tapIdleTicksLimit = 120;

    MetronomeManager();
    ~MetronomeManager() override;

    void setup (Metronome* metronomeToUse)
    {
        metronome = metronomeToUse;
        pollWhileNeeded();
    }
    Metronome* getMetronome() const noexcept        { return metronome; }

    /** One poll; the timer calls it 60 times a second while the metronome plays or counts taps. */
    void poll();
    bool needsPolling() const;

    void startMetronome();
    void stopMetronome();
    bool getIsMetronomePlaying() const;
    void setBpm (int bpm);
    int getBpm() const;
    void setNumberOfBeats (int numberOfBeats);
    int getNumberOfBeats() const;
    void clickTapTempo();
    void switchNotesValue();
    int getNotesValue() const;
    void switchDotAccent (int position);
    bool getDotAccent (int position) const;
    void switchChosenSound();
    int getChosenSound() const;
    void setTrainerJumpValue (int value);
    int getTrainerJumpValue() const;
    void setTrainerIntervalValue (int value);
    int getTrainerIntervalValue() const;
    void setTrainerIsOn (bool shouldBeOn);
    bool getTrainerIsOn() const;
    void setGainValue (float decibels);
    float getGainValue() const;

    std::function<void (int beat)> onMetronomeClick = [] (int) {};
    std::function<void (int beat)> onMetronomeClickAccent = [] (int) {};
    std::function<void (int bpm)> onBpmUpdate = [] (int) {};

    void timerCallback() override                   { poll(); }

private:
    void pollWhileNeeded();

    Metronome* metronome = nullptr;
    int tapIdleTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetronomeManager)
};
