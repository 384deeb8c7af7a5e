#include "dsp/cab/CabProcessor.h"

#include "dsp/cab/CabProcessorEditor.h"

#include <BinaryData.h>

const juce::Identifier CabProcessor::convolutionOutId { "convolutionOut" };

//==============================================================================
// Replaces the prepared responses the audio thread has used up. It polls, because the audio thread must
// not signal (that would mean a system call or a lock); a used-up response is replaced within a few ms.
class CabProcessor::PreparationThread : public juce::Thread
{
public:
    explicit PreparationThread (CabProcessor& ownerIn)
        : juce::Thread ("Cabinet IR preparation"), owner (ownerIn)
    {
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            owner.prepareImpulseResponses();
            wait (10);
        }
    }

private:
    CabProcessor& owner;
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
    preparationThread->stopThread (2000);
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
    auto next = counter.fetch_add (1, std::memory_order_relaxed) + 1;
    return next == 0 ? counter.fetch_add (1, std::memory_order_relaxed) + 1 : next; // 0 means "empty"
}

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

std::unique_ptr<qv::PreparedImpulseResponse> CabProcessor::makePackageLocked (int slot) const
{
    const auto& source = slots[(size_t) slot];
    const auto numSamples = source.ir.samples.getNumSamples();
    auto package = std::make_unique<qv::PreparedImpulseResponse>();

    // Both convolutions are mono and take the first channel of the response.
    for (auto& channel : package->channels)
    {
        channel.setSize (1, numSamples);
        channel.copyFrom (0, 0, source.ir.samples, 0, 0, numSamples);
    }

    package->sampleRate = source.ir.sampleRate;
    package->generation = slotGeneration[(size_t) slot].load (std::memory_order_acquire);
    package->alreadyNormalised = source.normalisedByModule;
    return package;
}

void CabProcessor::refreshPackagesLocked()
{
    handover.collectRetired();

    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto generation = slotGeneration[(size_t) slot].load (std::memory_order_acquire);

        if (generation != 0 && handover.waitingGeneration (slot) != generation)
            handover.publish (slot, makePackageLocked (slot));
    }
}

void CabProcessor::prepareImpulseResponses()
{
    const std::lock_guard<std::mutex> lock (slotMutex);
    refreshPackagesLocked();
}

//==============================================================================
void CabProcessor::setSelectedImpulseResponse (int choice, bool /*loadNow*/) noexcept
{
    requestedChoice.store (choice, std::memory_order_release);
}

bool CabProcessor::setExternalImpulseResponse (const juce::AudioBuffer<float>& ir, double sampleRate, bool)
{
    juce::Logger::writeToLog ("entering setExternalImpulseResponse at " + juce::Time::getCurrentTime().toISO8601 (true));
    juce::Logger::writeToLog ("irBuffer.getNumChannels() = " + juce::String (ir.getNumChannels()));
    juce::Logger::writeToLog ("irBuffer.getNumSamples() = " + juce::String (ir.getNumSamples()));
    juce::Logger::writeToLog ("sampleRate = " + juce::String (sampleRate));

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
        customOriginal = { copy, sampleRate };
        slots[(size_t) slotForChoice (customCab)] = { normaliseInpulseResponse (std::move (copy), sampleRate, normaliseCustomIr, false),
                                                      normaliseCustomIr };
        slotGeneration[(size_t) slotForChoice (customCab)].store (nextGeneration(), std::memory_order_release);
        refreshPackagesLocked();
    }

    juce::Logger::writeToLog ("====================================");
    return true;
}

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

void CabProcessor::setTrimDB (float trimDb)
{
    juce::Logger::writeToLog ("CabProcessor: Setting trim to " + juce::String (trimDb));
    moduleState.setProperty (convolutionOutId, (double) trimDb, nullptr);
    trimGain.store (trimDb > -100.0f ? std::pow (10.0f, trimDb / 20.0f) : 0.0f, std::memory_order_relaxed);
}

void CabProcessor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == convolutionOutId)
        setTrimDB ((float) (double) moduleState.getProperty (convolutionOutId, (double) defaultTrimDb));
}

