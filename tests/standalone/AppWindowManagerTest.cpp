// The built application under a real window manager (openbox on an X server of the test's own), as on a
// desktop: the window manager frames the window with a title bar and borders, places it where it asks to be,
// closes it and resizes it from outside.
#include "AppTestHelpers.h"

#include <cstdlib>
#include <unistd.h>

using namespace apptest;

namespace
{
constexpr int screenWidth = 1280, screenHeight = 1024;

// Xvfb with openbox, and a connection of the test's own to watch them. At a scale of 2 the screen has twice
// the pixels each way and the desktop's settings manager tells the app to draw two pixels to its one, so the
// app sees the same 1280 x 1024 screen of its own pixels.
struct Desktop
{
    explicit Desktop (int scaleToUse = 1) : Desktop (scaleToUse, scaleToUse == 1 ? 0 : scaleToUse) {}

    // A screen `serverScale` times 1280 x 1024 of the server's pixels, and a settings manager announcing
    // `announcedScale` (none for 0).
    Desktop (int serverScaleToUse, int announcedScale, std::vector<std::string> serverArguments = {})
        : scale (serverScaleToUse), server (scale == 1 ? "1280x1024x24" : "2560x2048x24", std::move (serverArguments)),
          announcesScale (announcedScale != 0)
    {
        if (server.display.empty())
            return;

        display = XOpenDisplay (server.display.c_str());
        if (display == nullptr)
            return;

        XSetErrorHandler (ignoreXErrors);
        if (announcesScale)
            settingsManager = announceWindowScale (display, announcedScale);
        windowManager = std::make_unique<WindowManager> (display, server.display);
    }

    ~Desktop()
    {
        windowManager = nullptr;
        if (display != nullptr)
            XCloseDisplay (display);
    }

    // Why the desktop cannot be had, or nothing. CI must have it: scripts/install-deps.sh installs openbox.
    std::string missing() const
    {
        if (server.display.empty() || display == nullptr)
            return "needs Xvfb";
        if (announcesScale && settingsManager == 0)
            return "could not announce the window scale";
        if (windowManager == nullptr || ! windowManager->running())
            return "needs openbox (scripts/install-deps.sh installs it)";
        return {};
    }

    // The whole screen, in the server's pixels.
    juce::Rectangle<int> screen() const { return { 0, 0, scale * screenWidth, scale * screenHeight }; }

    int scale;
    OwnXServer server;
    bool announcesScale;
    Display* display = nullptr;
    Window settingsManager = 0;
    std::unique_ptr<WindowManager> windowManager;
};

// Where a frame of the given size whose corner was stored at `stored` belongs on the screen: the nearest place
// where all of it shows.
juce::Point<int> broughtOntoScreen (const juce::Rectangle<int>& screenArea, juce::Point<int> stored, int width, int height)
{
    return { juce::jlimit (screenArea.getX(), juce::jmax (screenArea.getX(), screenArea.getRight() - width), stored.x),
             juce::jlimit (screenArea.getY(), juce::jmax (screenArea.getY(), screenArea.getBottom() - height), stored.y) };
}

#define SKIP_OR_FAIL_WITHOUT(desktop)                                                                                   \
    if (const auto why = (desktop).missing(); ! why.empty())                                                           \
    {                                                                                                                   \
        if (std::getenv ("CI") != nullptr)                                                                              \
            FAIL() << why;                                                                                              \
        GTEST_SKIP() << why;                                                                                            \
    }

// A frame's place that a run waits for: the app may move the window once it shows (a frame that would hang
// off the screen, a place between two of its pixels), as late as a busy machine lets it.
using Placed = std::function<bool (juce::Rectangle<int> frame)>;

// One run of the app: started, its window found and settled (where `placed` accepts its frame, when given).
struct AppRun
{
    AppRun (Desktop& d, const AppHome& h, Placed placed = {}, const std::vector<std::string>& launcher = {})
        : desktop (d), home (h), shown (d.server.display), pid (startApp (h.home, d.server.display, h.log, true, launcher))
    {
        if (pid > 0)
            window = waitForWindow (desktop.display, pid);
        if (window != 0)
        {
            firstShownAt = shown.of (window);
            bounds = placed ? settledBoundsOf (desktop.display, window, [&] (juce::Rectangle<int>) { return placed (frameBounds()); })
                            : settledBoundsOf (desktop.display, window);
        }
    }

