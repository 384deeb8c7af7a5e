/*
 * Filters audio through seven biquads in series and keeps their coefficients in step with the
 * module state. A property change arrives in valueTreePropertyChanged(), is limited to its range
 * and stored in the band, and calculateCoefficients() leaves the result in the band's mailbox.
 * applyPendingCoefficients() moves it into the running filters, at the start of processBlock() or
 * directly from the constructor and prepareToPlay(). On/off flags bypass the mailbox and are read
 * as atomics in each block. The band index is the common key: the id table, the list of kinds and
 * the filter array must keep the same order.
 */
#include "dsp/eq/SimpleEQProcessor.h"

#include "dsp/eq/SimpleEQComponent.h"
#include "modules/QV_core/processor/DocumentValues.h"

#include <cmath>
#include <limits>

namespace qv
{

// These strings are the property names inside the module state. isAcceptableState() refuses a
// state that lacks one of them, so renaming one makes states written under the old name
// unacceptable.
const juce::Identifier SimpleEQProcessor::lowCutFreqId ("lowCutFreq");
const juce::Identifier SimpleEQProcessor::lowCutQId ("lowCutQ");
const juce::Identifier SimpleEQProcessor::lowCutOnId ("lowCutOn");
const juce::Identifier SimpleEQProcessor::lowShelfFreqId ("lowShelfFreq");
const juce::Identifier SimpleEQProcessor::lowShelfGainId ("lowShelfGain");
const juce::Identifier SimpleEQProcessor::lowShelfQId ("lowShelfQ");
const juce::Identifier SimpleEQProcessor::lowShelfOnId ("lowShelfOn");
const juce::Identifier SimpleEQProcessor::lowMidPeakFreqId ("lowMidPeakFreq");
const juce::Identifier SimpleEQProcessor::lowMidPeakGainId ("lowMidPeakGain");
const juce::Identifier SimpleEQProcessor::lowMidPeakQId ("lowMidPeakQ");
const juce::Identifier SimpleEQProcessor::lowMidPeakOnId ("lowMidPeakOn");
const juce::Identifier SimpleEQProcessor::midMidPeakFreqId ("midMidPeakFreq");
const juce::Identifier SimpleEQProcessor::midMidPeakGainId ("midMidPeakGain");
const juce::Identifier SimpleEQProcessor::midMidPeakQId ("midMidPeakQ");
const juce::Identifier SimpleEQProcessor::midMidPeakOnId ("midMidPeakOn");
const juce::Identifier SimpleEQProcessor::highMidPeakFreqId ("highMidPeakFreq");
const juce::Identifier SimpleEQProcessor::highMidPeakGainId ("highMidPeakGain");
const juce::Identifier SimpleEQProcessor::highMidPeakQId ("highMidPeakQ");
const juce::Identifier SimpleEQProcessor::highMidPeakOnId ("highMidPeakOn");
const juce::Identifier SimpleEQProcessor::highShelfFreqId ("highShelfFreq");
const juce::Identifier SimpleEQProcessor::highShelfGainId ("highShelfGain");
const juce::Identifier SimpleEQProcessor::highShelfQId ("highShelfQ");
const juce::Identifier SimpleEQProcessor::highShelfOnId ("highShelfOn");
const juce::Identifier SimpleEQProcessor::highCutFreqId ("highCutFreq");
const juce::Identifier SimpleEQProcessor::highCutQId ("highCutQ");
const juce::Identifier SimpleEQProcessor::highCutOnId ("highCutOn");

namespace
{
// The Q property is divided by this: 1 becomes 0.7071, and the cut bands' range of 0.3 to 3
// becomes about 0.21 to 2.12.
constexpr float qScale = 1.4142135f;
// decibelsToGain() returns exactly 0 at or below this level. It equals minGainDb, so the lowest
// gain setting becomes 0 and is raised to minimumFilterGain only when coefficients are computed.
constexpr float silenceDb = -100.0f;

// The lowest gain a peak or shelf is computed with: a factor of exactly 0 would divide by zero in the
// peak filter's denominator. -120 dB is silence for every practical purpose.
constexpr float minimumFilterGain = 1.0e-6f;

/** Reads a property as a finite number, as every number of a document is read; false for anything else
    (missing, text that is no number, infinities, NaN). */
bool readNumber (const juce::var& value, double& result)
{
    // The limits span all finite doubles, so no setting's own range applies here; the caller does
    // that with limitToRange(). On failure result keeps the value it came in with.
    const auto number = documentNumber (value, std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
    result = number.value_or (result);
    return number.has_value();
}
} // namespace

// The row number is the band index. The rows point at the static Identifiers, which lets
// isAcceptableState() tell settings apart by comparing addresses. Code that loops over all bands
// must test gain for null before using it.
const std::array<SimpleEQProcessor::BandIds, SimpleEQProcessor::numBands>& SimpleEQProcessor::getBandIds()
{
    // The frequency and Q ranges are those of the developer panel's knobs.
    static const std::array<BandIds, numBands> ids {
        BandIds { &lowCutFreqId, nullptr, &lowCutQId, &lowCutOnId, 0.0, 500.0, 0.3, 3.0 },
        BandIds { &lowShelfFreqId, &lowShelfGainId, &lowShelfQId, &lowShelfOnId, 20.0, 1000.0, 0.18, 5.65 },
        BandIds { &lowMidPeakFreqId, &lowMidPeakGainId, &lowMidPeakQId, &lowMidPeakOnId, 20.0, 20000.0, 0.025, 40.0 },
        BandIds { &midMidPeakFreqId, &midMidPeakGainId, &midMidPeakQId, &midMidPeakOnId, 20.0, 20000.0, 0.025, 40.0 },
        BandIds { &highMidPeakFreqId, &highMidPeakGainId, &highMidPeakQId, &highMidPeakOnId, 20.0, 20000.0, 0.025, 40.0 },
        BandIds { &highShelfFreqId, &highShelfGainId, &highShelfQId, &highShelfOnId, 1000.0, 22000.0, 0.18, 5.65 },
        BandIds { &highCutFreqId, nullptr, &highCutQId, &highCutOnId, 1000.0, 22000.0, 0.3, 3.0 },
    };

    return ids;
}

SimpleEQProcessor::SimpleEQProcessor()
    : TessikProcessorModuleBase ("SimpleEQ", 0, BusesProperties()
                                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // Every band starts with a pass-through biquad, so the shared coefficient object always holds the
    // five values that the audio thread overwrites in place.
    for (auto& band : bands)
        *band.duplicator.state = juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);

