/*
 * Convolves the signal with one of several selectable cabinet impulse responses and applies an
 * output trim. The source responses sit in slots behind slotMutex, each with a generation number
 * that changes with its content. A background thread builds engines from them for the current
 * sample rate and leaves them in the handover; processBlock takes one without that lock, fades
 * over to it and retires the old one. A choice is only recorded when made, and acted on from the
 * next block or prepareToPlay call.
 */
#include "dsp/cab/CabProcessor.h"

#include "dsp/cab/CabProcessorEditor.h"

#include <BinaryData.h>

const juce::Identifier CabProcessor::convolutionOutId { "convolutionOut" };

//==============================================================================
// Replaces the prepared responses the audio thread has used up. It polls, because the audio thread must
// not signal (that would mean a system call or a lock): every 10 ms after it built something or was told
// that a change is coming (a new choice or rate from the message thread), backing off by 10 ms per look
// that finds nothing to 250 ms, so a cabinet left alone costs four wake-ups a second instead of a hundred.
// A used-up response is replaced within a few ms of a change made in the window, within 250 ms of one
// made by host automation.
class CabProcessor::PreparationThread : public juce::Thread
{
public:
    static constexpr int busyWaitMs = 10, idleWaitMs = 250;

    explicit PreparationThread (CabProcessor& ownerIn)
        : juce::Thread ("Cabinet IR preparation"), owner (ownerIn)
    {
    }

    /** Not from the audio thread: notifying takes a lock. */
    void hurry()
    {
        hurried.store (true);
        notify();
    }

    void run() override
    {
        int waitMs = busyWaitMs;
        while (! threadShouldExit())
        {
            const bool built = owner.prepareImpulseResponses();
            // When something was built, the exchange is skipped and a pending hurry survives for
            // the next pass. Fruitless passes lengthen the wait from 10 to 20, 30, 40 and so on up
            // to 250 ms.
            waitMs = (built || hurried.exchange (false)) ? busyWaitMs : juce::jmin (waitMs + busyWaitMs, idleWaitMs);
            wait (waitMs);
        }
    }

private:
    CabProcessor& owner;
    std::atomic<bool> hurried { false };
};

