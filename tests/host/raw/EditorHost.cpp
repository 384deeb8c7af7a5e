/*
 * Plays the host's part for a plug-in editor on X11: it makes a parent window, attaches the
 * editor's view to it and serves the descriptors and timers the plug-in registers. A test calls
 * open(), then the pump functions, then close(), which detaches the view, releases it and destroys
 * the window. Registered callbacks run only inside a pump call, on the thread that pumps. A host
 * can use another host's run loop or offer none at all. The last class starts a separate Xvfb
 * server and records its display name for a host to connect to.
 */
#include "EditorHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program. Through it the spawned server gets this process's
// environment.
extern char** environ;

using namespace Steinberg;

namespace rawhost
{
namespace
{
// The limit for pumpUntil. A condition that comes true ends the wait at once, so only a failing
// wait takes this long.
constexpr auto patience = std::chrono::seconds (60);

// A connection to DISPLAY's server that this process keeps until it ends, as a host's user interface does. An X
// server resets whenever its last client leaves and turns away whoever connects meanwhile: a test that closed
// its editor and the plug-in (which closes its own connection with its last instance) and then opened another
// editor found no display 7 times in 8 on a server of its own. Closed as the process ends, before the leak
// checker of an address-sanitizer build looks (a pointer kept and never read again was optimised away, and the
// checker took the connection for a leak).
void keepAConnectionToTheServer()
{
    struct Connection
    {
        ~Connection()
        {
            if (display != nullptr)
                XCloseDisplay (display);
        }

        Display* display = XOpenDisplay (nullptr);
    };

    // Initialised on the first call only; later calls reuse the same connection.
    static Connection connection;
}
} // namespace

EditorHost::EditorHost (RunLoop runLoopToOffer, const std::string& displayName) : runLoop (runLoopToOffer)
{
    // An empty name means the server in DISPLAY. A named server is a different one, so no lasting
    // connection is made to it.
    if (displayName.empty())
        keepAConnectionToTheServer();
    display = XOpenDisplay (displayName.empty() ? nullptr : displayName.c_str());
}

// Opens its own window and connection but uses the other host's run loop, so that host has to
// outlive this one.
EditorHost::EditorHost (EditorHost& runLoopOf) : runLoop (runLoopOf.runLoop), loop (&runLoopOf)
{
    keepAConnectionToTheServer();
    display = XOpenDisplay (nullptr);
}

EditorHost::~EditorHost()
{
    // Must come before the display is closed, since destroying the window needs the connection.
    close();
    if (display != nullptr)
        XCloseDisplay (display);
}

bool EditorHost::open (Vst::IEditController& controller)
{
    plugView = controller.createView (Vst::ViewType::kEditor);
    // After this early return the view, if there is one, stays held until close() releases it.
    if (plugView == nullptr || plugView->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
        return false;

    ViewRect size;
    plugView->getSize (&size);
    width = size.getWidth();
    height = size.getHeight();
    window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, (unsigned) width, (unsigned) height, 0, 0, 0);
    XMapWindow (display, window);
    // The plug-in may use a connection of its own, so the server must have created the window
    // before its id is handed over.
    XSync (display, False);

    // Set before attaching, because the plug-in reaches the run loop through the frame and may
    // want it while it attaches.
    plugView->setFrame (this);
    viewAttached = plugView->attached (reinterpret_cast<void*> (window), kPlatformTypeX11EmbedWindowID) == kResultOk;
    return viewAttached;
}

void EditorHost::close()
{
    removeView();
    releaseView();
}

// Detaches the view but keeps both it and the window, so that attachAgain() can put the same view
// back. Does nothing when no view is attached.
void EditorHost::removeView()
{
    if (plugView != nullptr && viewAttached)
    {
        plugView->removed();
        plugView->setFrame (nullptr);
        viewAttached = false;
    }
}

// Refuses with kInvalidArgument unless removeView() has left a detached view and its window. The
// frame is set again because removeView() cleared it, and cleared once more if attaching fails.
tresult EditorHost::attachAgain()
{
    if (plugView == nullptr || window == 0 || viewAttached)
        return kInvalidArgument;

    plugView->setFrame (this);
    const auto result = plugView->attached (reinterpret_cast<void*> (window), kPlatformTypeX11EmbedWindowID);
    viewAttached = result == kResultOk;
    if (! viewAttached)
        plugView->setFrame (nullptr);
    return result;
}

// Does not call removed() itself, which is why close() runs removeView() first. The view goes
// before the window because the editor's own window lives inside it.
void EditorHost::releaseView()
{
    if (plugView != nullptr)
    {
        plugView->release();
        plugView = nullptr;
        viewAttached = false;
    }
    if (window != 0)
    {
        XDestroyWindow (display, window);
        XSync (display, False);
        window = 0;
    }
}

// Tests the condition before each pump, so one that already holds returns true without dispatching
// anything. After the deadline it is asked a last time, in case the final pump fulfilled it.
bool EditorHost::pumpUntil (const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (! done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return done();
        pumpOnce (10);
    }
    return true;
}

void EditorHost::pumpFor (std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
        pumpOnce (10);
}

// Returns the viewable child of the host window that is highest in the stacking order, since
// XQueryTree lists children from bottom to top and the last match wins. The result is 0 while no
// child is viewable.
XWindow EditorHost::pluginWindow()
{
    ::Window root = 0, parent = 0, *children = nullptr, shown = 0;
    unsigned count = 0;
    if (window != 0 && XQueryTree (display, window, &root, &parent, &children, &count) != 0)
    {
        for (unsigned i = 0; i < count; ++i)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                shown = children[i];
        }
        XFree (children);
    }
    return shown;
}

