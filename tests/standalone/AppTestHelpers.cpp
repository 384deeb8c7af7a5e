/*
 * Runs the app in tests on a private X server and drives it from outside, as a user and a window
 * manager would. A test brings up a display, optionally a window manager, and starts the app with
 * a throwaway home; the pid that comes back ties together the later steps of finding its window,
 * reading its picture or place, and ending it. Requests to the app travel as X client messages,
 * and their effect is then polled for with a time limit, since nothing in X confirms them.
 * Settings are checked and prepared by reading and writing the app's XML file directly.
 */
#include "AppTestHelpers.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <initializer_list>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace apptest
{
// Serves both as the window title that waitForWindow compares byte for byte and as the end of the
// lock name in startApp, so it has to match what the app uses. settingsFile() spells the same text
// out by itself and must be changed along with it.
const char* const appTitle = "Tonedial - RZT 450 Gnarler";

namespace
{
// The environment of this process with DISPLAY (and, when given, HOME) replaced.
struct Environment
{
    Environment (const std::string& display, const juce::File& home)
    {
        // An empty home leaves HOME and XDG_CONFIG_HOME as they are. With a home given,
        // XDG_CONFIG_HOME is dropped too, since it would take precedence over the .config folder
        // below HOME, where settingsFile() looks.
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp (*e, "DISPLAY=", 8) != 0
                && (home == juce::File() || (std::strncmp (*e, "HOME=", 5) != 0 && std::strncmp (*e, "XDG_CONFIG_HOME=", 16) != 0)))
                entries.emplace_back (*e);

        entries.push_back ("DISPLAY=" + display);
        if (home != juce::File())
            entries.push_back ("HOME=" + home.getFullPathName().toStdString());

        // Taken only once entries is complete: a growing vector moves its strings, which would
        // leave earlier pointers dangling. For the same reason a copy of this struct would still
        // point into the original's strings.
        for (auto& e : entries)
            pointers.push_back (e.data());
        pointers.push_back (nullptr);
    }

    std::vector<std::string> entries;
    std::vector<char*> pointers;
};

// Starts the program without waiting for it and returns its pid, or -1 if it could not be started.
// The caller owns the child and has to reap it, through stop, waitForExit or a waitpid of its own.
pid_t spawn (const std::string& program, std::vector<std::string> arguments, const Environment& environment, const char* outputPath)
{
    // By convention argv[0] is the program itself, so callers pass only the arguments that follow
    // it.
    arguments.insert (arguments.begin(), program);
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The order matters: descriptor 1 is opened on the file first, and 2 is then made a copy of
    // it, so both streams share one file offset and do not overwrite each other.
    posix_spawn_file_actions_addopen (&actions, 1, outputPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);

    pid_t pid = -1;
    // A name with a slash is taken as a path; a bare one, such as openbox, is searched for in
    // PATH.
    const auto result = program.find ('/') != std::string::npos
                            ? posix_spawn (&pid, program.c_str(), &actions, nullptr, argv.data(), const_cast<char**> (environment.pointers.data()))
                            : posix_spawnp (&pid, program.c_str(), &actions, nullptr, argv.data(), const_cast<char**> (environment.pointers.data()));
    posix_spawn_file_actions_destroy (&actions);
    return result == 0 ? pid : -1;
}

void stop (pid_t pid)
{
    // kill() gives 0 and -1 a special meaning, the whole process group and every process it may
    // signal, so a failed start must not get that far.
    if (pid <= 0)
        return;

    kill (pid, SIGTERM);
    // -1 means the process was still not reaped after five seconds. SIGKILL cannot be caught, so
    // the blocking waitpid after it does not hang on a program that ignores SIGTERM.
    if (waitForExit (pid, 5000) == -1)
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }
}

// Copies up to count items of a 32-bit property into values and returns how many came back, 0 when
// the property is absent or of another format. Entries beyond that number keep what the caller put
// there. Callers compare the result with the number they need.
long cardinalProperty (Display* display, Window window, const char* name, long* values, int count)
{
    Atom type = 0;
    int format = 0;
    unsigned long got = 0, remaining = 0;
    unsigned char* data = nullptr;
    long found = 0;

    // The length is counted in 32-bit units, so at most count items are returned even if the
    // property is longer: asking for 4 of a 16-item property gives 4.
    if (XGetWindowProperty (display, window, XInternAtom (display, name, False), 0, count, False, AnyPropertyType, &type, &format,
                            &got, &remaining, &data)
            == Success
        && data != nullptr)
    {
        if (format == 32)
        {
            found = (long) got;
            // Xlib hands out format 32 data as an array of long, also where a long has 64 bits,
            // hence the cast to long and not to a 32-bit type.
            for (unsigned long i = 0; i < got && i < (unsigned long) count; ++i)
                values[i] = reinterpret_cast<long*> (data)[i];
        }
        XFree (data);
    }

    return found;
}

