// What hosts really do, beyond the rules they announce: offline renders that start before or after a project
// restore, blocks longer than the prepared maximum, buses set up one at a time.
#include "AllocationCounter.h"
#include "ProcessorTestHelpers.h"
#include "common/CapturedStandardOutput.h"
#include "common/SavedState.h"
#include "common/WaitFor.h"
#include "dsp/amp/AmpProcessor.h"

#include <thread>

using namespace producttest;
using tessiktest::saveState;

namespace
{
void expectPerformanceModels (ToneDialProcessor& processor, bool performance, const char* when)
{
    ASSERT_NE (processor.ampProcessor, nullptr);
    EXPECT_EQ (processor.ampProcessor->getDsp (0).getPerformanceMode(), performance) << when;
    EXPECT_EQ (processor.ampProcessor->getDsp (1).getPerformanceMode(), performance) << when;
}

juce::AudioProcessor::BusesLayout busesOf (int numInputs, int numOutputs)
{
    auto setFor = [] (int n) { return n == 0 ? juce::AudioChannelSet::disabled() : juce::AudioChannelSet::canonicalChannelSet (n); };
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (setFor (numInputs));
    layout.outputBuses.add (setFor (numOutputs));
    return layout;
}
} // namespace

// The "Normal" quality runs the small models in real time; offline renders always use the full ones, also
// when the host restores a project in the middle of an offline render, or switches to offline after it.
TEST (HostQuirks, OfflineRendersKeepTheFullModelsWhateverTheOrderOfRestoreAndSwitch)
{
    auto source = makeProcessor (2, 2);
    setParameter (*source, "DSP-Quality", 0.0f);
    expectPerformanceModels (*source, true, "Normal quality in real time");
    const auto normalQuality = saveState (*source);

    auto restoredWhileOffline = makeProcessor (2, 2);
    restoredWhileOffline->setNonRealtime (true);
    restoredWhileOffline->setStateInformation (normalQuality.getData(), (int) normalQuality.getSize());
    EXPECT_FALSE (restoredWhileOffline->getIsUltraQualityOn());
    expectPerformanceModels (*restoredWhileOffline, false, "restored during an offline render");
    restoredWhileOffline->setNonRealtime (false);
    expectPerformanceModels (*restoredWhileOffline, true, "back in real time");

    auto offlineAfterRestore = makeProcessor (2, 2);
    offlineAfterRestore->setStateInformation (normalQuality.getData(), (int) normalQuality.getSize());
    expectPerformanceModels (*offlineAfterRestore, true, "restored in real time");
    offlineAfterRestore->setNonRealtime (true);
    expectPerformanceModels (*offlineAfterRestore, false, "switched to offline after the restore");
    offlineAfterRestore->prepareToPlay (48000.0, 512);
    expectPerformanceModels (*offlineAfterRestore, false, "prepared again while offline");
    setParameter (*offlineAfterRestore, "DSP-Quality", 1.0f);
    setParameter (*offlineAfterRestore, "DSP-Quality", 0.0f);
    expectPerformanceModels (*offlineAfterRestore, false, "quality chosen again while offline");
}