//==============================================================================
CabProcessor::CabProcessor (const char* ir1Data, int ir1Size, double ir1SampleRate,
                            const char* ir2Data, int ir2Size, double ir2SampleRate,
                            const char* ir3Data, int ir3Size, double ir3SampleRate,
                            bool normaliseBuiltIn, bool normaliseCustom)
    : TessikProcessorModuleBase ("Cab", 0, BusesProperties()
                                               .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                               .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      normaliseBuiltInIrs (normaliseBuiltIn),
      normaliseCustomIr (normaliseCustom)
{
    formatManager.registerBasicFormats();

    {
        const std::lock_guard<std::mutex> lock (slotMutex);
        const std::array<std::tuple<int, const char*, int, double>, 3> builtIns {
            std::make_tuple (slotForChoice (modernCab), ir1Data, ir1Size, ir1SampleRate),
            std::make_tuple (slotForChoice (vintageCab), ir2Data, ir2Size, ir2SampleRate),
            std::make_tuple (slotForChoice (leadCab), ir3Data, ir3Size, ir3SampleRate)
        };

        for (const auto& [slot, data, size, rate] : builtIns)
        {
            auto ir = decodeBuiltIn (data, size, rate);

            if (! ir.isEmpty())
            {
                slots[(size_t) slot] = { std::move (ir), normaliseBuiltInIrs };
                slotGeneration[(size_t) slot].store (nextGeneration(), std::memory_order_release);
            }
        }

        refreshPackagesLocked();
    }

    // The module's own listener turns this into setTrimDB (defaultTrimDb).
    setPropertyRange (convolutionOutId, minTrimDb, maxTrimDb);
    // If this changes the tree, the listener runs right here and limits the value, so the range
    // has to be declared first.
    moduleState.setProperty (convolutionOutId, (double) defaultTrimDb, nullptr);

    preparationThread = std::make_unique<PreparationThread> (*this);
    preparationThread->startThread();
}

std::unique_ptr<CabProcessor> CabProcessor::createWithBuiltInCabinets()
{
    return std::make_unique<CabProcessor> (BinaryData::Gnarler_Modern_IR_v2_wav, BinaryData::Gnarler_Modern_IR_v2_wavSize, referenceSampleRate,
                                           BinaryData::Gnarler_Vint_IR_v2_wav, BinaryData::Gnarler_Vint_IR_v2_wavSize, referenceSampleRate,
                                           BinaryData::Gnarler_Lead_IR_v4_wav, BinaryData::Gnarler_Lead_IR_v4_wavSize, referenceSampleRate,
                                           false, false);
}

CabProcessor::~CabProcessor()
{
    // The thread must be out of prepareImpulseResponses before the engines and the handover go.
    // Stopping also wakes it, so even a 250 ms wait ends early.
    preparationThread->stopThread (2000);

    // The handover frees what it was given back.
    handover.retire (std::exchange (current, nullptr));
    handover.retire (std::exchange (previous, nullptr));
}

//==============================================================================
int CabProcessor::slotForChoice (int choice) noexcept
{
    switch (choice)
    {
        case modernCab:  return 0;
        case customCab:  return 1;
        case vintageCab: return 2;
        case leadCab:    return 3;
        default:         return -1;
    }
}

std::uint32_t CabProcessor::nextGeneration() noexcept
{
    static std::atomic<std::uint32_t> counter { 0 };
    // fetch_add returns the old value, so the first number is 1. When 4294967295 wraps, next is 0
    // and a second step gives 1 instead.
    auto next = counter.fetch_add (1, std::memory_order_relaxed) + 1;
    return next == 0 ? counter.fetch_add (1, std::memory_order_relaxed) + 1 : next; // 0 means "empty"
}

// The sample rate passed in is the one kept; the rate in the file's header is not consulted.
qv::ImpulseResponse CabProcessor::decodeBuiltIn (const char* data, int size, double sampleRate)
{
    if (sampleRate == 0.0)
    {
        juce::Logger::writeToLog ("Trying to initialize an IR with sampleRate 0.0!!!");
        return {};
    }

    if (data == nullptr || size <= 0)
        return {};

    std::unique_ptr<juce::AudioFormatReader> reader (
        formatManager.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false)));

    // An unreadable built-in response leaves its slot empty: choosing it keeps the sounding response.
    if (reader == nullptr || reader->numChannels < 1 || reader->lengthInSamples <= 0
        || reader->lengthInSamples > (juce::int64) (sampleRate * qv::CustomIrLimits::maxSeconds))
    {
        juce::Logger::writeToLog ("CabProcessor: a built-in IR could not be read");
        return {};
    }

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);

    if (! reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true))
        return {};

    return normaliseInpulseResponse (std::move (buffer), sampleRate, normaliseBuiltInIrs, true);
}

// Without the normalise flag the response comes back untouched, not even trimmed. Each call is
// made with slotMutex held, which also keeps the shared irNormaliser to one user at a time.
qv::ImpulseResponse CabProcessor::normaliseInpulseResponse (juce::AudioBuffer<float> ir, double sampleRate,
                                                            bool normalise, bool alreadyTrimmed)
{
    if (normalise)
    {
        juce::Logger::writeToLog ("Trimming and Normalising IR manually!");

        if (! alreadyTrimmed)
            qv::trimImpulseResponse (ir);

        irNormaliser.prepare ({ sampleRate, (juce::uint32) ir.getNumSamples(), (juce::uint32) ir.getNumChannels() });
        irNormaliser.normaliseImpulseResponse (ir, sampleRate, true);
    }

    return { std::move (ir), sampleRate };
}

// The caller holds slotMutex. The slot's generation travels with the engine, so a later reader can
// tell whether the slot has changed since.
std::unique_ptr<qv::PreparedCabinet> CabProcessor::makeEngineLocked (int slot, double rate) const
{
    const auto& source = slots[(size_t) slot];
    return qv::prepareCabinet (source.ir.samples, source.ir.sampleRate, rate, ! source.normalisedByModule,
                               slotGeneration[(size_t) slot].load (std::memory_order_acquire));
}

// Gives each filled slot a new engine when the waiting one is absent, from another generation or
// for another rate. Otherwise it builds nothing and returns false, which lets the preparation
// thread back off.
bool CabProcessor::refreshPackagesLocked()
{
    handover.collectRetired();

    const auto rate = engineRate.load (std::memory_order_acquire);

    if (rate <= 0.0)
        return false; // nothing to build for before the first prepareToPlay

    bool built = false;
    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto generation = slotGeneration[(size_t) slot].load (std::memory_order_acquire);
        const bool ready = handover.inspectWaiting (slot, [&] (const qv::PreparedCabinet* waiting)
        {
            return waiting != nullptr && waiting->generation == generation && waiting->processingRate == rate;
        });

        // For example, a waiting engine of generation 7 for 48000 Hz is replaced once the rate is
        // 44100 or the slot reaches generation 8.
        if (generation != 0 && ! ready)
        {
            handover.publish (slot, makeEngineLocked (slot, rate));
            built = true;
        }
    }
    return built;
}