long windowPid (Display* display, Window window)
{
    long pid = -1;
    return cardinalProperty (display, window, "_NET_WM_PID", &pid, 1) == 1 ? pid : -1;
}

// The viewable window with this title that the given process opened.
Window findViewableWindow (Display* display, Window parent, const char* title, pid_t owner)
{
    Window root = 0, parentOut = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;

    if (XQueryTree (display, parent, &root, &parentOut, &children, &count) == 0)
        return 0;

    // Searches depth first and stops at the first match. The descent is needed because a window
    // manager usually puts an app's window inside a frame of its own, so that it is no longer a
    // direct child of the root.
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        XTextProperty name {};
        XWindowAttributes attributes;

        // JUCE stores the title as UTF-8 text; its bytes are compared as they are.
        if (XGetWMName (display, children[i], &name) != 0 && name.value != nullptr)
        {
            // name.value is measured by nitems and not by a terminator. The cheap title test comes
            // first, so the further requests to the server are made only for windows with the
            // right title.
            if (std::string (reinterpret_cast<const char*> (name.value), name.nitems) == title
                && windowPid (display, children[i]) == owner && XGetWindowAttributes (display, children[i], &attributes) != 0
                && attributes.map_state == IsViewable)
                found = children[i];
            XFree (name.value);
        }

        if (found == 0)
            found = findViewableWindow (display, children[i], title, owner);
    }

    if (children != nullptr)
        XFree (children);

    return found;
}

// Asks the window manager to do something to the window. A client message holds five longs, so
// data may have at most five values; those not given stay zero.
void sendToRoot (Display* display, Window window, const char* message, std::initializer_list<long> data)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, message, False);
    event.xclient.format = 32;

    int i = 0;
    for (const auto value : data)
        event.xclient.data.l[i++] = value;

    // Window managers listen on the root with these two masks, so the event goes there, while the
    // window it concerns is named inside it.
    XSendEvent (display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush (display);
}
} // namespace

//==============================================================================
OwnXServer::OwnXServer (const char* screen, std::vector<std::string> moreArguments)
{
    int fds[2];
    if (pipe (fds) != 0)
        return;

    // With -displayfd, Xvfb picks a free display number itself and writes it to the given
    // descriptor once it is ready for connections. The pipe is made without close-on-exec, so the
    // child inherits that descriptor under the same number.
    std::vector<std::string> arguments { "Xvfb", "-displayfd", std::to_string (fds[1]), "-screen", "0", screen, "-nolisten", "tcp" };
    arguments.insert (arguments.end(), moreArguments.begin(), moreArguments.end());
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    if (posix_spawnp (&pid, "Xvfb", nullptr, nullptr, argv.data(), environ) != 0)
        pid = -1;

    // The parent's copy of the write end has to go before the read: otherwise a server that dies
    // early would leave the read blocked, as the pipe would never report its end.
    close (fds[1]);
    char buffer[32] = {};
    // Blocks until the server has announced itself or ended. One byte is left out so that the text
    // stays terminated.
    const auto n = pid > 0 ? read (fds[0], buffer, sizeof (buffer) - 1) : -1;
    close (fds[0]);

    // The number comes with a line break, so "99\n" becomes ":99". If nothing was read, display is
    // not set here.
    if (n > 0)
        display = ":" + juce::String (buffer).trim().toStdString();
}

OwnXServer::~OwnXServer()
{
    stop (pid);
}

