// The audio path of the family processor: prepare, the block orchestration and the power crossfade.
#include "ToneDialProcessorBase.h"

#include "dsp/amp/AmpProcessor.h"
#include "dsp/cab/CabProcessor.h"
#include "dsp/cab/CustomImpulseResponse.h"
#include "dsp/ostrel/Ostrel1Processor.h"
#include "modules/QV_core/practice/PracticeBlockTail.h"
#include "modules/QV_core/processor/HostRules.h"
#include "modules/QV_core/processor/MessageThreadCall.h"

namespace
{
// Copies the processed working buffer into a host-shaped buffer. A one-channel destination takes channel 0
// only: the working buffer's second channel carries nothing the host asked for then.
void copyToHostShape (juce::AudioBuffer<float>& work, juce::AudioBuffer<float>& destination, int numSamples)
{
    juce::AudioBuffer<float> source (work.getArrayOfWritePointers(),
                                     destination.getNumChannels() == 1 ? 1 : work.getNumChannels(), numSamples);
    if (work.hasBeenCleared())
        source.clear();
    copyBufferForAllChannelConfigsFromTo (source, destination);
}

// True when every sample is a finite number: x - x is 0 for those and NaN for NaN and the infinities.
bool isFinite (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (buffer.hasBeenCleared())
        return true;

    float sum = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* data = buffer.getReadPointer (ch);

        for (int i = 0; i < numSamples; ++i)
            sum += data[i] - data[i];
    }

    return sum == 0.0f;
}

// The rates the signal chain is built for; the same range a user's impulse response may have. Outside it the
// resamplers and models would hang, exhaust memory or play at the wrong level.
bool isUsableSampleRate (double rate) noexcept
{
    return std::isfinite (rate) && rate >= qv::CustomIrLimits::minSampleRate && rate <= qv::CustomIrLimits::maxSampleRate;
}

void replaceNonFinite (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);

        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (data[i]))
                data[i] = 0.0f;
    }
}
} // namespace

void ToneDialProcessorBase::clearSignalChainState() noexcept
{
    monoGate.reset();
    stereoGate.reset();

    for (auto* module : { static_cast<juce::AudioProcessor*> (ampProcessor), static_cast<juce::AudioProcessor*> (cabProcessor),
                          static_cast<juce::AudioProcessor*> (ostrelProcessor) })
        if (module != nullptr)
            module->reset();
}

bool ToneDialProcessorBase::rateMatches (double rate, double row) noexcept
{
    return std::abs (rate - row) < 0.0001;
}

int ToneDialProcessorBase::calculateToneDialLatency()
{
    const auto rate = processSpec.sampleRate;
    if (rateMatches (rate, 44100.0) || rateMatches (rate, 48000.0))
        return 8;
    if (rateMatches (rate, 88200.0))
        return 12;
    if (rateMatches (rate, 176400.0))
        return 18;
    if (rateMatches (rate, 192000.0))
        return 20;
    return 0;
}

void ToneDialProcessorBase::setToneDialLatency()
{
    const auto latency = calculateToneDialLatency();
    setLatencySamples (latency);
    latencyDelay.prepare (maxLatencySamples, (int) processSpec.numChannels);
    latencyDelay.setDelay ((float) latency);
}

void ToneDialProcessorBase::setCabIrValue (int value)
{
    juce::Logger::writeToLog ("Setting cabIrValue to " + juce::String (value));
    cabIrValue.store (value);
}

//==============================================================================
void ToneDialProcessorBase::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // Prepared where the graph's rebuilds run, so the rendering order is complete when the host gets control back.
    qv::callOnMessageThread ([&] { prepareExclusively (sampleRate, samplesPerBlock); });
}

