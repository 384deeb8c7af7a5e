#include "MessageThreadCall.h"

namespace qv
{
namespace
{
struct BlockingCall : public juce::CallbackMessage
{
    explicit BlockingCall (const std::function<void()>& f) : function (f) {}

    void messageCallback() override
    {
        try
        {
            function();
        }
        catch (...)
        {
            failure = std::current_exception();
        }
        finished.signal();
    }

    const std::function<void()>& function;
    std::exception_ptr failure;
    juce::WaitableEvent finished;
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

    if (juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager())
    {
        function();
        return false;
    }

    const juce::ReferenceCountedObjectPtr<BlockingCall> call (new BlockingCall (function));
    if (call->post())
    {
        call->finished.wait();
        if (call->failure)
            std::rethrow_exception (call->failure);
        return true;
    }

    // The message loop is shutting down and takes no more messages: nothing runs on it any more either.
    function();
    return false;
}
} // namespace qv
