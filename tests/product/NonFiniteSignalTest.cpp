#include "AllocationCounter.h"
#include "ProcessorTestHelpers.h"

#include "dsp/cab/CabProcessor.h"
#include "dsp/delay/MaxonDelayProcessor.h"
#include "dsp/ostrel/Ostrel1Processor.h"
#include "dsp/reverb/Wendrel93Reverb.h"

using namespace producttest;

// A host that sends NaN or infinite samples once left the gates' state non-finite, and the plug-in silent
// (or NaN) for as long as audio ran. Such samples now count as silence, on the audio thread, without
// touching the heap, and the next clean input sounds again.
TEST (NonFiniteSignal, ABlockOfNaNOrInfiniteInputPoisonsNoLaterBlock)
{
    if (! allocations::available)
        GTEST_SKIP() << "a sanitizer's allocator is not counted";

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
        EXPECT_EQ (heapCalls, 0);
        EXPECT_TRUE (std::isfinite (peakOrNaN (block)));

        const auto after = playClean (40);
        ASSERT_TRUE (std::isfinite (after));
        EXPECT_GT (after, 1.0e-3f);
    }
}

// Whatever leaves a module's filters or lines non-finite (values no module may be given, once restored from
// damaged documents), the chain's output shows it: the chain is cleared in that block, without touching the
// heap, and sounds again from the next one instead of staying NaN for as long as audio runs.
TEST (NonFiniteSignal, AModuleWhoseStateWentNonFiniteIsClearedAtTheNextBlock)
{
    if (! allocations::available)
        GTEST_SKIP() << "a sanitizer's allocator is not counted";

    constexpr int blockSize = 512;
    auto processor = makeProcessor (2, 2, 48000.0, blockSize);
    setParameter (*processor, "Delay-On", 1.0f);
    setParameter (*processor, "reverbOn", 1.0f);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (auto* module : std::initializer_list<juce::AudioProcessor*> { processor->postEqProcessor, processor->cabProcessor,
                                                                       processor->ostrelProcessor, processor->delayProcessor,
                                                                       processor->reverbProcessor })
    {
        SCOPED_TRACE (module->getName());

        block.clear();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; i += 3)
                block.setSample (ch, i, std::numeric_limits<float>::quiet_NaN());
        module->processBlock (block, midi);

        long heapCalls = 0;
        float peak = 0.0f;

        for (int b = 0; b < 24; ++b)
        {
            block.clear();
            fillGuitarLike (block, b * blockSize, 48000.0);
            {
                allocations::ScopedCount count;
                processor->processBlock (block, midi);
                heapCalls += count.count();
            }

            const auto blockPeak = peakOrNaN (block);
            ASSERT_TRUE (std::isfinite (blockPeak)) << "block " << b;
            if (b > 0)
                peak = juce::jmax (peak, blockPeak);
        }

        EXPECT_EQ (heapCalls, 0);
        EXPECT_GT (peak, 1.0e-3f);
    }
}