void ToneDialProcessorBase::prepareExclusively (double sampleRate, int samplesPerBlock)
{
    juce::Logger::writeToLog ("entering prepareToPlay (base tonedial)");
    const juce::ScopedLock lock (stateLock);

    if (! isUsableSampleRate (sampleRate))
    {
        // Nothing is touched: the modules keep what they had, and the audio thread plays silence until a
        // prepare at a usable rate.
        processingPrepared = false;
        juce::Logger::writeToLog ("prepareToPlay refused the sample rate " + juce::String (sampleRate) + " Hz: usable rates are "
                                  + juce::String (qv::CustomIrLimits::minSampleRate) + " to "
                                  + juce::String (qv::CustomIrLimits::maxSampleRate) + " Hz; the output is silent until one arrives");
        return;
    }

    samplesPerBlock = juce::jmax (1, samplesPerBlock);
    setupSpec (sampleRate, (juce::uint32) samplesPerBlock, (juce::uint32) juce::jmax (1, getMaxChannels()));

    const auto channels = (int) processSpec.numChannels;
    // Sized for the largest shape a block can take here, so the block path never allocates.
    workBuffer.buffer.setSize (juce::jmax (2, channels), samplesPerBlock, false, true, true);
    crossfadeBuffer.buffer.setSize (juce::jmax (2, channels), samplesPerBlock, false, true, true);
    metronomeBuffer.setBufferConfig (samplesPerBlock, juce::jmax (2, channels));

    const auto rampLength = (int) std::floor (0.2 * sampleRate);
    for (auto* smoother : { &powerDryGain, &powerWetGain })
        smoother->reset (rampLength);

    // A run that starts with the power off starts silent-processed: straight in the off state.
    const bool powerOn = powerParam->load() >= 0.5f;
    powerDryGain.setCurrentAndTargetValue (powerOn ? 0.0f : 1.0f);
    powerWetGain.setCurrentAndTargetValue (powerOn ? 1.0f : 0.0f);

    const auto latency = calculateToneDialLatency();
    setLatencySamples (latency);
    latencyDelay.prepare (maxLatencySamples, (int) processSpec.numChannels);
    latencyDelay.setDelay ((float) latency);

    monoGate.prepare (sampleRate, 1);
    stereoGate.prepare (sampleRate, (int) processSpec.numChannels);

    // A run starts as after a long silence, as the modules that pause in it do.
    silenceHold = juce::jmax (1, (int) std::round (silenceHoldSeconds * sampleRate));
    silenceEdges.assign ((size_t) (2 * (samplesPerBlock / silenceHold + 2)), 0);
    silentFor = silenceHold;
    inputSilent = true;
    inputIsSilent.store (true);

    inputMeter.prepare (processSpec);
    postGateMeter.prepare (processSpec);
    outputMeter.prepare (processSpec);

    lastInputVolumeDb = inputVolumeParam->load();
    lastOutputVolumeDb = outputVolumeParam->load();

    appliedCabIrValue.store (cabIrValue.load());
    if (cabProcessor != nullptr)
        cabProcessor->setSelectedImpulseResponse (cabIrValue.load(), true);

    refreshUltraQualityMode();
    if (ampProcessor != nullptr)
        ampProcessor->setUnidialParam (ampGainParam->load() * 0.1f, true);

    rewireExclusively();
    processorGraph->graph.prepareToPlay (sampleRate, samplesPerBlock);

    tuner.prepare (sampleRate);

    if (wrapperType == wrapperType_Standalone)
    {
        // After the rewire, which set the channel count of the next take: a running take recorded at another
        // rate or channel count ends here rather than go on at the new one.
        recorder.audioRestarting (processSpec.sampleRate);
        metronome.setup (processSpec.sampleRate, samplesPerBlock);
    }

    processingPrepared = true;
}

void ToneDialProcessorBase::readTempo()
{
    if (wrapperType == wrapperType_Standalone)
    {
        const auto bpm = metronome.getBpm();
        if (bpm != (int) tempoBpm.load())
            tempoBpm.store ((double) bpm);
        return;
    }

    if (auto* hostPlayHead = getPlayHead())
    {
        if (const auto position = hostPlayHead->getPosition())
        {
            const auto bpm = position->getBpm().orFallback (120.0);
            const auto current = tempoBpm.load();
            if (std::isnan (bpm) || bpm < current || bpm > current)
                tempoBpm.store (bpm);
        }
    }
}

void ToneDialProcessorBase::processPowerOff (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto channels = juce::jmin (buffer.getNumChannels(), (int) processSpec.numChannels);

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch); // also marks the buffer as holding audio
        latencyDelay.process (data, numSamples, ch);
    }

    if (const auto counts = getChannelCounts(); counts.inputs == 1 && counts.outputs == 2 && numSamples > 0)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
}

void ToneDialProcessorBase::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const auto n = buffer.getNumSamples();
    if (n == 0)
        return;

    if (! processingPrepared.load())
    {
        // The latency line has no memory before a prepare.
        buffer.clear();
        return;
    }

    for (int ch = getChannelCounts().inputs; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, n);

    // As on every other path, non-finite input counts as silence: played through, it would also sit in the
    // latency line and come out again after the bypass ends.
    if (! isFinite (buffer, n))
        replaceNonFinite (buffer, n);

    processPowerOff (buffer);
}

