/*
 * Connects the editor to the metronome engine: commands and getters pass straight through to the
 * engine, while clicks and tempo changes come back through poll(), which reads flags the engine
 * raised. Starting playback or tapping wakes the timer, and poll() itself puts it to sleep. The
 * engine is not owned here, so its pointer is tested before each use.
 */
#include "modules/QV_core/practice/MetronomeManager.h"

MetronomeManager::MetronomeManager() = default;

MetronomeManager::~MetronomeManager()
{
    // Must happen while the members still exist, because a timer tick runs poll(), which uses the
    // callbacks and the engine pointer.
    stopTimer();
    onMetronomeClick = nullptr;
    onMetronomeClickAccent = nullptr;
    onBpmUpdate = nullptr;
}

void MetronomeManager::poll()
{
    if (metronome == nullptr)
        return;

    if (metronome->getIsPlaying())
    {
        // Reading the flag clears it, and it is read first so that it is used up even with no
        // callback set. Clicks that fall between two polls merge into one call, which gets the
        // beat current at the poll.
        if (metronome->getIsCurrentlyClicking() && onMetronomeClick)
            onMetronomeClick (metronome->getCurrentBeat());

        if (metronome->getIsCurrentlyClickingAccent() && onMetronomeClickAccent)
            onMetronomeClickAccent (metronome->getCurrentBeat());
    }

    if (metronome->getIsTappingTempo())
    {
        // The count restarts at each tap: with 119 ticks counted, the next poll ends tap mode, but
        // a tap before it allows another 120.
        if (++tapIdleTicks >= tapIdleTicksLimit)
        {
            metronome->stopTapTempo();
            tapIdleTicks = 0;
        }
    }

    // Checked outside the playing branch, since tapping can change the tempo while the metronome
    // is stopped, and before the timer may stop, so a waiting update is still delivered.
    if (metronome->getNeedsBpmUpdate() && onBpmUpdate)
        onBpmUpdate (metronome->getBpm());

    // The engine raises its flags only while it plays or counts taps; otherwise there is nothing to poll.
    if (! needsPolling())
        stopTimer();
}

bool MetronomeManager::needsPolling() const
{
    return metronome != nullptr && (metronome->getIsPlaying() || metronome->getIsTappingTempo());
}

void MetronomeManager::pollWhileNeeded()
{
    // Starting a running JUCE timer resets its countdown, so quick taps would keep delaying the
    // next poll.
    if (needsPolling() && ! isTimerRunning())
        startTimerHz (pollRateHz);
}

void MetronomeManager::startMetronome()
{
    if (metronome == nullptr)
        return;
    // The engine goes first because needsPolling() reads its state.
    metronome->startPlaying();
    pollWhileNeeded();
}

void MetronomeManager::stopMetronome()                  { if (metronome != nullptr) metronome->stopPlaying(); }
bool MetronomeManager::getIsMetronomePlaying() const    { return metronome != nullptr && metronome->getIsPlaying(); }
void MetronomeManager::setBpm (int bpm)                 { if (metronome != nullptr) metronome->setBpm (bpm); }
// The fallback differs from the engine's initial 60, so the value can change once an engine is
// attached.
int MetronomeManager::getBpm() const                    { return metronome != nullptr ? metronome->getBpm() : 120; }
void MetronomeManager::setNumberOfBeats (int n)         { if (metronome != nullptr) metronome->setNumberOfBeats (n); }
int MetronomeManager::getNumberOfBeats() const          { return metronome != nullptr ? metronome->getNumberOfBeats() : 4; }

void MetronomeManager::clickTapTempo()
{
    if (metronome == nullptr)
        return;

    tapIdleTicks = 0;
    metronome->clickTapTempo();
    pollWhileNeeded();
}

void MetronomeManager::switchNotesValue()               { if (metronome != nullptr) metronome->switchNotesValue(); }
int MetronomeManager::getNotesValue() const             { return metronome != nullptr ? metronome->getNotesValue() : 0; }
void MetronomeManager::switchDotAccent (int position)   { if (metronome != nullptr) metronome->switchDotAccent (position); }
bool MetronomeManager::getDotAccent (int position) const { return metronome != nullptr && metronome->getDotAccent (position); }
void MetronomeManager::switchChosenSound()              { if (metronome != nullptr) metronome->switchChosenSound(); }
int MetronomeManager::getChosenSound() const            { return metronome != nullptr ? metronome->getChosenSound() : 0; }
void MetronomeManager::setTrainerJumpValue (int value)  { if (metronome != nullptr) metronome->setTrainerJumpValue (value); }
int MetronomeManager::getTrainerJumpValue() const       { return metronome != nullptr ? metronome->getTrainerJumpValue() : 2; }
void MetronomeManager::setTrainerIntervalValue (int v)  { if (metronome != nullptr) metronome->setTrainerIntervalValue (v); }
int MetronomeManager::getTrainerIntervalValue() const   { return metronome != nullptr ? metronome->getTrainerIntervalValue() : 2; }
void MetronomeManager::setTrainerIsOn (bool shouldBeOn) { if (metronome != nullptr) metronome->setTrainerIsOn (shouldBeOn); }
bool MetronomeManager::getTrainerIsOn() const           { return metronome != nullptr && metronome->getTrainerIsOn(); }
void MetronomeManager::setGainValue (float decibels)    { if (metronome != nullptr) metronome->setGainValue (decibels); }
float MetronomeManager::getGainValue() const            { return metronome != nullptr ? metronome->getGainValue() : 0.0f; }
