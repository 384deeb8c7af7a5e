#pragma once

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace qv
{

/** An impulse response made ready for an audio thread: one single-channel buffer per channel, so that
    each can be moved (not copied) where the audio thread needs it. */
struct PreparedImpulseResponse
{
    std::array<juce::AudioBuffer<float>, 2> channels;
    double sampleRate = 0.0;
    std::uint32_t generation = 0;  ///< which version of its slot's response this is
    bool alreadyNormalised = false; ///< trimmed and normalised before; whoever plays it must not do it again
};

/** Hands prepared impulse responses (PreparedImpulseResponse, or any Package with a `generation`) from
    the threads that prepare them to the audio thread.

    Any number of non-audio threads may publish and collect (they serialise on a mutex among themselves);
    the audio thread only takes and retires, wait-free and without allocating or freeing: a taken package
    goes back through a lock-free queue and is freed by the next publish or collect.
*/
template <int NumSlots, typename Package = PreparedImpulseResponse>
class ImpulseResponseHandover
{
public:
    ImpulseResponseHandover() = default;

    ~ImpulseResponseHandover()
    {
        const std::lock_guard<std::mutex> lock (producerMutex);
        collectRetiredLocked();

        for (auto& slot : ready)
            delete slot.exchange (nullptr);
    }

    //==============================================================================
    // Non-audio threads

    /** Makes package the one the audio thread takes next from slot; the package it replaces is freed. */
    void publish (int slot, std::unique_ptr<Package> package)
    {
        const std::lock_guard<std::mutex> lock (producerMutex);
        collectRetiredLocked();
        delete ready[(size_t) slot].exchange (package.release(), std::memory_order_acq_rel);
    }

    /** The generation of the package waiting in slot, 0 when it is empty. */
    std::uint32_t waitingGeneration (int slot) const
    {
        return inspectWaiting (slot, [] (const Package* package) { return package != nullptr ? package->generation : 0u; });
    }

    /** Returns inspect (the package waiting in slot, or null). Packages are only freed under the lock
        held meanwhile, so inspect may read what the audio thread never writes (generation, what the
        package was made for) even if the audio thread takes the package at the same time. */
    template <typename Inspect>
    auto inspectWaiting (int slot, Inspect&& inspect) const
    {
        const std::lock_guard<std::mutex> lock (producerMutex);
        return inspect (static_cast<const Package*> (ready[(size_t) slot].load (std::memory_order_acquire)));
    }

    /** Frees the packages the audio thread has used. */
    void collectRetired()
    {
        const std::lock_guard<std::mutex> lock (producerMutex);
        collectRetiredLocked();
    }

    //==============================================================================
    // Audio thread

    /** Takes the waiting package of slot, or null. Give it back with retire() when done. */
    Package* take (int slot) noexcept
    {
        return ready[(size_t) slot].exchange (nullptr, std::memory_order_acq_rel);
    }

    /** Hands a taken package back to be freed off the audio thread. */
    void retire (Package* package) noexcept
    {
        if (package == nullptr)
            return;

        // The queue holds more packages than can ever be in flight (one per slot between two collections),
        // so it cannot fill; if it ever did, the package goes back to its slot when that is free.
        if (retiredFifo.getFreeSpace() > 0)
        {
            retiredFifo.write (1).forEach ([&] (int index) { retired[(size_t) index] = package; });
            return;
        }

        jassertfalse;
        for (auto& slot : ready)
        {
            Package* expected = nullptr;

            if (slot.compare_exchange_strong (expected, package))
                return;
        }
    }

private:
    void collectRetiredLocked()
    {
        retiredFifo.read (retiredFifo.getNumReady()).forEach ([&] (int index)
        {
            delete retired[(size_t) index];
            retired[(size_t) index] = nullptr;
        });
    }

    static constexpr int retiredCapacity = 64;

    std::array<std::atomic<Package*>, (size_t) NumSlots> ready {};
    juce::AbstractFifo retiredFifo { retiredCapacity };
    std::array<Package*, (size_t) retiredCapacity> retired {};
    mutable std::mutex producerMutex;

    JUCE_DECLARE_NON_COPYABLE (ImpulseResponseHandover)
};

} // namespace qv