void ToneDialProcessorBase::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto n = buffer.getNumSamples();
    const auto maxBlock = (int) processSpec.maximumBlockSize;

    if (n <= maxBlock || maxBlock <= 0)
    {
        processPiece (buffer, midi);
        return;
    }

    // A host that breaks its own block-size promise: every stage is prepared for maxBlock samples, so the
    // block is processed in pieces of that size. The views refer to the host's channels (up to 32 of them
    // without allocating); the graph passes the MIDI on in the first piece and leaves the buffer empty.
    const auto numChannels = buffer.getNumChannels();
    auto* const* channels = buffer.getArrayOfWritePointers();
    for (int start = 0; start < n; start += maxBlock)
    {
        juce::AudioBuffer<float> piece (channels, numChannels, start, juce::jmin (maxBlock, n - start));
        processPiece (piece, midi);
    }
}

void ToneDialProcessorBase::processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto n = buffer.getNumSamples();
    const auto counts = getChannelCounts();
    const auto numInputs = counts.inputs;
    const auto numOutputs = counts.outputs;

    if (n == 0)
        return;

    if (! processingPrepared.load() || numInputs == 0 || numOutputs == 0 || n > (int) processSpec.maximumBlockSize
        || awaitingRebuild.load())
    {
        // A block before any preparation (or after a refused rate, or released resources), nothing to
        // process, or a graph whose rendering order is not yet rebuilt for its modules' new layouts: silence,
        // never stale data.
        buffer.clear();
        return;
    }

    for (int ch = numInputs; ch < numOutputs && ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, n);

    // A host (or a plug-in before this one) may hand over NaN or infinite samples. Played through, one of
    // them leaves the gates', meters' and lines' state non-finite for good: such samples count as silence.
    if (! isFinite (buffer, n))
        replaceNonFinite (buffer, n);

    const bool powerOn = powerParam->load() >= 0.5f;
    if (! powerOn && powerWetGain.getCurrentValue() <= 0.0f)
    {
        processPowerOff (buffer);
        return;
    }

    readTempo();

    // The working copy of the input, shaped by the channel configuration.
    const auto config = getChannelConfig (counts, getIsMono());
    workBuffer.setBufferConfig (n, config == Mono ? 1 : 2);
    auto& work = workBuffer.buffer;
    const auto minus6dB = std::pow (10.0f, -0.3f);

    if (numInputs >= 2 && (config == MonoToStereo || numOutputs == 1))
    {
        // Two inputs folded to mono at -6 dB. The host buffer stays as it came, so the dry side of a power
        // fade has the same level as the power-off path.
        work.copyFrom (0, 0, buffer.getReadPointer (0), n, minus6dB);
        work.addFrom (0, 0, buffer.getReadPointer (1), n, minus6dB);
    }
    else
    {
        workBuffer.copyAdaptiveFrom (buffer);
    }

    // The dry signal, delayed by the reported latency, always runs through the delay line, so a power
    // fade meets the power-off path without a jump or stale samples.
    for (int ch = 0; ch < juce::jmin (buffer.getNumChannels(), (int) processSpec.numChannels); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        latencyDelay.process (data, n, ch);
    }

    // One input widened to two outputs: the dry side carries the input on both, as the power-off path does.
    if (numInputs == 1 && buffer.getNumChannels() >= 2)
        buffer.copyFrom (1, 0, buffer, 0, 0, n);

    tuner.addData (work);

    const auto inputDb = inputVolumeParam->load();
    work.applyGainRamp (0, n, decibelsToGain (lastInputVolumeDb), decibelsToGain (inputDb));
    lastInputVolumeDb = inputDb;

    juce::dsp::AudioBlock<float> workBlock (work.getArrayOfWritePointers(), (size_t) work.getNumChannels(), (size_t) n);
    inputMeter.analyseBlock (workBlock);
    // Modules that pause in silence are told where in the block the input turns silent or sounds again, so
    // that they fade out and wake at the same samples whatever the host's block size. (Told once per block
    // that the whole block was silent, they began their fade up to a block after the sound stopped, and ran
    // on silence before a note in its block: an export at a buffer of 8,192 differed from one at 1,024 by up
    // to -63 dB re peak after each note.)
    findSilenceEdges (work, n);

    if (gateEnableParam->load() > 0.5f)
    {
        const auto threshold = gateThresholdParam->load();
        if (threshold < lastGateThreshold || threshold > lastGateThreshold)
        {
            monoGate.setThreshold (threshold);
            stereoGate.setThreshold (threshold);
            lastGateThreshold = threshold;
        }

        if (work.getNumChannels() == 1)
            monoGate.process (work.getArrayOfWritePointers(), 1, n);
        else
            stereoGate.process (work.getArrayOfWritePointers(), juce::jmin (work.getNumChannels(), stereoGate.getNumChannels()), n);
    }

    postGateMeter.analyseBlock (workBlock);

    const auto requestedCab = cabIrValue.load();
    if (appliedCabIrValue.load() != requestedCab)
    {
        appliedCabIrValue.store (requestedCab);
        if (cabProcessor != nullptr)
            cabProcessor->setSelectedImpulseResponse (requestedCab, false);
    }

    processGraphBetweenSilenceEdges (work, midi, n);

    // A filter or line that went non-finite (a host's NaN input, or a setting no module may be given) would
    // keep the output so for as long as audio runs: the chain starts clean, and this block is silent.
    if (! isFinite (work, n))
    {
        clearSignalChainState();
        work.clear();
    }

    const auto outputDb = outputVolumeParam->load();
    work.applyGainRamp (0, n, decibelsToGain (lastOutputVolumeDb), decibelsToGain (outputDb));
    lastOutputVolumeDb = outputDb;

    if (! powerOn || powerWetGain.getCurrentValue() < 1.0f)
    {
        crossfadeBuffer.setBufferConfig (n, buffer.getNumChannels());
        copyToHostShape (work, crossfadeBuffer.buffer, n);
        crossFadeBuffers (buffer, crossfadeBuffer.buffer, ! powerOn);
    }
    else
    {
        copyToHostShape (work, buffer, n);
    }

    if (qv::HostRules::isLogic (qv::HostRules::detectedHost()) && config == MonoToStereo)
        buffer.applyGain (std::pow (10.0f, 0.15f));

    juce::dsp::AudioBlock<float> hostBlock (buffer.getArrayOfWritePointers(), (size_t) buffer.getNumChannels(), (size_t) n);
    outputMeter.analyseBlock (hostBlock);

    // Standalone only: the recorder takes the output before the metronome's clicks are added.
    if (wrapperType == wrapperType_Standalone)
        qv::recordThenMixClicks (recorder, metronome, metronomeBuffer, buffer);
}

