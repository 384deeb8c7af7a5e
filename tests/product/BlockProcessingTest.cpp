/*
 * Drives the whole processor the way a host does, block after block, and checks what comes out:
 * latency, the power fade, bypass, channel routing, bounded output and a heap left alone while
 * processing. The tests build a prepared processor, fill buffers with a continuous test signal,
 * change parameters between blocks and compare output with input shifted by the reported latency.
 * The parameter called "Bypass" works as a power switch here: 0 turns the processing off and 1
 * turns it on.
 */
#include "AllocationCounter.h"
#include "ProcessorTestHelpers.h"

using namespace producttest;

namespace
{
struct Run
{
    std::unique_ptr<ToneDialProcessor> processor;
    juce::AudioBuffer<float> input, output;
};

// Runs `numSamples` of a signal through the processor in blocks and keeps input and output.
void runBlocks (ToneDialProcessor& processor, juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int blockSize,
                const std::function<void (int blockStart)>& beforeBlock = {})
{
    juce::MidiBuffer midi;
    const auto channels = input.getNumChannels();
    output.setSize (channels, input.getNumSamples());

    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        // The last block may be shorter: 48000 samples in blocks of 512 make 93 full blocks and
        // one of 384.
        const auto n = juce::jmin (blockSize, input.getNumSamples() - start);
        // Called before the block is processed, so a parameter set here already applies to the
        // block's first sample.
        if (beforeBlock)
            beforeBlock (start);

        // processBlock overwrites its buffer, so each block works on a copy and the input stays
        // intact for comparison.
        juce::AudioBuffer<float> block (channels, n);
        for (int ch = 0; ch < channels; ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);
        processor.processBlock (block, midi);
        for (int ch = 0; ch < channels; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
    }
}
} // namespace

TEST (BlockProcessing, ReportsTheProductLatencyForEachRateAndATenSecondTail)
{
    // The rate a hair above 48000 must give the same latency as 48000 itself, so the processor
    // cannot depend on an exact match of the rate.
    const std::pair<double, int> table[] = { { 44100.0, 3 }, { 48000.0, 3 }, { 48000.00005, 3 }, { 88200.0, 0 }, { 96000.0, 0 },
                                             { 176400.0, 13 }, { 192000.0, 13 }, { 22050.0, 0 } };
    for (const auto& [rate, latency] : table)
    {
        auto processor = makeProcessor (2, 2, rate, 256);
        EXPECT_EQ (processor->getLatencySamples(), latency) << rate;
        EXPECT_DOUBLE_EQ (processor->getTailLengthSeconds(), 10.0);
    }
}