    ~AppRun()
    {
        if (pid > 0 && window != 0 && ! closed)
            closeThroughWindowManager (desktop.display, window, pid);
    }

    int close()
    {
        closed = true;
        return closeThroughWindowManager (desktop.display, window, pid);
    }

    // The frame around the window, with the window's own bounds inside it.
    juce::Rectangle<int> frameBounds() const
    {
        const auto frame = frameOf (desktop.display, window).value_or (juce::BorderSize<int>());
        return frame.addedTo (screenBoundsOf (desktop.display, window));
    }

    Desktop& desktop;
    const AppHome& home;
    FirstShownPlaces shown; // listening before the app starts
    pid_t pid = -1;
    Window window = 0;
    // Where the frame was when the window first showed on the screen.
    std::optional<juce::Point<int>> firstShownAt;
    juce::Rectangle<int> bounds;
    bool closed = false;
};

const juce::Rectangle<int> screen { 0, 0, screenWidth, screenHeight };

// Launches the app where /usr/bin/gsettings answers a second later than it does, as on a loaded machine: in a
// mount namespace of the app's own, the program is covered by a script that waits and then runs it. The machine's
// own gsettings is left alone. `whyNot` says why it cannot be had.
struct SlowGsettings
{
    SlowGsettings()
    {
        if (! juce::File ("/usr/bin/gsettings").existsAsFile())
        {
            whyNot = "needs /usr/bin/gsettings, which JUCE asks for the scale";
            return;
        }

        folder.createDirectory();
        const auto script = folder.getChildFile ("slow");
        folder.getChildFile ("gsettings").create();
        script.replaceWithText ("#!/bin/sh\nsleep 1\nexec \"" + folder.getFullPathName() + "/gsettings\" \"$@\"\n", false, false, "\n");
        script.setExecutePermission (true);

        launcher = { "unshare" };
        if (::geteuid() != 0)
            launcher.insert (launcher.end(), { "--user", "--map-root-user" });
        launcher.insert (launcher.end(), { "--mount", "--propagation", "private", "sh", "-c",
                                           "mount --bind /usr/bin/gsettings \"$0/gsettings\" && mount --bind \"$0/slow\" /usr/bin/gsettings && exec \"$@\"",
                                           folder.getFullPathName().toStdString() });

        // The same launcher, running gsettings itself: it must answer through the script.
        juce::ChildProcess probe;
        juce::StringArray command;
        for (const auto& a : launcher)
            command.add (a);
        command.addArray ({ "/usr/bin/gsettings", "get", "org.gnome.desktop.interface", "scaling-factor" });
        const auto started = probe.start (command);
        const auto output = started ? probe.readAllProcessOutput() : juce::String();
        if (! started || ! probe.waitForProcessToFinish (-1) || probe.getExitCode() != 0 || output.isEmpty())
        {
            whyNot = "needs a mount namespace of its own (unshare) to slow gsettings down: " + output.toStdString();
            launcher.clear();
        }
    }

