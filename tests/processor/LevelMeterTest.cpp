#include "modules/QV_core/processor/LevelMeter.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
struct MeterFixture
{
    explicit MeterFixture (bool merge) : meter (merge, 60.0f)
    {
        meter.bindTo (tree, "peakL", "peakR");
        meter.prepare ({ 48000.0, 512, 2 });
    }

    void feed (float left, float right, int blocks = 4)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int b = 0; b < blocks; ++b)
        {
            juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, 512);
            juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, 512);
            juce::dsp::AudioBlock<float> block (buffer);
            meter.analyseBlock (block);
        }
    }

    float published (const char* property) const { return (float) tree.getProperty (property); }

    juce::ValueTree tree { "GuiState" };
    qv::TreeConnectedLevelMeterProcessor<2> meter;
};

struct WriteCounter : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++writes; }
    int writes = 0;
};
} // namespace

TEST (LevelMeter, DecaysByTheTickFactorAtSixtyHertzAndTwoHundredMilliseconds)
{
    MeterFixture f (false);
    EXPECT_NEAR (f.meter.getDecayFactor(), std::exp (-16.0 / 200.0), 1.0e-9);
    EXPECT_NEAR (f.meter.getDecayFactor(), 0.9231, 1.0e-4);

    f.feed (1.0f, 0.5f);
    f.meter.timerCallback();
    const auto peak = f.published ("peakL");
    EXPECT_GT (peak, 0.95f);
    EXPECT_NEAR (f.published ("peakR"), 0.5f * peak, 0.02f);

    // No new blocks: the published value shrinks by the factor per tick.
    f.meter.timerCallback();
    EXPECT_NEAR (f.published ("peakL"), peak * (float) f.meter.getDecayFactor(), 1.0e-6f);
    f.meter.timerCallback();
    EXPECT_NEAR (f.published ("peakL"), peak * (float) std::pow (f.meter.getDecayFactor(), 2.0), 1.0e-6f);
}

TEST (LevelMeter, ZeroDecayTimeHoldsPeaks)
{
    MeterFixture f (false);
    f.meter.setDecayTimeMs (0.0f);
    EXPECT_DOUBLE_EQ (f.meter.getDecayFactor(), 1.0);

    f.feed (0.8f, 0.8f);
    f.meter.timerCallback();
    const auto held = f.published ("peakL");
    f.feed (0.0f, 0.0f, 40);
    f.meter.timerCallback();
    EXPECT_FLOAT_EQ (f.published ("peakL"), held);
}

TEST (LevelMeter, MergedMeterShowsTheLouderChannelOnTheLeft)
{
    MeterFixture f (true);
    f.feed (0.2f, 0.5f, 8);
    f.meter.timerCallback();
    EXPECT_NEAR (f.published ("peakL"), 0.5f, 0.01f);
    EXPECT_NEAR (f.published ("peakR"), 0.5f, 0.01f);
}

TEST (LevelMeter, ClipFlagLatchesAtNinetyNineHundredths)
{
    MeterFixture f (false);
    f.feed (0.98f, 0.99f, 1);
    EXPECT_FALSE (f.meter.hasClipped (0));
    EXPECT_TRUE (f.meter.hasClipped (1));

    f.feed (0.0f, 0.0f, 1);
    EXPECT_TRUE (f.meter.hasClipped (1));
}

TEST (LevelMeter, OneChannelBlockLeavesTheSecondChannelAlone)
{
    MeterFixture f (false);
    f.feed (0.3f, 0.6f, 4);
    const auto rightBefore = f.meter.getPeakLevel (1);

    juce::AudioBuffer<float> mono (1, 256);
    mono.clear();
    juce::dsp::AudioBlock<float> block (mono);
    f.meter.analyseBlock (block);

    EXPECT_FLOAT_EQ (f.meter.getPeakLevel (1), rightBefore);
    EXPECT_LT (f.meter.getPeakLevel (0), 0.3f);
}

TEST (LevelMeter, TicksWithoutChangeWriteNothingAfterTheFirst)
{
    MeterFixture f (false);
    WriteCounter counter;
    f.tree.addListener (&counter);

    f.meter.timerCallback();
    EXPECT_EQ (counter.writes, 2);

    f.meter.timerCallback();
    EXPECT_EQ (counter.writes, 2);
    f.tree.removeListener (&counter);
}