//==============================================================================
float CabProcessor::compensationFor (int choice) const noexcept
{
    const bool normalisedByModule = (choice == customCab && normaliseCustomIr)
                                    || ((choice == modernCab || choice == vintageCab || choice == leadCab) && normaliseBuiltInIrs);

    if (normalisedByModule || processingSampleRate <= 0.0)
        return 1.0f;

    return (float) (1.0 / std::sqrt (processingSampleRate / referenceSampleRate));
}

void CabProcessor::loadPackage (qv::PreparedImpulseResponse& package, int slot) noexcept
{
    const auto trim = package.alreadyNormalised ? juce::dsp::Convolution::Trim::no : juce::dsp::Convolution::Trim::yes;
    const auto normalise = package.alreadyNormalised ? juce::dsp::Convolution::Normalise::no : juce::dsp::Convolution::Normalise::yes;

    // Moving hands the buffers' memory to the convolutions, which build and free everything on their
    // background thread; nothing is allocated or freed here.
    convolutionLeft.loadImpulseResponse (std::move (package.channels[0]), package.sampleRate,
                                         juce::dsp::Convolution::Stereo::no, trim, normalise);
    convolutionRight.loadImpulseResponse (std::move (package.channels[1]), package.sampleRate,
                                          juce::dsp::Convolution::Stereo::no, trim, normalise);
    loadedSlot = slot;
    loadedGeneration = package.generation;
}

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
            std::unique_ptr<qv::PreparedImpulseResponse> fresh;

            {
                const std::lock_guard<std::mutex> lock (slotMutex);
                fresh = makePackageLocked (slot);
            }

            loadPackage (*fresh, slot);
        }
        else
        {
            auto* package = handover.take (slot);

            if (package == nullptr)
                return; // not replaced yet after its last use: the next block tries again

            if (package->generation != slotGeneration[(size_t) slot].load (std::memory_order_acquire))
            {
                handover.retire (package); // made before the slot changed; a fresh one follows
                return;
            }

            loadPackage (*package, slot);
            handover.retire (package);
        }
    }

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

    // Applied before the base prepares its mixer, so a start without a cabinet begins bypassed, not crossfading.
    applyPendingChoice (true);

    TessikProcessorModuleBase::prepareToPlay (sampleRate, maximumBlockSize);

    // Preparing builds the convolution engines for the response loaded last, at this rate, right here.
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) preparedBlockSize, 1 };
    convolutionLeft.prepare (spec);
    convolutionRight.prepare (spec);

    irGainCompensation.store (compensationFor (appliedChoice.load()), std::memory_order_relaxed);
}

void CabProcessor::releaseResources()
{
    reset();
}

void CabProcessor::reset()
{
    convolutionLeft.reset();
    convolutionRight.reset();
}

void CabProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    applyPendingChoice (false);

    processWithBypassChecks (EffectType::Insert, buffer, [this] (juce::AudioBuffer<float>& b) { processConvolution (b); });
}

void CabProcessor::processConvolution (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    if (preparedBlockSize <= 0 || numSamples == 0)
        return;

    juce::dsp::AudioBlock<float> block (buffer);

    // The convolutions were prepared for blocks of at most preparedBlockSize samples.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const auto length = (size_t) juce::jmin (preparedBlockSize, numSamples - start);
        auto part = block.getSubBlock ((size_t) start, length);

        if (numChannels > 0)
        {
            auto left = part.getSingleChannelBlock (0);
            convolutionLeft.process (juce::dsp::ProcessContextReplacing<float> (left));
        }

        if (numChannels > 1)
        {
            auto right = part.getSingleChannelBlock (1);
            convolutionRight.process (juce::dsp::ProcessContextReplacing<float> (right));
        }
    }

    buffer.applyGain (trimGain.load (std::memory_order_relaxed) * irGainCompensation.load (std::memory_order_relaxed));
}

juce::AudioProcessorEditor* CabProcessor::createEditor()
{
    return new CabProcessorEditor (*this);
}