TEST (BlockProcessing, PowerOffFadesOverExactlyAFifthOfASecondThenPassesTheDelayedInput)
{
    for (const double rate : { 44100.0, 48000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        auto processor = makeProcessor (1, 2, rate, 480);
        int bypassedCalls = 0;
        // The handler already installed is kept and called from the counting one, so counting does
        // not change what happens on bypass.
        auto resetTails = processor->onPluginWasBypassed;
        processor->onPluginWasBypassed = [&] { ++bypassedCalls; resetTails(); };

        const auto latency = processor->getLatencySamples();
        const auto ramp = (int) std::floor (0.2 * rate);
        // A multiple of the block size of 480, so one block starts exactly here. Otherwise the
        // comparison in the callback would never match and the power would stay on.
        const auto switchAt = 4800;

        juce::AudioBuffer<float> input (2, switchAt + ramp + 4800), output;
        fillGuitarLike (input, 0, rate);
        input.clear (1, 0, input.getNumSamples()); // one input channel: the host's second channel is scratch

        runBlocks (*processor, input, output, 480, [&] (int start)
        {
            if (start == switchAt)
                setParameter (*processor, "Bypass", 0.0f);
        });

        // From the end of the ramp on, both outputs are the input delayed by the latency, bit for bit.
        int firstExact = -1;
        // Finds the start of the unbroken exact run that lasts to the end of the output. A sample
        // that happens to match during the fade is dropped at the next mismatch.
        for (int i = switchAt; i < output.getNumSamples(); ++i)
        {
            const auto dry = i >= latency ? input.getSample (0, i - latency) : 0.0f;
            const bool exact = output.getSample (0, i) == dry && output.getSample (1, i) == dry;
            if (exact && firstExact < 0)
                firstExact = i;
            if (! exact)
                firstExact = -1;
        }

        // At 48000 Hz the ramp is 9600 samples, so the exact run must start between samples 14353
        // and 14400. At -1 no run reached the end of the output.
        EXPECT_GE (firstExact, 0);
        EXPECT_LE (firstExact, switchAt + ramp);
        EXPECT_GT (firstExact, switchAt + ramp - 48); // the processed signal is heard until the very end
        // Ten more blocks follow the ramp with the power still off, and they must not report the
        // bypass again.
        EXPECT_EQ (bypassedCalls, 1);
    }
}

TEST (BlockProcessing, SwitchingPowerOnMidFadeReversesFromTheCurrentGain)
{
    auto processor = makeProcessor (2, 2, 48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;

    setParameter (*processor, "Bypass", 0.0f);
    for (int i = 0; i < 5; ++i)
    {
        fillGuitarLike (block, i * 512, 48000.0);
        processor->processBlock (block, midi);
    }
    const auto wetBefore = processor->powerWetGain.getCurrentValue();
    // Five blocks are 2560 of the ramp's 9600 samples, so the wet gain has fallen from 1 to about
    // 0.733.
    EXPECT_NEAR (wetBefore, 1.0f - 5.0f * 512.0f / 9600.0f, 1.0e-4f);

    // The remaining 0.267 is spread over a new 9600-sample ramp, so one block adds about 0.014 and
    // gives 0.748. Climbing back at the old slope would add 0.053 instead.
    setParameter (*processor, "Bypass", 1.0f);
    fillGuitarLike (block, 5 * 512, 48000.0);
    processor->processBlock (block, midi);
    // The reversal ramps from where the fade was, over the full ramp length.
    EXPECT_NEAR (processor->powerWetGain.getCurrentValue(), wetBefore + (1.0f - wetBefore) * 512.0f / 9600.0f, 1.0e-4f);
}

TEST (BlockProcessing, HostBypassGivesTheDelayedInputAtOnce)
{
    auto processor = makeProcessor (2, 2, 44100.0, 256);
    const auto latency = processor->getLatencySamples();
    ASSERT_EQ (latency, 3);

    juce::AudioBuffer<float> block (2, 256), original (2, 256);
    fillGuitarLike (block, 0, 44100.0);
    // The bypassed call also works in place, so the input has to be saved first.
    original.makeCopyOf (block);
    juce::MidiBuffer midi;
    processor->processBlockBypassed (block, midi);

    // Starts at the latency because the first samples out belong to input from before this block.
    for (int i = latency; i < 256; ++i)
        ASSERT_EQ (block.getSample (1, i), original.getSample (1, i - latency)) << i;
}

TEST (BlockProcessing, MonoToStereoTreatsLeftAndRightInputsAlike)
{
    auto left = makeProcessor (2, 2);
    auto right = makeProcessor (2, 2);
    // The routing is under test, not the amplifier's sound: bypass the amplifier so any model will do.
    for (auto* p : { left.get(), right.get() })
        p->guiState.setProperty ("ampDspBypass", true, nullptr);
    ASSERT_EQ (left->getChannelConfig(), TessikProcessorBase::MonoToStereo);

    // The same signal goes into the left input of one processor and the right input of the other,
    // with the opposite input silent.
    juce::AudioBuffer<float> inLeft (2, 48000), inRight (2, 48000), outLeft, outRight;
    fillGuitarLike (inLeft, 0, 48000.0);
    inLeft.clear (1, 0, 48000);
    inRight.clear();
    inRight.copyFrom (1, 0, inLeft, 0, 0, 48000);

    runBlocks (*left, inLeft, outLeft, 512);
    runBlocks (*right, inRight, outRight, 512);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 48000; i += 7)
            ASSERT_FLOAT_EQ (outLeft.getSample (ch, i), outRight.getSample (ch, i)) << ch << " " << i;
    // Two silent outputs would also be alike, so the level is checked as well.
    EXPECT_GT (peakOrNaN (outLeft), 0.01f);
}

TEST (BlockProcessing, AStartWithThePowerOffPlaysNoProcessedAudio)
{
    // Set up by hand so that the power is off before prepareToPlay runs. The first block must then
    // already be the delayed input, with no fade from processed sound.
    auto processor = std::make_unique<ToneDialProcessor>();
    setParameter (*processor, "Bypass", 0.0f);
    processor->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> block (2, 512), original;
    fillGuitarLike (block, 0, 48000.0);
    original.makeCopyOf (block);
    juce::MidiBuffer midi;
    processor->processBlock (block, midi);

    const auto latency = processor->getLatencySamples();
    for (int i = latency; i < 512; ++i)
        ASSERT_EQ (block.getSample (0, i), original.getSample (0, i - latency));
}

TEST (BlockProcessing, LayoutsWithoutInputsGiveSilenceAndTwoInputsToOneOutputKeepBothSides)
{
    auto noInputs = makeProcessor (0, 2);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    // The buffer holds signal on purpose: with no input bus, whatever is left in it must not reach
    // the output.
    fillGuitarLike (block, 0, 48000.0);
    noInputs->processBlock (block, midi);
    EXPECT_EQ (peakOrNaN (block), 0.0f);

    // Only the right input carries signal: a folded mono output still plays it.
    auto twoToOne = makeProcessor (2, 1);
    twoToOne->setMonoOn (false);
    twoToOne->guiState.setProperty ("ampDspBypass", true, nullptr);
    juce::AudioBuffer<float> input (2, 24000), output;
    fillGuitarLike (input, 0, 48000.0);
    // With the left side cleared, an output taken from the first channel alone would be silent and
    // fail the level check.
    input.clear (0, 0, 24000);
    runBlocks (*twoToOne, input, output, 512);
    EXPECT_GT (output.getMagnitude (0, 0, 24000), 0.01f);
}

TEST (BlockProcessing, StaysFiniteAndBoundedAcrossRatesLayoutsAndBlockSizes)
{
    const double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    const std::pair<int, int> layouts[] = { { 1, 1 }, { 1, 2 }, { 2, 2 }, { 2, 1 } };
    // A fixed seed gives the same sizes and parameter values on each run, so a failure can be
    // repeated.
    juce::Random random (1234);

    for (const auto rate : rates)
    {
        for (const auto& [ins, outs] : layouts)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (ins) + "/" + juce::String (outs));
            constexpr int maxBlock = 1024;
            auto processor = makeProcessor (ins, outs, rate, maxBlock);
            juce::MidiBuffer midi;
            // The 0 is a marker that asks for a random size, not an empty block.
            const int sizes[] = { 1, 7, 64, 512, maxBlock, 0 };
            const auto total = (int) (rate * 2.0);

            int done = 0, blockIndex = 0;
            while (done < total)
            {
                auto n = sizes[blockIndex % 6];
                // The upper end of the range is excluded, so this gives 0 to 1024. An empty block
                // can occur; it adds nothing to `done`, but the next fixed size moves the loop on.
                if (n == 0)
                    n = random.nextInt ({ 0, maxBlock + 1 });

                // One buffer serves as both input and output, so it needs the larger of the two
                // channel counts.
                juce::AudioBuffer<float> block (juce::jmax (ins, outs), n);
                fillGuitarLike (block, done, rate, (blockIndex / 16) % 2 == 0 ? 0.3f : 1.0f);
                // Gain changes every 5 blocks and the channel every 7, so they change together
                // only every 35 blocks and otherwise apart.
                if (blockIndex % 5 == 0)
                    setParameter (*processor, "Amp-Gain", random.nextFloat() * 10.0f);
                if (blockIndex % 7 == 0)
                    setParameter (*processor, "Channel", (float) random.nextInt (2));
                processor->processBlock (block, midi);

                const auto peak = peakOrNaN (block);
                ASSERT_TRUE (std::isfinite (peak)) << "block " << blockIndex;
                ASSERT_LT (peak, 16.0f) << "block " << blockIndex;
                done += n;
                ++blockIndex;
            }
        }
    }
}