bool CabProcessor::prepareImpulseResponses()
{
    const std::lock_guard<std::mutex> lock (slotMutex);
    return refreshPackagesLocked();
}

//==============================================================================
void CabProcessor::setSelectedImpulseResponse (int choice, bool /*loadNow*/) noexcept
{
    // applyPendingChoice reads this once per block, so of several quick requests only the latest
    // counts.
    requestedChoice.store (choice, std::memory_order_release);

    // The audio thread is about to use up the chosen response: its replacement is wanted soon.
    if (preparationThread != nullptr && juce::MessageManager::existsAndIsCurrentThread())
        preparationThread->hurry();
}

// Copies and checks the response completely before touching the slot, so a refusal leaves the
// previous custom response in use.
bool CabProcessor::setExternalImpulseResponse (const juce::AudioBuffer<float>& ir, double sampleRate, bool)
{
    juce::Logger::writeToLog ("entering setExternalImpulseResponse at " + juce::Time::getCurrentTime().toISO8601 (true));
    juce::Logger::writeToLog ("irBuffer.getNumChannels() = " + juce::String (ir.getNumChannels()));
    juce::Logger::writeToLog ("irBuffer.getNumSamples() = " + juce::String (ir.getNumSamples()));
    juce::Logger::writeToLog ("sampleRate = " + juce::String (sampleRate));

    // The finite test is needed besides the range: NaN compares false with both limits and would
    // slip through.
    if (! std::isfinite (sampleRate) || sampleRate < qv::CustomIrLimits::minSampleRate
        || sampleRate > qv::CustomIrLimits::maxSampleRate || ir.getNumChannels() < 1 || ir.getNumSamples() < 1)
    {
        juce::Logger::writeToLog ("Trying to initialize an IR with sampleRate " + juce::String (sampleRate)
                                  + " or without samples; the custom IR is kept");
        return false;
    }

    const auto channels = juce::jmin (ir.getNumChannels(), qv::CustomIrLimits::maxChannels);
    const auto count = juce::jmin (ir.getNumSamples(), (int) (sampleRate * qv::CustomIrLimits::usedSeconds));

    juce::AudioBuffer<float> copy (channels, count);

    for (int ch = 0; ch < channels; ++ch)
    {
        copy.copyFrom (ch, 0, ir, ch, 0, count);

        for (int i = 0; i < count; ++i)
            if (! std::isfinite (copy.getSample (ch, i)))
                return false;
    }

    {
        const std::lock_guard<std::mutex> lock (slotMutex);
        // Must precede the next statement, which moves the buffer away. This keeps the cut but
        // unnormalised version for getCustomImpulseResponse.
        customOriginal = { copy, sampleRate };
        slots[(size_t) slotForChoice (customCab)] = { normaliseInpulseResponse (std::move (copy), sampleRate, normaliseCustomIr, false),
                                                      normaliseCustomIr };
        // The new number makes applyPendingChoice reload even when the custom slot is already
        // sounding. If the audio thread looks before the rebuild below is published, it gets no
        // engine or an outdated one and tries again next block.
        slotGeneration[(size_t) slotForChoice (customCab)].store (nextGeneration(), std::memory_order_release);
        refreshPackagesLocked();
    }

    juce::Logger::writeToLog ("====================================");
    return true;
}

// Returns what setExternalImpulseResponse accepted, before normalisation, so feeding it back does
// not normalise it twice. The samples are copied under the lock and belong to the caller.
qv::ImpulseResponse CabProcessor::getCustomImpulseResponse() const
{
    const std::lock_guard<std::mutex> lock (slotMutex);
    qv::ImpulseResponse copy;
    copy.samples.makeCopyOf (customOriginal.samples);
    copy.sampleRate = customOriginal.sampleRate;
    return copy;
}

bool CabProcessor::hasCustomImpulseResponse() const
{
    return slotGeneration[(size_t) slotForChoice (customCab)].load (std::memory_order_acquire) != 0;
}

