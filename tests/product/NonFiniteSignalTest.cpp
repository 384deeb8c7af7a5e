#include "AllocationCounter.h"
#include "ProcessorTestHelpers.h"

#include "dsp/amp/AmpProcessor.h"
#include "dsp/cab/CabProcessor.h"
#include "dsp/delay/MaxonDelayProcessor.h"
#include "dsp/ostrel/Ostrel1Processor.h"
#include "dsp/reverb/Wendrel93Reverb.h"

#include <functional>
#include <map>

using namespace producttest;

// A host that sends NaN or infinite samples once left the gates' state non-finite, and the plug-in silent
// (or NaN) for as long as audio ran. Such samples now count as silence, on the audio thread, without
// touching the heap, and the next clean input sounds again.
TEST (NonFiniteSignal, ABlockOfNaNOrInfiniteInputPoisonsNoLaterBlock)
{
    constexpr int blockSize = 512;

    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (bad);
        auto processor = makeProcessor (2, 2, 48000.0, blockSize);
        setParameter (*processor, "Delay-On", 1.0f);
        setParameter (*processor, "reverbOn", 1.0f);

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        int position = 0;

        auto playClean = [&] (int numBlocks)
        {
            float peak = 0.0f;
            for (int b = 0; b < numBlocks; ++b, position += blockSize)
            {
                block.clear();
                fillGuitarLike (block, position, 48000.0);
                processor->processBlock (block, midi);
                const auto blockPeak = peakOrNaN (block);
                if (! std::isfinite (blockPeak))
                    return blockPeak;
                peak = juce::jmax (peak, blockPeak);
            }
            return peak;
        };

        ASSERT_TRUE (std::isfinite (playClean (8)));

        block.clear();
        fillGuitarLike (block, position, 48000.0);
        block.setSample (0, 100, bad);
        block.setSample (1, 300, bad);

        long heapCalls = 0;
        {
            allocations::ScopedCount count;
            processor->processBlock (block, midi);
            heapCalls = count.count();
        }
        if (allocations::available) // a sanitizer's allocator is not counted
            EXPECT_EQ (heapCalls, 0);
        EXPECT_TRUE (std::isfinite (peakOrNaN (block)));

        const auto after = playClean (40);
        ASSERT_TRUE (std::isfinite (after));
        EXPECT_GT (after, 1.0e-3f);
    }
}

namespace
{
constexpr int poisonBlockSize = 512;

// Feeds a block of NaN (every third sample, zeros between) straight into a piece of the chain, behind the
// processor's back, as a damaged setting or an overflow inside it would leave its state.
juce::AudioBuffer<float> nanBlock()
{
    juce::AudioBuffer<float> poison (2, poisonBlockSize);
    poison.clear();
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < poisonBlockSize; i += 3)
            poison.setSample (ch, i, std::numeric_limits<float>::quiet_NaN());
    return poison;
}

void poisonModule (juce::AudioProcessor& module)
{
    auto poison = nanBlock();
    juce::MidiBuffer none;
    module.processBlock (poison, none);
}

void poisonGate (tdsp::NoiseGate& gate)
{
    auto poison = nanBlock();
    gate.process (poison.getArrayOfWritePointers(), gate.getNumChannels(), poisonBlockSize);
}

struct Played
{
    float peak = 0.0f; // of every block but the first, in which the chain may be cleared
    int firstNonFiniteBlock = -1;
    long heapCalls = 0;
};

// Plays the guitar-like signal through the processor (delay and reverb on) for 24 blocks.
Played playGuitar (ToneDialProcessor& processor, int numChannels)
{
    juce::AudioBuffer<float> block (numChannels, poisonBlockSize);
    juce::MidiBuffer midi;
    Played played;

    for (int b = 0; b < 24; ++b)
    {
        block.clear();
        fillGuitarLike (block, b * poisonBlockSize, 48000.0);
        {
            allocations::ScopedCount count;
            processor.processBlock (block, midi);
            played.heapCalls += count.count();
        }

        const auto blockPeak = peakOrNaN (block);
        if (! std::isfinite (blockPeak) && played.firstNonFiniteBlock < 0)
            played.firstNonFiniteBlock = b;
        if (b > 0 && std::isfinite (blockPeak))
            played.peak = juce::jmax (played.peak, blockPeak);
    }

    return played;
}

std::unique_ptr<ToneDialProcessor> makeWithEffects (int numChannels)
{
    auto processor = makeProcessor (numChannels, numChannels, 48000.0, poisonBlockSize);
    setParameter (*processor, "Delay-On", 1.0f);
    setParameter (*processor, "reverbOn", 1.0f);
    return processor;
}
} // namespace

// Whatever leaves a module's filters, lines or the gates' followers non-finite (values no module may be given,
// once restored from damaged documents), the plug-in does not stay NaN, or gated shut, for as long as audio
// runs: the chain is cleared (or the gate recovers) without touching the heap, and it sounds again from the
// next block as loud as a chain that was never poisoned. A stuck gate left NaN only in its own followers: the
// amplifier after it turns NaN input into a faint finite hiss, so the chain's output never showed it.
TEST (NonFiniteSignal, AModuleWhoseStateWentNonFiniteIsClearedAtTheNextBlock)
{
    struct Poisoned
    {
        const char* name;
        int numChannels; // the mono gate runs only where the host has one channel in and out
        std::function<void (ToneDialProcessor&)> poison;
    };

    const Poisoned table[] = {
        { "amplifier", 2, [] (ToneDialProcessor& p) { poisonModule (*p.ampProcessor); } },
        { "stereo gate", 2, [] (ToneDialProcessor& p) { poisonGate (p.stereoGate); } },
        { "mono gate", 1, [] (ToneDialProcessor& p) { poisonGate (p.monoGate); } },
        { "post equaliser", 2, [] (ToneDialProcessor& p) { poisonModule (*p.postEqProcessor); } },
        { "cabinet", 2, [] (ToneDialProcessor& p) { poisonModule (*p.cabProcessor); } },
        { "cabinet dynamics", 2, [] (ToneDialProcessor& p) { poisonModule (*p.ostrelProcessor); } },
        { "delay", 2, [] (ToneDialProcessor& p) { poisonModule (*p.delayProcessor); } },
        { "reverb", 2, [] (ToneDialProcessor& p) { poisonModule (*p.reverbProcessor); } },
    };

    // What the same signal gives through a chain nobody poisoned, per channel count.
    std::map<int, float> cleanPeak;
    for (const int channels : { 1, 2 })
    {
        auto clean = makeWithEffects (channels);
        cleanPeak[channels] = playGuitar (*clean, channels).peak;
        ASSERT_GT (cleanPeak[channels], 0.05f) << channels << " channels";
    }

    for (const auto& row : table)
    {
        SCOPED_TRACE (row.name);
        auto processor = makeWithEffects (row.numChannels);
        row.poison (*processor);

        const auto played = playGuitar (*processor, row.numChannels);
        EXPECT_EQ (played.firstNonFiniteBlock, -1) << "the first block whose output was not finite";
        if (allocations::available) // a sanitizer's allocator is not counted
            EXPECT_EQ (played.heapCalls, 0);
        EXPECT_GT (played.peak, 1.0e-3f);
        EXPECT_GT (played.peak, 0.5f * cleanPeak[row.numChannels]) << "clean: " << cleanPeak[row.numChannels];
    }
}