// Counts distinct pixel values on every second row and column, a quarter of the pixels. A window
// of one flat colour gives 1; 0 means there was no window or no image to read.
size_t EditorHost::coloursShown()
{
    if (window == 0 || width <= 0 || height <= 0)
        return 0;

    XImage* image = XGetImage (display, window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;

    std::set<unsigned long> colours;
    for (int y = 0; y < height; y += 2)
        for (int x = 0; x < width; x += 2)
            colours.insert (XGetPixel (image, x, y));
    XDestroyImage (image);
    return colours.size();
}

// Sends a synthetic left-button drag to the plug-in's window, upwards, so y falls. Motion goes in
// steps of 4 pixels: for 10 pixels the moves are at 4 and 8, and the release is at 10.
void EditorHost::dragUp (int x, int y, int pixels, const std::function<bool()>& pressed)
{
    const auto target = pluginWindow();
    auto send = [&] (int type, int atY, unsigned state, long mask) {
        XEvent event {};
        auto& button = event.xbutton; // a motion event has the same leading fields
        button.type = type;
        button.display = display;
        button.window = target;
        button.root = DefaultRootWindow (display);
        button.time = CurrentTime;
        button.x = button.x_root = x;
        button.y = button.y_root = atY;
        button.state = state;
        button.same_screen = True;
        // In a motion event the hint flag takes the place of the button number, so only one of the
        // two may be written.
        if (type == MotionNotify)
            event.xmotion.is_hint = NotifyNormal;
        else
            button.button = Button1;
        XSendEvent (display, target, True, mask, &event);
        // No reply is awaited, so without a flush the event could sit in Xlib's buffer while the
        // loop pumps.
        XFlush (display);
    };

    send (ButtonPress, y, 0, ButtonPressMask);
    // Lets the editor take in the press before any motion follows. The result is not used: if the
    // wait runs out, the drag continues anyway.
    pumpUntil (pressed);
    for (int moved = 4; moved <= pixels; moved += 4)
    {
        send (MotionNotify, y - moved, Button1Mask, ButtonMotionMask | PointerMotionMask);
        pumpOnce (5);
    }
    // The state field holds the buttons as they were just before the event, so the release still
    // reports button 1 as down, whereas the press reports none.
    send (ButtonRelease, y - pixels, Button1Mask, ButtonReleaseMask);
}

//==============================================================================
tresult PLUGIN_API EditorHost::resizeView (IPlugView* resized, ViewRect* newSize)
{
    if (resized == nullptr || newSize == nullptr)
        return kInvalidArgument;
    XResizeWindow (display, window, (unsigned) newSize->getWidth(), (unsigned) newSize->getHeight());
    // Kept in step with the window because coloursShown() reads an area of this size.
    width = newSize->getWidth();
    height = newSize->getHeight();
    return resized->onSize (newSize);
}

tresult PLUGIN_API EditorHost::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    // One handler may register several descriptors, each as its own entry; unregistering the
    // handler removes them all.
    handlers.push_back ({ handler, fd });
    return kResultTrue;
}

tresult PLUGIN_API EditorHost::unregisterEventHandler (Linux::IEventHandler* handler)
{
    const auto isThis = [handler] (const auto& h) { return h.first == handler; };
    handlers.erase (std::remove_if (handlers.begin(), handlers.end(), isThis), handlers.end());
    return kResultTrue;
}

tresult PLUGIN_API EditorHost::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    const auto interval = std::chrono::milliseconds (milliseconds);
    // First due one full interval after registration, not at once.
    timers.push_back ({ handler, interval, std::chrono::steady_clock::now() + interval });
    return kResultTrue;
}

tresult PLUGIN_API EditorHost::unregisterTimer (Linux::ITimerHandler* handler)
{
    const auto isThis = [handler] (const Timer& t) { return t.handler == handler; };
    timers.erase (std::remove_if (timers.begin(), timers.end(), isThis), timers.end());
    return kResultTrue;
}