    // Ranges are registered before any value is written, so that limiting a value finds them in
    // place. Gains get -100 to 12 dB here, which is wider than the panel's knobs.
    for (const auto& ids : getBandIds())
    {
        setPropertyRange (*ids.frequency, ids.minFrequency, ids.maxFrequency);
        setPropertyRange (*ids.q, ids.minQ, ids.maxQ);

        if (ids.gain != nullptr)
            setPropertyRange (*ids.gain, minGainDb, maxGainDb);

        declareFlagProperty (*ids.on);
    }

    auto& state = moduleState;
    // A low cut at 0 Hz lets everything through, and the 0 dB gains below make the shelves and
    // peaks flat.
    state.setProperty (lowCutFreqId, 0.0, nullptr);
    state.setProperty (lowCutQId, 1.0, nullptr);

    const std::array<double, 5> frequencies { 200.0, 500.0, 1000.0, 4000.0, 8000.0 };

    // Only bands 1 to 5 have a gain, so dereferencing ids.gain is valid in this loop; the cut
    // bands are set separately. The frequency list starts at band 1, hence the offset: band 1, the
    // low shelf, takes frequencies[0], 200 Hz.
    for (size_t band = 1; band <= 5; ++band)
    {
        const auto& ids = getBandIds()[band];
        state.setProperty (*ids.frequency, frequencies[band - 1], nullptr);
        state.setProperty (*ids.gain, 0.0, nullptr);
        state.setProperty (*ids.q, 1.0, nullptr);
    }