// A meter whose published values have fallen to nothing stops its timer and rests in the shared wake-up
// watch: looked at every few frames while (silent) blocks arrive, a few times a second while none do, and
// woken to its full rate by the first block with sound.
TEST (LevelMeter, RestsWhenSilentAndWakesOnSound)
{
    juce::SharedResourcePointer<qv::WakeUpWatch> watch;
    MeterFixture f (false);
    ASSERT_TRUE (f.meter.isPublishing());

    f.meter.timerCallback(); // no block yet: publishes 0 and rests
    EXPECT_FALSE (f.meter.isPublishing());
    EXPECT_TRUE (f.meter.isResting());
    EXPECT_EQ (watch->getCheckIntervalMs(), qv::TreeConnectedLevelMeterProcessor<2>::restCheckWithoutAudioMs);

    f.feed (0.0f, 0.0f, 1); // a device plays silence: looked at more often, still resting
    watch->check();
    EXPECT_TRUE (f.meter.isResting());
    EXPECT_EQ (watch->getCheckIntervalMs(), qv::TreeConnectedLevelMeterProcessor<2>::restCheckWhilePlayingMs);

    watch->check(); // no block since the last look
    EXPECT_EQ (watch->getCheckIntervalMs(), qv::TreeConnectedLevelMeterProcessor<2>::restCheckWithoutAudioMs);

    f.feed (0.5f, 0.0f, 1);
    watch->check();
    EXPECT_FALSE (f.meter.isResting());
    ASSERT_TRUE (f.meter.isPublishing());
    EXPECT_EQ (watch->getCheckIntervalMs(), 0) << "nothing rests: the watch stops too";
}

TEST (LevelMeter, ADecayEndsAtZeroAndTheMeterRestsSoonAfter)
{
    MeterFixture f (false);
    f.feed (1.0f, 1.0f);
    f.meter.timerCallback();
    ASSERT_GT (f.published ("peakL"), 0.9f);

    // Blocks of silence keep arriving; the ballistics and the published decay run out.
    int ticks = 0;
    for (; ticks < 1000 && f.meter.isPublishing(); ++ticks)
    {
        f.feed (0.0f, 0.0f, 1);
        f.meter.timerCallback();
    }
    EXPECT_FALSE (f.meter.isPublishing());
    EXPECT_LT (ticks, 200) << "about two and a half seconds at 60 Hz from full scale";
    EXPECT_EQ (f.published ("peakL"), 0.0f);
    EXPECT_EQ (f.published ("peakR"), 0.0f);
}

TEST (LevelMeter, APeakHoldNeverRests)
{
    MeterFixture f (false);
    f.meter.setDecayTimeMs (0.0f);
    f.feed (0.5f, 0.5f, 1);
    f.meter.timerCallback();
    for (int tick = 0; tick < 100; ++tick)
        f.meter.timerCallback();
    EXPECT_TRUE (f.meter.isPublishing());
    EXPECT_GT (f.published ("peakL"), 0.4f);
}

TEST (LevelMeter, ADecayTimeSetWhileRestingUsesThePublishingPeriod)
{
    MeterFixture f (false);
    f.meter.timerCallback();
    ASSERT_FALSE (f.meter.isPublishing());
    f.meter.setDecayTimeMs (100.0f);
    EXPECT_NEAR (f.meter.getDecayFactor(), std::exp (-16.0 / 100.0), 1.0e-9);
}

// Meters rest in the shared wake-up watch, which looks at them on the message thread; a meter goes with its
// processor, wherever the host lets that go. Meters leaving from another thread while the watch looks (and
// wakes some of them) leave it empty, and none is looked at once it has gone.
TEST (WakeUpWatch, MetersLeaveFromAnotherThreadWhileItLooks)
{
    juce::SharedResourcePointer<qv::WakeUpWatch> watch;
    for (int round = 0; round < 50; ++round)
    {
        std::vector<std::unique_ptr<MeterFixture>> fixtures;
        for (int i = 0; i < 6; ++i)
        {
            fixtures.push_back (std::make_unique<MeterFixture> (i % 2 == 0));
            fixtures.back()->meter.timerCallback();
            ASSERT_TRUE (fixtures.back()->meter.isResting());
            if (i % 3 == 0)
                fixtures.back()->feed (0.5f, 0.5f, 1); // wakes at the next look
        }

        std::atomic<bool> gone { false };
        std::thread host ([&] {
            while (! fixtures.empty())
                fixtures.pop_back();
            gone.store (true);
        });
        while (! gone.load())
            watch->check();
        host.join();
        EXPECT_EQ (watch->getNumResting(), 0);
    }
}

