/*
 * Checks passing prepared impulse responses from a publishing thread to a consuming one, first
 * step by step on one thread and then with both running at once. A package is published into a
 * slot, taken from it at most once, handed back with retire and finally cleared by collectRetired.
 * Generation numbers tell packages apart, and 0 means that nothing waits, so the tests count from
 * 1.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "dsp/cab/ImpulseResponseHandover.h"

#include <thread>

namespace
{
// Fills every sample with the generation, so a package mixed from two shows as a mismatch. Floats
// hold these small whole numbers exactly.
std::unique_ptr<qv::PreparedImpulseResponse> package (std::uint32_t generation, int length = 256)
{
    auto p = std::make_unique<qv::PreparedImpulseResponse>();
    for (auto& c : p->channels)
    {
        c.setSize (1, length);
        juce::FloatVectorOperations::fill (c.getWritePointer (0), (float) generation, length);
    }
    p->sampleRate = 96000.0;
    p->generation = generation;
    return p;
}
} // namespace

TEST (ImpulseResponseHandover, TakeGivesTheLatestPublishedPackageOnce)
{
    qv::ImpulseResponseHandover<2> handover;
    EXPECT_EQ (handover.take (0), nullptr);
    EXPECT_EQ (handover.waitingGeneration (0), 0u);

    handover.publish (0, package (1));
    handover.publish (0, package (2)); // replaces the first, which is freed
    EXPECT_EQ (handover.waitingGeneration (0), 2u);
    EXPECT_EQ (handover.waitingGeneration (1), 0u);

    auto* taken = handover.take (0);
    ASSERT_NE (taken, nullptr);
    EXPECT_EQ (taken->generation, 2u);
    EXPECT_EQ (handover.take (0), nullptr);
    EXPECT_EQ (handover.waitingGeneration (0), 0u);

    handover.retire (taken);
    handover.collectRetired();
}

TEST (ImpulseResponseHandover, ConcurrentPublishAndTakeNeverTearsAPackage)
{
    qv::ImpulseResponseHandover<1> handover;
    std::atomic<bool> done { false };
    std::atomic<int> torn { 0 }, backwards { 0 }, received { 0 };

    std::thread audio ([&]
    {
        std::uint32_t last = 0;
        while (! done.load())
        {
            if (auto* p = handover.take (0))
            {
                const auto g = (float) p->generation;
                for (auto& c : p->channels)
                    for (int i = 0; i < c.getNumSamples(); ++i)
                        if (c.getSample (0, i) != g)
                            ++torn;
                if (p->generation < last)
                    ++backwards;
                last = p->generation;
                ++received;
                handover.retire (p);
            }
        }
    });

    for (std::uint32_t g = 1; g <= 3000; ++g)
    {
        handover.publish (0, package (g));
        if (g % 16 == 0)
            std::this_thread::yield();
    }

    // The last published package is taken eventually.
    for (int i = 0; i < 60000 && handover.waitingGeneration (0) != 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    // Set only after the wait above, or the consumer could quit with the last package still
    // waiting. The join then ends all concurrent use before the retired packages are collected and
    // the counters judged.
    done = true;
    audio.join();
    handover.collectRetired();

    EXPECT_EQ (torn.load(), 0);
    EXPECT_EQ (backwards.load(), 0);
    EXPECT_GT (received.load(), 0);
    EXPECT_EQ (handover.waitingGeneration (0), 0u);
}