    state.setProperty (highCutFreqId, 22000.0, nullptr);
    state.setProperty (highCutQId, 1.0, nullptr);

    for (const auto& ids : getBandIds())
        state.setProperty (*ids.on, true, nullptr);

    // Until this point every band has the default kind, peak. Coefficients must therefore be
    // computed after the kind is assigned, even if the settings themselves have not changed.
    const std::array<int, numBands> kinds { highPass, lowShelf, peak, peak, peak, highShelf, lowPass };

    for (size_t band = 0; band < numBands; ++band)
    {
        bands[band].kind = kinds[band];
        calculateCoefficients (band);
    }

    // Waiting for the lock is acceptable because no audio runs during construction, and the object
    // then starts with its real coefficients, not the pass-through ones.
    applyPendingCoefficients (true);
}

SimpleEQProcessor::~SimpleEQProcessor() = default;

void SimpleEQProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    TessikProcessorModuleBase::prepareToPlay (newSampleRate, maximumBlockSize);

    // Must be set before the coefficients are computed below, since they depend on it. A rate of
    // zero or less falls back to 44100, which avoids a division by zero in the filter formulas.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    // The duplicator creates one mono filter per prepared channel, all sharing one coefficient
    // object. processBlock() uses this count as its upper limit.
    preparedChannels = juce::jmax (2, getTotalNumInputChannels(), getTotalNumOutputChannels());

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) juce::jmax (0, maximumBlockSize), (juce::uint32) preparedChannels };

    for (auto& band : bands)
        band.duplicator.prepare (spec);

    // The same settings need new coefficients at a new rate, and the frequency limit moves too: at
    // 32000 Hz, a 22000 Hz high cut is computed at about 15997 Hz.
    for (size_t band = 0; band < numBands; ++band)
        calculateCoefficients (band);

    applyPendingCoefficients (true);
}

void SimpleEQProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Done before the bypass test, so settings changed during bypass are already in the filters
    // when processing resumes.
    applyPendingCoefficients (false);

    if (isBypassed())
        return;

    // A channel beyond the prepared count has no filter to run it. Such channels are left out of
    // the block and keep their input.
    const auto numChannels = (size_t) juce::jmin (buffer.getNumChannels(), preparedChannels);

    if (numChannels == 0)
        return;

    auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, numChannels);
    const juce::dsp::ProcessContextReplacing<float> context (block);

    // Each band works in place on the output of the one before. A relaxed load is enough, because
    // the flag does not announce any other data.
    for (auto& band : bands)
        if (band.on.load (std::memory_order_relaxed))
            band.duplicator.process (context);
}

void SimpleEQProcessor::reset()
{
    // Clears the filters' memory of past samples only; coefficients, settings and waiting
    // mailboxes stay.
    for (auto& band : bands)
        band.duplicator.reset();
}

void SimpleEQProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A listener on a value tree also hears about changes in its child trees; those are not
    // settings of this module.
    if (tree != moduleState)
        return;

    const auto& allIds = getBandIds();

    // Finds the band that owns the property and returns once it is handled. A property that
    // belongs to no band runs through the loop without effect.
    for (size_t band = 0; band < numBands; ++band)
    {
        const auto& ids = allIds[band];
        auto& filter = bands[band];
        const auto& value = tree[property];

        if (property == *ids.on)
        {
            // A removed flag, or one that is none, leaves the band as it was; "0" and "1" read as false and true.
            if (const auto on = documentFlag (value))
                filter.on.store (*on);
            return;
        }

        double number = 0.0;
        const bool isNumber = readNumber (value, number);

        // Limiting comes before the comparisons below, so they see the value that would really be
        // used. A low cut of 600 Hz becomes 500, and if the band is already at 500 nothing is
        // recomputed.
        if (isNumber)
            number = limitToRange (property, number).value_or (number);

        if (property == *ids.frequency)
        {
            // Compared as float, the type the band stores; comparing the double could report a
            // change that is lost in the conversion. A value that is no number leaves the band as
            // it was.
            if (isNumber && (float) number != filter.frequency)
            {
                filter.frequency = (float) number;
                calculateCoefficients (band);
            }
            return;
        }

        if (property == *ids.q)
        {
            // The band holds the divided Q, so the new value is divided before it is compared: a
            // property of 2 is stored as about 1.414.
            if (isNumber && (float) number / qScale != filter.q)
            {
                filter.q = (float) number / qScale;
                calculateCoefficients (band);
            }
            return;
        }

        if (ids.gain != nullptr && property == *ids.gain)
        {
            if (isNumber)
                setGainDB (band, (float) number);
            return;
        }
    }
}