//==============================================================================
WindowManager::WindowManager (Display* display, const std::string& displayName)
{
    // The empty home keeps the HOME of the test process for the window manager.
    const Environment environment (displayName, {});
    pid = spawn ("openbox", { "--sm-disable" }, environment, "/dev/null");
    if (pid <= 0)
        return;

    // A window manager announces itself with a check window on the root, and then the screen's work area. JUCE
    // finds the displays, and their scale, through the work area only: an app started before it is announced
    // sees no scale.
    for (int waited = 0; waited < 20000 && ! managing; waited += 50)
    {
        // Only the first four numbers of the work area are asked for, which is one desktop's x, y,
        // width and height, so the test for 4 holds with several desktops too.
        long check = 0, workArea[4] = {};
        managing = cardinalProperty (display, DefaultRootWindow (display), "_NET_SUPPORTING_WM_CHECK", &check, 1) == 1 && check != 0
                   && cardinalProperty (display, DefaultRootWindow (display), "_NET_WORKAREA", workArea, 4) == 4;
        if (! managing)
        {
            // The window manager has ended and is reaped by this very call. Its pid may then be
            // given to another process, so it is cleared before the destructor can signal it.
            // After a plain timeout the pid is kept, and managing stays false.
            if (waitpid (pid, nullptr, WNOHANG) == pid)
            {
                pid = -1;
                return;
            }
            juce::Thread::sleep (50);
        }
    }
}

WindowManager::~WindowManager()
{
    stop (pid);
}

//==============================================================================
AppHome::AppHome()
    : home (juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getChildFile ("app-home-" + juce::String ((int) ::getpid()) + "-"
                               + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
{
    home.createDirectory();
    // The log lies beside the home and not in it, so the app's home starts out empty; the
    // destructor therefore deletes the two separately.
    log = home.getSiblingFile (home.getFileName() + ".log");
}

AppHome::~AppHome()
{
    home.deleteRecursively();
    log.deleteFile();
}

juce::File AppHome::settingsFile() const
{
    return home.getChildFile (".config/Tessik Audio/Tonedial - RZT 450 Gnarler/Tonedial - RZT 450 Gnarler.settings");
}

//==============================================================================
pid_t startApp (const juce::File& home, const std::string& display, const juce::File& log, bool waitForOtherInstance,
                const std::vector<std::string>& launcher)
{
    // JUCE's instance lock only says that no app runs at this moment: two test processes that both saw so
    // started two apps, and the later one handed over to the other and ended without a window. ctest keeps
    // this program's tests apart, but not those of another build folder's run on the same machine, so test
    // processes also take turns by a lock of their own, which each holds from its first start until it ends.
    static juce::InterProcessLock turn ("tonedialAppTestsTurn");
    // Being static, this enters the lock on the first call only, and the lock object lives until
    // the process ends. If the turn does not come within nine minutes, the start goes ahead
    // regardless.
    static const bool haveTurn = turn.enter (9 * 60 * 1000);
    juce::ignoreUnused (haveTurn);

    if (waitForOtherInstance)
    {
        // Held only within this block: it is released again before the app is spawned, so that the
        // app can take the lock itself.
        juce::InterProcessLock otherInstance ("juceAppLock_" + juce::String (appTitle));
        otherInstance.enter (60000);
    }

    const Environment environment (display, home);
    if (! launcher.empty())
    {
        // The launcher's first entry is the program, the others come before the app's path: {
        // "tool", "-x" } runs "tool -x <app>". The pid returned is the launcher's, so
        // waitForWindow finds the window only if the app ends up running under that same pid.
        std::vector<std::string> arguments (launcher.begin() + 1, launcher.end());
        arguments.push_back (TONEDIAL_APP_PATH);
        return spawn (launcher.front(), arguments, environment, log.getFullPathName().toRawUTF8());
    }
    return spawn (TONEDIAL_APP_PATH, {}, environment, log.getFullPathName().toRawUTF8());
}

// Polls every 50 ms and reaps the child when it has ended, after which the pid must not be used
// again. Returns the exit code, or 128 plus the signal number as shells do, so 137 for a SIGKILL.
// -1 means that the time ran out, and the process is left as it was.
int waitForExit (pid_t pid, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 50)
    {
        int status = 0;
        if (waitpid (pid, &status, WNOHANG) == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        juce::Thread::sleep (50);
    }
    return -1;
}

void createWindowManagerAtoms (Display* display)
{
    // False makes the server create each atom that does not exist yet, so that a later lookup
    // which accepts existing atoms only finds them. Atoms outlive the client that made them, but
    // not the server's last connection, so keep one open.
    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                              "_NET_WM_STATE_HIDDEN" })
        XInternAtom (display, name, False);

    XSync (display, False);
}

