# JUCE 7.0.5's VST3 wrapper on Linux runs the plug-in's messages (timers, async updates, the calls a host thread
# waits for) on a thread of its own until a view is attached to a window whose frame offers the host's run loop;
# from then on the host's thread that turns that loop is the message thread, and the plug-in's own thread stops.
# JUCE started its own thread again only when the last view was destroyed. A host that removes the view but keeps
# holding it (as hosts do until they drop the window) left no thread at all to run the messages: the run loop no
# longer watched the plug-in's descriptors and the plug-in's thread was stopped, so a host thread's setActive or
# setState, which waits for the message thread, waited for ever. In the copy, the plug-in's own thread runs the
# messages again, those posted while no one ran them included, as soon as the last view has left the host's run
# loops (removed, or destroyed without being removed). Each view leaves exactly the run loop it joined, whatever
# frame it has by then: JUCE took the loop from the view's frame at removal (none where the host had unset the
# frame first, and the view stayed registered), kept a view dropped without being removed registered, and erased
# every registration of that loop at once, so removing one of two editors on the same run loop took the other's
# messages from the host's thread as well.
# A view attached again takes the messages back to the host's thread, as at its first attachment.
# Applied to the wrapper text of PatchedJuceVst3Wrapper.cmake, which writes the copy.

set(_tonedial_runloop_handler_old [=[
    void registerHandlerForFrame (IPlugFrame* plugFrame)
    {
        if (auto* runLoop = getRunLoopFromFrame (plugFrame))
        {
            refreshAttachedEventLoop ([this, runLoop] { hostRunLoops.insert (runLoop); });
            updateCurrentMessageThread();
        }
    }

    void unregisterHandlerForFrame (IPlugFrame* plugFrame)
    {
        if (auto* runLoop = getRunLoopFromFrame (plugFrame))
            refreshAttachedEventLoop ([this, runLoop] { hostRunLoops.erase (runLoop); });
    }
]=])
set(_tonedial_runloop_handler_new [=[
    // The run loop of the view's frame, which the view must leave again (leaveRunLoop), or null where the frame
    // offers none.
    Steinberg::Linux::IRunLoop* registerHandlerForFrame (IPlugFrame* plugFrame)
    {
        if (auto* runLoop = getRunLoopFromFrame (plugFrame))
        {
            refreshAttachedEventLoop ([this, runLoop] { hostRunLoops.insert (runLoop); });
            updateCurrentMessageThread();
            return runLoop;
        }

        return nullptr;
    }

    // One view leaves the run loop it joined; the others in it stay. Once no view is in any host's run loop, no
    // host thread turns the plug-in's messages any more, and the plug-in's own thread runs them again.
    void leaveRunLoop (Steinberg::Linux::IRunLoop* runLoop)
    {
        const auto joined = hostRunLoops.find (runLoop);

        if (joined == hostRunLoops.end())
            return;

        refreshAttachedEventLoop ([this, joined] { hostRunLoops.erase (joined); });

        if (hostRunLoops.empty() && ! messageThread->isRunning())
            hostMessageThreadState.setStateWithAction (HostMessageThreadAttached::no,
                                                       [this] { messageThread->start(); });
    }
]=])

set(_tonedial_runloop_attach_old [=[
           #if JUCE_LINUX || JUCE_BSD
            eventHandler->registerHandlerForFrame (plugFrame);
           #endif
]=])
set(_tonedial_runloop_attach_new [=[
           #if JUCE_LINUX || JUCE_BSD
            if (hostRunLoop == nullptr)
                hostRunLoop = eventHandler->registerHandlerForFrame (plugFrame);
           #endif
]=])

set(_tonedial_runloop_remove_old [=[
           #if JUCE_LINUX || JUCE_BSD
            eventHandler->unregisterHandlerForFrame (plugFrame);
           #endif

            return CPluginView::removed();
]=])
set(_tonedial_runloop_remove_new [=[
           #if JUCE_LINUX || JUCE_BSD
            leaveHostRunLoop();
           #endif

            return CPluginView::removed();
]=])

set(_tonedial_runloop_view_old [=[
        REFCOUNT_METHODS (Vst::EditorView)
]=])
set(_tonedial_runloop_view_new [=[
        REFCOUNT_METHODS (Vst::EditorView)

       #if JUCE_LINUX || JUCE_BSD
        // A host may drop a view it never removed. The editor goes while the host's thread still runs the
        // messages, then the view leaves the run loop it joined.
        ~JuceVST3Editor() override
        {
            component = nullptr;
            leaveHostRunLoop();
        }

        void leaveHostRunLoop()
        {
            if (auto* joined = std::exchange (hostRunLoop, nullptr))
                eventHandler->leaveRunLoop (joined);
        }

        // The host's run loop this view joined when attached, until it leaves it.
        Steinberg::Linux::IRunLoop* hostRunLoop = nullptr;
       #endif
]=])

foreach(_tonedial_part handler attach remove view)
    tonedial_patch_juce_text(_tonedial_wrapper_text "${_tonedial_runloop_${_tonedial_part}_old}" "${_tonedial_runloop_${_tonedial_part}_new}"
        FILE "${_tonedial_client_src}/${_tonedial_wrapper_file}"
        WHY "the plug-in's own thread runs its messages again once no view is in a host's run loop"
        CHECK "Check whether this JUCE still leaves no thread to run the plug-in's messages while a host keeps a removed view")
endforeach()