void SimpleEQProcessor::setGainDB (size_t band, float dB)
{
    // The method is public, so it checks the index and rejects NaN and infinities itself instead
    // of relying on the state callback.
    if (band >= numBands || ! std::isfinite (dB))
        return;

    dB = juce::jlimit (minGainDb, maxGainDb, dB);

    // The band stores a linear factor: 0 dB gives 1, 6 dB about 1.995, -100 dB exactly 0. The
    // change test below works on this factor.
    const auto newGain = juce::Decibels::decibelsToGain (dB, silenceDb);

    if (newGain != bands[band].gain)
    {
        bands[band].gain = newGain;
        calculateCoefficients (band);
    }
}

void SimpleEQProcessor::calculateCoefficients (size_t bandIndex)
{
    if (bandIndex >= numBands)
        return;

    using Maker = juce::dsp::IIR::ArrayCoefficients<float>;
    auto& band = bands[bandIndex];

    // Keep every band computable: just below Nyquist at most, above 0 Hz wherever 0 Hz has no meaning
    // (a 0 Hz high-pass is a plain pass-through and is kept), a positive Q, a gain above 0 for the
    // makers that take its square root or divide by it.
    const auto nyquistGuard = (float) (sampleRate * 0.4999);
    // Only the high-pass may go down to 0 Hz; every other kind is held at 1 Hz or more.
    const auto minimumFrequency = band.kind == highPass ? 0.0f : 1.0f;
    // At 44100 Hz the upper limit is about 22045.6 Hz, so the default high cut of 22000 Hz passes
    // unchanged. The limited values stay local: the band keeps its setting, and a later, higher
    // sample rate can use it in full.
    const auto frequency = juce::jlimit (minimumFrequency, nyquistGuard, std::isfinite (band.frequency) ? band.frequency : 1000.0f);
    const auto q = std::isfinite (band.q) ? juce::jmax (0.01f, band.q) : 0.70710677f;
    const auto gain = std::isfinite (band.gain) ? juce::jmax (minimumFilterGain, band.gain) : 1.0f;

    std::array<float, 6> c {};

    switch (band.kind)
    {
        case highPass:  c = Maker::makeHighPass (sampleRate, frequency, q); break;
        case lowShelf:  c = Maker::makeLowShelf (sampleRate, frequency, q, gain); break;
        case peak:      c = Maker::makePeakFilter (sampleRate, frequency, q, gain); break;
        case highShelf: c = Maker::makeHighShelf (sampleRate, frequency, q, gain); break;
        case lowPass:   c = Maker::makeLowPass (sampleRate, frequency, q); break;
        default:        return;
    }

    // The makers return b0, b1, b2, a0, a1, a2, while the filter expects five values with a0
    // divided out. Returning early here or below leaves the mailbox alone, so the band goes on
    // with its last usable set.
    const auto a0 = c[3];

    if (! std::isfinite (a0) || a0 == 0.0f)
        return;

    const std::array<float, 5> normalised { c[0] / a0, c[1] / a0, c[2] / a0, c[4] / a0, c[5] / a0 };

    for (auto v : normalised)
        if (! std::isfinite (v))
            return;

    {
        // All the arithmetic is finished before the lock is taken, so it is held only for a
        // five-float copy. A set that has not been collected yet is overwritten; the audio thread
        // needs only the newest.
        const juce::SpinLock::ScopedLockType lock (band.pendingLock);
        band.pending = normalised;
        band.hasPending.store (true, std::memory_order_release);
    }
}

