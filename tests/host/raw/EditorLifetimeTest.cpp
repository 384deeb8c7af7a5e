// The editor's view belongs to the host, which may keep it after the plug-in has gone: hosts deactivate,
// terminate and release the component and the controller (in either order) while the view is still attached,
// and remove the view in between, later, or never. Whatever the order, nothing of the editor may run on after
// the plug-in it shows has gone, whether the host's run loop keeps turning the plug-in's timers or the plug-in
// runs them on a thread of its own. And a host that leaves X errors to Xlib's default handler, which ends the
// process at the first one, shows the editor on an X server without a window manager.
#include "EditorHost.h"
#include "RawVst3Host.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace std::chrono_literals;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// A mono tone through the plug-in, so that the editor's meters and lamps have something to show.
struct Tone
{
    void play (rawhost::Plugin& plugin, int blocks)
    {
        float* ins[] = { in.data() };
        float* outs[] = { left.data(), right.data() };
        for (int b = 0; b < blocks; ++b)
        {
            for (auto& sample : in)
                sample = (float) (0.5 * std::sin (2.0 * M_PI * 110.0 * (double) played++ / sampleRate));
            EXPECT_EQ (plugin.process (ins, 1, outs, 2, blockSize), kResultOk);
        }
    }

    std::vector<float> in = std::vector<float> (blockSize), left = in, right = in;
    long played = 0;
};

// The product with its controller, set up on a mono input and started.
bool startProduct (rawhost::Plugin& plugin, rawhost::ComponentHandler& handler)
{
    return plugin.isValid() && plugin.openController (rawhost::productBundle(), handler) && plugin.setArrangement (1, 2)
           && plugin.start (sampleRate, blockSize);
}

enum class FirstToGo
{
    controller,
    component
};

enum class ViewRemoved
{
    inBetween, // after the first of the two has gone, before the second
    later,     // after both have gone and the run loop has turned a while
    never      // released by the host without being removed
};

struct Ending
{
    rawhost::EditorHost::RunLoop runLoop;
    FirstToGo first;
    ViewRemoved removed;
};

std::string nameOf (const Ending& ending)
{
    std::string name = ending.first == FirstToGo::controller ? "ControllerFirst" : "ComponentFirst";
    name += ending.removed == ViewRemoved::inBetween ? "ViewRemovedInBetween"
            : ending.removed == ViewRemoved::later   ? "ViewRemovedLater"
                                                     : "ViewNeverRemoved";
    return name + (ending.runLoop == rawhost::EditorHost::RunLoop::provided ? "HostRunLoop" : "NoRunLoop");
}

void PrintTo (const Ending& ending, std::ostream* out)
{
    *out << nameOf (ending);
}

class EditorOutlivesPlugin : public testing::TestWithParam<Ending>
{
};
} // namespace

//==============================================================================
// The plug-in goes while its editor plays a tone's levels; then the host lets the run loop turn (or waits while
// the plug-in's thread runs) for a second and a half, with the view still attached unless it was removed in
// between. A crash, or a read of what has gone (under the address sanitizer), fails the test. The editor is taken
// off the host's window when the plug-in goes, the view still answers the host about its size, and a removed
// view is not attached again to a plug-in that has gone.
TEST_P (EditorOutlivesPlugin, NothingOfTheEditorRunsOnAfterThePluginWent)
{
    ASSERT_TRUE (rawhost::productBundle().isLoaded()) << rawhost::productBundle().error();
    const auto ending = GetParam();
    rawhost::EditorHost editor (ending.runLoop);
    if (! editor.hasDisplay())
        GTEST_SKIP() << "no X display to open the editor on";

    rawhost::ComponentHandler handler;
    rawhost::Plugin plugin (rawhost::productBundle().createComponent());
    ASSERT_TRUE (startProduct (plugin, handler));
    ASSERT_TRUE (editor.open (*plugin.controller));
    ASSERT_TRUE (editor.pumpUntil ([&] { return editor.pluginWindow() != 0; })) << "the editor never showed";

    Tone tone;
    for (int i = 0; i < 20; ++i)
    {
        tone.play (plugin, 4);
        editor.pumpFor (10ms);
    }

    auto* const view = editor.view();
    const auto end = [&] (FirstToGo which) {
        if (which == FirstToGo::controller)
            plugin.releaseController();
        else
            plugin.releaseComponent();
    };

    end (ending.first);
    editor.pumpFor (300ms);
    if (ending.removed == ViewRemoved::inBetween)
        editor.removeView();
    end (ending.first == FirstToGo::controller ? FirstToGo::component : FirstToGo::controller);

    editor.pumpFor (1500ms);
    EXPECT_TRUE (editor.pumpUntil ([&] { return editor.pluginWindow() == 0; }))
        << "the editor is still on the host's window after the plug-in went";

    // The host goes on asking the view it keeps about its size, and resizing it.
    ViewRect size;
    view->getSize (&size);
    ViewRect larger { 0, 0, 900, 700 };
    view->checkSizeConstraint (&larger);
    view->onSize (&larger);
    view->canResize();
    editor.pumpFor (200ms);

    if (ending.removed == ViewRemoved::later)
        editor.removeView();
    if (ending.removed != ViewRemoved::never)
    {
        EXPECT_NE (editor.attachAgain(), kResultOk) << "a view of a plug-in that has gone attached again";
        editor.pumpFor (200ms);
    }
    editor.releaseView();
}

