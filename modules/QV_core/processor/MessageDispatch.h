#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qv
{
// How long a thread waits for the plug-in's message thread to take up what it asked of it (a call, the message
// manager's lock) before it goes on without it. A loop that turns answers within milliseconds, even under a
// sanitizer on a busy machine; a desktop calls a window that has not answered for 5 s hung. A loop still held up
// after that is one a host keeps from turning (it is waiting for the caller, as likely as not), and waiting on
// would never end.
constexpr std::chrono::seconds messageThreadBound { 5 };

// How many waits for the message thread have run out whose messages the loop has not reached yet. The loop runs
// its messages in the order they were posted: while one is waiting, what is posted now cannot be taken up sooner
// than it, and a thread need not wait the bound all over again. A count, not a flag: a loop that has reached one
// message may still be held up before the next.
inline std::atomic<int>& unreachedMessages()
{
    static std::atomic<int> count { 0 };
    return count;
}

// Held while the plug-in's messages are dispatched, and by a caller of callOnMessageThread that runs its call
// itself because the message thread did not get to it (MessageThreadCall.h): while one holds it, nothing of the
// plug-in's messages runs anywhere else. In the VST3 on Linux the patched wrapper takes it around every dispatch,
// on the host's thread that turns its run loop and on the plug-in's own message thread alike
// (cmake/PatchedJuceVst3RunLoop.cmake); JUCE's own loop in an app does not. Re-entrant, since a dispatch may
// dispatch again (a host that turns its run loop inside a call of the plug-in's).
// Header-only so that every plug-in on the patched wrapper has it; within one binary it is one lock.
class MessageDispatch
{
public:
    MessageDispatch() { enter(); }
    ~MessageDispatch() { leave(); }

    MessageDispatch (const MessageDispatch&) = delete;
    MessageDispatch& operator= (const MessageDispatch&) = delete;

    static void enter()
    {
        lock().lock();
        ++depth();
    }

    static bool tryEnter()
    {
        if (! lock().try_lock())
            return false;
        ++depth();
        return true;
    }

    static void leave()
    {
        --depth();
        lock().unlock();
    }

    // Whether this thread holds it: no message of the plug-in's runs until it lets go.
    static bool heldHere() { return depth() > 0; }

private:
    static std::recursive_mutex& lock()
    {
        static std::recursive_mutex dispatching;
        return dispatching;
    }

    static int& depth()
    {
        static thread_local int held = 0;
        return held;
    }
};

// The message manager's lock, as JUCE's VST3 wrapper takes it on a host's thread around the plug-in's teardown and
// its editor's making and unmaking, but not for ever. A host may hold up its thread that turns the run loop (the
// message thread while a view is attached there), joining the thread that tears the plug-in down: the lock waits
// for the message thread, which would never come. Where the message thread has not let the lock be taken within
// messageThreadBound, this holds the message dispatch instead, which keeps the
// plug-in's messages from running beside what follows just the same (a dispatch in progress, on a thread running
// the plug-in's code, is waited for).
class MessageManagerLockOrDispatch
{
public:
    MessageManagerLockOrDispatch()
    {
        auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        if (messages != nullptr && messages->currentThreadHasLockedMessageManager())
            locked = messageManagerLock.tryEnter();
        else if (messages != nullptr && unreachedMessages().load() == 0)
            locked = tryEnterWithinBound();

        if (! locked)
            MessageDispatch::enter();
    }

    ~MessageManagerLockOrDispatch()
    {
        if (locked)
            messageManagerLock.exit();
        else
            MessageDispatch::leave();
    }

    MessageManagerLockOrDispatch (const MessageManagerLockOrDispatch&) = delete;
    MessageManagerLockOrDispatch& operator= (const MessageManagerLockOrDispatch&) = delete;

private:
    bool tryEnterWithinBound()
    {
        std::mutex settling;
        std::condition_variable settle;
        bool settled = false;
        std::thread bound ([&] {
            std::unique_lock<std::mutex> lock (settling);
            if (! settle.wait_for (lock, messageThreadBound, [&] { return settled; }))
                messageManagerLock.abort();
        });

        const auto entered = messageManagerLock.tryEnter();
        {
            const std::lock_guard<std::mutex> lock (settling);
            settled = true;
        }
        settle.notify_all();
        bound.join();

        // JUCE's message that was to grant the lock does nothing once the loop reaches it; this one tells when.
        if (! entered)
            (new Unreached())->post();
        return entered;
    }

    struct Unreached : public juce::CallbackMessage
    {
        Unreached() { ++unreachedMessages(); }
        ~Unreached() override { --unreachedMessages(); }
        void messageCallback() override {}
    };

    juce::MessageManager::Lock messageManagerLock;
    bool locked = false;
};
} // namespace qv
