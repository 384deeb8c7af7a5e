#include "MessageThreadCall.h"
#include "MessageDispatch.h"

#include <atomic>
#include <chrono>

namespace qv
{
namespace
{
// How often a caller past the bound looks whether a dispatch of the plug-in's messages has ended.
constexpr int dispatchPollMs = 10;

enum class CallState
{
    pending,
    running,
    done,
    takenBack
};

struct BlockingCall : public juce::CallbackMessage
{
    explicit BlockingCall (const std::function<void()>& f) : function (f) {}

    ~BlockingCall() override
    {
        if (state.load() == CallState::takenBack)
            --unreachedMessages();
    }

    void messageCallback() override
    {
        // A call taken back has run on its caller, which may have returned: `function` may refer to nothing.
        auto expected = CallState::pending;
        if (! state.compare_exchange_strong (expected, CallState::running))
            return;

        try
        {
            function();
        }
        catch (...)
        {
            failure = std::current_exception();
        }
        state.store (CallState::done);
        finished.signal();
    }

    // Whether the call was taken back: false once the message thread has started it.
    bool takeBack()
    {
        auto expected = CallState::pending;
        if (! state.compare_exchange_strong (expected, CallState::takenBack))
            return false;
        ++unreachedMessages();
        return true;
    }

    const std::function<void()>& function;
    std::atomic<CallState> state { CallState::pending };
    std::exception_ptr failure;
    juce::WaitableEvent finished { true }; // manual reset: waited for in slices, then once more
};

bool finishedOnMessageThread (BlockingCall& call)
{
    call.finished.wait();
    if (call.failure)
        std::rethrow_exception (call.failure);
    return true;
}

struct LeaveDispatch
{
    ~LeaveDispatch() { MessageDispatch::leave(); }
};
} // namespace

bool isMessageThreadOrAlone()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->isThisTheMessageThread();
}

bool callOnMessageThread (const std::function<void()>& function)
{
    if (isMessageThreadOrAlone())
    {
        function();
        return true;
    }

    if (juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager() || MessageDispatch::heldHere())
    {
        function();
        return false;
    }

    const juce::ReferenceCountedObjectPtr<BlockingCall> call (new BlockingCall (function));
    if (! call->post())
    {
        // The message loop is shutting down and takes no more messages: nothing runs on it any more either.
        function();
        return false;
    }

    // Only the VST3's patched wrapper holds the dispatch around every dispatch of the messages. An app's loop is
    // JUCE's own, which no host holds up: a call waits for it however long a message keeps it busy (a save to a
    // slow disk, say), rather than run beside that message.
    if (juce::PluginHostType::getPluginLoadedAs() != juce::AudioProcessor::wrapperType_VST3)
        return finishedOnMessageThread (*call);

    const auto bound = std::chrono::steady_clock::now() + (unreachedMessages().load() > 0 ? std::chrono::seconds (0) : messageThreadBound);
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (bound - std::chrono::steady_clock::now());
        if (left.count() > 0)
        {
            if (call->finished.wait ((int) left.count() + 1))
                return finishedOnMessageThread (*call);
            continue;
        }

        // Past the bound: the call runs here as soon as no dispatch of the plug-in's messages is in progress (one
        // in progress runs the plug-in's code on a thread the host lets run, and ends), unless the message thread
        // starts it first.
        if (MessageDispatch::tryEnter())
        {
            const LeaveDispatch leave;
            if (call->takeBack())
            {
                function();
                return false;
            }
        }
        else if (! call->finished.wait (dispatchPollMs))
        {
            continue;
        }

        // Started on the message thread, which is serving it.
        return finishedOnMessageThread (*call);
    }
}
} // namespace qv
