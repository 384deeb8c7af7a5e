#include "ProcessorTestHelpers.h"
#include "modules/QV_core/processor/MessageDispatch.h"
#include "modules/QV_core/processor/MessageThreadCall.h"
#include "modules/QV_core/processor/WakeUpWatch.h"

#include <thread>
#include "common/HangWatch.h"
#include "common/WaitFor.h"

using namespace producttest;

namespace
{
juce::AudioProcessor::BusesLayout layoutOf (int numInputs, int numOutputs)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numInputs));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numOutputs));
    return layout;
}

// Runs `hostWork` on a thread of its own, as a host without a run loop does, while this thread (JUCE's
// message thread) keeps dispatching: the graph's asynchronous rebuilds and the channel-configuration timer
// run here meanwhile.
void runOnHostThreadWhileMessagesFlow (const std::function<void()>& hostWork)
{
    std::atomic<bool> done { false };
    std::thread host ([&] {
        hostWork();
        done.store (true);
    });

    while (! done.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    host.join();
}

struct Shape
{
    int in, out;
};
const Shape shapes[] = { { 2, 2 }, { 1, 1 }, { 1, 2 }, { 2, 1 } };
} // namespace

// A host that switches buses and prepares from its own thread must leave the graph wired exactly as a host
// calling from the message thread would, whatever the message thread does at the same time: while prepared,
// every rewire makes the graph rebuild there, and each change of channel configuration wakes the timer.
TEST (HostThread, BusSwitchesFromTheHostThreadRaceNeitherTheRebuildNorTheTimer)
{
    auto processor = makeProcessor (2, 2, 48000.0, 256);
    const int switches = 400, preparedRounds = 8;

    runOnHostThreadWhileMessagesFlow ([&] {
        for (int i = 0; i < switches; ++i)
        {
            const auto& shape = shapes[(size_t) i % std::size (shapes)];
            EXPECT_TRUE (processor->setBusesLayout (layoutOf (shape.in, shape.out)));
        }

        for (int i = 0; i < preparedRounds; ++i)
        {
            const auto& shape = shapes[(size_t) i % std::size (shapes)];
            processor->releaseResources();
            EXPECT_TRUE (processor->setBusesLayout (layoutOf (shape.in, shape.out)));
            processor->prepareToPlay (48000.0, 256);
        }
    });

    const auto& last = shapes[(size_t) (preparedRounds - 1) % std::size (shapes)];
    auto reference = makeProcessor (last.in, last.out, 48000.0, 256);
    EXPECT_EQ (processor->getChannelConfig(), reference->getChannelConfig());
    EXPECT_EQ (connectionsByFactoryId (*processor), connectionsByFactoryId (*reference));

    // The rendering order was complete when prepareToPlay returned: the first blocks already play.
    juce::AudioBuffer<float> block (juce::jmax (last.in, last.out), 256);
    juce::MidiBuffer midi;
    for (int i = 0; i < 8; ++i)
    {
        fillGuitarLike (block, i * 256, 48000.0);
        processor->processBlock (block, midi);
    }
    EXPECT_GT (block.getMagnitude (0, 256), 0.0f);
}