// Makes this connection the XSETTINGS manager of screen 0, which clients find as the owner of this
// selection. The tiny window is never mapped; it only carries the settings property. Returns it
// for later calls of changeAnnouncedWindowScale, or 0 if the selection was not obtained. Both
// window and ownership end when the display is closed.
Window announceWindowScale (Display* display, int scale)
{
    const auto root = DefaultRootWindow (display);
    const auto owner = XCreateSimpleWindow (display, root, -10, -10, 1, 1, 0, 0, 0);
    const auto selection = XInternAtom (display, "_XSETTINGS_S0", False);
    XSetSelectionOwner (display, selection, owner, CurrentTime);
    if (XGetSelectionOwner (display, selection) != owner)
        return 0;

    changeAnnouncedWindowScale (display, owner, scale);
    return owner;
}

void changeAnnouncedWindowScale (Display* display, Window settingsManager, int scale)
{
    // The settings as the XSETTINGS protocol lays them out, least significant byte first: a header (byte
    // order, serial, count), then one integer setting (type, name length, name padded to four bytes, the serial
    // it last changed at, value). Each app reads them afresh when it starts.
    std::vector<unsigned char> data;
    // Writes the lowest byte first whatever the machine's own order, to agree with the byte order
    // mark in the header: 2 becomes 02 00 00 00.
    const auto add32 = [&] (std::uint32_t v) { for (int i = 0; i < 4; ++i) data.push_back ((unsigned char) (v >> (8 * i))); };
    const std::string name = "Gdk/WindowScalingFactor";
    data.insert (data.end(), { 0 /* LSBFirst */, 0, 0, 0 });
    add32 (0);
    add32 (1);
    data.insert (data.end(), { 0 /* integer */, 0, (unsigned char) name.size(), (unsigned char) (name.size() >> 8) });
    data.insert (data.end(), name.begin(), name.end());
    // Rounds up to a multiple of four. The header and the setting's first fields take 16 bytes and
    // the name 23, so 39 becomes 40. Padding the whole buffer equals padding the name, because the
    // name starts at a multiple of four.
    data.resize ((data.size() + 3) & ~(size_t) 3, 0);
    add32 (0);
    add32 ((std::uint32_t) scale);

    const auto settings = XInternAtom (display, "_XSETTINGS_SETTINGS", False);
    // Format 8 passes the bytes through unswapped, and the length is counted in bytes: 48 here.
    XChangeProperty (display, settingsManager, settings, settings, 8, PropModeReplace, data.data(), (int) data.size());
    XSync (display, False);
}

// An Xlib error handler for XSetErrorHandler. Xlib's default one ends the process on an error, and
// windows polled here can vanish between two requests; with this one in place such a request
// merely fails.
int ignoreXErrors (Display*, XErrorEvent*)
{
    return 0;
}

// Returns the app's main window, or 0, in which case the process is gone and already reaped,
// whether it ended by itself or was killed after the minute ran out. After a 0 the pid must not be
// waited for or signalled.
Window waitForWindow (Display* display, pid_t pid)
{
    // A machine busy with other builds may take long to start it.
    for (int waited = 0; waited < 60000; waited += 100)
    {
        juce::Thread::sleep (100);

        if (const auto window = findViewableWindow (display, DefaultRootWindow (display), appTitle, pid))
            return window;

        if (waitpid (pid, nullptr, WNOHANG) == pid)
            return 0;
    }

    kill (pid, SIGKILL);
    waitpid (pid, nullptr, 0);
    return 0;
}

// Unlike waitForWindow, this neither reaps nor kills the process, so its exit status stays
// available to waitForExit.
Window waitForWindowTitled (Display* display, pid_t pid, const char* title, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 100)
    {
        if (const auto window = findViewableWindow (display, DefaultRootWindow (display), title, pid))
            return window;

        // Signal 0 is not delivered; the call only tells whether the pid still exists.
        if (kill (pid, 0) != 0)
            return 0;

        juce::Thread::sleep (100);
    }

    return 0;
}

