/*
 * Sets up a processor for the product tests, feeds it a synthetic signal and reads back its wiring
 * and output level. Tests build the processor first, since the other helpers act on an existing
 * one or on plain buffers. Failed checks are reported through the test framework rather than
 * thrown.
 */
#include "ProcessorTestHelpers.h"

namespace producttest
{
std::unique_ptr<ToneDialProcessor> makeProcessor (int numInputs, int numOutputs, double sampleRate, int blockSize)
{
    auto processor = std::make_unique<ToneDialProcessor>();

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (numInputs == 0 ? juce::AudioChannelSet::disabled() : juce::AudioChannelSet::canonicalChannelSet (numInputs));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numOutputs));
    EXPECT_TRUE (processor->setBusesLayout (layout));

    // Stores the rate and block size in the base class, which a direct prepareToPlay call does not
    // do by itself.
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

void setParameter (ToneDialProcessor& processor, const juce::String& id, float plainValue)
{
    auto* parameter = processor.parameters.getParameter (id);
    // A fatal failure leaves only this function, so the calling test carries on with the parameter
    // unchanged.
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

std::set<std::tuple<int, int, int, int>> connectionsByFactoryId (ToneDialProcessor& processor)
{
    auto& graph = processor.processorGraph->graph;
    auto factoryIdOf = [&graph] (juce::AudioProcessorGraph::NodeID id)
    {
        auto* node = graph.getNodeForId (id);
        // Connections whose node is gone show up as -1 instead of being dropped.
        return node != nullptr ? (int) node->properties["factoryId"] : -1;
    };

    std::set<std::tuple<int, int, int, int>> result;
    for (const auto& c : graph.getConnections())
        result.emplace (factoryIdOf (c.source.nodeID), c.source.channelIndex, factoryIdOf (c.destination.nodeID), c.destination.channelIndex);
    return result;
}

void fillGuitarLike (juce::AudioBuffer<float>& buffer, int startSample, double sampleRate, float level)
{
    // Static, so the noise runs on across calls: filling the same startSample twice gives slightly
    // different samples.
    static juce::Random random (7);
    const double fundamentals[] = { 82.41, 110.0, 146.83, 196.0 };

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto t = (double) (startSample + i) / sampleRate;
        // Time since the last pluck, restarting every 0.5 s: at t = 0.75 it is 0.25, giving an
        // envelope of exp(-1.5), about 0.22.
        const auto pluck = std::fmod (t, 0.5);
        const auto envelope = std::exp (-pluck * 6.0);
        double sample = 0.0;
        for (int note = 0; note < 4; ++note)
            for (int harmonic = 1; harmonic <= 6; ++harmonic)
                sample += std::sin (juce::MathConstants<double>::twoPi * fundamentals[note] * harmonic * t) / (harmonic * 4.0);
        const auto value = (float) (sample * envelope) * level + (random.nextFloat() - 0.5f) * 0.001f;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, i, value);
    }
}

float peakOrNaN (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto x = buffer.getSample (ch, i);
            // Checked explicitly because std::max (peak, NaN) would return peak and hide the bad
            // sample.
            if (! std::isfinite (x))
                return std::numeric_limits<float>::quiet_NaN();
            peak = std::max (peak, std::abs (x));
        }
    return peak;
}
} // namespace producttest