// A host that passes more samples than it announced gets them processed in pieces of the prepared size:
// the same output as the same pieces passed one by one, without touching the heap.
TEST (HostQuirks, BlocksLongerThanThePreparedMaximumAreProcessedInPieces)
{
    constexpr double rate = 48000.0;
    constexpr int prepared = 256, hostBlock = 1000;
    constexpr int numHostBlocks = 48;

    juce::AudioBuffer<float> input (2, hostBlock * numHostBlocks);
    fillGuitarLike (input, 0, rate);

    auto overLong = makeProcessor (2, 2, rate, prepared);
    auto inPieces = makeProcessor (2, 2, rate, prepared);
    juce::AudioBuffer<float> longBlock (2, hostBlock), piece (2, prepared);
    juce::MidiBuffer midi;
    long heapCalls = 0;
    float largestDifference = 0.0f, peakOfLastBlocks = 0.0f;

    for (int b = 0; b < numHostBlocks; ++b)
    {
        const auto start = b * hostBlock;
        for (int ch = 0; ch < 2; ++ch)
            longBlock.copyFrom (ch, 0, input, ch, start, hostBlock);

        {
            allocations::ScopedCount count;
            overLong->processBlock (longBlock, midi);
            if (b > 0)
                heapCalls += count.count();
        }

        for (int offset = 0; offset < hostBlock; offset += prepared)
        {
            const auto n = juce::jmin (prepared, hostBlock - offset);
            juce::AudioBuffer<float> view (piece.getArrayOfWritePointers(), 2, n);
            for (int ch = 0; ch < 2; ++ch)
                view.copyFrom (ch, 0, input, ch, start + offset, n);
            inPieces->processBlock (view, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    largestDifference = std::max (largestDifference, std::abs (view.getSample (ch, i) - longBlock.getSample (ch, offset + i)));
        }

        if (b >= numHostBlocks - 8)
            peakOfLastBlocks = std::max (peakOfLastBlocks, peakOrNaN (longBlock));
    }

    EXPECT_TRUE (std::isfinite (peakOfLastBlocks));
    EXPECT_GT (peakOfLastBlocks, 0.01f);
    EXPECT_EQ (largestDifference, 0.0f);
    if (allocations::available)
        EXPECT_EQ (heapCalls, 0);
}

// JUCE's VST3 wrapper applies a host's bus activations one at a time: the input bus is on before the output
// bus is (or the other way round), and the graph is rewired for each of those layouts. Nothing is printed
// about connections to channels such a layout does not have, and the final wiring is the usual one.
TEST (HostQuirks, BusesSetUpOneAtATimeLeaveTheLogQuietAndTheWiringWhole)
{
    struct Order
    {
        const char* name;
        std::vector<std::pair<int, int>> steps; // input and output channels, 0 for a disabled bus
    };
    const Order orders[] = {
        { "stereo, input first", { { 2, 0 }, { 2, 2 } } },
        { "stereo, output first", { { 0, 2 }, { 2, 2 } } },
        { "mono track, input first", { { 1, 0 }, { 1, 2 } } },
        { "mono, output first", { { 0, 1 }, { 1, 1 } } },
        { "stereo in, mono out, input first", { { 2, 0 }, { 2, 1 } } },
    };

    for (const bool prepared : { false, true })
    {
        for (const auto& order : orders)
        {
            SCOPED_TRACE (juce::String (order.name) + (prepared ? ", prepared" : ", not prepared"));
            auto processor = std::make_unique<ToneDialProcessor>();
            if (prepared)
                processor->prepareToPlay (48000.0, 512);

            tessiktest::CapturedStandardOutput output;
            for (const auto& [ins, outs] : order.steps)
                ASSERT_TRUE (processor->setBusesLayout (busesOf (ins, outs)));
            processor->prepareToPlay (48000.0, 512);

            EXPECT_EQ (output.text(), "");
            const auto& [ins, outs] = order.steps.back();
            auto reference = makeProcessor (ins, outs);
            EXPECT_EQ (connectionsByFactoryId (*processor), connectionsByFactoryId (*reference));
        }
    }
}

// The channel-configuration timer and the gui state rewire the graph also when the wiring stays as it is. Such
// a rewire changes no module's layout, so processing is never suspended for it: the audio thread, which
// meanwhile processes as JUCE's wrappers do (under the callback lock, silence while suspended), never meets
// a suspended block.
TEST (HostQuirks, RewiresThatChangeNothingNeverSuspendProcessing)
{
    auto processor = makeProcessor (2, 2, 48000.0, 256);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, suspendedBlocks { 0 };

    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            fillGuitarLike (block, 0, 48000.0);
            const juce::ScopedLock lock (processor->getCallbackLock());
            if (processor->isSuspended())
                ++suspendedBlocks;
            else
                processor->processBlock (block, midi);
            ++blocks;
        }
    });

    for (int i = 0; i < 200; ++i)
    {
        processor->rewireGraph();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    stop.store (true);
    audio.join();
    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (suspendedBlocks.load(), 0) << "of " << blocks.load() << " blocks";
}

// Every rebuild of the graph's rendering order is handed to the audio thread when the message thread gets round
// to it. One still waiting once a host's prepareToPlay has returned, or one the channel-configuration timer
// makes a little later for a configuration the graph is already wired for, reached the audio thread just as the
// host started playing, and the first blocks were silent for as long as the message thread was held up in the
// middle of the hand-over (as long as a few hundred blocks beside eight busy loops). Rewires that change nothing
// leave the graph alone. The graph writes its latency anew at every rebuild: a latency of the test's own that
// survives the message loop shows that nothing was rebuilt.
TEST (HostQuirks, NothingIsRebuiltOnceAPrepareOrABusChangeHasReturned)
{
    auto processor = makeProcessor (2, 2, 48000.0, 256);
    auto& graph = processor->processorGraph->graph;
    auto& channelTimer = processor->channelConfigTimer;
    constexpr int marker = 4321;

    // Whatever the set-up left for the message thread (the channel-configuration timer included) runs first.
    ASSERT_TRUE (testwait::pumpUntil ([&] { return ! channelTimer.isTimerRunning(); }));
    testwait::pumpAndDrain (0);

    for (const auto& [rate, block] : { std::pair { 48000.0, 256 }, std::pair { 48000.0, 512 }, std::pair { 44100.0, 128 } })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (block) + " samples");
        processor->releaseResources();
        processor->setRateAndBufferSizeDetails (rate, block);
        processor->prepareToPlay (rate, block);
        graph.setLatencySamples (marker);
        testwait::pumpAndDrain (0);
        EXPECT_EQ (graph.getLatencySamples(), marker) << "rebuilt after prepareToPlay returned";
    }

    // A bus change rewires at once; the timer that follows finds the graph wired for the new configuration.
    for (const auto& [ins, outs] : { std::pair { 1, 1 }, std::pair { 1, 2 }, std::pair { 2, 2 } })
    {
        SCOPED_TRACE (juce::String (ins) + " in, " + juce::String (outs) + " out");
        ASSERT_TRUE (processor->setBusesLayout (busesOf (ins, outs)));
        channelTimer.stopTimer();
        testwait::pumpAndDrain (0);
        graph.setLatencySamples (marker);
        channelTimer.timerCallback();
        testwait::pumpAndDrain (0);
        EXPECT_EQ (graph.getLatencySamples(), marker) << "the channel-configuration timer rebuilt the graph";
    }
}
