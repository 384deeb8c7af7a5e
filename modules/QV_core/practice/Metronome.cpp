#include "modules/QV_core/practice/Metronome.h"

#include "BinaryData.h"

namespace
{
    int soundSetIndex (int set) noexcept
    {
        return (set == 0 || set == 1) ? set : 2;
    }

    // Longer files than this are not click sounds; refusing them keeps a bad resource from eating memory.
    constexpr juce::int64 maxSoundLengthSamples = 10 * 192000;
}

Metronome::Metronome()
{
    dotAccents[0].store (true);

    for (int set = 0; set < numSoundSets; ++set)
        loadSoundSetFromResources (set);
}

Metronome::~Metronome()
{
    stopPlaying();
    isCurrentlyClicking.store (false);
    isCurrentlyClickingAccent.store (false);
}

//==============================================================================
int Metronome::getClicksPerBeat (int value) noexcept
{
    switch (value)
    {
        case 1:  return 2;
        case 2:  return 4;
        case 3:  return 3;
        default: return 1;
    }
}

const char* Metronome::getClickResourceName (int set) noexcept
{
    static const char* const names[] = { "Metronome1_click_wav", "Metronome2_click_wav", "Metronome3_click_wav" };
    return names[soundSetIndex (set)];
}

const char* Metronome::getAccentResourceName (int set) noexcept
{
    static const char* const names[] = { "Metronome1_accent_wav", "Metronome2_accent_wav", "Metronome3_accent_wav" };
    return names[soundSetIndex (set)];
}

bool Metronome::decodeResource (const char* resourceName, juce::AudioBuffer<float>& destination, double& rate)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);

    if (data == nullptr || size <= 0)
        return false;

    // The stream reads exactly the resource's own bytes, whatever the file's length or chunks.
    juce::WavAudioFormat wavFormat;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wavFormat.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));

    if (reader == nullptr || reader->numChannels == 0 || reader->sampleRate <= 0.0
        || reader->lengthInSamples <= 0 || reader->lengthInSamples > maxSoundLengthSamples)
        return false;

    const auto length = (int) reader->lengthInSamples;
    destination.setSize ((int) reader->numChannels, length);
    destination.clear();

    if (! reader->read (&destination, 0, length, 0, true, true))
        return false;

    rate = reader->sampleRate;
    return true;
}

bool Metronome::loadSoundSetFromResources (int set)
{
    juce::AudioBuffer<float> click, accent;
    double clickRate = 44100.0, accentRate = 44100.0;

    const auto ok = decodeResource (getClickResourceName (set), click, clickRate)
                 && decodeResource (getAccentResourceName (set), accent, accentRate);

    if (! ok)
    {
        // A set that does not decode stays silent rather than playing half a pair.
        click.setSize (1, 0);
        accent.setSize (1, 0);
    }

    setSoundSet (set, click, clickRate, accent, accentRate);
    return ok;
}

void Metronome::setSoundSet (int set, const juce::AudioBuffer<float>& click, double clickRate,
                             const juce::AudioBuffer<float>& accent, double accentRate)
{
    auto& soundSet = soundSets[(size_t) soundSetIndex (set)];
    soundSet.clickSource.makeCopyOf (click);
    soundSet.accentSource.makeCopyOf (accent);
    soundSet.clickSourceRate = clickRate > 0.0 ? clickRate : 44100.0;
    soundSet.accentSourceRate = accentRate > 0.0 ? accentRate : 44100.0;
    resample (soundSet);
    soundReloaded = true;
}

void Metronome::resample (SoundSet& soundSet) const
{
    const auto load = [this] (HalcyraBuffer& target, juce::AudioBuffer<float>& source, double sourceRate)
    {
        if (source.getNumChannels() > 0 && source.getNumSamples() > 0)
            target.loadResampled (sourceRate / sampleRate, source);
        else
            target.buffer.setSize (1, 0);
    };

    load (soundSet.clickSound, soundSet.clickSource, soundSet.clickSourceRate);
    load (soundSet.accentSound, soundSet.accentSource, soundSet.accentSourceRate);
}