juce::Image grab (Display* display, Window window)
{
    XWindowAttributes attributes;
    XGetWindowAttributes (display, window, &attributes);
    // The server refuses this for a window that is not viewable or lies partly off the screen, and
    // the result is then null, which becomes an invalid image.
    auto* ximage = XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap);

    if (ximage == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, attributes.width, attributes.height, false);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
        {
            // Takes red from bits 16 to 23, green from 8 to 15 and blue from the lowest eight, so
            // 0xfafad2 gives 250, 250, 210, the colour bannerRows looks for. A visual with another
            // layout would give wrong colours.
            const auto pixel = XGetPixel (ximage, x, y);
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff),
                                                  (juce::uint8) (pixel & 0xff)));
        }

    XDestroyImage (ximage);
    return image;
}

// Grabs anew every 100 ms until shows accepts the picture or a minute has passed. The last picture
// is returned in both cases, so the caller has to test it again. It may be invalid, and shows must
// cope with that.
juce::Image waitForPicture (Display* display, Window window, const std::function<bool (const juce::Image&)>& shows)
{
    auto image = grab (display, window);
    for (const auto until = juce::Time::getMillisecondCounter() + 60000;
         ! shows (image) && juce::Time::getMillisecondCounter() < until;)
    {
        juce::Thread::sleep (100);
        image = grab (display, window);
    }
    return image;
}