void ToneDialProcessorBase::findSilenceEdges (const juce::AudioBuffer<float>& input, int numSamples) noexcept
{
    constexpr float silenceThreshold = 1.1920929e-7f;
    const float* channels[2] = { input.getReadPointer (0), input.getReadPointer (input.getNumChannels() > 1 ? 1 : 0) };
    inputSilentAtStart = inputSilent;
    numSilenceEdges = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        if (std::abs (channels[0][i]) >= silenceThreshold || std::abs (channels[1][i]) >= silenceThreshold)
            silentFor = 0;
        else if (silentFor < silenceHold)
            ++silentFor;

        const bool silentHere = silentFor >= silenceHold;
        if (silentHere != inputSilent && numSilenceEdges < (int) silenceEdges.size())
        {
            silenceEdges[(size_t) numSilenceEdges++] = i;
            inputSilent = silentHere;
        }
    }
}

void ToneDialProcessorBase::processGraphBetweenSilenceEdges (juce::AudioBuffer<float>& work, juce::MidiBuffer& midi, int numSamples)
{
    // The graph passes the MIDI on in the first stretch and leaves the buffer empty for the others.
    auto* const* channels = work.getArrayOfWritePointers();
    bool silent = inputSilentAtStart;

    for (int edge = 0, start = 0; start < numSamples; ++edge, silent = ! silent)
    {
        const int end = edge < numSilenceEdges ? silenceEdges[(size_t) edge] : numSamples;
        if (end <= start)
            continue;

        inputIsSilent.store (silent);
        if (end - start == numSamples)
        {
            processorGraph->graph.processBlock (work, midi);
        }
        else
        {
            juce::AudioBuffer<float> stretch (channels, work.getNumChannels(), start, end - start);
            processorGraph->graph.processBlock (stretch, midi);
        }
        start = end;
    }
}

void ToneDialProcessorBase::crossFadeBuffers (juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& wet, bool fadeToOff)
{
    auto* watched = &powerWetGain;

    if (fadeToOff)
    {
        if (powerWetGain.getTargetValue() > 0.0f)
        {
            powerDryGain.setTargetValue (1.0f);
            powerWetGain.setTargetValue (0.0f);
        }
        watched = &powerDryGain;
    }
    else if (powerDryGain.getTargetValue() > 0.0f)
    {
        powerDryGain.setTargetValue (0.0f);
        powerWetGain.setTargetValue (1.0f);
    }

    if (watched->getCurrentValue() >= 1.0f)
        return;

    const auto numSamples = dry.getNumSamples();
    powerDryGain.applyGain (dry, numSamples);
    powerWetGain.applyGain (wet, numSamples);

    if (! wet.hasBeenCleared())
        for (int ch = 0; ch < dry.getNumChannels(); ++ch)
            dry.addFrom (ch, 0, wet, juce::jmin (ch, wet.getNumChannels() - 1), 0, numSamples);

    if (fadeToOff && powerDryGain.getCurrentValue() >= 1.0f && onPluginWasBypassed)
        onPluginWasBypassed();
}
