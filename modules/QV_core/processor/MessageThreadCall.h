#pragma once

#include <JuceHeader.h>

namespace qv
{
// Runs `function` so that nothing on JUCE's message thread runs at the same time: the graph's asynchronous
// rebuilds, timers and change messages all live there. On the message thread it runs at once. From any other
// thread it runs on the message thread while the caller waits, unless the caller already holds the message
// manager's lock or the message dispatch (MessageDispatch.h): the message thread is parked then, so the
// function runs right here; waiting for the message thread would never end. Exceptions reach the caller.
// Some thread always runs the messages: in an app JUCE's own loop; in the VST3 on Linux the host's thread that
// turns the run loop of a window where a view of the plug-in is attached, and while no view is in such a loop
// the plug-in's own thread (cmake/PatchedJuceVst3RunLoop.cmake). Once the message loop takes no more messages
// (it is shutting down) the function runs here at once, since nothing runs there any more.
// In the VST3, no wait lasts for ever. A host may hold up the thread that turns its run loop while a view is attached there,
// joining the calling thread, say (one that tears the plug-in down, activates it or restores its state): that
// thread would wait for the caller and the caller for it. A call the message thread has not started within
// 5 s is taken back: it runs on the caller as soon as no dispatch of the plug-in's messages is in progress,
// holding the dispatch meanwhile, so that none starts beside it (a host's thread that turns its loop again
// waits for it), and its message, when the loop gets to it, does nothing. A call the loop had not reached
// before makes later ones go the same way without waiting the 5 s again, as the loop runs its messages in
// order. A call the message thread has started is waited for until it ends: it is being served. A dispatch in
// progress is waited for too: its thread is running the plug-in's code, not held up by the host. The patched
// wrapper's own waits for the message thread (the message manager's lock, which it takes tearing the plug-in
// down) end the same way after 5 s (MessageManagerLockOrDispatch), so a teardown that host joins returns too.
// What the dispatch cannot keep apart from a call taken back: a host's calls into the plug-in on its own
// thread outside its run loop (an edit of a parameter, a view being resized) while the caller runs it. In an app
// JUCE's own loop runs the messages, which does not take the dispatch and which no host holds up: there a call
// waits for the loop however long a message keeps it busy, rather than run beside it.
// Returns true when the function ran on the message thread, where synchronous graph updates take effect at once.
bool callOnMessageThread (const std::function<void()>& function);

// True on the message thread, and when no message manager exists (nothing can run beside the caller then).
bool isMessageThreadOrAlone();
} // namespace qv