bool showsBannerAndEditor (const juce::Image& image)
{
    const auto banner = bannerRows (image);
    if (! image.isValid() || banner == 0)
        return false;

    // An area of one single colour below the banner counts as an editor not drawn yet. One sample
    // that differs from this first pixel is enough, and every third pixel in both directions is
    // looked at to keep it quick.
    const auto first = image.getPixelAt (image.getWidth() / 2, banner + 5);
    for (int y = banner + 5; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            if (image.getPixelAt (x, y) != first)
                return true;
    return false;
}

void savePicture (const juce::Image& image, const juce::String& name)
{
    const auto picture = juce::File (TESSIK_BINARY_DIR).getChildFile ("test-snapshots").getChildFile (name + ".png");
    picture.getParentDirectory().createDirectory();
    // A FileOutputStream on an existing file appends to it, so an older picture has to be removed
    // first.
    picture.deleteFile();
    juce::FileOutputStream out (picture);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

namespace
{
// A request that arrives while the app is still settling is now and then not heard (the app then idles with
// its window open), so it is made again every two seconds, as a user clicks the close button again.
int askUntilEnded (pid_t pid, const std::function<void()>& ask)
{
    auto status = -1;

    // Ten attempts of two seconds each give the app about 20 seconds. It is then killed and
    // reaped, and -1 is returned, so the pid is used up on either way out.
    for (int attempt = 0; attempt < 10 && status == -1; ++attempt)
    {
        ask();
        status = waitForExit (pid, 2000);
    }

    if (status == -1)
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }

    return status;
}
} // namespace

// Sends the close request straight to the window, as a window manager does for its close button,
// so it works on a display without one. Returns what askUntilEnded does.
int closeAndWait (Display* display, Window window, pid_t pid)
{
    return askUntilEnded (pid,
                          [&]
                          {
                              XEvent event {};
                              event.xclient.type = ClientMessage;
                              event.xclient.window = window;
                              event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
                              event.xclient.format = 32;
                              event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
                              event.xclient.data.l[1] = CurrentTime;
                              // With an empty event mask the event goes to the client that created
                              // the window, whatever events it has selected.
                              XSendEvent (display, window, False, NoEventMask, &event);
                              XFlush (display);
                          });
}

int closeThroughWindowManager (Display* display, Window window, pid_t pid)
{
    // Source 2: a pager or a user's tool, which a window manager obeys as it obeys its own close button.
    return askUntilEnded (pid, [&] { sendToRoot (display, window, "_NET_CLOSE_WINDOW", { CurrentTime, 2 }); });
}

void moveResizeThroughWindowManager (Display* display, Window window, int x, int y, int w, int h)
{
    // Position and size given, the window's own gravity, asked for by a user's tool.
    const long flags = (1L << 8) | (1L << 9) | (1L << 10) | (1L << 11) | (2L << 12);
    // The flags come to 0x2f00: bits 8 to 11 say that x, y, width and height are all present, the
    // 2 above them is the source, and the zero low byte selects the window's own gravity. The call
    // does not wait; settledBoundsOf can follow the effect.
    sendToRoot (display, window, "_NET_MOVERESIZE_WINDOW", { flags, x, y, w, h });
}

void maximiseThroughWindowManager (Display* display, Window window, bool maximise)
{
    // 1 adds the states and 0 removes them. Both directions go in one message, so the window
    // manager changes them together; the last 2 is again the source.
    sendToRoot (display, window, "_NET_WM_STATE",
                { maximise ? 1L : 0L, (long) XInternAtom (display, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                  (long) XInternAtom (display, "_NET_WM_STATE_MAXIMIZED_HORZ", False), 2 });
}

bool isMaximisedByWindowManager (Display* display, Window window)
{
    long atoms[16] = {};
    const auto count = cardinalProperty (display, window, "_NET_WM_STATE", atoms, 16);
    // Looks only at the atoms actually read. Without the property the count is 0, the range is
    // empty and the window counts as not maximised.
    const auto has = [&] (const char* name) {
        const auto wanted = (long) XInternAtom (display, name, False);
        return std::find (atoms, atoms + std::min (count, 16L), wanted) != atoms + std::min (count, 16L);
    };
    return has ("_NET_WM_STATE_MAXIMIZED_VERT") && has ("_NET_WM_STATE_MAXIMIZED_HORZ");
}

// The window's area without its frame, in root coordinates. The attributes give a position
// relative to the parent, which may be the frame, so the origin is translated to the root instead.
// An empty rectangle means that a request failed.
juce::Rectangle<int> screenBoundsOf (Display* display, Window window)
{
    XWindowAttributes attributes {};
    int x = 0, y = 0;
    Window child = 0;

    if (XGetWindowAttributes (display, window, &attributes) == 0
        || ! XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child))
        return {};

    return { x, y, attributes.width, attributes.height };
}

std::optional<juce::BorderSize<int>> frameOf (Display* display, Window window)
{
    long extents[4] = {};
    if (cardinalProperty (display, window, "_NET_FRAME_EXTENTS", extents, 4) != 4)
        return std::nullopt;

    // The property lists left, right, top, bottom, while BorderSize takes top, left, bottom,
    // right: extents of 1, 2, 20, 5 give top 20, left 1, bottom 5, right 2.
    return juce::BorderSize<int> ((int) extents[2], (int) extents[0], (int) extents[3], (int) extents[1]);
}

juce::Rectangle<int> settledBoundsOf (Display* display, Window window, std::function<bool (juce::Rectangle<int>)> done)
{
    auto last = screenBoundsOf (display, window);
    int unchangedFor = 0;

    // Needs eight equal readings in a row, 800 ms, and then the consent of done, if there is one.
    // Any change starts the count again. After about 20 seconds the last bounds are returned even
    // if these conditions are not met, so callers check them.
    for (int waited = 0; waited < 20000 && (unchangedFor < 800 || (done && ! done (last))); waited += 100)
    {
        juce::Thread::sleep (100);
        const auto now = screenBoundsOf (display, window);
        unchangedFor = now == last ? unchangedFor + 100 : 0;
        last = now;
    }

    return last;
}

FirstShownPlaces::FirstShownPlaces (const std::string& displayName) : display (XOpenDisplay (displayName.c_str()))
{
    if (display == nullptr)
        return;

    // Only events from here on are reported, so this object has to exist before the windows it is
    // asked about are created. The XSync makes sure that the server has taken up the selection
    // when the constructor returns.
    XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
    XSync (display, False);
}

FirstShownPlaces::~FirstShownPlaces()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

// Gives the place where the window, or the frame around it, was when first shown, however it moved
// later. Nothing is returned if its first showing was not observed.
std::optional<juce::Point<int>> FirstShownPlaces::of (Window window)
{
    if (display == nullptr)
        return std::nullopt;

    // The root's child that holds the window, from this connection's view.
    const auto root = DefaultRootWindow (display);
    auto topLevel = window;
    for (;;)
    {
        Window rootOut = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, topLevel, &rootOut, &parent, &children, &count) == 0)
            return std::nullopt;
        if (children != nullptr)
            XFree (children);
        // Parent 0 occurs only for a root window itself; it ends the climb there.
        if (parent == root || parent == 0)
            break;
        topLevel = parent;
    }

    // Every event about the root's children so far, in the order the server sent them.
    XSync (display, False);
    // The XSync before this brings in all events the server has sent so far, and the loop stops
    // when the queue is empty, since XNextEvent would block then. Places follow each move until
    // the first MapNotify freezes one: created at 0, 0, moved to 100, 80, shown, moved to 120, 80
    // gives 100, 80.
    while (XPending (display) > 0)
    {
        XEvent event;
        XNextEvent (display, &event);
        if (event.type == CreateNotify && event.xcreatewindow.parent == root)
            places[event.xcreatewindow.window] = { event.xcreatewindow.x, event.xcreatewindow.y };
        else if (event.type == ConfigureNotify && event.xconfigure.event == root)
            places[event.xconfigure.window] = { event.xconfigure.x, event.xconfigure.y };
        else if (event.type == ReparentNotify && event.xreparent.parent == root)
            places[event.xreparent.window] = { event.xreparent.x, event.xreparent.y };
        else if (event.type == MapNotify && event.xmap.event == root && places.count (event.xmap.window) > 0
                 && shownAt.count (event.xmap.window) == 0)
            shownAt[event.xmap.window] = places[event.xmap.window];
    }

    if (const auto found = shownAt.find (topLevel); found != shownAt.end())
        return found->second;
    return std::nullopt;
}