const juce::AudioBuffer<float>& Metronome::getClickSound (int set) const
{
    return soundSets[(size_t) soundSetIndex (set)].clickSound.buffer;
}

const juce::AudioBuffer<float>& Metronome::getAccentSound (int set) const
{
    return soundSets[(size_t) soundSetIndex (set)].accentSound.buffer;
}

//==============================================================================
void Metronome::setup (double newSampleRate, int)
{
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    for (auto& soundSet : soundSets)
        resample (soundSet);

    needsTimingUpdate = true;
}

void Metronome::setBpm (int newBpm)
{
    if (newBpm != bpm.load())
        bpm.store (newBpm);
}

void Metronome::setNumberOfBeats (int newNumberOfBeats)
{
    if (newNumberOfBeats != numberOfBeats.load())
        numberOfBeats.store (juce::jlimit (minNumberOfBeats, maxNumberOfBeats, newNumberOfBeats));
}

void Metronome::switchNotesValue()
{
    const auto next = notesValue.load() + 1;
    notesValue.store (next > 3 ? 0 : next);
}

void Metronome::switchDotAccent (int position)
{
    if (juce::isPositiveAndBelow (position, maxNumberOfBeats))
        dotAccents[(size_t) position].store (! dotAccents[(size_t) position].load());
}

bool Metronome::getDotAccent (int position) const noexcept
{
    return juce::isPositiveAndBelow (position, maxNumberOfBeats) && dotAccents[(size_t) position].load();
}

void Metronome::switchChosenSound()
{
    const auto next = chosenSound.load() + 1;
    chosenSound.store (next > 2 ? 0 : next);
}

void Metronome::setTrainerIsOn (bool shouldBeOn)
{
    // The counts belong to the audio thread: it starts them afresh at its next block.
    trainerResetPending.store (true);
    trainerIsOn.store (shouldBeOn);
}

void Metronome::startPlaying()
{
    // The audio thread resets its own position, beat and trainer counters when it sees the request.
    startPending.store (true);
    isPlaying.store (true);
}

void Metronome::stopPlaying()
{
    isPlaying.store (false);
}

void Metronome::clickTapTempo()
{
    isTappingTempo.store (true);

    if (tapCount.load() != tapHistorySize)
        tapCount.store (tapCount.load() + 1);

    tapPending.store (true);
}

void Metronome::stopTapTempo()
{
    tapCount.store (0);
    tapPending.store (false);
    isTappingTempo.store (false);
    isCountingTapInterval.store (false);
    // The interval history belongs to the audio thread; it empties it before the next tap is counted.
    tapHistoryResetPending.store (true);
}

//==============================================================================
float Metronome::decibelsToGain (float decibels) noexcept
{
    return decibels <= -100.0f ? 0.0f : std::pow (10.0f, decibels / 20.0f);
}

void Metronome::updateTiming()
{
    // A tempo of 0 or less would divide by zero; such a value never comes from the UI.
    const auto tempo = juce::jmax (1, appliedBpm);
    const auto clicksPerBeat = getClicksPerBeat (appliedNotesValue);
    const auto exact = 60.0 / (double) (float) (tempo * clicksPerBeat) * sampleRate;

    // At least a sample apart, or a block would never run out of clicks.
    samplesPerClick = juce::jmax (1, (int) exact);
    samplesPerClickFraction = (float) juce::jmax (0.0, exact - (double) samplesPerClick);
    fractionAccumulator = 0.0f;
}

void Metronome::applyStartRequest()
{
    nextBeat = 0;
    fractionAccumulator = 0.0f;
    subdivisionCounters.fill (0);
    clickPending = false;
    trainerBarCount = 0;
    trainerClickCount = 0;
}

