/*
 * Checks which nodes the processor's graph holds and how they are wired, by comparing its live
 * connections, keyed by factory id, with sets written out by hand. An expected wiring is the union
 * of a common serial chain and the fan-out that belongs to one channel configuration. The tests
 * reach a new wiring by several routes: the mono switch, the channel-configuration timer's
 * callback called by hand, and the direct placing of one node behind another. The last test
 * rewires on the test's thread while a second thread processes blocks.
 */
#include "ProcessorTestHelpers.h"

using namespace producttest;
using Wires = std::set<std::tuple<int, int, int, int>>;

namespace
{
// Factory ids: 0 input, 1 output, 2 amplifier, 3 cabinet dynamics, 4 equaliser, 5 cabinet, 7 panner,
// 8 delay, 10 gainer, 11 reverb.
Wires familyChain (bool stereo)
{
    // Each tuple reads source id, source channel, destination id, destination channel. The signal
    // runs 0, 2, 4, 5, 3, so the path sets below all start from 3.
    Wires wires { { 0, 0, 2, 0 }, { 2, 0, 4, 0 }, { 4, 0, 5, 0 }, { 5, 0, 3, 0 } };
    if (stereo)
        wires.insert ({ { 0, 1, 2, 1 }, { 2, 1, 4, 1 }, { 4, 1, 5, 1 }, { 5, 1, 3, 1 } });
    return wires;
}

// Takes the first set by value, so the caller's set stays as it is. Wires found in both sets would
// count once; familyChain (false) and monoPaths share none and give 4 + 6 = 10.
Wires with (Wires a, const Wires& b)
{
    a.insert (b.begin(), b.end());
    return a;
}

const Wires monoPaths { { 3, 0, 10, 0 }, { 3, 0, 8, 0 }, { 3, 0, 11, 0 }, { 8, 0, 1, 0 }, { 10, 0, 1, 0 }, { 11, 0, 1, 0 } };
// Both channels of 3 end at input channel 2 of the delay, where the graph sums them.
const Wires stereoPaths { { 3, 0, 10, 0 }, { 3, 0, 8, 0 }, { 3, 0, 11, 0 }, { 3, 1, 10, 1 }, { 3, 1, 8, 1 },
                          { 3, 0, 8, 2 },  { 3, 1, 8, 2 }, { 3, 1, 11, 1 }, { 8, 0, 1, 0 },  { 10, 0, 1, 0 },
                          { 11, 0, 1, 0 }, { 10, 1, 1, 1 }, { 8, 1, 1, 1 },  { 11, 1, 1, 1 } };
// The panner splits the single channel of 3 in two for the delay, reverb and gainer. The delay's
// channel 2 is wired straight from 3, ahead of the panner.
const Wires monoToStereoPaths { { 3, 0, 7, 0 },  { 7, 0, 8, 0 },  { 7, 1, 8, 1 },  { 3, 0, 8, 2 },  { 7, 0, 11, 0 },
                                { 7, 1, 11, 1 }, { 7, 0, 10, 0 }, { 7, 1, 10, 1 }, { 10, 0, 1, 0 }, { 10, 1, 1, 1 },
                                { 8, 0, 1, 0 },  { 8, 1, 1, 1 },  { 11, 0, 1, 0 }, { 11, 1, 1, 1 } };
} // namespace

TEST (GraphWiring, NodesAreCreatedInTheOrderSavedStatesRelyOn)
{
    ToneDialProcessor processor;
    // Index i belongs to the node with id i + 1: index 2 is node 3, the cabinet (5). A node
    // created in the middle would shift the ids of all later ones.
    const int expectedFactoryIds[] = { 0, 1, 5, 3, 2, 7, 8, 10, 11, 4 };

    auto& graph = processor.processorGraph->graph;
    ASSERT_EQ (graph.getNumNodes(), 10);
    for (int i = 0; i < 10; ++i)
    {
        auto* node = graph.getNodeForId (juce::AudioProcessorGraph::NodeID ((juce::uint32) i + 1));
        ASSERT_NE (node, nullptr) << i;
        EXPECT_EQ ((int) node->properties["factoryId"], expectedFactoryIds[i]) << i;
        EXPECT_EQ ((int) node->properties["nodeInstanceId"], 0);
    }

    EXPECT_EQ (processor.reverbProcessor->getName(), "Reverb");
    EXPECT_EQ (processor.postEqProcessor->getName(), "Post EQ");
}