void CabProcessor::setTrimDB (float requestedDb)
{
    juce::Logger::writeToLog ("CabProcessor: Setting trim to " + juce::String (requestedDb));

    // The value written back notifies this module's listener, which calls here again with what it reads;
    // only a finite value in range reads back equal, so only such a value is ever written.
    const auto limited = limitToRange (convolutionOutId, requestedDb);

    if (! limited)
    {
        juce::Logger::writeToLog ("CabProcessor: trim refused, it is not a number");
        return;
    }

    const auto trimDb = (float) *limited;
    // An equal value causes no notification, which ends the recursion: -6.1 from the tree becomes
    // the nearest float, is written back and notifies once, and the nested call then writes the
    // same number.
    moduleState.setProperty (convolutionOutId, (double) trimDb, nullptr);
    // The audio thread uses only this linear factor: 0 dB gives 1, -6 dB about 0.501, and -100 dB
    // or less exactly 0.
    trimGain.store (trimDb > -100.0f ? std::pow (10.0f, trimDb / 20.0f) : 0.0f, std::memory_order_relaxed);
}

// Changes made directly in the tree reach the gain through here. A value that is no finite number
// arrives as NaN, which setTrimDB refuses.
void CabProcessor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == convolutionOutId)
        setTrimDB (limitedProperty (convolutionOutId, (double) defaultTrimDb));
}

//==============================================================================
float CabProcessor::compensationFor (int choice) const noexcept
{
    const bool normalisedByModule = (choice == customCab && normaliseCustomIr)
                                    || ((choice == modernCab || choice == vintageCab || choice == leadCab) && normaliseBuiltInIrs);

    if (normalisedByModule || processingSampleRate <= 0.0)
        return 1.0f;

    // At twice the reference rate the factor is 1 / sqrt (2), about 0.707; at half of it, about
    // 1.414.
    return (float) (1.0 / std::sqrt (processingSampleRate / referenceSampleRate));
}

// Takes ownership of engine, which must not be null. With fade set, previous must already be
// empty, or its engine would be lost; applyPendingChoice checks that. With no current engine the
// new one sounds at once.
void CabProcessor::installEngine (qv::PreparedCabinet* engine, int slot, bool fade) noexcept
{
    if (fade && current != nullptr)
    {
        previous = current;
        crossfade.setCurrentAndTargetValue (1.0f);
        crossfade.setTargetValue (0.0f);
    }
    else
    {
        handover.retire (current);
    }

    current = engine;
    loadedSlot = slot;
    loadedGeneration = engine->generation;
}

// Also works with no crossfade running: the exchange clears previous, so no engine is retired
// twice.
void CabProcessor::endCrossfade() noexcept
{
    handover.retire (std::exchange (previous, nullptr));
    crossfade.setCurrentAndTargetValue (0.0f);
}

// With mayAllocate, as from prepareToPlay, it builds the engine itself under slotMutex. From
// processBlock it only takes a finished one, and when that fails it returns before appliedChoice
// is stored, so the request stays pending.
void CabProcessor::applyPendingChoice (bool mayAllocate)
{
    const auto want = requestedChoice.load (std::memory_order_acquire);
    const auto slot = slotForChoice (want);
    const auto generation = slot >= 0 ? slotGeneration[(size_t) slot].load (std::memory_order_acquire) : 0u;

    // An empty slot (no custom response yet, or an unreadable built-in one) keeps the sounding response.
    const bool needsLoad = generation != 0 && ! (loadedSlot == slot && loadedGeneration == generation);

    if (! needsLoad && appliedChoice.load (std::memory_order_relaxed) == want)
        return;

    if (needsLoad)
    {
        if (mayAllocate)
        {
            std::unique_ptr<qv::PreparedCabinet> fresh;

            {
                const std::lock_guard<std::mutex> lock (slotMutex);
                fresh = makeEngineLocked (slot, processingSampleRate);
            }

            installEngine (fresh.release(), slot, false);
        }
        else
        {
            if (previous != nullptr)
                return; // one crossfade at a time: the next block tries again

            auto* engine = handover.take (slot);

            if (engine == nullptr)
                return; // not replaced yet after its last use: the next block tries again

            // The generation is read afresh: if the slot went from 5 to 6 after the look above and
            // a matching engine is already here, 6 equals 6 and it is accepted.
            if (engine->generation != slotGeneration[(size_t) slot].load (std::memory_order_acquire)
                || engine->processingRate != processingSampleRate)
            {
                handover.retire (engine); // made before the slot or the rate changed; a fresh one follows
                return;
            }

            installEngine (engine, slot, true);
        }
    }

    // Comes after any needed load, so the bypass is not lifted while the new response is still
    // awaited. A bypass changed by hand later stands until another choice or response is applied.
    const bool bypass = want == noCab;

    if (bypassParameter != nullptr && bypassParameter->get() != bypass)
        bypassParameter->setValueNotifyingHost (bypass ? 1.0f : 0.0f);

    irGainCompensation.store (compensationFor (want), std::memory_order_relaxed);
    appliedChoice.store (want, std::memory_order_release);
}