void Metronome::processTapTempo (juce::AudioBuffer<float>& block)
{
    if (! isTappingTempo.load())
        return;

    if (tapHistoryResetPending.exchange (false))
    {
        tapIntervals.fill (0);
        tapAverageCount = 1;
        samplesSinceTap = 0;
    }

    if (tapPending.exchange (false))
    {
        for (size_t i = tapIntervals.size() - 1; i > 0; --i)
            tapIntervals[i] = tapIntervals[i - 1];

        tapIntervals[0] = samplesSinceTap;
        isCountingTapInterval.store (true);
        samplesSinceTap = 0;

        if (tapCount.load() >= minimumTaps)
        {
            // The first tap recorded 0, so k + 1 entries hold the k latest intervals between taps.
            const auto k = tapAverageCount;
            double sum = 0.0;

            for (int i = 0; i <= k && i < tapHistorySize; ++i)
                sum += tapIntervals[(size_t) i];

            const auto mean = sum / (double) k;
            tapAverageCount = juce::jmin (k + 1, tapHistorySize);

            // Two taps within one block measure no interval: keep the tempo instead of dividing by 0.
            if (mean > 0.0)
            {
                const auto tempo = (int) (sampleRate * 60.0 / mean);
                bpm.store (juce::jlimit (minBpm, maxBpm, tempo));
                needsBpmUpdate.store (true);
                needsTimingUpdate = true;
            }
        }
    }

    if (isCountingTapInterval.load())
        samplesSinceTap = juce::jmin (samplesSinceTap + block.getNumSamples(), (int) (2.0 * sampleRate));
}

void Metronome::process (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    if (numSamples <= 0)
        return;

    const auto starting = startPending.exchange (false);

    if (starting)
        applyStartRequest();

    if (trainerResetPending.exchange (false))
    {
        trainerBarCount = 0;
        trainerClickCount = 0;
    }

    const auto wantedBpm = bpm.load();
    const auto wantedNotesValue = notesValue.load();

    if (appliedBpm != wantedBpm || appliedNotesValue != wantedNotesValue || needsTimingUpdate)
    {
        needsTimingUpdate = false;

        if (appliedNotesValue != wantedNotesValue)
            subdivisionCounters.fill (0);

        appliedNotesValue = wantedNotesValue;
        appliedBpm = wantedBpm;
        updateTiming();
    }

    appliedNumberOfBeats = numberOfBeats.load();

    const auto wantedSound = chosenSound.load();

    if (appliedSound != wantedSound)
    {
        appliedSound = wantedSound;
        soundReloaded = true;
    }

    gainValue = targetGainValue.load();

    if (soundReloaded)
    {
        soundReloaded = false;
        clickVoice = {};
        accentVoice = {};
    }

    // Samples from the start of the last click to the start of this block. A start request puts the first
    // click on the block's last sample. After a tempo rise that makes the spacing shorter than the time
    // already passed, the next click starts at once.
    if (starting)
        fractionAccumulator = 0.0f;

    auto elapsed = starting ? (juce::int64) samplesPerClick + 1 - numSamples : (juce::int64) samplesSinceClick;
    elapsed = juce::jmin (elapsed, (juce::int64) samplesPerClick);

    // Every click due in this block, in order, each at its own sample.
    int rendered = 0;
    bool clickStarted = false;

    for (;;)
    {
        if (! clickPending)
        {
            const auto due = (juce::int64) samplesPerClick - elapsed;

            if (due >= numSamples)
                break;

            clickOffset = (int) due;
            fractionAccumulator += samplesPerClickFraction;

            if (fractionAccumulator > 1.0f)
            {
                ++clickOffset;
                fractionAccumulator -= 1.0f;
            }

            // The carried fraction moved it past the block's end: it starts on the next block's first sample.
            if (clickOffset >= numSamples)
            {
                clickOffset -= numSamples;
                clickPending = true;
                break;
            }
        }

        // The sounds ring on up to the click; then the one it plays starts again from its beginning.
        playVoices (buffer, rendered, clickOffset);
        rendered = clickOffset;
        startClick();
        clickStarted = true;
        elapsed = -(juce::int64) clickOffset;
    }

    playVoices (buffer, rendered, numSamples);
    samplesSinceClick = (int) (elapsed + numSamples);

    if (! clickStarted && ! clickVoice.sounding && clickVoice.position == 0 && ! accentVoice.sounding
        && accentVoice.position == 0)
    {
        isCurrentlyClicking.store (false);
        isCurrentlyClickingAccent.store (false);
    }

    const auto startGain = decibelsToGain (previousGainValue);
    const auto endGain = decibelsToGain (gainValue);

    if (! buffer.hasBeenCleared() && ! (startGain == 1.0f && endGain == 1.0f))
        buffer.applyGainRamp (0, numSamples, startGain, endGain);

    previousGainValue = gainValue;
}