TEST (GraphWiring, EachChannelConfigurationGetsItsConnections)
{
    struct Case
    {
        int in, out;
        bool mono;
        TessikProcessorBase::ChannelConfig config;
        Wires expected;
    };

    // The last two cases have the same buses and differ only in the mono switch; with it on, the
    // second input channel stays unconnected.
    const Case cases[] = {
        { 1, 1, true, TessikProcessorBase::Mono, with (familyChain (false), monoPaths) },
        { 1, 2, true, TessikProcessorBase::MonoToStereo, with (familyChain (false), monoToStereoPaths) },
        { 2, 2, true, TessikProcessorBase::MonoToStereo, with (familyChain (false), monoToStereoPaths) },
        { 2, 2, false, TessikProcessorBase::Stereo, with (familyChain (true), stereoPaths) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.in) + " in, " + juce::String (c.out) + " out, mono " + juce::String ((int) c.mono));
        auto processor = makeProcessor (c.in, c.out);
        processor->setMonoOn (c.mono);

        EXPECT_EQ (processor->getChannelConfig(), c.config);
        EXPECT_EQ (connectionsByFactoryId (*processor), c.expected);
        EXPECT_EQ (processor->recorder.getNumChannels(), c.config == TessikProcessorBase::Mono ? 1 : 2);
    }
}

TEST (GraphWiring, TheTimerRewiresAfterALayoutChangeThatReachedNoWriter)
{
    auto processor = makeProcessor (2, 2);
    processor->setMonoOn (false);
    ASSERT_EQ (connectionsByFactoryId (*processor), with (familyChain (true), stereoPaths));

    // Change the mono switch behind the listener's back: only the timer notices.
    processor->guiStateListener.reset();
    processor->guiState.setProperty (TessikProcessorBase::monoInputModeId, true, nullptr);
    // The remembered configuration is the one still wired, so the callback meets a change from
    // Stereo to MonoToStereo.
    processor->channelConfigTimer.lastChannelConfig = TessikProcessorBase::Stereo;
    processor->channelConfigTimer.timerCallback();

    EXPECT_EQ (connectionsByFactoryId (*processor), with (familyChain (false), monoToStereoPaths));
    EXPECT_EQ (processor->channelConfigTimer.lastChannelConfig, (int) TessikProcessorBase::MonoToStereo);
}

// The configuration can only change with the channel counts or the mono switch: the check runs once after
// such a change, never on a steady beat.
TEST (GraphWiring, TheChannelConfigurationCheckRunsOnlyAfterAChange)
{
    auto processor = makeProcessor (2, 2);
    processor->setMonoOn (false);
    auto& timer = processor->channelConfigTimer;
    // The set-up may have left a check pending. Running it by hand brings the timer to rest, so
    // that a later start can only come from the property change.
    if (timer.isTimerRunning())
        timer.timerCallback();
    ASSERT_FALSE (timer.isTimerRunning());

    processor->guiState.setProperty (TessikProcessorBase::monoInputModeId, true, nullptr);
    ASSERT_TRUE (timer.isTimerRunning());
    timer.timerCallback();
    EXPECT_FALSE (timer.isTimerRunning());
    EXPECT_EQ (timer.lastChannelConfig, (int) TessikProcessorBase::MonoToStereo);

    // The way back shows that a timer which has stopped itself starts again at the next change.
    processor->guiState.setProperty (TessikProcessorBase::monoInputModeId, false, nullptr);
    EXPECT_TRUE (timer.isTimerRunning());
    timer.timerCallback();
    EXPECT_EQ (timer.lastChannelConfig, (int) TessikProcessorBase::Stereo);
    EXPECT_EQ (connectionsByFactoryId (*processor), with (familyChain (true), stereoPaths));
}