TEST (BlockProcessing, OfflineRenderingAndZeroSampleCallsAreSafe)
{
    auto processor = makeProcessor (2, 2, 48000.0, 512);
    processor->setNonRealtime (true);
    juce::AudioBuffer<float> empty (2, 0), block (2, 512);
    juce::MidiBuffer midi;
    // The empty call comes first after preparing, so the 50 blocks that follow also show that it
    // left the state usable.
    processor->processBlock (empty, midi);

    for (int i = 0; i < 50; ++i)
    {
        fillGuitarLike (block, i * 512, 48000.0);
        processor->processBlock (block, midi);
        ASSERT_TRUE (std::isfinite (peakOrNaN (block)));
    }
}

TEST (BlockProcessing, TheAudioThreadNeverAllocatesOncePrepared)
{
    // Without the replaced allocators the count would stay at zero and the test would pass without
    // checking anything.
    if (! allocations::available)
        GTEST_SKIP() << "a sanitizer's allocator is not counted";

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const int blockSize : { 64, 256, 1024 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (blockSize));
            auto processor = makeProcessor (2, 2, rate, blockSize);
            juce::AudioBuffer<float> block (2, blockSize);
            juce::MidiBuffer midi;

            long allocationsInProcessing = 0;
            for (int i = 0; i < 40; ++i)
            {
                fillGuitarLike (block, i * blockSize, rate);
                // Halfway through, the power goes off, so the fade is covered too. At 44100 Hz the
                // ramp is 8820 samples: 20 blocks of 1024 run past its end, while 20 blocks of 64
                // stay inside it.
                if (i == 20)
                    setParameter (*processor, "Bypass", 0.0f);
                // Opened after the signal and the parameter are set, so only heap calls made
                // during processBlock are counted.
                allocations::ScopedCount count;
                processor->processBlock (block, midi);
                allocationsInProcessing += count.count();
            }
            EXPECT_EQ (allocationsInProcessing, 0);
        }
    }
}