void Metronome::countTrainerClick (bool isBarLine)
{
    // Whole bars only, from one first beat to the next: a bar the trainer was switched on in does not count.
    if (isBarLine)
    {
        if (trainerClickCount > 0)
            ++trainerBarCount;

        trainerClickCount = 1;

        if (trainerBarCount >= trainerIntervalValue.load())
        {
            trainerBarCount = 0;
            const auto stepped = juce::jmin (appliedBpm + trainerJumpValue.load(), maxBpm);
            bpm.store (stepped);
            needsBpmUpdate.store (true);

            // The new spacing counts from this click, also for a click later in the same block.
            if (stepped != appliedBpm)
            {
                appliedBpm = stepped;
                updateTiming();
            }
        }
    }
    else if (trainerClickCount > 0)
    {
        ++trainerClickCount;
    }
}

void Metronome::startClick()
{
    clickPending = false;
    const auto beat = nextBeat;
    const auto accent = dotAccents[(size_t) juce::jlimit (0, maxNumberOfBeats - 1, beat)].load();

    bool isBeatClick = true;

    if (appliedNotesValue >= 1 && appliedNotesValue <= 3)
    {
        auto& counter = subdivisionCounters[(size_t) appliedNotesValue - 1];

        if (counter >= getClicksPerBeat (appliedNotesValue))
            counter = 0;

        isBeatClick = counter == 0;
        ++counter;
    }

    if (trainerIsOn.load())
        countTrainerClick (isBeatClick && beat == 0);

    currentBeat.store (beat);

    if (isBeatClick)
    {
        ++nextBeat;

        if (nextBeat >= appliedNumberOfBeats)
            nextBeat = 0;
    }
    else if (nextBeat >= appliedNumberOfBeats)
    {
        nextBeat = 0;
    }

    const auto playAccent = isBeatClick && accent;
    (playAccent ? accentVoice : clickVoice) = { 0, true };

    if (isBeatClick)
    {
        isCurrentlyClicking.store (! accent);
        isCurrentlyClickingAccent.store (accent);
    }
}

void Metronome::playVoices (juce::AudioBuffer<float>& buffer, int from, int to)
{
    const auto& soundSet = soundSets[(size_t) soundSetIndex (appliedSound)];

    const auto play = [&buffer, from, to] (const juce::AudioBuffer<float>& sound, Voice& voice)
    {
        if (! voice.sounding)
            return;

        const auto length = juce::jmax (0, juce::jmin (to - from, sound.getNumSamples() - voice.position));
        mixSound (buffer, sound, voice.position, from, length);
        voice.position += length;
        voice.sounding = voice.position < sound.getNumSamples();
    };

    play (soundSet.clickSound.buffer, clickVoice);
    play (soundSet.accentSound.buffer, accentVoice);
}

void Metronome::mixSound (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& sound,
                          int soundStart, int destinationStart, int length)
{
    const auto soundChannels = sound.getNumChannels();

    if (length <= 0 || soundChannels == 0 || buffer.getNumChannels() == 0)
        return;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.addFrom (ch, destinationStart, sound, juce::jmin (ch, soundChannels - 1), soundStart, length);
}
