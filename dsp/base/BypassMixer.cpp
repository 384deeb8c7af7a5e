/*
 * Crossfades between the processed (wet) signal and a stored copy of the unprocessed (dry) one.
 * For each block, pushDrySamples() queues the dry input in a ring buffer, then mixWetSamples()
 * scales the wet block and adds the same number of queued samples back, so the two calls have to
 * alternate with equal lengths. Changes of the wet proportion travel through the atomic
 * pendingMix: applyPendingMix() collects it and update() turns it into the two ramp targets. The
 * ring has no room until prepare() has run.
 */
#include "dsp/base/BypassMixer.h"

namespace qv
{

template <typename SampleType>
BypassMixer<SampleType>::BypassMixer (juce::AudioParameterBool* bypassParameter)
    : BypassMixer (0, bypassParameter)
{
}

// With no parameter attached nothing is pending, so applyPendingMix() does nothing and update()
// alone sets the targets from the default mix of 1, fully wet.
template <typename SampleType>
BypassMixer<SampleType>::BypassMixer (int maxWetLatencyIn, juce::AudioParameterBool* bypassParameter)
    : dryDelayLine (juce::jmax (0, maxWetLatencyIn)),
      fifo (0),
      maxWetLatency (juce::jmax (0, maxWetLatencyIn))
{
    dryDelayLine.setDelay (0);
    attachBypassParameter (bypassParameter);
    applyPendingMix();
    update();

    dryVolume.reset (sampleRate, smoothingTime);
    wetVolume.reset (sampleRate, smoothingTime);
    dryDelayLine.reset();
    // Zero channels until prepare(): a block that has a channel is refused by pushDrySamples().
    updateBufferChannelCount (0);
}

// The attached parameter must still exist here, because the listener is removed from it.
template <typename SampleType>
BypassMixer<SampleType>::~BypassMixer()
{
    if (attachedParameter != nullptr)
        attachedParameter->removeListener (this);
}

// Passing null only detaches: the mix then stays where it last stood.
template <typename SampleType>
void BypassMixer<SampleType>::attachBypassParameter (juce::AudioParameterBool* parameter)
{
    if (attachedParameter != nullptr)
        attachedParameter->removeListener (this);

    attachedParameter = parameter;

    if (attachedParameter != nullptr)
    {
        attachedParameter->addListener (this);
        // Start from the parameter's present state, so that a module created bypassed stays silent
        // (or dry) instead of fading in.
        pendingMix.store (attachedParameter->get() ? 0.0f : 1.0f);
    }
}

template <typename SampleType>
void BypassMixer<SampleType>::prepare (const juce::dsp::ProcessSpec& spec)
{
    jassert (spec.sampleRate > 0);

    sampleRate = spec.sampleRate;
    dryDelayLine.prepare (spec);
    bufferDry.setSize ((int) spec.numChannels, (int) spec.maximumBlockSize, false, true, true);
    bufferDry.clear();
    applyPendingMix();
    update();
    // Comes last because it also rounds the storage up to the ring's size: a maximum block of 480
    // samples gets 512 slots.
    reset();
}

template <typename SampleType>
void BypassMixer<SampleType>::reset()
{
    // The targets must be settled before the ramps are reset: SmoothedValue::reset() jumps to the
    // target it holds, so a change applied afterwards would be heard as a crossfade.
    applyPendingMix();
    update();

    // SmoothedValue counts floor(rate * seconds) steps, which is the ramp length we want.
    dryVolume.reset (sampleRate, smoothingTime);
    wetVolume.reset (sampleRate, smoothingTime);
    dryDelayLine.reset();
    updateBufferChannelCount (bufferDry.getNumChannels());
}

template <typename SampleType>
void BypassMixer<SampleType>::updateBufferChannelCount (int numChannels)
{
    numChannels = juce::jmax (0, numChannels);
    // SingleThreadedAbstractFifo wraps its positions correctly only for power-of-two sizes. A size
    // that already is one stays as it is, so repeated calls do not grow the buffer.
    const auto size = juce::nextPowerOfTwo (bufferDry.getNumSamples());
    // A new FIFO starts empty, so dry samples not yet mixed are dropped even when the storage
    // below is kept.
    fifo = juce::SingleThreadedAbstractFifo (size);

    if (size != bufferDry.getNumSamples() || numChannels != bufferDry.getNumChannels())
    {
        bufferDry.setSize (numChannels, size, false, true, true);
        bufferDry.clear();
    }
}

template <typename SampleType>
void BypassMixer<SampleType>::pushDrySamples (juce::dsp::AudioBlock<const SampleType> drySamples)
{
    applyPendingMix();

    // Free space counts, not total size: with 512 slots and 480 samples still unread, only 32 fit.
    // A block is taken whole or not at all.
    if (drySamples.getNumChannels() > (size_t) bufferDry.getNumChannels()
        || drySamples.getNumSamples() > (size_t) fifo.getRemainingSpace())
    {
        // No logging here: this runs on the audio thread. The refusal is counted instead, and the
        // following mixWetSamples() adds no dry part for the missing samples.
        refusedDryBlocks.fetch_add (1, std::memory_order_relaxed);
        return;
    }

    size_t offset = 0;

    // A write that passes the end of the ring comes as two ranges. With 512 slots and the write
    // position at 480, a block of 480 fills 480..511 (32 samples) and then 0..447 (448 samples);
    // offset tracks how much of the input is used.
    for (const auto& range : fifo.write ((int) drySamples.getNumSamples()))
    {
        if (range.getLength() == 0)
            continue;

        auto block = juce::dsp::AudioBlock<SampleType> (bufferDry)
                         .getSubsetChannelBlock (0, drySamples.getNumChannels())
                         .getSubBlock ((size_t) range.getStart(), (size_t) range.getLength());

        auto inputBlock = drySamples.getSubBlock (offset, (size_t) range.getLength());

        // A mixer built for zero latency needs no delay, so it copies. Otherwise the delay line
        // carries its state from one range to the next, and the wrap leaves no gap in the dry
        // signal.
        if (maxWetLatency == 0)
            block.copyFrom (inputBlock);
        else
            dryDelayLine.process (juce::dsp::ProcessContextNonReplacing<SampleType> (inputBlock, block));

        offset += (size_t) range.getLength();
    }
}

template <typename SampleType>
void BypassMixer<SampleType>::mixWetSamples (juce::dsp::AudioBlock<SampleType> inOutBlock)
{
    applyPendingMix();
    inOutBlock.multiplyBy (wetVolume);

    const auto numChannels = juce::jmin (inOutBlock.getNumChannels(), (size_t) bufferDry.getNumChannels());
    size_t offset = 0;

    for (const auto& range : fifo.read ((int) inOutBlock.getNumSamples()))
    {
        if (range.getLength() == 0)
            continue;

        auto block = juce::dsp::AudioBlock<SampleType> (bufferDry)
                         .getSubsetChannelBlock (0, numChannels)
                         .getSubBlock ((size_t) range.getStart(), (size_t) range.getLength());
        // Scaling in place is fine because these slots have just been read and are not used again.
        // The ramp moves on from range to range, so the crossfade continues across the wrap.
        block.multiplyBy (dryVolume);
        inOutBlock.getSubsetChannelBlock (0, numChannels).getSubBlock (offset).add (block);

        offset += (size_t) range.getLength();
    }
}

template <typename SampleType>
bool BypassMixer<SampleType>::isSmoothing()
{
    // Without this, a bypass change that has just arrived would still be reported as no crossfade.
    applyPendingMix();
    return dryVolume.isSmoothing() || wetVolume.isSmoothing();
}

template <typename SampleType>
void BypassMixer<SampleType>::setMixingRule (juce::dsp::DryWetMixingRule newRule)
{
    // The rule is stored first; publishing the present mix again then makes the audio thread run
    // update(), which reads that rule.
    mixingRule.store (newRule);
    pendingMix.store ((float) mix);
}

template <typename SampleType>
void BypassMixer<SampleType>::setWetMixProportion (SampleType newWetMixProportion)
{
    // The limit also protects the signalling: a negative proportion would read as nothing pending.
    pendingMix.store ((float) juce::jlimit (SampleType (0), SampleType (1), newWetMixProportion));
}

template <typename SampleType>
void BypassMixer<SampleType>::setWetLatency (SampleType wetLatencyInSamples)
{
    // Has an effect only if the mixer was built with a latency above 0, since pushDrySamples()
    // otherwise goes round the delay line.
    dryDelayLine.setDelay (wetLatencyInSamples);
}

template <typename SampleType>
void BypassMixer<SampleType>::setSmoothingTime (double seconds)
{
    smoothingTime = juce::jmax (0.0, seconds);
}

template <typename SampleType>
void BypassMixer<SampleType>::parameterValueChanged (int, float newValue)
{
    // Runs on whichever thread changed the parameter: only publish, the audio thread retargets.
    pendingMix.store (newValue < 0.5f ? 1.0f : 0.0f);
}

template <typename SampleType>
void BypassMixer<SampleType>::applyPendingMix() noexcept
{
    // Reading and clearing in one atomic step means a value published in between cannot be lost.
    // Several changes between two blocks collapse into the last one.
    const auto pending = pendingMix.exchange (-1.0f);

    if (pending >= 0.0f)
    {
        mix = (SampleType) pending;
        update();
    }
}

template <typename SampleType>
void BypassMixer<SampleType>::update() noexcept
{
    using Rule = juce::dsp::DryWetMixingRule;
    constexpr auto halfPi = 0.5 * juce::MathConstants<double>::pi;
    const auto one = SampleType (1);
    SampleType dryValue, wetValue;

    // The rules differ in level on the way, not at the dry end. At mix 0.5 both gains are 1 for
    // balanced, 0.5 for linear and sin6dB, about 0.707 for the 3 dB rules and about 0.595 for the
    // 4.5 dB ones.
    switch (mixingRule.load())
    {
        case Rule::balanced:
            dryValue = SampleType (2) * juce::jmin (SampleType (0.5), one - mix);
            wetValue = SampleType (2) * juce::jmin (SampleType (0.5), mix);
            break;
        case Rule::linear:
            dryValue = one - mix;
            wetValue = mix;
            break;
        case Rule::sin3dB:
            dryValue = (SampleType) std::sin (halfPi * (1.0 - (double) mix));
            wetValue = (SampleType) std::sin (halfPi * (double) mix);
            break;
        case Rule::sin4p5dB:
            dryValue = (SampleType) std::pow (std::sin (halfPi * (1.0 - (double) mix)), 1.5);
            wetValue = (SampleType) std::pow (std::sin (halfPi * (double) mix), 1.5);
            break;
        case Rule::sin6dB:
            dryValue = (SampleType) std::pow (std::sin (halfPi * (1.0 - (double) mix)), 2.0);
            wetValue = (SampleType) std::pow (std::sin (halfPi * (double) mix), 2.0);
            break;
        case Rule::squareRoot3dB:
            dryValue = std::sqrt (one - mix);
            wetValue = std::sqrt (mix);
            break;
        case Rule::squareRoot4p5dB:
            dryValue = (SampleType) std::pow (std::sqrt (1.0 - (double) mix), 1.5);
            wetValue = (SampleType) std::pow (std::sqrt ((double) mix), 1.5);
            break;
        default:
            dryValue = juce::jmin (SampleType (0.5), one - mix);
            wetValue = juce::jmin (SampleType (0.5), mix);
            break;
    }

    // A new target starts a full-length ramp from the current gain, so switching back halfway
    // through a fade does not jump. An unchanged target leaves a running ramp alone.
    dryVolume.setTargetValue (dryValue);
    wetVolume.setTargetValue (wetValue);
}

// The member bodies are visible only here, so another sample type needs its own instantiation to
// link.
template class BypassMixer<float>;
template class BypassMixer<double>;

} // namespace qv
