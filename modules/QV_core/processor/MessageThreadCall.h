#pragma once

#include <JuceHeader.h>

namespace qv
{
// Runs `function` so that nothing on JUCE's message thread runs at the same time: the graph's asynchronous
// rebuilds, timers and change messages all live there. On the message thread it runs at once. From any other
// thread it runs on the message thread while the caller waits, unless the caller already holds the message
// manager's lock (the message thread is parked then, so the function runs right here; waiting for the message
// thread would never end). Exceptions reach the caller.
// Returns true when the function ran on the message thread, where synchronous graph updates take effect at once.
bool callOnMessageThread (const std::function<void()>& function);

// True on the message thread, and when no message manager exists (nothing can run beside the caller then).
bool isMessageThreadOrAlone();
} // namespace qv