INSTANTIATE_TEST_SUITE_P (RawHost, EditorOutlivesPlugin, testing::ValuesIn ([] {
                              std::vector<Ending> endings;
                              for (const auto runLoop : { rawhost::EditorHost::RunLoop::provided, rawhost::EditorHost::RunLoop::none })
                                  for (const auto first : { FirstToGo::controller, FirstToGo::component })
                                      for (const auto removed : { ViewRemoved::inBetween, ViewRemoved::later, ViewRemoved::never })
                                          endings.push_back ({ runLoop, first, removed });
                              return endings;
                          }()),
                          [] (const auto& info) { return nameOf (info.param); });

//==============================================================================
namespace
{
// In a process of its own, with Xlib's default error handler (as a host that sets none has): the product's editor
// attached to a window of the host's with the host's run loop, until it shows the product's face. Ends the process
// with 0 when it did; an X error ends it with Xlib's message and status 1.
[[noreturn]] void showEditorWithXlibsOwnErrorHandler()
{
    XSetErrorHandler (nullptr);

    const auto fail = [] (const char* why) {
        std::fprintf (stderr, "%s\n", why);
        std::exit (2);
    };

    if (! rawhost::productBundle().isLoaded())
        fail ("the bundle did not load");

    {
        rawhost::EditorHost editor;
        if (! editor.hasDisplay())
            fail ("no connection to the test's X server");

        rawhost::ComponentHandler handler;
        rawhost::Plugin plugin (rawhost::productBundle().createComponent());
        if (! startProduct (plugin, handler))
            fail ("the plug-in did not start");
        if (! editor.open (*plugin.controller))
            fail ("the view did not attach");

        // The face is drawn from pictures: far more than a few colours once painted.
        constexpr size_t faceColours = 64;
        if (! editor.pumpUntil ([&] { return editor.pluginWindow() != 0 && editor.coloursShown() >= faceColours; }))
            fail ("the editor did not show its face");

        editor.close();
    }
    std::exit (0);
}
} // namespace

TEST (EditorOnBareXServer, ShowsWithoutTheWindowManagersAtoms)
{
    // The child starts afresh (its own plug-in, its own connection to that server) rather than as a copy of this
    // process, whose plug-in may already be connected to another X server. It runs this test's body again up to
    // EXPECT_EXIT, and then uses the server its parent started, named in this variable.
    constexpr const char* serverVariable = "TONEDIAL_TEST_BARE_X_DISPLAY";
    std::optional<rawhost::BareXServer> server;
    if (std::getenv (serverVariable) == nullptr)
    {
        server.emplace();
        if (server->display.empty())
            GTEST_SKIP() << "Xvfb could not be started";
        setenv (serverVariable, server->display.c_str(), 1);
    }

    // The plug-in's JUCE opens the X server DISPLAY names.
    const char* outer = std::getenv ("DISPLAY");
    const std::optional<std::string> outerDisplay = outer != nullptr ? std::optional<std::string> (outer) : std::nullopt;
    setenv ("DISPLAY", std::getenv (serverVariable), 1);

    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (showEditorWithXlibsOwnErrorHandler(), testing::ExitedWithCode (0), "");

    unsetenv (serverVariable);
    if (outerDisplay)
        setenv ("DISPLAY", outerDisplay->c_str(), 1);
    else
        unsetenv ("DISPLAY");
}
