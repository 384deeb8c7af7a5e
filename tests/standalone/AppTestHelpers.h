#pragma once

// The built application, started as a process of its own on an X server of the test's own. X11 names (Font,
// Time, Window) would clash with JUCE's under its using-directive.
#define DONT_SET_USING_JUCE_NAMESPACE 1
#include <JuceHeader.h>
// Before X11's headers, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace apptest
{
extern const char* const appTitle;

// An X server of this test's own, so that the windows other test programs open meanwhile neither hide the
// app's window nor get mistaken for it. Empty when Xvfb cannot be started.
struct OwnXServer
{
    explicit OwnXServer (const char* screen = "1280x1024x24", std::vector<std::string> moreArguments = {});
    ~OwnXServer();

    pid_t pid = -1;
    std::string display;
};

// openbox managing the given display, as on a desktop: it frames windows with a title bar and borders and
// places them where they ask to be. Not running when openbox is missing or did not take over in time.
struct WindowManager
{
    WindowManager (Display* display, const std::string& displayName);
    ~WindowManager();

    bool running() const { return pid > 0 && managing; }

    pid_t pid = -1;
    bool managing = false;
};

// A fresh home folder for the app and its log beside it, both removed at the end.
struct AppHome
{
    AppHome();
    ~AppHome();

    juce::File settingsFile() const;

    juce::File home, log;
};

// Starts the app with HOME pointing at `home`, on the given display; its output goes to `log`. Waits first
// until no other instance of the app runs on this machine (unless told not to): JUCE lets one instance run
// per user and machine, whichever display or home it uses, and a second one ends at once. With a launcher
// (a command that ends by running the program after it), the app is started through it, in the same process.
pid_t startApp (const juce::File& home, const std::string& display, const juce::File& log, bool waitForOtherInstance = true,
                const std::vector<std::string>& launcher = {});

// Waits for the child to end; its exit status, or -1 when it is still running after timeoutMs.
int waitForExit (pid_t pid, int timeoutMs);

// A bare X server lacks the atoms a desktop's window manager creates; JUCE looks them up once, when the app
// starts, and without WM_PROTOCOLS and WM_DELETE_WINDOW it would not hear the close request. Created here
// first, as on the desktops the app runs on; the server keeps them while this connection stays open.
void createWindowManagerAtoms (Display* display);

// Acts as the desktop's settings manager (XSETTINGS, as GNOME's and Xfce's do) announcing a window scale:
// JUCE reads "Gdk/WindowScalingFactor" when the app starts and draws that many server pixels to its own.
// The announcing window, which must live as long as the app may ask; 0 when it could not be made.
Window announceWindowScale (Display* display, int scale);

// Announces another scale through that window, as when the user changes it in the desktop's settings; apps
// started afterwards read it.
void changeAnnouncedWindowScale (Display* display, Window settingsManager, int scale);

// A window that vanishes between two requests (the app's own, as it closes) is not an error here.
int ignoreXErrors (Display*, XErrorEvent*);

// The app's window once it is shown; 0 (and the app ended) when none appears within a minute.
Window waitForWindow (Display* display, pid_t pid);

// A window of the app with the given title once it is shown; 0 when none appears within timeoutMs or the app
// ends first (the app is left running).
Window waitForWindowTitled (Display* display, pid_t pid, const char* title, int timeoutMs);

juce::Image grab (Display* display, Window window);

// The window's picture once `shows` accepts it: the app paints from its own message loop, which a busy machine
// delays by any amount. The last picture seen when it has not after a minute.
juce::Image waitForPicture (Display* display, Window window, const std::function<bool (const juce::Image&)>& shows);

// What the app's first paint shows: the banner on top and the editor's pictures, not one flat colour, below it.
bool showsBannerAndEditor (const juce::Image& image);
void savePicture (const juce::Image& image, const juce::String& name);

// Asks the window to close as a window manager does (WM_DELETE_WINDOW) and waits for the app to end: its exit
// status, -1 when it hung.
int closeAndWait (Display* display, Window window, pid_t pid);

// Asks the window manager to close the window, as its close button does, and waits for the app to end.
int closeThroughWindowManager (Display* display, Window window, pid_t pid);

// Asks the window manager to move the window's frame to (x, y) and give the window the size w x h.
void moveResizeThroughWindowManager (Display* display, Window window, int x, int y, int w, int h);

// Asks the window manager to maximise the window (or to restore it), as its maximise button does.
void maximiseThroughWindowManager (Display* display, Window window, bool maximise = true);

// Whether the window manager holds the window maximised both ways (its _NET_WM_STATE says so).
bool isMaximisedByWindowManager (Display* display, Window window);

// Where the window (inside its frame) lies on the screen.
juce::Rectangle<int> screenBoundsOf (Display* display, Window window);

// The frame the window manager puts around the window (left, right, top, bottom), when it says.
std::optional<juce::BorderSize<int>> frameOf (Display* display, Window window);

// Waits until the window has stayed at the same place and size for a while, and holds a size that `done`
// accepts (any, when not given): its bounds then, or the last ones seen after 20 s.
juce::Rectangle<int> settledBoundsOf (Display* display, Window window,
                                      std::function<bool (juce::Rectangle<int>)> done = {});

// Where windows first show on the screen: a connection of its own hears every window the root holds (a window
// manager's frames) being made, moved and shown, from its construction on, so it also knows the places a window
// held only for a moment.
struct FirstShownPlaces
{
    explicit FirstShownPlaces (const std::string& displayName);
    ~FirstShownPlaces();

    // Where the window's frame (the root's child holding it) was when it was first shown; nothing when it is
    // not known to have been.
    std::optional<juce::Point<int>> of (Window window);

private:
    Display* display = nullptr;
    std::map<Window, juce::Point<int>> places, shownAt;
};

// Rows (from the top) whose pixels are mostly the banner's colour.
int bannerRows (const juce::Image& image);

// A value the app stored in its properties file, as text; nothing when it has none.
std::optional<juce::String> storedValue (const juce::File& settingsFile, const juce::String& key);

// The window position the app stored (its frame's corner, in the X server's pixels), from its properties file;
// nothing when it has none.
std::optional<juce::Point<int>> storedPosition (const juce::File& settingsFile);
void storePosition (const juce::File& settingsFile, juce::Point<int> position);

// A window position as earlier versions of the app stored it: in the app's own pixels.
void storeEarlierVersionsPosition (const juce::File& settingsFile, juce::Point<int> position);
} // namespace apptest