void SimpleEQProcessor::applyPendingCoefficients (bool waitForLock)
{
    for (auto& band : bands)
    {
        // Skips the lock when nothing is waiting, which is the usual case in a block. The acquire
        // pairs with the release store in calculateCoefficients().
        if (! band.hasPending.load (std::memory_order_acquire))
            continue;

        // Writing into the existing object avoids allocation on the audio thread and reaches every
        // channel's filter at once. Both arrays use the order b0, b1, b2, a1, a2, so a plain copy
        // fits.
        auto* target = band.duplicator.state->getRawCoefficients();

        if (waitForLock)
        {
            const juce::SpinLock::ScopedLockType lock (band.pendingLock);
            std::copy (band.pending.begin(), band.pending.end(), target);
            band.hasPending.store (false, std::memory_order_relaxed);
        }
        else
        {
            // The audio thread never waits: a set being written now is taken with the next block.
            const juce::SpinLock::ScopedTryLockType lock (band.pendingLock);

            // hasPending stays true, so the next call tries again and the set is not lost.
            if (! lock.isLocked())
                continue;

            std::copy (band.pending.begin(), band.pending.end(), target);
            // Cleared while the lock is still held. After unlocking, a new set could arrive just
            // before the flag is cleared and would then never be applied.
            band.hasPending.store (false, std::memory_order_relaxed);
        }
    }
}

std::array<float, 5> SimpleEQProcessor::getActiveCoefficients (size_t band) const
{
    // The band index is not checked and must be below numBands. A set still waiting in the mailbox
    // does not show here.
    std::array<float, 5> result {};
    const auto* raw = bands[band].duplicator.state->getRawCoefficients();
    std::copy (raw, raw + 5, result.begin());
    return result;
}

bool SimpleEQProcessor::isAcceptableState (const juce::ValueTree& candidate, juce::String& whyNot) const
{
    // A state that lacks a setting or holds one no filter can use would leave the bands with values
    // that make no sense (a 0 Hz bell, a Q of 0): keep the present settings instead. Usable values beyond
    // a setting's range are clamped to it afterwards.
    for (size_t band = 0; band < numBands; ++band)
    {
        const auto& ids = getBandIds()[band];

        // The order of this list does not matter, since the checks below recognise a setting by
        // its pointer. The null entry is the missing gain of a cut band.
        for (const auto* id : { ids.frequency, ids.gain, ids.q, ids.on })
        {
            if (id == nullptr)
                continue;

            if (! candidate.hasProperty (*id))
            {
                whyNot = "the equaliser state has no \"" + id->toString() + "\"";
                return false;
            }

            double number = 0.0;
            const auto& value = candidate[*id];

            // A flag only has to be present. One that cannot be read is ignored later by
            // valueTreePropertyChanged(), which leaves the band's switch alone.
            if (id == ids.on)
                continue;

            if (! readNumber (value, number))
            {
                whyNot = "the equaliser setting \"" + id->toString() + "\" is not a number";
                return false;
            }

            // Band 0 is the low cut, where 0 Hz means pass-through; elsewhere the frequency must
            // be above 0. Any finite gain will do. A low shelf Q of 30 is accepted here and
            // limited to 5.65 later, while a Q of 0 is refused.
            const bool usable = id == ids.frequency ? (band == 0 ? number >= 0.0 : number > 0.0)
                                : id == ids.q       ? number > 0.0
                                                    : true;

            if (! usable)
            {
                whyNot = "the equaliser setting \"" + id->toString() + "\" is out of range (" + value.toString() + ")";
                return false;
            }
        }
    }

    return true;
}

juce::AudioProcessorEditor* SimpleEQProcessor::createEditor()
{
    // Ownership passes to the caller, as JUCE expects of createEditor(), hence the plain new.
    return new SimpleEQComponent (*this);
}

} // namespace qv
