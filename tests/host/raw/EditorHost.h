#pragma once

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// Xlib's types, without its macros (None, Bool, Status), which would break the test framework's headers.
struct _XDisplay;

namespace rawhost
{
// An X window's id, as Xlib's Window.
using XWindow = unsigned long;

// The host of a single editor: an X window of its own for the plug-in's view and, as Linux hosts provide it, the
// run loop through which the plug-in's messages, timers and X events reach the host's (this) thread. Once the
// view is attached, this thread is the plug-in's message thread. A host may also offer no run loop (the SDK's
// own hosts have done so); the plug-in then runs its messages on a thread of its own.
class EditorHost : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop
{
public:
    enum class RunLoop
    {
        provided,
        none
    };

    // On the X server DISPLAY names, or on the one named.
    explicit EditorHost (RunLoop runLoop = RunLoop::provided, const std::string& displayName = {});
    // A second window of the same host, whose frame offers the run loop of the first (which must outlive it), as
    // hosts turn one run loop for all their plug-in windows.
    explicit EditorHost (EditorHost& runLoopOf);
    ~EditorHost();

    bool hasDisplay() const { return display != nullptr; }

    // Creates the controller's editor view, gives it a window of the host's and attaches it there: whether the
    // view is attached.
    bool open (Steinberg::Vst::IEditController& controller);

    // What a host does when the user closes the editor: removeView, then releaseView.
    void close();
    // The view is taken from its window (removed, and its frame unset), but still held.
    void removeView();
    // The host's reference to the view is dropped, removed or not, and the host's window destroyed.
    void releaseView();
    // A removed view attached to the host's window again, as when the user opens the editor anew: what
    // attached() answered.
    Steinberg::tresult attachAgain();

    Steinberg::IPlugView* view() const { return plugView; }

    // How many descriptors the plug-in has this host's run loop watch.
    size_t descriptorsWatched() const { return loop->handlers.size(); }

    // Runs what the plug-in registered until `done` holds (or the patience ends); whether it held.
    bool pumpUntil (const std::function<bool()>& done);
    // Runs what the plug-in registered for that long. Without a run loop the host just waits meanwhile, while the
    // plug-in's own thread runs its messages and timers.
    void pumpFor (std::chrono::milliseconds duration);

    // The plug-in's own window inside the host's once it is on screen, else 0.
    XWindow pluginWindow();

    // How many different colours the host's window shows (its inner windows included): 1 for a window the
    // plug-in left blank.
    size_t coloursShown();

    // A drag with the left button, from a point of the view upwards by `pixels` in steps a hand makes, the
    // plug-in's run loop turning between them. The events go to the plug-in's window itself, not through the
    // screen's one pointer, which other tests on the same X server may be moving meanwhile.
    void dragUp (int x, int y, int pixels, const std::function<bool()>& pressed);

    int width = 0, height = 0;

    //==============================================================================
    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* resized, Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                        Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                                 Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    struct Timer
    {
        Steinberg::Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        std::chrono::steady_clock::time_point due;
    };

    // One round of the run loop: waits up to timeoutMs for a registered descriptor, then calls the handlers of
    // those that are ready and the timers that are due. Handlers may register and unregister meanwhile.
    void pumpOnce (int timeoutMs);

    const RunLoop runLoop;
    EditorHost* const loop = this; // whose handlers and timers the frame's run loop holds
    _XDisplay* display = nullptr;
    XWindow window = 0;
    Steinberg::IPlugView* plugView = nullptr;
    bool viewAttached = false;
    std::vector<std::pair<Steinberg::Linux::IEventHandler*, Steinberg::Linux::FileDescriptor>> handlers;
    std::vector<Timer> timers;
};

// An X server of the test's own (Xvfb) with no window manager on it, and no client but the test's: the atoms a
// window manager creates (WM_PROTOCOLS, WM_STATE, ...) do not exist there (and the server forgets every atom
// its clients created once the last of them has left). `display` is empty when Xvfb could not be started.
struct BareXServer
{
    BareXServer();
    ~BareXServer();

    BareXServer (const BareXServer&) = delete;
    BareXServer& operator= (const BareXServer&) = delete;

    pid_t pid = -1;
    std::string display;

private:
    int numbers = -1; // the pipe on which the server tells its display's number
};
} // namespace rawhost
