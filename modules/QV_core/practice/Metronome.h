#pragma once

#include <JuceHeader.h>

#include <array>
#include <atomic>

#include "modules/QV_core/processor/HalcyraBuffer.h"

/** The metronome's click engine, owned by the processor base and used only in the standalone app.

    Audio side: process() renders sample-accurate clicks into a buffer of its own, which the
    processor adds to the output after the recorder has taken the block, so takes hold no clicks.
    processTapTempo() measures taps in samples.

    Every click due in a block starts in it, at its own sample, however long the block. The speed
    trainer counts whole bars from one first beat to the next, so its steps always land on the bar line.

    Message side: setters and getters (through MetronomeManager). Everything the message thread
    changes while the audio thread runs is atomic; the audio thread takes the values over once per
    block into its "applied" copies. Start, stop, switching the trainer and leaving tap mode only raise
    requests that the audio thread carries out on its own state, so no counter is written by both
    threads at once.

    All three sound sets are decoded at construction and resampled in setup(), so switching the set
    while playing is just a change of index on the audio thread: nothing is decoded or allocated there.
*/
class Metronome
{
public:
    static constexpr int numSoundSets = 3;
    static constexpr int maxNumberOfBeats = 13;
    static constexpr int minNumberOfBeats = 2;
    static constexpr int minBpm = 40;
    static constexpr int maxBpm = 300;
    static constexpr int tapHistorySize = 5;
    static constexpr int minimumTaps = 2;

    Metronome();
    ~Metronome();

    //==============================================================================
    // Audio side (standalone only)

    /** Stores the host rate and resamples every sound set to it; call while not processing. */
    void setup (double newSampleRate, int blockSize);

    /** Once per block while tap mode is on, before process(); only the block length is used. */
    void processTapTempo (juce::AudioBuffer<float>& block);

    /** Once per block while playing; buffer is cleared and sized to the block by the caller.
        A block in which no sound plays is left flagged clear. */
    void process (juce::AudioBuffer<float>& buffer);

    int getBpm() const noexcept                      { return bpm.load(); }
    bool getIsPlaying() const noexcept               { return isPlaying.load(); }
    bool getIsTappingTempo() const noexcept          { return isTappingTempo.load(); }

    //==============================================================================
    // Message side

    /** No range check: callers keep 40..300. */
    void setBpm (int newBpm);
    /** Clamped to 2..13. */
    void setNumberOfBeats (int newNumberOfBeats);
    /** Cycles 0 (one click per beat), 1 (two), 2 (four), 3 (three). */
    void switchNotesValue();
    void switchDotAccent (int position);
    void switchChosenSound();
    void setTrainerJumpValue (int value)             { trainerJumpValue.store (value); }
    void setTrainerIntervalValue (int value)         { trainerIntervalValue.store (value); }
    void setTrainerIsOn (bool shouldBeOn);
    void setGainValue (float decibels)               { targetGainValue.store (decibels); }
    void startPlaying();
    void stopPlaying();
    void clickTapTempo();
    void stopTapTempo();

    int getCurrentBeat() const noexcept              { return currentBeat.load(); }
    int getNumberOfBeats() const noexcept            { return numberOfBeats.load(); }
    int getNotesValue() const noexcept               { return notesValue.load(); }
    bool getDotAccent (int position) const noexcept;
    int getChosenSound() const noexcept              { return chosenSound.load(); }
    int getTrainerJumpValue() const noexcept         { return trainerJumpValue.load(); }
    int getTrainerIntervalValue() const noexcept     { return trainerIntervalValue.load(); }
    bool getTrainerIsOn() const noexcept             { return trainerIsOn.load(); }
    /** The volume the player set, in dB; process() ramps to it at its next block. */
    float getGainValue() const noexcept              { return targetGainValue.load(); }

    /** Event flags raised by the audio thread; each read clears the flag. */
    bool getIsCurrentlyClicking() noexcept           { return isCurrentlyClicking.exchange (false); }
    bool getIsCurrentlyClickingAccent() noexcept     { return isCurrentlyClickingAccent.exchange (false); }
    bool getNeedsBpmUpdate() noexcept                { return needsBpmUpdate.exchange (false); }