//==============================================================================
void CabProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    processingSampleRate = sampleRate;
    preparedBlockSize = juce::jmax (1, maximumBlockSize);
    endCrossfade();

    // Applied before the base prepares its mixer, so a start without a cabinet begins bypassed, not crossfading.
    applyPendingChoice (true);

    TessikProcessorModuleBase::prepareToPlay (sampleRate, maximumBlockSize);

    // The sounding response is rebuilt when the rate changed; the background thread rebuilds the others.
    if (current != nullptr && current->processingRate != sampleRate)
    {
        const std::lock_guard<std::mutex> lock (slotMutex);
        installEngine (makeEngineLocked (loadedSlot, sampleRate).release(), loadedSlot, false);
    }

    // Stored before hurry, so that the woken thread already builds for the new rate.
    engineRate.store (sampleRate, std::memory_order_release);
    if (preparationThread != nullptr)
        preparationThread->hurry(); // every waiting response is for the old rate
    // A 50 ms ramp: 2400 samples at 48000 Hz.
    crossfade.reset (sampleRate, 0.05);
    fadingOut.setSize (2, preparedBlockSize);
    reset();

    // Needed when the choice stayed the same: applyPendingChoice then returned early with the
    // factor of the old rate still stored.
    irGainCompensation.store (compensationFor (appliedChoice.load()), std::memory_order_relaxed);
}

void CabProcessor::releaseResources()
{
    reset();
}

// Also called on the audio thread by processWithBypassChecks, so the outgoing engine is handed
// back and not deleted here. A running crossfade is cut short.
void CabProcessor::reset()
{
    endCrossfade();

    if (current != nullptr)
        current->convolver->reset();
}

void CabProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Runs outside the bypass wrapper because the wrapper skips its callback while bypassed; from
    // in there, a new choice could not lift the bypass.
    applyPendingChoice (false);

    processWithBypassChecks (EffectType::Insert, buffer, [this] (juce::AudioBuffer<float>& b) { processConvolution (b); });
}

void CabProcessor::processConvolution (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());

    // Without an engine the input passes unchanged, and the trim is not applied either.
    if (current == nullptr || preparedBlockSize <= 0 || numSamples == 0 || numChannels == 0)
        return;

    float* left = buffer.getWritePointer (0);
    float* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    // A crossfade mixes in the outgoing engine's output, which needs room of up to preparedBlockSize samples.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        // With 512 prepared, a buffer of 1200 samples is done as 512, 512 and 176.
        const auto length = juce::jmin (preparedBlockSize, numSamples - start);
        float* l = left + start;
        float* r = right != nullptr ? right + start : nullptr;

        if (previous != nullptr)
        {
            float* oldL = fadingOut.getWritePointer (0);
            float* oldR = r != nullptr ? fadingOut.getWritePointer (1) : nullptr;
            // The outgoing engine goes first, because the current one writes its result over the
            // input that both need.
            previous->convolver->process (l, r, oldL, oldR, (size_t) length);
            current->convolver->process (l, r, l, r, (size_t) length);

            for (int i = 0; i < length; ++i)
            {
                // One step per sample serves both channels, and the weights add up to 1: at 0.25,
                // a quarter of the old and three quarters of the new.
                const auto outgoing = crossfade.getNextValue();
                l[i] = l[i] * (1.0f - outgoing) + oldL[i] * outgoing;

                if (r != nullptr)
                    r[i] = r[i] * (1.0f - outgoing) + oldR[i] * outgoing;
            }

            if (! crossfade.isSmoothing())
                endCrossfade();
        }
        else
        {
            current->convolver->process (l, r, l, r, (size_t) length);
        }
    }

    // Applied after the mix, so during a crossfade one compensation factor covers both engines.
    buffer.applyGain (trimGain.load (std::memory_order_relaxed) * irGainCompensation.load (std::memory_order_relaxed));
}

juce::AudioProcessorEditor* CabProcessor::createEditor()
{
    return new CabProcessorEditor (*this);
}