namespace
{
// A listener on the tree the meters publish into: each write, made by a meter's tick on the message thread,
// tells the host thread that a tick is under way and holds it there a moment, so that the host thread destroys
// meters while a tick runs. A write seen after the host thread's destruction of the meters returned came from
// a tick that outlived its meter.
struct HeldWrites : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
    {
        tickUnderWay.store (true);
        std::this_thread::sleep_for (std::chrono::milliseconds (3));
        if (metersGone.load())
            ++writesAfterTheMetersWent;
    }

    std::atomic<bool> tickUnderWay { false }, metersGone { false };
    std::atomic<int> writesAfterTheMetersWent { 0 };
};
} // namespace

// A host may let a processor go on a thread of its own while its meters still publish: each meter's own tick
// runs on the message thread and writes the processor's tree. Meters destroyed on a host thread in the middle
// of a tick (some publishing, some resting in the wake-up watch, which goes with the last of them) wait for
// it; no tick of theirs writes after they have gone, and none writes while another one leaves the tree. The
// thread sanitizer reports any access to a meter, the watch or the tree's listeners that is not ordered with
// their destruction.
TEST (MeterRace, PublishingMetersDestroyedOnAHostThreadInTheMiddleOfATick)
{
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        juce::ValueTree tree { "GuiState" };
        HeldWrites writes;
        tree.addListener (&writes);

        std::vector<std::unique_ptr<MeterFixture>> meters;
        for (int i = 0; i < 6; ++i)
        {
            meters.push_back (std::make_unique<MeterFixture> (i % 2 == 0));
            auto& meter = meters.back()->meter;
            meter.bindTo (tree, "peakL" + juce::String (i), "peakR" + juce::String (i));
            if (i % 3 == 2)
                meter.timerCallback(); // silent: rests in the watch
            else
                meters.back()->feed (0.5f + 0.1f * (float) i, 0.3f); // decays for a second or two, a write every tick
        }

        std::atomic<bool> hostDone { false };
        std::thread host ([&] {
            for (const auto until = juce::Time::getMillisecondCounter() + 10000;
                 ! writes.tickUnderWay.load() && juce::Time::getMillisecondCounter() < until;)
                std::this_thread::yield();
            meters.clear();
            writes.metersGone.store (true);
            hostDone.store (true);
        });
        ASSERT_TRUE (testwait::pumpUntil ([&] { return hostDone.load(); })) << "the meters never went";
        host.join();
        EXPECT_TRUE (writes.tickUnderWay.load()) << "no tick published";
        EXPECT_EQ (writes.writesAfterTheMetersWent.load(), 0) << "a tick wrote after its meter was destroyed";

        // Nothing of theirs is called later either.
        testwait::pumpAndDrain (50);
        tree.removeListener (&writes);
    }
}

namespace
{
// A sleeper whose look takes a while, and which tells when the watch's timer has begun it.
struct SlowSleeper : qv::WakeUpWatch::Sleeper
{
    SlowSleeper() { restInWatch (1); }
    ~SlowSleeper() override { leaveWatch(); }

    int checkWhileResting() override
    {
        looked.store (true);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        return 1;
    }

    std::atomic<bool> looked { false };
};
} // namespace

// Nothing else holds the watch here: the last sleeper to leave takes it along, on the host thread, while the
// watch's own timer is in the middle of its look on the message thread. The look ends before the watch goes;
// the thread sanitizer reports any part of the look that is not ordered with the watch's destruction.
TEST (WakeUpWatch, TheLastSleeperLeavingOnAHostThreadTakesTheWatchOnlyAfterItsLook)
{
    for (int round = 0; round < 50; ++round)
    {
        auto sleeper = std::make_unique<SlowSleeper>();
        std::atomic<bool> gone { false };
        std::thread host ([&] {
            for (const auto until = juce::Time::getMillisecondCounter() + 10000;
                 ! sleeper->looked.load() && juce::Time::getMillisecondCounter() < until;)
                std::this_thread::yield();
            sleeper.reset();
            gone.store (true);
        });
        ASSERT_TRUE (testwait::pumpUntil ([&] { return gone.load(); }));
        host.join();
        testwait::pumpAndDrain (5);
    }
}