    //==============================================================================
    /** Clicks per beat for a notes value (1 for anything outside 1..3). */
    static int getClicksPerBeat (int notesValue) noexcept;

    /** Embedded resource names of a sound set (2 and any other value give set 2). */
    static const char* getClickResourceName (int set) noexcept;
    static const char* getAccentResourceName (int set) noexcept;

    /** Replaces a sound set with the given sounds and resamples them to the current rate.
        Not for the audio thread: call while not processing (construction, setup, tests). */
    void setSoundSet (int set, const juce::AudioBuffer<float>& click, double clickRate,
                      const juce::AudioBuffer<float>& accent, double accentRate);

    /** Decodes one embedded sound set; false (and the set left silent) when a file does not decode. */
    bool loadSoundSetFromResources (int set);

    /** The click and accent sounds of a set at the host rate. */
    const juce::AudioBuffer<float>& getClickSound (int set) const;
    const juce::AudioBuffer<float>& getAccentSound (int set) const;

    double getSampleRate() const noexcept            { return sampleRate; }

private:
    struct SoundSet
    {
        juce::AudioBuffer<float> clickSource, accentSource;
        double clickSourceRate = 44100.0, accentSourceRate = 44100.0;
        HalcyraBuffer clickSound, accentSound;
    };

    static bool decodeResource (const char* resourceName, juce::AudioBuffer<float>& destination, double& rate);
    void resample (SoundSet& soundSet) const;
    /** A sound of the set in use, playing from `position` while `sounding`. */
    struct Voice
    {
        int position = 0;
        bool sounding = false;
    };

    void updateTiming();
    void applyStartRequest();
    void startClick();
    void countTrainerClick (bool isBarLine);
    void playVoices (juce::AudioBuffer<float>& buffer, int from, int to);
    static void mixSound (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& sound,
                          int soundStart, int destinationStart, int length);
    static float decibelsToGain (float decibels) noexcept;

    std::array<SoundSet, numSoundSets> soundSets;
    double sampleRate = 44100.0;

    std::atomic<bool> isPlaying { false };
    bool needsTimingUpdate = false;
    std::atomic<bool> needsBpmUpdate { false };
    int appliedNotesValue = 0;
    std::atomic<int> notesValue { 0 };
    std::array<std::atomic<bool>, maxNumberOfBeats> dotAccents {};
    int appliedBpm = 60;
    int appliedNumberOfBeats = 4;
    std::atomic<int> bpm { 60 };
    std::atomic<int> numberOfBeats { 4 };
    Voice clickVoice, accentVoice;
    int samplesPerClick = 0;
    float samplesPerClickFraction = 0.0f;
    int samplesSinceClick = 0;
    float fractionAccumulator = 0.0f;
    int appliedSound = 0;
    std::atomic<int> chosenSound { 0 };
    std::atomic<int> trainerJumpValue { 10 };
    std::atomic<int> trainerIntervalValue { 1 };
    std::atomic<bool> trainerIsOn { false };
    float gainValue = 0.0f;
    std::atomic<float> targetGainValue { 0.0f };
    float previousGainValue = 0.0f;
    int nextBeat = 0;
    std::atomic<int> currentBeat { 0 };
    // Bars counted towards the next step, and clicks since the last bar line (0: none seen yet).
    int trainerBarCount = 0;
    int trainerClickCount = 0;
    std::atomic<bool> trainerResetPending { false };
    int clickOffset = 0;
    bool clickPending = false;
    std::atomic<bool> startPending { false };

    std::array<int, tapHistorySize> tapIntervals {};
    int tapAverageCount = 1;
    int samplesSinceTap = 0;
    std::atomic<int> tapCount { 0 };
    std::atomic<bool> isTappingTempo { false };
    std::atomic<bool> tapPending { false };
    std::atomic<bool> isCountingTapInterval { false };
    std::atomic<bool> tapHistoryResetPending { false };

    std::array<int, 3> subdivisionCounters {};
    bool soundReloaded = false;
    std::atomic<bool> isCurrentlyClicking { false };
    std::atomic<bool> isCurrentlyClickingAccent { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Metronome)
};