# Every dispatch of the plug-in's messages holds the plug-in's message dispatch (qv::MessageDispatch,
# modules/QV_core/processor/MessageDispatch.h): the host's thread while its run loop hands the plug-in a
# descriptor (onFDIsSet; JUCE's handler there has no timer, its timers arrive through a descriptor too), and the
# plug-in's own message thread for each message it runs. A host may hold up the thread that turns its run loop
# while a view is attached there, joining a thread of its own that activates, restores or tears the plug-in down
# and waits for the message thread meanwhile: JUCE waited for ever then. qv::callOnMessageThread takes such a
# call back after a bound and runs it on its caller while holding the dispatch, so that no message of the
# plug-in's runs beside it when the host's thread turns its loop again (it waits for the call to end). The host's
# thread takes over the messages (updateCurrentMessageThread, which may wait for the plug-in's own thread to end)
# before it takes the dispatch, since the plug-in's own thread may be waiting for the dispatch meanwhile.
set(_tonedial_runloop_dispatch_old [=[
    void PLUGIN_API onFDIsSet (Steinberg::Linux::FileDescriptor fd) override
    {
        updateCurrentMessageThread();
        LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
    }
]=])
set(_tonedial_runloop_dispatch_new [=[
    void PLUGIN_API onFDIsSet (Steinberg::Linux::FileDescriptor fd) override
    {
        updateCurrentMessageThread();
        // Not beside a call that a thread waiting for this one has taken back from the message thread.
        const qv::MessageDispatch dispatching;
        LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
    }
]=])
tonedial_patch_juce_text(_tonedial_wrapper_text "${_tonedial_runloop_dispatch_old}" "${_tonedial_runloop_dispatch_new}"
    FILE "${_tonedial_client_src}/${_tonedial_wrapper_file}"
    WHY "the host's thread runs the plug-in's messages holding the plug-in's message dispatch"
    CHECK "Check whether this JUCE still has a caller wait without bound for a host's thread that the host holds up")

set(_tonedial_message_thread_file "utility/juce_LinuxMessageThread.h")
tonedial_read_juce_source("${_tonedial_client_src}/${_tonedial_message_thread_file}" _tonedial_message_thread_text)
set(_tonedial_message_thread_include_old [=[
#if JUCE_LINUX || JUCE_BSD

namespace juce
{
]=])
set(_tonedial_message_thread_include_new [=[
#if JUCE_LINUX || JUCE_BSD

#include "modules/QV_core/processor/MessageDispatch.h"

namespace juce
{
]=])
set(_tonedial_message_thread_loop_old [=[
            if (! dispatchNextMessageOnSystemQueue (true))
                Thread::sleep (1);
]=])
set(_tonedial_message_thread_loop_new [=[
            bool dispatched = false;
            {
                // Not beside a call that a host's thread has taken back from the message thread.
                const qv::MessageDispatch dispatching;
                dispatched = dispatchNextMessageOnSystemQueue (true);
            }

            if (! dispatched)
                Thread::sleep (1);
]=])
foreach(_tonedial_part include loop)
    tonedial_patch_juce_text(_tonedial_message_thread_text "${_tonedial_message_thread_${_tonedial_part}_old}" "${_tonedial_message_thread_${_tonedial_part}_new}"
        FILE "${_tonedial_client_src}/${_tonedial_message_thread_file}"
        WHY "the plug-in's own message thread runs each message holding the plug-in's message dispatch"
        CHECK "Check whether this JUCE still has a caller wait without bound for a host's thread that the host holds up")
endforeach()

# JUCE's wrapper also takes the message manager's lock on the host's thread: when it lets go of the host's
# connection points and component handler (disconnect, terminate), when the editor goes (also at terminate) and
# when it is made or scaled. That lock waits for the message thread without bound, so a host joining the thread
# that tears the plug-in down from its thread that turns the run loop waited for ever just the same. The copy
# takes qv::MessageManagerLockOrDispatch there: the message manager's lock where the message thread grants it
# within the bound, else the message dispatch.
set(_tonedial_runloop_mmlock_editor_old [=[
               #if JUCE_LINUX || JUCE_BSD
                const MessageManagerLock mmLock;
               #endif

                component.reset (new ContentWrapperComponent (*this));
]=])
set(_tonedial_runloop_mmlock_editor_new [=[
               #if JUCE_LINUX || JUCE_BSD
                const qv::MessageManagerLockOrDispatch mmLock;
               #endif

                component.reset (new ContentWrapperComponent (*this));
]=])
set(_tonedial_runloop_mmlock_deleter_old [=[
                const MessageManagerLock mmLock;
                delete object;
]=])
set(_tonedial_runloop_mmlock_deleter_new [=[
                const qv::MessageManagerLockOrDispatch mmLock;
                delete object;
]=])
set(_tonedial_runloop_mmlock_scale_old [=[
                const MessageManagerLock mmLock;
               #endif
                component->setEditorScaleFactor (scaleFactor.get());
]=])
set(_tonedial_runloop_mmlock_scale_new [=[
                const qv::MessageManagerLockOrDispatch mmLock;
               #endif
                component->setEditorScaleFactor (scaleFactor.get());
]=])
set(_tonedial_runloop_mmlock_pointer_old [=[
            const MessageManagerLock mmLock;
            ptr = {};
]=])
set(_tonedial_runloop_mmlock_pointer_new [=[
            const qv::MessageManagerLockOrDispatch mmLock;
            ptr = {};
]=])
foreach(_tonedial_part editor deleter scale pointer)
    tonedial_patch_juce_text(_tonedial_wrapper_text "${_tonedial_runloop_mmlock_${_tonedial_part}_old}" "${_tonedial_runloop_mmlock_${_tonedial_part}_new}"
        FILE "${_tonedial_client_src}/${_tonedial_wrapper_file}"
        WHY "the wrapper's message manager locks on a host's thread wait no longer than a bound"
        CHECK "Check whether this JUCE still takes the message manager's lock without bound on a host's thread")
endforeach()
