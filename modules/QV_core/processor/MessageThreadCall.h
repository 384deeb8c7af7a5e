#pragma once

#include <JuceHeader.h>

namespace qv
{
// Runs `function` so that nothing on JUCE's message thread runs at the same time: the graph's asynchronous
// rebuilds, timers and change messages all live there. On the message thread it runs at once. From any other
// thread it runs on the message thread while the caller waits, unless the caller already holds the message
// manager's lock (the message thread is parked then, so the function runs right here; waiting for the message
// thread would never end). Exceptions reach the caller.
// The wait lasts until the message thread gets to the call, and some thread always runs the messages: in an app
// JUCE's own loop; in the VST3 on Linux the host's thread that turns the run loop of a window where a view of the
// plug-in is attached, and while no view is in such a loop the plug-in's own thread, which the patched wrapper
// starts again as soon as the last view leaves (cmake/PatchedJuceVst3RunLoop.cmake). Once the message loop takes
// no more messages (it is shutting down) the function runs here at once, since nothing runs there any more.
// A host that holds up the thread turning its run loop while a view is attached there (joining the calling
// thread, say) keeps the call waiting until that loop turns again: only the host's thread may run the plug-in's
// messages then, and running the function on the caller could run it beside a call that thread has in progress.
// JUCE's own teardown (the message manager's lock) waits for that thread just the same.
// Returns true when the function ran on the message thread, where synchronous graph updates take effect at once.
bool callOnMessageThread (const std::function<void()>& function);

// True on the message thread, and when no message manager exists (nothing can run beside the caller then).
bool isMessageThreadOrAlone();
} // namespace qv
