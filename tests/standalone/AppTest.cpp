// The built application tried as a new user would: on this machine (no sound card, a fresh home folder)
// it starts on an X server of its own (Xvfb), shows the editor with the input-muted banner, and quits
// cleanly when its window is closed, leaving its properties file where Settings.xml lives. A second launch
// meanwhile ends by itself; the next start opens the window at the position the file holds.
// X11 names (Font, Time, Window) would clash with JUCE's under its using-directive.
#define DONT_SET_USING_JUCE_NAMESPACE 1
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// The plug-in's entry point, from the shared code this test links.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
const char* const appTitle = "Tonedial - RZT 450 Gnarler";

// An X server of this test's own, so that the windows other test programs open meanwhile neither hide
// the app's window nor get mistaken for it. Empty when Xvfb cannot be started.
struct OwnXServer
{
    OwnXServer()
    {
        int fds[2];
        if (pipe (fds) != 0)
            return;

        const auto fd = std::to_string (fds[1]);
        std::string program = "Xvfb";
        std::string arg1 = "-displayfd", arg3 = "-screen", arg4 = "0", arg5 = "1280x1024x24", arg6 = "-nolisten", arg7 = "tcp";
        char* argv[] = { program.data(), arg1.data(), const_cast<char*> (fd.c_str()), arg3.data(), arg4.data(), arg5.data(),
                         arg6.data(), arg7.data(), nullptr };

        if (posix_spawnp (&pid, "Xvfb", nullptr, nullptr, argv, environ) != 0)
            pid = -1;

        close (fds[1]);
        char buffer[32] = {};
        const auto n = pid > 0 ? read (fds[0], buffer, sizeof (buffer) - 1) : -1;
        close (fds[0]);

        if (n > 0)
            display = ":" + juce::String (buffer).trim().toStdString();
    }

    ~OwnXServer()
    {
        if (pid > 0)
        {
            kill (pid, SIGTERM);
            waitpid (pid, nullptr, 0);
        }
    }

    pid_t pid = -1;
    std::string display;
};

// Starts the app with HOME pointing at `home`, on the given display; its output goes to `log`.
pid_t startApp (const juce::File& home, const std::string& display, const juce::File& log)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp (*e, "HOME=", 5) != 0 && std::strncmp (*e, "XDG_CONFIG_HOME=", 16) != 0
            && std::strncmp (*e, "DISPLAY=", 8) != 0)
            env.emplace_back (*e);
    env.push_back ("HOME=" + home.getFullPathName().toStdString());
    env.push_back ("DISPLAY=" + display);

    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);

    std::string path = TONEDIAL_APP_PATH;
    char* argv[] = { path.data(), nullptr };
    pid_t pid = -1;
    const auto result = posix_spawn (&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy (&actions);
    return result == 0 ? pid : -1;
}

// Waits for the child to end; its exit status, or -1 when it is still running after timeoutMs.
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

// A bare X server lacks the atoms a desktop's window manager creates; JUCE looks them up once, when the app
// starts, and without WM_PROTOCOLS and WM_DELETE_WINDOW it would not hear the close request. Created here
// first, as on the desktops the app runs on; the server keeps them while this connection stays open.
void createWindowManagerAtoms (Display* display)
{
    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                              "_NET_WM_STATE_HIDDEN" })
        XInternAtom (display, name, False);

    XSync (display, False);
}

// A window that vanishes between two requests (the app's own, as it closes) is not an error here.
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

long windowPid (Display* display, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    long pid = -1;

    if (XGetWindowProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                            &type, &format, &count, &remaining, &data) == Success
        && data != nullptr)
    {
        if (count == 1 && format == 32)
            pid = *reinterpret_cast<long*> (data);
        XFree (data);
    }

    return pid;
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

    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        XTextProperty name {};
        XWindowAttributes attributes;

        // JUCE stores the title as UTF-8 text; its bytes are compared as they are.
        if (XGetWMName (display, children[i], &name) != 0 && name.value != nullptr)
        {
            if (std::string (reinterpret_cast<const char*> (name.value), name.nitems) == title
                && windowPid (display, children[i]) == owner && XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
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

juce::Image grab (Display* display, Window window)
{
    XWindowAttributes attributes;
    XGetWindowAttributes (display, window, &attributes);
    auto* ximage = XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap);

    if (ximage == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, attributes.width, attributes.height, false);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
        {
            const auto pixel = XGetPixel (ximage, x, y);
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff),
                                                  (juce::uint8) (pixel & 0xff)));
        }

    XDestroyImage (ximage);
    return image;
}