TEST (GraphWiring, PlacingANodeAfterAnotherTakesOverAllItsDestinations)
{
    ToneDialProcessor processor;
    auto& graph = processor.processorGraph->graph;

    // The gainer feeds the output on both channels in "Mono to Stereo"; put the reverb node behind it.
    for (const auto& c : graph.getConnections())
        if (c.destination.nodeID == processor.reverbNode->nodeID || c.source.nodeID == processor.reverbNode->nodeID)
            graph.removeConnection (c);

    // The reverb node has lost its wires on both sides by now. On each channel 10 to 1 must become
    // 10 to 11 to 1.
    processor.placeNodeAfterOther (processor.reverbNode, processor.gainerNode);
    const auto wires = connectionsByFactoryId (processor);
    EXPECT_TRUE (wires.count ({ 10, 0, 11, 0 }) && wires.count ({ 10, 1, 11, 1 }));
    EXPECT_TRUE (wires.count ({ 11, 0, 1, 0 }) && wires.count ({ 11, 1, 1, 1 }));
    // A direct wire left behind would send the gainer's signal to the output twice, once past the
    // reverb.
    EXPECT_FALSE (wires.count ({ 10, 0, 1, 0 }) || wires.count ({ 10, 1, 1, 1 }));
}

TEST (GraphWiring, RewiringWhileAnotherThreadProcessesNeverBreaksTheAudio)
{
    auto processor = makeProcessor (2, 2, 48000.0, 256);
    std::atomic<bool> running { true };
    std::atomic<int> badBlocks { 0 }, blocks { 0 };

    // The thread uses the test's locals by reference, so it must be joined before they go. An
    // ASSERT between here and the join could return early and destroy a joinable thread, which
    // ends the whole program.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        int position = 0;
        while (running.load())
        {
            fillGuitarLike (buffer, position, 48000.0);
            position += 256;
            {
                // What the plug-in wrappers do around every block.
                const juce::ScopedLock lock (processor->getCallbackLock());
                // Asked under the callback lock, so the answer belongs to this block. A suspended
                // block is silent, hence finite, and counts as a good one.
                if (processor->isSuspended())
                    buffer.clear();
                else
                    processor->processBlock (buffer, midi);
            }
            if (! std::isfinite (peakOrNaN (buffer)))
                ++badBlocks;
            ++blocks;
        }
    });

    // Rewires until many rewirings have met many blocks, however slowly a busy machine lets either thread run;
    // the deadline only ends a run whose audio thread has stalled.
    constexpr int enoughRewirings = 400, enoughBlocks = 100;
    const auto giveUp = juce::Time::getMillisecondCounter() + 120000;
    bool mono = false;
    int rewirings = 0;
    // Both counts must be reached: 400 rewirings alone take about two seconds with the sleep
    // below, however few blocks were processed.
    while ((rewirings < enoughRewirings || blocks.load() < enoughBlocks) && juce::Time::getMillisecondCounter() < giveUp)
    {
        // Flipping the switch each time moves the wiring between Stereo and MonoToStereo, so the
        // calls after the first all change connections.
        processor->setMonoOn (mono = ! mono);
        ++rewirings;
        juce::Thread::sleep (5);
    }

    // Must come before the join, since the audio thread leaves its loop only on this flag.
    running = false;
    audio.join();
    EXPECT_GE (blocks.load(), enoughBlocks) << "the audio thread stalled";
    EXPECT_EQ (badBlocks.load(), 0);
}