tresult PLUGIN_API EditorHost::queryInterface (const TUID iid, void** object)
{
    // Hands out the loop's owner, which may be another host, so that registrations land in the
    // lists that pumpOnce() serves. With RunLoop::none the request ends in kNoInterface and a null
    // object.
    if (runLoop == RunLoop::provided && FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
        *object = static_cast<Linux::IRunLoop*> (loop);
    else if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        *object = static_cast<IPlugFrame*> (this);
    else
    {
        *object = nullptr;
        return kNoInterface;
    }
    return kResultOk;
}

void EditorHost::pumpOnce (int timeoutMs)
{
    // A host that shares a loop has the owner pump, which serves the callbacks of every host
    // registered there.
    if (loop != this)
    {
        loop->pumpOnce (timeoutMs);
        return;
    }

    if (runLoop == RunLoop::none)
    {
        // With no loop to serve, waiting still keeps the pump functions at their pace instead of
        // spinning.
        std::this_thread::sleep_for (std::chrono::milliseconds (timeoutMs));
        return;
    }

    std::vector<pollfd> fds;
    for (const auto& h : handlers)
        fds.push_back ({ h.second, POLLIN, 0 });
    ::poll (fds.data(), (nfds_t) fds.size(), timeoutMs);

    for (const auto& ready : fds)
    {
        // Hang-ups and errors count as ready too, so the handler gets to see that its descriptor
        // has closed.
        if ((ready.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        const auto forThis = [&] (const auto& h) { return h.second == ready.fd; };
        // An earlier callback in this round may have unregistered the handler, so it is looked up
        // again in the live list rather than taken from the snapshot.
        const auto registered = std::find_if (handlers.begin(), handlers.end(), forThis);
        if (registered != handlers.end())
            registered->first->onFDIsSet (ready.fd);
    }

    const auto now = std::chrono::steady_clock::now();
    // Iterates over a copy because onTimer() may add or remove timers, and the lookup skips those
    // removed meanwhile.
    for (const auto& t : std::vector<Timer> (timers))
    {
        const auto sameHandler = [&] (const Timer& l) { return l.handler == t.handler; };
        const auto live = std::find_if (timers.begin(), timers.end(), sameHandler);
        if (live == timers.end() || live->due > now)
            continue;
        // Set before the callback, which may change the list and invalidate the iterator. Counting
        // from now drops missed ticks: a 10 ms timer pumped 35 ms late fires once and is next due
        // 10 ms later.
        live->due = now + live->interval;
        t.handler->onTimer();
    }
}

//==============================================================================
BareXServer::BareXServer()
{
    int fds[2];
    if (pipe (fds) != 0)
        return;
    // Only the read end is closed in the child; the server has to inherit the write end, whose
    // number is on its command line.
    fcntl (fds[0], F_SETFD, FD_CLOEXEC);

    // Xvfb writes the number of the display it took to this pipe once it accepts connections, and again each
    // time it resets (when its last client has left): the pipe stays open for as long as the server runs, since
    // a server that cannot write there ends.
    std::string fd = std::to_string (fds[1]), program = "Xvfb", displayFd = "-displayfd", screenOption = "-screen",
                screen = "0", geometry = "1280x1024x24", listen = "-nolisten", tcp = "tcp";
    char* argv[] = { program.data(), displayFd.data(), fd.data(), screenOption.data(), screen.data(), geometry.data(),
                     listen.data(), tcp.data(), nullptr };
    // Its chatter about displays already taken stays out of the test's output.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp (&pid, "Xvfb", &actions, nullptr, argv, environ) != 0)
        pid = -1;
    // With this process's copy of the write end closed, a server that dies early ends the read
    // below instead of leaving it blocked.
    posix_spawn_file_actions_destroy (&actions);
    ::close (fds[1]);
    numbers = fds[0];

    char number[32] = {};
    // Blocks until the server reports its number. Reading one byte less than the buffer holds
    // keeps the text terminated: "99" and a newline become ":99".
    const auto got = pid > 0 ? ::read (numbers, number, sizeof (number) - 1) : -1;
    if (got > 0)
        display = ":" + std::to_string (std::atoi (number));
}

BareXServer::~BareXServer()
{
    // The guard matters because kill() with -1 would signal every process this one may signal.
    // Waiting afterwards reaps the child, so no zombie stays behind.
    if (pid > 0)
    {
        ::kill (pid, SIGTERM);
        ::waitpid (pid, nullptr, 0);
    }
    // Closed only after the server has ended, since it may write to the pipe until then.
    if (numbers >= 0)
        ::close (numbers);
}
} // namespace rawhost