// JUCE's VST3 wrapper creates and destroys the plug-in on the host's thread while holding the message
// manager's lock. Waiting for the message thread then would never end; the work runs on the locking thread
// and the rendering order follows once the message thread is free again, with silence until then.
TEST (HostThread, AHostThreadHoldingTheMessageManagerLockNeitherDeadlocksNorRendersAStaleOrder)
{
    auto processor = makeProcessor (2, 2, 48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;

    runOnHostThreadWhileMessagesFlow ([&] {
        const juce::MessageManagerLock lock;
        ASSERT_TRUE (lock.lockWasGained());
        EXPECT_TRUE (processor->setBusesLayout (layoutOf (1, 1)));

        fillGuitarLike (block, 0, 48000.0);
        processor->processBlock (block, midi);
        EXPECT_EQ (block.getMagnitude (0, 256), 0.0f);
    });

    testwait::pumpAndDrain (20);
    auto reference = makeProcessor (1, 1, 48000.0, 256);
    EXPECT_EQ (connectionsByFactoryId (*processor), connectionsByFactoryId (*reference));

    juce::AudioBuffer<float> mono (1, 256);
    for (int i = 0; i < 8; ++i)
    {
        fillGuitarLike (mono, i * 256, 48000.0);
        processor->processBlock (mono, midi);
    }
    EXPECT_GT (mono.getMagnitude (0, 256), 0.0f);
}

TEST (HostThread, ExceptionsFromTheMessageThreadReachTheCaller)
{
    runOnHostThreadWhileMessagesFlow ([] {
        EXPECT_THROW (qv::callOnMessageThread ([] { throw std::runtime_error ("refused"); }), std::runtime_error);
        EXPECT_TRUE (qv::callOnMessageThread ([] {}));
    });
}

// The message thread (this one) waits for a thread that waits for it, turning nothing, as a host does that joins
// a thread of its own tearing the plug-in down while its own thread runs the plug-in's messages. The call is
// taken back and runs on its caller, once; its message, when this thread turns the loop again, runs nothing.
namespace
{
// The plug-in as the VST3 makes it, for as long as it lives, and what it was made as before.
struct LoadedAs
{
    explicit LoadedAs (juce::AudioProcessor::WrapperType type) { juce::PluginHostType::jucePlugInClientCurrentWrapperType = type; }
    ~LoadedAs() { juce::PluginHostType::jucePlugInClientCurrentWrapperType = before; }
    const juce::AudioProcessor::WrapperType before = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
};
} // namespace

TEST (HostThread, ACallTheMessageThreadNeverStartsRunsOnItsCallerOnce)
{
    const LoadedAs vst3 (juce::AudioProcessor::wrapperType_VST3);
    std::atomic<int> runs { 0 };
    std::thread::id ranOn;
    const std::function<void()> counted = [&] {
        ++runs;
        ranOn = std::this_thread::get_id();
    };

    bool onMessageThread = true;
    std::thread::id callerId;
    {
        const tessiktest::HangWatch watch ("a call the message thread never starts", std::chrono::seconds (300));
        std::thread caller ([&] { onMessageThread = qv::callOnMessageThread (counted); });
        callerId = caller.get_id();
        caller.join();
    }
    EXPECT_FALSE (onMessageThread);
    EXPECT_EQ (runs.load(), 1);
    EXPECT_EQ (ranOn, callerId);

    testwait::pumpAndDrain (20);
    EXPECT_EQ (runs.load(), 1) << "the message of a call taken back ran it again";
}

// In the app, a message that keeps JUCE's loop busy past the bound (a save to a frozen disk, say) holds a
// thread's call back until it ends: the call then runs on the message thread, never beside that message.
TEST (HostThread, AnAppsCallWaitsForItsLoopHoweverLongAMessageKeepsIt)
{
    const LoadedAs app (juce::AudioProcessor::wrapperType_Standalone);
    std::atomic<bool> running { false }, returned { false };
    std::thread::id ranOn;
    bool onMessageThread = false;

    std::thread caller ([&] {
        onMessageThread = qv::callOnMessageThread ([&] {
            running = true;
            ranOn = std::this_thread::get_id();
        });
        returned = true;
    });

    // This thread is the message thread, busy past the bound with the caller waiting on it.
    std::this_thread::sleep_for (qv::messageThreadBound + std::chrono::seconds (2));
    EXPECT_FALSE (running.load()) << "the call ran beside the message that kept the loop busy";

    EXPECT_TRUE (testwait::pumpUntil ([&] { return returned.load(); }, 60000));
    caller.join();
    EXPECT_TRUE (onMessageThread);
    EXPECT_EQ (ranOn, std::this_thread::get_id());
}

namespace
{
// The plug-in's state with its own rate and block size applied, for a restore to bring back.
juce::MemoryBlock savedState (ToneDialProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}
} // namespace

// A host keeping the rules sets up processing (JUCE's wrapper stores the rate and block size in the processor)
// on its thread while the processor is inactive, and restores projects from the message thread meanwhile.
// The restore's rewiring reads the rate and block size from the copy taken at the last prepare, not from the
// fields the host thread writes. The projects alternate between mono and stereo input, so that every restore
// rewires the graph (one that finds the graph wired as it wants leaves it alone and reads neither).
TEST (RateRace, SetupProcessingOnAHostThreadWhileTheMessageThreadRestores)
{
    auto processor = makeProcessor (2, 2, 48000.0, 256);
    processor->setMonoOn (true);
    const auto monoProject = savedState (*processor);
    const auto monoWiring = connectionsByFactoryId (*processor);
    processor->setMonoOn (false);
    const auto stereoProject = savedState (*processor);
    const auto stereoWiring = connectionsByFactoryId (*processor);
    ASSERT_NE (monoWiring, stereoWiring) << "the two projects must be wired apart";
    processor->releaseResources();

    struct Setup
    {
        double rate;
        int block;
    };
    const Setup setups[] = { { 44100.0, 512 }, { 96000.0, 64 }, { 48000.0, 256 } };
    std::atomic<int> restores { 0 };
    std::atomic<bool> hostDone { false };
    std::thread host ([&] {
        for (int i = 0; restores.load() < 20 || i < 200; ++i)
        {
            const auto& setup = setups[(size_t) i % std::size (setups)];
            processor->setRateAndBufferSizeDetails (setup.rate, setup.block);
        }
        hostDone.store (true);
    });
    int rewired = 0;
    while (! hostDone.load())
    {
        const bool mono = restores.load() % 2 == 0;
        const auto& project = mono ? monoProject : stereoProject;
        processor->setStateInformation (project.getData(), (int) project.getSize());
        rewired += connectionsByFactoryId (*processor) == (mono ? monoWiring : stereoWiring) ? 1 : 0;
        ++restores;
    }
    host.join();
    EXPECT_EQ (rewired, restores.load()) << "a restore left the graph wired for the other project";

    // The last set-up is what the host activates with; the graph plays at it.
    processor->prepareToPlay (processor->getSampleRate(), processor->getBlockSize());
    EXPECT_EQ (processor->getPlaybackDetails().sampleRate, processor->getSampleRate());
    EXPECT_EQ (processor->processorGraph->graph.getSampleRate(), processor->getSampleRate());
    EXPECT_EQ (processor->processorGraph->graph.getBlockSize(), processor->getBlockSize());
    juce::AudioBuffer<float> block (2, processor->getBlockSize());
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int i = 0; i < 16; ++i)
    {
        block.clear();
        fillGuitarLike (block, i * block.getNumSamples(), processor->getSampleRate());
        processor->processBlock (block, midi);
        peak = juce::jmax (peak, peakOrNaN (block));
    }
    EXPECT_GT (peak, 0.0f);
}

// A host may let a processor go on a thread of its own while the message thread's wake-up watch looks at the
// meters that rest there; the processor's meters leave the watch from that thread as they go.
TEST (WakeUpWatch, AProcessorDestroyedOnAHostThreadWhileTheWatchLooks)
{
    juce::SharedResourcePointer<qv::WakeUpWatch> watch;
    for (int round = 0; round < 5; ++round)
    {
        auto processor = makeProcessor (2, 2, 48000.0, 256);
        // No blocks: the meters publish nothing and rest.
        for (auto* meter : { &processor->inputMeter, &processor->postGateMeter, &processor->outputMeter })
        {
            meter->timerCallback();
            ASSERT_TRUE (meter->isResting());
        }
        ASSERT_GE (watch->getNumResting(), 3);

        std::atomic<bool> gone { false };
        std::thread host ([&] {
            processor.reset();
            gone.store (true);
        });
        while (! gone.load())
            watch->check();
        host.join();
        EXPECT_EQ (watch->getNumResting(), 0) << "a destroyed meter is still in the watch";
    }
}
