#pragma once

#include <functional>
#include <mutex>

namespace qv
{
/** A callback slot that one thread may replace while another thread calls it: an editor closing on the
    message thread replaces the processor's restore callback, while a host may be finishing a restore on a
    thread of its own. Replacing waits until a call in progress has returned, so once the assignment is done
    the old callback is neither running nor called again.

    A callback must therefore never wait for a thread that may be replacing it, nor replace itself. Never
    used on the audio thread. */
class GuardedCallback
{
public:
    GuardedCallback() = default;
    explicit GuardedCallback (std::function<void()> initial) : callback (std::move (initial)) {}

    GuardedCallback& operator= (std::function<void()> replacement)
    {
        {
            const std::scoped_lock lock (mutex);
            callback.swap (replacement);
        }
        // The old callback's captures go after the lock, so their destructors may do as they please.
        return *this;
    }

    /** Calls the callback, when there is one; a replacement waits meanwhile. */
    void operator()() const
    {
        const std::scoped_lock lock (mutex);
        if (callback)
            callback();
    }

    explicit operator bool() const
    {
        const std::scoped_lock lock (mutex);
        return static_cast<bool> (callback);
    }

    GuardedCallback (const GuardedCallback&) = delete;
    GuardedCallback& operator= (const GuardedCallback&) = delete;

private:
    mutable std::mutex mutex;
    std::function<void()> callback;
};
} // namespace qv
