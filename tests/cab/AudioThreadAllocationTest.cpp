// Counts the heap allocations and frees made on the calling thread while a scope is active, to show
// that the audio side of the cabinet neither allocates nor frees, also while it changes responses.
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "dsp/cab/CabProcessor.h"
#include "dsp/ostrel/Ostrel1Processor.h"

#include <cstdlib>
#include <new>
#include <thread>

namespace
{
// Being per thread, the flag leaves out heap calls made by other threads, such as one replacing
// responses in the background while a block is processed.
thread_local bool countingOnThisThread = false;
std::atomic<int> heapCalls { 0 };

void noteHeapCall()
{
    if (countingOnThisThread)
        heapCalls.fetch_add (1, std::memory_order_relaxed);
}

struct ScopedHeapCount
{
    // Scopes must not nest on one thread: an inner one would zero the count and, on leaving, stop
    // the counting of the outer one.
    ScopedHeapCount() { heapCalls = 0; countingOnThisThread = true; }
    ~ScopedHeapCount() { countingOnThisThread = false; }
    int count() const { return heapCalls.load(); }
};
} // namespace

void* operator new (std::size_t size)
{
    noteHeapCall();
    // malloc (0) may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Forwards without counting, so an array allocation is noted once, in the operator it calls.
void* operator new[] (std::size_t size) { return operator new (size); }

void* operator new (std::size_t size, std::align_val_t alignment)
{
    noteHeapCall();
    const auto a = (std::size_t) alignment;
    // aligned_alloc expects a size that is a multiple of the alignment, so the size is rounded up:
    // 20 bytes at alignment 16 become 32.
    if (auto* p = std::aligned_alloc (a, ((size + a - 1) / a) * a))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t alignment) { return operator new (size, alignment); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteHeapCall();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& t) noexcept { return operator new (size, t); }

// Deleting null does no heap work and is not counted. free accepts memory from both malloc and
// aligned_alloc, so the sized and aligned forms below can all end here.
void operator delete (void* p) noexcept
{
    if (p != nullptr)
        noteHeapCall();
    std::free (p);
}
void operator delete[] (void* p) noexcept { operator delete (p); }
void operator delete (void* p, std::size_t) noexcept { operator delete (p); }
void operator delete[] (void* p, std::size_t) noexcept { operator delete (p); }
void operator delete (void* p, std::align_val_t) noexcept { operator delete (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { operator delete (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { operator delete (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { operator delete (p); }

namespace
{
constexpr int blockSize = 256;

template <typename Module>
int heapCallsWhileProcessing (Module& module, int blocks, const std::function<void (int)>& beforeBlock = {})
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int total = 0;

    for (int b = 0; b < blocks; ++b)
    {
        // The callback and the filling of the buffer stay outside the counted scope, so a request
        // made there may allocate without adding to the total.
        if (beforeBlock)
            beforeBlock (b);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.2f * (float) std::sin (0.03 * (b * blockSize + i)));

        {
            ScopedHeapCount counter;
            module.processBlock (buffer, midi);
            total += counter.count();
        }

        // Gives background work some time between blocks, so that finished responses can arrive
        // during the run.
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }

    return total;
}
} // namespace

TEST (AudioThread, TheCounterSeesHeapCallsOnThisThread)
{
    ScopedHeapCount counter;
    ::operator delete (::operator new (16));
    EXPECT_EQ (counter.count(), 2);
}

TEST (AudioThread, CabinetChangesAndCustomResponsesNeitherAllocateNorFreeWhileProcessing)
{
    auto cab = CabProcessor::createWithBuiltInCabinets();
    cab->prepareToPlay (48000.0, blockSize);
    // The result is dropped: these blocks only bring the module past its start before the counted
    // run.
    heapCallsWhileProcessing (*cab, 20);

    juce::AudioBuffer<float> custom (1, 2000);
    for (int i = 0; i < custom.getNumSamples(); ++i)
        custom.setSample (0, i, std::exp (-0.004f * (float) i) * ((i % 7) - 3.0f) * 0.1f);

    // One request every 50 blocks uses the eight choices once in 400 blocks. The last, at block
    // 350, is modernCab, which the final check expects.
    const int choices[] = { CabProcessor::vintageCab, CabProcessor::noCab, CabProcessor::leadCab, CabProcessor::customCab,
                            CabProcessor::modernCab, CabProcessor::customCab, CabProcessor::noCab, CabProcessor::modernCab };

    // Requests arrive every few blocks, some while responses are still being replaced in the background.
    const auto calls = heapCallsWhileProcessing (*cab, 400, [&] (int block)
    {
        if (block % 50 == 0)
            cab->setSelectedImpulseResponse (choices[(block / 50) % 8]);
        // At block 120 leadCab is the latest choice, so the custom response arrives unselected; at
        // 260 customCab was requested ten blocks earlier, so it replaces the selected one.
        if (block == 120 || block == 260)
            cab->setExternalImpulseResponse (custom, 44100.0);
    });

    EXPECT_EQ (calls, 0);
    EXPECT_EQ (cab->getAppliedImpulseResponse(), (int) CabProcessor::modernCab);
}

TEST (AudioThread, CabinetDynamicsNeitherAllocatesNorFrees)
{
    Ostrel1Processor module;
    module.prepareToPlay (48000.0, blockSize);
    heapCallsWhileProcessing (module, 2);
    EXPECT_EQ (heapCallsWhileProcessing (module, 50), 0);
}