// Hosts change the block size all the time (loop points, automation, some on every block) and rewire the
// graph when buses change. Neither may make the audio thread allocate or free, nor may the power fade.
TEST (BlockProcessing, NoBlockSizeUpToThePreparedMaximumTouchesTheHeapBeforeOrAfterRewiring)
{
    if (! allocations::available)
        GTEST_SKIP() << "a sanitizer's allocator is not counted";

    struct Shape
    {
        int in, out;
    };
    // Starts with the layout the processor was made with and returns to it at the end, after
    // passing through the other shapes.
    const Shape rewires[] = { { 2, 2 }, { 1, 1 }, { 1, 2 }, { 2, 1 }, { 2, 2 } };
    juce::Random random (16);

    for (const double rate : { 44100.0, 96000.0 })
    {
        for (const int maximum : { 64, 512 })
        {
            auto processor = makeProcessor (2, 2, rate, maximum);
            // Allocated once at the largest size; the blocks below only point into it.
            juce::AudioBuffer<float> storage (2, maximum);
            juce::MidiBuffer midi;
            int position = 0;

            for (const auto& shape : rewires)
            {
                juce::AudioProcessor::BusesLayout layout;
                layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (shape.in));
                layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (shape.out));
                // Rewiring happens outside the counting scope, so it may use the heap. Only the
                // blocks after it may not.
                ASSERT_TRUE (processor->setBusesLayout (layout));
                const auto channels = juce::jmax (shape.in, shape.out);

                for (int i = 0; i < 120; ++i)
                {
                    // The first block after a rebuild, the largest and the smallest, then anything between.
                    const auto n = i == 0 ? maximum : (i == 1 ? 1 : random.nextInt ({ 1, maximum + 1 }));
                    // Power goes off at block 40 and on again at block 80. With a maximum of 64 at
                    // 96000 Hz, those 40 blocks hold at most 2560 of the ramp's 19200 samples, so
                    // the fade is reversed midway.
                    if (i == 40 || i == 80)
                        setParameter (*processor, "Bypass", i == 40 ? 0.0f : 1.0f);

                    juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), channels, n);
                    fillGuitarLike (block, position, rate);
                    // Carried across blocks and layouts, so the signal goes on where the last
                    // block ended.
                    position += n;

                    long heapCalls = 0;
                    {
                        // The inner braces end the counting before the assertion, which may use
                        // the heap for its message.
                        allocations::ScopedCount count;
                        processor->processBlock (block, midi);
                        heapCalls = count.count();
                    }
                    ASSERT_EQ (heapCalls, 0) << rate << " Hz, maximum " << maximum << ", layout " << shape.in << " in "
                                             << shape.out << " out, block " << i << " of " << n << " samples";
                }
            }
        }
    }
}