// Counts the unbroken rows at the top in which at least half the pixels have exactly the banner's
// colour, so text drawn on it does not end it. At a width of 801, 401 matches are enough and 400
// are not. An invalid image gives 0.
int bannerRows (const juce::Image& image)
{
    const auto banner = juce::Colour (250, 250, 210);
    int rows = 0;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        int matching = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            matching += image.getPixelAt (x, y) == banner ? 1 : 0;

        if (matching * 2 < image.getWidth())
            break;
        ++rows;
    }

    return rows;
}

// Returns nothing if the file is missing, is not XML or lacks the key. An entry that is there
// without a "val" gives an empty string instead.
std::optional<juce::String> storedValue (const juce::File& settingsFile, const juce::String& key)
{
    const auto xml = juce::parseXML (settingsFile);
    if (xml == nullptr)
        return std::nullopt;

    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == key)
            return value->getStringAttribute ("val");

    return std::nullopt;
}

namespace
{
// The keys a position is stored under: the app's, in the X server's pixels, and earlier versions', in its own.
const std::pair<const char*, const char*> screenPixelKeys { "windowScreenX", "windowScreenY" }, appPixelKeys { "windowX", "windowY" };

// Stores the position under one pair of keys, and takes the other pair out.
void storePositionAs (const juce::File& settingsFile, juce::Point<int> position, std::pair<const char*, const char*> keys,
                      std::pair<const char*, const char*> otherKeys)
{
    // Starts from the existing file so that all other settings survive; without a readable one, an
    // empty root as JUCE's PropertiesFile writes it is used.
    auto xml = juce::parseXML (settingsFile);
    if (xml == nullptr)
        xml = std::make_unique<juce::XmlElement> ("PROPERTIES");

    // Leaves just one pair in the file, so what the app then reads cannot come from the other.
    for (const auto* key : { otherKeys.first, otherKeys.second })
        if (auto* entry = xml->getChildByAttribute ("name", key))
            xml->removeChildElement (entry, true);

    for (const auto& [key, value] : { std::pair { keys.first, position.x }, std::pair { keys.second, position.y } })
    {
        auto* entry = xml->getChildByAttribute ("name", key);
        if (entry == nullptr)
        {
            entry = xml->createNewChildElement ("VALUE");
            entry->setAttribute ("name", key);
        }
        entry->setAttribute ("val", value);
    }

    // The folder may not exist yet when a position is prepared before the app's first start.
    settingsFile.getParentDirectory().createDirectory();
    xml->writeTo (settingsFile);
}
} // namespace

std::optional<juce::Point<int>> storedPosition (const juce::File& settingsFile)
{
    const auto x = storedValue (settingsFile, screenPixelKeys.first);
    const auto y = storedValue (settingsFile, screenPixelKeys.second);

    // Half a position counts as none.
    if (! x || ! y)
        return std::nullopt;

    return juce::Point<int> (x->getIntValue(), y->getIntValue());
}

void storePosition (const juce::File& settingsFile, juce::Point<int> position)
{
    storePositionAs (settingsFile, position, screenPixelKeys, appPixelKeys);
}

// Prepares a file as an earlier version left it. storedPosition finds nothing in it until the
// newer keys are written.
void storeEarlierVersionsPosition (const juce::File& settingsFile, juce::Point<int> position)
{
    storePositionAs (settingsFile, position, appPixelKeys, screenPixelKeys);
}
} // namespace apptest