void askToClose (Display* display, Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);
}

// The app's window once it is shown; 0 (and the app ended) when none appears within 30 s.
Window waitForWindow (Display* display, pid_t pid)
{
    for (int waited = 0; waited < 30000; waited += 100)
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

// Closes the window as a window manager would and waits for the app to end: its exit status, -1 when it hung.
// A request that arrives while the app is still settling is now and then not heard (the app then idles with
// its window open), so it is asked again every two seconds, as a user clicks the close button again.
int closeAndWait (Display* display, Window window, pid_t pid)
{
    auto status = -1;

    for (int attempt = 0; attempt < 10 && status == -1; ++attempt)
    {
        askToClose (display, window);
        status = waitForExit (pid, 2000);
    }

    if (status == -1)
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }

    return status;
}

// Rows (from the top) whose pixels are mostly the banner's colour.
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
} // namespace

TEST (StandaloneApp, StartsWithoutASoundCardShowsTheEditorAndQuitsWhenClosed)
{
    OwnXServer server;
    if (server.display.empty())
        GTEST_SKIP() << "needs Xvfb";

    auto* display = XOpenDisplay (server.display.c_str());
    ASSERT_NE (display, nullptr);
    XSetErrorHandler (ignoreXErrors);
    createWindowManagerAtoms (display);

    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("app-home-" + juce::String ((int) ::getpid()) + "-"
                                         + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    ASSERT_TRUE (home.createDirectory());
    const auto log = home.getSiblingFile (home.getFileName() + ".log");

    const auto pid = startApp (home, server.display, log);
    ASSERT_GT (pid, 0);

    const auto window = waitForWindow (display, pid);
    if (window == 0)
        FAIL() << "no window appeared; output:\n" << log.loadFileAsString();

    juce::Thread::sleep (1500); // first paint
    const auto image = grab (display, window);
    const auto picture = juce::File (TESSIK_BINARY_DIR).getChildFile ("test-snapshots").getChildFile ("standalone-app.png");
    picture.getParentDirectory().createDirectory();
    picture.deleteFile();
    {
        juce::FileOutputStream out (picture);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    ASSERT_TRUE (image.isValid());
    const auto banner = bannerRows (image);
    EXPECT_GT (banner, 0) << "the input-muted banner is on top";
    // Without a window manager the window is all content: the banner is 4% of the editor below it.
    EXPECT_NEAR (banner, (int) ((image.getHeight() - banner) * 0.04), 1);
    // Below the banner the editor: its pictures are not one flat colour.
    juce::Colour first = image.getPixelAt (image.getWidth() / 2, banner + 5);
    bool varied = false;
    for (int y = banner + 5; y < image.getHeight() && ! varied; y += 3)
        for (int x = 0; x < image.getWidth() && ! varied; x += 3)
            varied = image.getPixelAt (x, y) != first;
    EXPECT_TRUE (varied) << "the editor is drawn below the banner";

    // A second launch hands over to the running instance and ends without a window of its own.
    const auto second = startApp (home, server.display, log.getSiblingFile (log.getFileName() + ".second"));
    ASSERT_GT (second, 0);
    const auto secondStatus = waitForExit (second, 15000);
    if (secondStatus == -1)
    {
        kill (second, SIGKILL);
        waitpid (second, nullptr, 0);
    }
    EXPECT_EQ (secondStatus, 0) << "the second instance ends by itself";
    log.getSiblingFile (log.getFileName() + ".second").deleteFile();

    EXPECT_EQ (closeAndWait (display, window, pid), 0) << log.loadFileAsString();

    const auto properties = home.getChildFile (".config/Tessik Audio/Tonedial - RZT 450 Gnarler/Tonedial - RZT 450 Gnarler.settings");
    ASSERT_TRUE (properties.existsAsFile());
    const auto xml = juce::parseXML (properties);
    ASSERT_NE (xml, nullptr);

    juce::StringArray keys;
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        keys.add (value->getStringAttribute ("name"));

    for (const auto* key : { "filterState", "windowX", "windowY", "shouldMuteInput" })
        EXPECT_TRUE (keys.contains (key)) << key;

    EXPECT_FALSE (home.getChildFile ("Tessik Audio").exists()) << "nothing lands directly in the home folder";

    // The next start puts the window where the file says (as if the user had moved it there).
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
    {
        if (value->getStringAttribute ("name") == "windowX")
            value->setAttribute ("val", 40);
        if (value->getStringAttribute ("name") == "windowY")
            value->setAttribute ("val", 30);
    }
    ASSERT_TRUE (xml->writeTo (properties));

    const auto again = startApp (home, server.display, log);
    ASSERT_GT (again, 0);
    const auto reopened = waitForWindow (display, again);
    ASSERT_NE (reopened, 0u) << log.loadFileAsString();
    XWindowAttributes attributes;
    XGetWindowAttributes (display, reopened, &attributes);
    EXPECT_EQ (attributes.x, 40);
    EXPECT_EQ (attributes.y, 30);
    EXPECT_EQ (closeAndWait (display, reopened, again), 0) << log.loadFileAsString();
    XCloseDisplay (display);

    home.deleteRecursively();
    log.deleteFile();
}

// Properties files that once crashed or hung the app at every start, until the user found and deleted the
// file by hand: a module value that is no number inside the stored plug-in state, a document nested deeper
// than JUCE's XML reader can take, and a FIFO in the file's place. The app now starts, shows its window and
// quits cleanly; a file it cannot use is kept aside beside the new one.
TEST (StandaloneApp, StartsFromAPropertiesFileThatOnceCrashedOrHungIt)
{
    OwnXServer server;
    if (server.display.empty())
        GTEST_SKIP() << "needs Xvfb";

    auto* display = XOpenDisplay (server.display.c_str());
    ASSERT_NE (display, nullptr);
    XSetErrorHandler (ignoreXErrors);
    createWindowManagerAtoms (display);

    // A plug-in state whose cabinet module holds a trim that is not a number.
    juce::MemoryBlock poisonedState;
    {
        std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
        juce::MemoryBlock blob;
        processor->getStateInformation (blob);
        auto document = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        ASSERT_NE (document, nullptr);
        for (auto* filter : document->getChildByName ("FILTERGRAPH")->getChildWithTagNameIterator ("FILTER"))
        {
            auto* state = filter->getChildByName ("STATE");
            juce::MemoryBlock module;
            module.fromBase64Encoding (state->getAllSubText());
            const auto text = module.toString();
            if (text.contains ("<Cab "))
            {
                const auto poisoned = text.replace ("convolutionOut=\"", "convolutionOut=\"nan\" was=\"");
                state->deleteAllTextElements();
                state->addTextElement (juce::MemoryBlock (poisoned.toRawUTF8(), poisoned.getNumBytesAsUTF8()).toBase64Encoding());
            }
        }
        juce::AudioProcessor::copyXmlToBinary (*document, poisonedState);
    }

    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
        bool setAside;
    };

    const Case cases[] = {
        { "a module value that is no number",
          [&] (const juce::File& f)
          {
              juce::XmlElement root ("PROPERTIES");
              auto* value = root.createNewChildElement ("VALUE");
              value->setAttribute ("name", "filterState");
              value->setAttribute ("val", poisonedState.toBase64Encoding());
              ASSERT_TRUE (root.writeTo (f));
          },
          false },
        { "nested far too deep",
          [] (const juce::File& f)
          {
              juce::MemoryOutputStream text;
              text << "<PROPERTIES>";
              for (int i = 0; i < 40000; ++i)
                  text << "<VALUE>";
              ASSERT_TRUE (f.replaceWithText (text.toString()));
          },
          true },
        { "a FIFO", [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("app-home-" + juce::String ((int) ::getpid()) + "-"
                                             + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        const auto folder = home.getChildFile (".config/Tessik Audio/Tonedial - RZT 450 Gnarler");
        ASSERT_TRUE (folder.createDirectory());
        const auto properties = folder.getChildFile ("Tonedial - RZT 450 Gnarler.settings");
        c.make (properties);
        const auto log = home.getSiblingFile (home.getFileName() + ".log");

        const auto pid = startApp (home, server.display, log);
        ASSERT_GT (pid, 0);
        const auto window = waitForWindow (display, pid);
        EXPECT_NE (window, 0u) << "the app ended or showed nothing; output:\n" << log.loadFileAsString();

        if (window != 0)
        {
            juce::Thread::sleep (1500); // first paint, as a user would see it before closing
            EXPECT_EQ (closeAndWait (display, window, pid), 0) << log.loadFileAsString();

            const auto setAside = folder.getChildFile ("Tonedial - RZT 450 Gnarler.unreadable.settings");
            EXPECT_EQ (setAside.exists() || setAside.isSymbolicLink(), c.setAside);
            EXPECT_TRUE (properties.existsAsFile()) << "the app saved a properties file of its own";
            EXPECT_NE (juce::parseXML (properties), nullptr);
        }

        home.deleteRecursively();
        log.deleteFile();
    }

    XCloseDisplay (display);
}