    ~SlowGsettings() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("slow-gsettings-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    std::vector<std::string> launcher;
    std::string whyNot;
};
} // namespace

// Every start puts the window where it was when it closed: the first one centred, the next ones there, and
// after a move through the window manager, at the new place.
TEST (StandaloneAppUnderAWindowManager, ComesBackWhereItWasClosed)
{
    Desktop desktop;
    SKIP_OR_FAIL_WITHOUT (desktop);
    AppHome home;

    juce::Rectangle<int> first;
    {
        AppRun run (desktop, home);
        ASSERT_NE (run.window, 0u) << home.log.loadFileAsString();
        first = run.bounds;
        ASSERT_TRUE (frameOf (desktop.display, run.window).has_value()) << "openbox frames the window";
        EXPECT_EQ (run.close(), 0) << home.log.loadFileAsString();
    }

    for (int start = 2; start <= 4; ++start)
    {
        AppRun run (desktop, home);
        ASSERT_NE (run.window, 0u) << home.log.loadFileAsString();
        EXPECT_EQ (run.bounds, first) << "start " << start;
        EXPECT_EQ (run.close(), 0) << home.log.loadFileAsString();
    }

    // Moved by the user: the frame's top-left is stored, and the window comes back there.
    juce::Rectangle<int> moved;
    {
        AppRun run (desktop, home);
        ASSERT_NE (run.window, 0u);
        moveResizeThroughWindowManager (desktop.display, run.window, 120, 90, run.bounds.getWidth(), run.bounds.getHeight());
        moved = settledBoundsOf (desktop.display, run.window);
        const auto frame = run.frameBounds();
        ASSERT_NE (moved.getPosition(), first.getPosition()) << "the window manager moved it";
        EXPECT_EQ (run.close(), 0);
        EXPECT_EQ (storedPosition (home.settingsFile()), std::optional (frame.getPosition()));
    }

    for (int start = 1; start <= 2; ++start)
    {
        AppRun run (desktop, home);
        ASSERT_NE (run.window, 0u);
        EXPECT_EQ (run.bounds, moved) << "start " << start << " after the move";
    }
}

// A stored position off the screen (a monitor since unplugged) brings the whole window, frame and all, back.
TEST (StandaloneAppUnderAWindowManager, AWindowStoredOffTheScreenComesBackWhole)
{
    Desktop desktop;
    SKIP_OR_FAIL_WITHOUT (desktop);
    AppHome home;

    {
        AppRun run (desktop, home);
        ASSERT_NE (run.window, 0u) << home.log.loadFileAsString();
    }

    for (const auto stored : { juce::Point<int> (5000, 4000), juce::Point<int> (-3000, -200), juce::Point<int> (1200, 20),
                               juce::Point<int> (100, 1000) })
    {
        storePosition (home.settingsFile(), stored);
        AppRun run (desktop, home, [&] (juce::Rectangle<int> frame) { return screen.contains (frame); });
        ASSERT_NE (run.window, 0u);
        EXPECT_TRUE (screen.contains (run.frameBounds())) << stored.toString() << " -> " << run.frameBounds().toString();
    }
}

// Resized by the window manager, the window settles on the editor's nearest size, the banner on top at 4 % of
// the editor's height and the editor's whole face below it; never larger than the screen.
TEST (StandaloneAppUnderAWindowManager, AResizeFromOutsideSettlesWithTheBannerAndWithinTheScreen)
{
    Desktop desktop;
    SKIP_OR_FAIL_WITHOUT (desktop);
    AppHome home;
    AppRun run (desktop, home);
    ASSERT_NE (run.window, 0u) << home.log.loadFileAsString();

    struct Case
    {
        int width, height, editorWidth;
        const char* picture;
    };
    // The exact size the editor settles on, growing and shrinking; then far beyond the screen.
    const Case cases[] = {
        { 1215, 870 + 34, 1215, "standalone-openbox-grown" },
        { 810, 580 + 23, 810, "standalone-openbox-shrunk" },
        { 1100, 700, 1134, nullptr },                   // the width decides: 1134 is the nearest
        { 3000, 3000, 1215, "standalone-openbox-largest" },
    };

    for (const auto& c : cases)
    {
        const auto editorHeight = c.editorWidth * 58 / 81;
        const auto banner = (int) (editorHeight * 0.04);

        // The app may take a while to answer the window manager's size with its own.
        moveResizeThroughWindowManager (desktop.display, run.window, 0, 0, c.width, c.height);
        const auto bounds = settledBoundsOf (desktop.display, run.window, [&] (juce::Rectangle<int> b)
                                             { return b.getWidth() == c.editorWidth && b.getHeight() == editorHeight + banner; });
        // The app lays out and paints after the window manager's resize; on a busy machine that takes a while,
        // but a banner left at its old height stays so, however long one waits.
        const auto image = waitForPicture (desktop.display, run.window, [&] (const juce::Image& shown) { return bannerRows (shown) == banner; });
        if (c.picture != nullptr)
            savePicture (image, c.picture);
        EXPECT_EQ (bounds.getWidth(), c.editorWidth) << c.width;
        EXPECT_EQ (bounds.getHeight(), editorHeight + banner) << c.width;
        EXPECT_EQ (bannerRows (image), banner) << c.width;
        EXPECT_TRUE (screen.contains (run.frameBounds())) << c.width << ": " << run.frameBounds().toString();
    }
}

// The same stored position gives the same place at every start, to the pixel: one that fits is kept exactly,
// the corner (0, 0) included, and one off the screen is brought back to one place. The window came back one
// pixel (the frame's border) and a title bar's height apart from one start to the next, as the window manager
// or the app won the race to place it, and (0, 0) came back at (-1, 0); on a busy machine openbox's own
// placement won now and then, and the app stored that place. On a display scaled by 2 the position is stored
// in the server's pixels: in the app's own, each two of the server's, a frame at an odd server pixel was
// stored rounded and came back a pixel off, and the frame's offset in the server's pixels was taken from the
// app's position, so the window crept up by ten of its pixels at every start.
TEST (StandaloneAppUnderAWindowManager, AStoredPositionComesBackToThePixelAtEveryStart)
{
    int unscaledWidth = 0;
    for (const int scale : { 1, 2 })
    {
        SCOPED_TRACE ("scale " + std::to_string (scale));
        Desktop desktop (scale);
        SKIP_OR_FAIL_WITHOUT (desktop);
        AppHome home;

        {
            AppRun run (desktop, home);
            ASSERT_NE (run.window, 0u) << home.log.loadFileAsString();
            if (scale == 1)
                unscaledWidth = run.bounds.getWidth();
            else
                ASSERT_EQ (run.bounds.getWidth(), scale * unscaledWidth) << "the app does not draw at the desktop's scale";
        }

        struct Case
        {
            juce::Point<int> at; // in the app's pixels
            bool oddServerPixel; // one server pixel further right and down: between two of the app's at a scale of 2
            bool fits;           // the whole frame fits on the screen there
        };
        const Case cases[] = { { { 0, 0 }, false, true },        { { 120, 90 }, false, true },      { { 1, 1 }, false, true },
                               { { 120, 90 }, true, true },       { { 100, 1000 }, false, false }, { { -3000, -200 }, false, false },
                               { { 5000, 4000 }, false, false } };

        for (const auto& c : cases)
        {
            const auto stored = c.at * scale + (c.oddServerPixel ? juce::Point<int> (1, 1) : juce::Point<int>());
            std::optional<juce::Point<int>> first;
            juce::String firstSaid;
            for (int start = 1; start <= 3; ++start)
            {
                storePosition (home.settingsFile(), stored);
                // Off the screen, the window shows first where the app asked before it knew its frame (brought
                // onto the screen for the window's size as JUCE's own title bar had it), and the app then moves
                // the frame to where it belongs: the stored place brought onto the screen for the frame's size.
                // That is the place to wait for: on a busy machine the window manager took over a second to make
                // the move, and the first place, on the screen too, was taken for the app's.
                AppRun run (desktop, home, [&] (juce::Rectangle<int> frame)
                            { return frame.getPosition() == (c.fits ? stored : broughtOntoScreen (desktop.screen(), stored, frame.getWidth(), frame.getHeight())); });
                ASSERT_NE (run.window, 0u) << home.log.loadFileAsString();
                const auto frame = run.frameBounds();
                EXPECT_TRUE (desktop.screen().contains (frame)) << stored.toString() << " -> " << frame.toString();
                if (c.fits)
                {
                    EXPECT_EQ (frame.getPosition(), stored) << "start " << start;

                    // Shown there from the first, not placed elsewhere and moved: at a scale of 2 the app
                    // can ask for even server pixels only before the window shows.
                    ASSERT_TRUE (run.firstShownAt.has_value());
                    const auto slip = *run.firstShownAt - stored;
                    const auto allowed = c.oddServerPixel && scale == 2 ? 1 : 0;
                    EXPECT_TRUE (std::abs (slip.x) <= allowed && std::abs (slip.y) <= allowed)
                        << "start " << start << ": first shown at " << run.firstShownAt->toString();
                }
                if (! first)
                {
                    first = frame.getPosition();
                    firstSaid = home.log.loadFileAsString();
                }
                EXPECT_EQ (frame.getPosition(), *first) << stored.toString() << ", start " << start << ", frame " << frame.toString()
                                                         << "; the app said at the first start:\n" << firstSaid
                                                         << "\nand at this one:\n" << home.log.loadFileAsString();

                EXPECT_EQ (run.close(), 0);
                EXPECT_EQ (storedPosition (home.settingsFile()), std::optional (frame.getPosition()))
                    << stored.toString() << ": the place it closed at is stored";
            }
        }
    }
}

// One desktop whose scale changes between starts (the user chose another in its settings): every start finds
// the window where it was on the screen, at a place in the server's pixels that the app's own at a scale of 2
// cannot name, and draws at the scale of its start. Where an earlier version stored the place in the app's
// own pixels, the window comes back there. The place was stored in the app's pixels of the start that closed
// it, which a start at another scale read as its own: at half or twice the distance from the screen's corner.
TEST (StandaloneAppUnderAWindowManager, AStartAtAnotherScaleFindsTheWindowWhereItWas)
{
    Desktop desktop (2);
    SKIP_OR_FAIL_WITHOUT (desktop);
    AppHome home;

    const juce::Point<int> place (241, 183);
    int widthAtScale2 = 0;
    {
        AppRun run (desktop, home);
        ASSERT_NE (run.window, 0u) << home.log.loadFileAsString();
        widthAtScale2 = run.bounds.getWidth();
        moveResizeThroughWindowManager (desktop.display, run.window, place.x, place.y, run.bounds.getWidth(), run.bounds.getHeight());
        settledBoundsOf (desktop.display, run.window, [&] (juce::Rectangle<int>) { return run.frameBounds().getPosition() == place; });
        ASSERT_EQ (run.frameBounds().getPosition(), place) << "the window manager did not move the window";
        EXPECT_EQ (run.close(), 0);
    }
    EXPECT_EQ (storedPosition (home.settingsFile()), std::optional (place));

    for (const int scale : { 1, 2, 1, 2 })
    {
        SCOPED_TRACE ("scale " + std::to_string (scale));
        changeAnnouncedWindowScale (desktop.display, desktop.settingsManager, scale);
        AppRun run (desktop, home, [&] (juce::Rectangle<int> frame) { return frame.getPosition() == place; });
        ASSERT_NE (run.window, 0u) << home.log.loadFileAsString();
        EXPECT_EQ (run.bounds.getWidth() * 2, widthAtScale2 * scale) << "not drawn at the desktop's scale";
        EXPECT_EQ (run.frameBounds().getPosition(), place);
        const auto picture = waitForPicture (desktop.display, run.window, showsBannerAndEditor);
        EXPECT_TRUE (showsBannerAndEditor (picture));
        savePicture (picture, "standalone-openbox-at-scale-" + juce::String (scale));
        EXPECT_EQ (run.close(), 0);
        EXPECT_EQ (storedPosition (home.settingsFile()), std::optional (place));
    }

    for (const int scale : { 1, 2 })
    {
        SCOPED_TRACE ("stored by an earlier version, scale " + std::to_string (scale));
        changeAnnouncedWindowScale (desktop.display, desktop.settingsManager, scale);
        storeEarlierVersionsPosition (home.settingsFile(), { 120, 90 });
        AppRun run (desktop, home, [&] (juce::Rectangle<int> frame) { return frame.getPosition() == juce::Point<int> (120, 90) * scale; });
        ASSERT_NE (run.window, 0u) << home.log.loadFileAsString();
        EXPECT_EQ (run.frameBounds().getPosition(), juce::Point<int> (120, 90) * scale);
        EXPECT_EQ (run.close(), 0);
        EXPECT_EQ (storedPosition (home.settingsFile()), std::optional (juce::Point<int> (120, 90) * scale));
        EXPECT_EQ (storedValue (home.settingsFile(), "windowX"), std::nullopt) << "the earlier version's place stays behind";
    }
}

// A display at 192 dpi without a settings manager: JUCE asks gsettings for the scale, and takes the dpi's
// (2) where no answer comes. Every start draws at the same scale however quickly gsettings answers: JUCE gave
// it 200 ms, and on a busy machine a start now and then came up at a scale of 2 where the others had 1.
TEST (StandaloneAppUnderAWindowManager, TheScaleIsTheSameAtEveryStartHoweverSlowlyTheDesktopAnswers)
{
    Desktop desktop (2, 0, { "-dpi", "192" });
    SKIP_OR_FAIL_WITHOUT (desktop);
    const SlowGsettings slow;
    if (! slow.whyNot.empty())
        GTEST_SKIP() << slow.whyNot;
    AppHome home;

    std::optional<int> firstWidth;
    for (const bool slowed : { false, true, false, true })
    {
        SCOPED_TRACE (slowed ? "gsettings answers after a second" : "gsettings answers at once");
        AppRun run (desktop, home, {}, slowed ? slow.launcher : std::vector<std::string>());
        ASSERT_NE (run.window, 0u) << home.log.loadFileAsString();
        if (! firstWidth)
            firstWidth = run.bounds.getWidth();
        EXPECT_EQ (run.bounds.getWidth(), *firstWidth) << "drawn at another scale";
        EXPECT_EQ (run.close(), 0);
    }
}

// Maximised, the window keeps the screen's size while the editor stops at its largest size that fits: the
// editor is centred on the face's black below the banner, not left in the top-left corner on the window's
// grey. Written as build/test-snapshots/standalone-openbox-maximised.png.
TEST (StandaloneAppUnderAWindowManager, MaximisedTheEditorIsCentredOnBlack)
{
    Desktop desktop;
    SKIP_OR_FAIL_WITHOUT (desktop);
    AppHome home;
    AppRun run (desktop, home);
    ASSERT_NE (run.window, 0u) << home.log.loadFileAsString();

    maximiseThroughWindowManager (desktop.display, run.window);
    const auto bounds = settledBoundsOf (desktop.display, run.window,
                                         [] (juce::Rectangle<int> b) { return b.getWidth() > 1250 && b.getHeight() > 950; });
    ASSERT_GT (bounds.getWidth(), 1250) << "openbox did not maximise the window";

    // The largest editor the 1280 x 1024 screen holds, and its banner.
    const int editorWidth = 1215, editorHeight = 870, banner = (int) (editorHeight * 0.04);
    const auto expectedX = (bounds.getWidth() - editorWidth) / 2;
    const auto expectedY = banner + (bounds.getHeight() - banner - editorHeight) / 2;
    const auto black = juce::Colour (0, 0, 0);

    // The app lays out and paints after the window manager's resize: until the margins read black.
    auto image = grab (desktop.display, run.window);
    const auto marginsBlack = [&] (const juce::Image& i)
    {
        return i.getPixelAt (expectedX / 2, bounds.getHeight() / 2) == black
               && i.getPixelAt (bounds.getWidth() - 1 - expectedX / 2, bounds.getHeight() / 2) == black
               && i.getPixelAt (bounds.getWidth() / 2, bounds.getHeight() - 1 - (bounds.getHeight() - expectedY - editorHeight) / 2) == black;
    };
    for (const auto until = juce::Time::getMillisecondCounter() + 10000; ! marginsBlack (image) && juce::Time::getMillisecondCounter() < until;)
    {
        juce::Thread::sleep (200);
        image = grab (desktop.display, run.window);
    }
    savePicture (image, "standalone-openbox-maximised");
    EXPECT_TRUE (marginsBlack (image)) << "the margins round the editor are not the face's black";
    EXPECT_EQ (bannerRows (image), banner);

    // The face starts where the margins end, on all four sides.
    const auto row = expectedY + editorHeight / 2, column = expectedX + editorWidth / 2;
    EXPECT_EQ (image.getPixelAt (expectedX - 1, row), black);
    EXPECT_NE (image.getPixelAt (expectedX, row), black) << "left edge";
    EXPECT_EQ (image.getPixelAt (expectedX + editorWidth, row), black);
    EXPECT_NE (image.getPixelAt (expectedX + editorWidth - 1, row), black) << "right edge";
    EXPECT_EQ (image.getPixelAt (column, expectedY + editorHeight), black);
    EXPECT_NE (image.getPixelAt (column, expectedY + editorHeight - 1), black) << "bottom edge";

    // It stays so: the window is not asked to shrink again and again.
    EXPECT_EQ (settledBoundsOf (desktop.display, run.window), bounds);
}

// Quit while maximised, the app comes back maximised; restoring it then gives back the size and place it had
// before it was maximised, and quitting restored brings it back there, not maximised. It came back
// un-maximised at its largest size in the top-left corner, and the earlier size and place were lost. Shown
// maximised first, the app then kept the maximised frame's measure (openbox's has no border) for the restored
// window, and each size it settled on afterwards moved the window a pixel right and down. The same on a display
// scaled by 2, where every place and size is twice as many of the server's pixels.
TEST (StandaloneAppUnderAWindowManager, QuitMaximisedItComesBackMaximisedOverItsEarlierSizeAndPlace)
{
    for (const int scale : { 1, 2 })
    {
        SCOPED_TRACE ("scale " + std::to_string (scale));
        Desktop desktop (scale);
        SKIP_OR_FAIL_WITHOUT (desktop);
        AppHome home;

        // The size and place a player gave it: the editor 972 wide, its banner above it, the frame at (120, 90).
        const int editorWidth = 972, editorHeight = 696, banner = (int) (editorHeight * 0.04);
        const auto isMaximised = [&] (juce::Rectangle<int> b) { return b.getWidth() > 1250 * scale && b.getHeight() > 950 * scale; };
        const auto isRestored = [&] (juce::Rectangle<int> b) { return b.getWidth() < 1250 * scale; };
        juce::Rectangle<int> normal, normalFrame;
        {
            AppRun run (desktop, home);
            ASSERT_NE (run.window, 0u) << home.log.loadFileAsString();
            moveResizeThroughWindowManager (desktop.display, run.window, 120 * scale, 90 * scale, editorWidth * scale,
                                            (editorHeight + banner) * scale);
            normal = settledBoundsOf (desktop.display, run.window, [&] (juce::Rectangle<int> b)
                                      { return b.getWidth() == editorWidth * scale && b.getHeight() == (editorHeight + banner) * scale; });
            normalFrame = run.frameBounds();
            ASSERT_EQ (normal.getWidth(), editorWidth * scale);
            ASSERT_EQ (normalFrame.getPosition(), juce::Point<int> (120, 90) * scale);

            maximiseThroughWindowManager (desktop.display, run.window);
            const auto maximised = settledBoundsOf (desktop.display, run.window, isMaximised);
            ASSERT_TRUE (isMaximised (maximised)) << "openbox did not maximise the window";
            EXPECT_EQ (run.close(), 0) << home.log.loadFileAsString();
        }
        EXPECT_EQ (storedValue (home.settingsFile(), "windowMaximised"), std::optional<juce::String> ("1"));
        EXPECT_EQ (storedPosition (home.settingsFile()), std::optional (normalFrame.getPosition()));

        for (int start = 1; start <= 2; ++start)
        {
            AppRun run (desktop, home);
            ASSERT_NE (run.window, 0u) << home.log.loadFileAsString();
            const auto shown = settledBoundsOf (desktop.display, run.window, isMaximised);
            EXPECT_TRUE (isMaximised (shown)) << "start " << start << ": not maximised";
            EXPECT_TRUE (isMaximisedByWindowManager (desktop.display, run.window)) << "start " << start;

            if (start == 2)
            {
                // Quit maximised straight away: its place is the one it restores to.
                EXPECT_EQ (run.close(), 0) << home.log.loadFileAsString();
                EXPECT_EQ (storedPosition (home.settingsFile()), std::optional (normalFrame.getPosition())) << "start " << start;
                break;
            }

            // Restored, it has the size and place it had before it was maximised.
            maximiseThroughWindowManager (desktop.display, run.window, false);
            const auto restored = settledBoundsOf (desktop.display, run.window, isRestored);
            EXPECT_FALSE (isMaximisedByWindowManager (desktop.display, run.window));
            EXPECT_EQ (restored, normal) << "start " << start;
            EXPECT_EQ (run.frameBounds(), normalFrame) << "start " << start;

            // Given a size from outside that the editor does not take, the window settles on the editor's own
            // size where the window manager put it.
            moveResizeThroughWindowManager (desktop.display, run.window, normalFrame.getX(), normalFrame.getY(),
                                            normal.getWidth() + 30 * scale, normal.getHeight());
            const auto settled = settledBoundsOf (desktop.display, run.window, [&] (juce::Rectangle<int> b) { return b.getWidth() == normal.getWidth(); });
            EXPECT_EQ (settled, normal) << "start " << start;
            EXPECT_EQ (run.frameBounds(), normalFrame) << "start " << start << ": moved when it settled on its size";

            // And maximised again before quitting.
            maximiseThroughWindowManager (desktop.display, run.window);
            settledBoundsOf (desktop.display, run.window, isMaximised);
            EXPECT_EQ (run.close(), 0) << home.log.loadFileAsString();
            EXPECT_EQ (storedPosition (home.settingsFile()), std::optional (normalFrame.getPosition())) << "start " << start;
        }

        // Quit restored: the next start is not maximised, and where it was.
        {
            AppRun run (desktop, home);
            ASSERT_NE (run.window, 0u);
            settledBoundsOf (desktop.display, run.window, isMaximised);
            maximiseThroughWindowManager (desktop.display, run.window, false);
            settledBoundsOf (desktop.display, run.window, isRestored);
            EXPECT_EQ (run.close(), 0);
        }
        EXPECT_EQ (storedValue (home.settingsFile(), "windowMaximised"), std::optional<juce::String> ("0"));
        {
            AppRun run (desktop, home);
            ASSERT_NE (run.window, 0u);
            EXPECT_FALSE (isMaximisedByWindowManager (desktop.display, run.window));
            EXPECT_EQ (run.bounds, normal);
            EXPECT_EQ (run.frameBounds(), normalFrame);
        }
    }
}
