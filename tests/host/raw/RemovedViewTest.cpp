// Linux hosts give the plug-in's view a run loop, and their thread that turns it runs the plug-in's messages while
// the view is attached. A host removes the view when the user closes the editor, but may keep holding it until it
// drops the window; meanwhile its other threads activate, deactivate and restore the plug-in, which waits for its
// message thread, and may tear the plug-in down while its own thread waits for them and turns nothing. Whatever
// the host does with its views and its run loop, each such call returns.
#include "EditorHost.h"
#include "RawVst3Host.h"
#include "common/HangWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace std::chrono_literals;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// A call that never returns ends the test process; a call that returns takes far less, also under the thread
// sanitizer on a busy machine (where a whole test has taken over five minutes).
constexpr auto hangBound = std::chrono::seconds (300);

// An instance of the product with its controller, set up on a mono input and started, and its project as the
// host saved it then; no plug-in where that failed.
struct Instance
{
    Instance()
    {
        plugin = std::make_unique<rawhost::Plugin> (rawhost::productBundle().createComponent());
        if (! plugin->isValid() || ! plugin->openController (rawhost::productBundle(), handler)
            || ! plugin->setArrangement (1, 2) || ! plugin->start (sampleRate, blockSize) || (project = plugin->state()).empty())
            plugin = nullptr;
    }

    rawhost::ComponentHandler handler;
    std::unique_ptr<rawhost::Plugin> plugin;
    std::string project;
};

// Opens the plug-in's editor in the host's window, until the plug-in's window shows there.
bool showEditor (rawhost::EditorHost& editor, rawhost::Plugin& plugin)
{
    return editor.open (*plugin.controller) && editor.pumpUntil ([&] { return editor.pluginWindow() != 0; });
}

// `call` on a thread of the host's while this (the host's UI) thread goes on turning its run loop, until the call
// has returned.
void callFromHostThread (rawhost::EditorHost& editor, const std::string& what, const std::function<void()>& call)
{
    const tessiktest::HangWatch watch (what + " on a host thread, the host's run loop turning", hangBound);
    std::atomic<bool> returned { false };
    std::thread host ([&] {
        call();
        returned.store (true);
    });
    while (! editor.pumpUntil ([&] { return returned.load(); }))
    {
    }
    host.join();
}

// `call` on a thread of the host's while this (the host's UI) thread waits for that thread to end, turning nothing.
void callFromHostThreadWhileWaitingForIt (const std::string& what, const std::function<void()>& call)
{
    const tessiktest::HangWatch watch (what + " on a host thread, the host's run loop waiting for it", hangBound);
    std::thread host (call);
    host.join();
}

enum class Call
{
    deactivate,
    activate,
    restore
};

std::string nameOf (Call call)
{
    return call == Call::deactivate ? "Deactivate" : call == Call::activate ? "Activate" : "Restore";
}

// The call on a thread of the host's, as a host makes it, while this thread turns the host's run loop: the
// deactivation stops processing first, and the restore hands over `project`. Expects it to succeed.
void expectCallReturns (rawhost::EditorHost& editor, Call call, rawhost::Plugin& plugin, const std::string& project)
{
    tresult result = kInternalError;
    callFromHostThread (editor, nameOf (call), [&] {
        if (call == Call::deactivate)
        {
            plugin.processor->setProcessing (false);
            result = plugin.component->setActive (false);
        }
        else if (call == Call::activate)
        {
            result = plugin.activate() ? kResultOk : kResultFalse;
        }
        else
        {
            result = plugin.setState (project);
        }
    });
    EXPECT_TRUE (result == kResultOk || result == kResultTrue) << nameOf (call) << " answered " << result;
}

enum class ViewAfter
{
    releasedBeforeThePluginGoes,
    heldUntilThePluginHasGone
};

struct Case
{
    Call call;
    ViewAfter view;
};

std::string nameOf (const Case& c)
{
    return nameOf (c.call) + (c.view == ViewAfter::releasedBeforeThePluginGoes ? "ViewReleasedLater" : "ViewNeverReleased");
}

void PrintTo (const Case& c, std::ostream* out)
{
    *out << nameOf (c);
}

class HostThreadAfterViewRemoved : public testing::TestWithParam<Case>
{
};
} // namespace

//==============================================================================
// The view is attached, then removed and held; a host thread deactivates, activates (the plug-in having been
// deactivated before) or restores the plug-in while the host's thread turns its run loop, which no longer holds
// anything of the plug-in's. Then the host releases the view while the plug-in lives, or holds it until the
// plug-in has gone.
TEST_P (HostThreadAfterViewRemoved, CallReturnsWhileTheHostTurnsItsRunLoop)
{
    ASSERT_TRUE (rawhost::productBundle().isLoaded()) << rawhost::productBundle().error();
    const auto c = GetParam();
    rawhost::EditorHost editor;
    if (! editor.hasDisplay())
        GTEST_SKIP() << "no X display to open the editor on";

    Instance instance;
    ASSERT_NE (instance.plugin, nullptr);
    if (c.call == Call::activate)
        instance.plugin->stop();

    ASSERT_TRUE (showEditor (editor, *instance.plugin)) << "the editor never showed";
    editor.removeView();
    ASSERT_NE (editor.view(), nullptr);
    EXPECT_EQ (editor.descriptorsWatched(), 0u) << "the host's run loop still watches the plug-in without a view in it";

    expectCallReturns (editor, c.call, *instance.plugin, instance.project);

    if (c.view == ViewAfter::releasedBeforeThePluginGoes)
        editor.releaseView();
    instance.plugin.reset();
    editor.releaseView();
}

INSTANTIATE_TEST_SUITE_P (RawHost, HostThreadAfterViewRemoved, testing::ValuesIn ([] {
                              std::vector<Case> cases;
                              for (const auto call : { Call::deactivate, Call::activate, Call::restore })
                                  for (const auto view : { ViewAfter::releasedBeforeThePluginGoes, ViewAfter::heldUntilThePluginHasGone })
                                      cases.push_back ({ call, view });
                              return cases;
                          }()),
                          [] (const auto& info) { return nameOf (info.param); });

//==============================================================================
// The user closes the editor and opens it again: the host removes the view, attaches the same view again and
// removes it once more, while its threads deactivate, activate and restore the plug-in in between. Attached
// again, the view's messages are back with the host's thread and the editor shows; removed, they are with the
// plug-in's own thread; each call returns either way.
TEST (HostThreadAfterViewRemoved, ViewAttachedAgainTakesTheMessagesBack)
{
    ASSERT_TRUE (rawhost::productBundle().isLoaded()) << rawhost::productBundle().error();
    rawhost::EditorHost editor;
    if (! editor.hasDisplay())
        GTEST_SKIP() << "no X display to open the editor on";

    Instance instance;
    ASSERT_NE (instance.plugin, nullptr);
    ASSERT_TRUE (showEditor (editor, *instance.plugin)) << "the editor never showed";

    editor.removeView();
    expectCallReturns (editor, Call::deactivate, *instance.plugin, instance.project);

    ASSERT_EQ (editor.attachAgain(), kResultOk);
    EXPECT_GT (editor.descriptorsWatched(), 0u) << "the view attached again left the plug-in out of the host's run loop";
    EXPECT_TRUE (editor.pumpUntil ([&] { return editor.pluginWindow() != 0; })) << "the editor attached again never showed";
    expectCallReturns (editor, Call::activate, *instance.plugin, instance.project);

    editor.removeView();
    expectCallReturns (editor, Call::restore, *instance.plugin, instance.project);
}

//==============================================================================
// Two editors of two instances in windows of one host that turns one run loop for both: removing one leaves the
// other's messages with the host's thread, and calls into the instance whose view was removed return meanwhile.
// Once the second is removed too, the host's run loop holds nothing of the plug-in's, and calls still return.
TEST (HostThreadAfterViewRemoved, OtherEditorOnTheSameRunLoopKeepsIt)
{
    ASSERT_TRUE (rawhost::productBundle().isLoaded()) << rawhost::productBundle().error();
    rawhost::EditorHost first;
    if (! first.hasDisplay())
        GTEST_SKIP() << "no X display to open the editor on";
    rawhost::EditorHost second (first);

    Instance one, other;
    ASSERT_NE (one.plugin, nullptr);
    ASSERT_NE (other.plugin, nullptr);
    ASSERT_TRUE (showEditor (first, *one.plugin)) << "the first editor never showed";
    ASSERT_TRUE (showEditor (second, *other.plugin)) << "the second editor never showed";

    first.removeView();
    EXPECT_GT (first.descriptorsWatched(), 0u) << "removing one editor took the other's out of the host's run loop";
    expectCallReturns (first, Call::deactivate, *one.plugin, one.project);

    second.removeView();
    EXPECT_EQ (first.descriptorsWatched(), 0u) << "the host's run loop still watches the plug-in without a view in it";
    expectCallReturns (first, Call::deactivate, *other.plugin, other.project);
}

//==============================================================================
// The host's thread waits for a thread of its own that tears the plug-in down (deactivates it, terminates and
// releases the controller and the component), turning nothing meanwhile. The view was removed and is held; or, of
// two editors on the host's one run loop, the first was dropped without being removed and the second removed and
// held. Either way no view of the plug-in is in the host's run loop, and the teardown returns.
TEST (HostThreadAfterViewRemoved, TeardownReturnsWhileTheHostsThreadWaitsForIt)
{
    ASSERT_TRUE (rawhost::productBundle().isLoaded()) << rawhost::productBundle().error();

    for (const bool twoEditors : { false, true })
    {
        SCOPED_TRACE (twoEditors ? "two editors, the first dropped without being removed" : "one editor, removed");
        rawhost::EditorHost first;
        if (! first.hasDisplay())
            GTEST_SKIP() << "no X display to open the editor on";
        rawhost::EditorHost second (first);

        Instance one;
        std::optional<Instance> other;
        ASSERT_NE (one.plugin, nullptr);
        ASSERT_TRUE (showEditor (first, *one.plugin)) << "the editor never showed";

        if (twoEditors)
        {
            ASSERT_NE (other.emplace().plugin, nullptr);
            ASSERT_TRUE (showEditor (second, *other->plugin)) << "the second editor never showed";
            first.releaseView();
            second.removeView();
        }
        else
        {
            first.removeView();
        }
        EXPECT_EQ (first.descriptorsWatched(), 0u) << "the host's run loop still watches the plug-in without a view in it";

        callFromHostThreadWhileWaitingForIt ("tearing the plug-in down", [&] {
            one.plugin.reset();
            other.reset();
        });
    }
}

//==============================================================================
// The view stays attached in the host's window, so the host's thread that turns the run loop is the plug-in's
// message thread. That thread then waits for a thread of its own (joins it), turning nothing, while that thread
// deactivates, activates or restores the plug-in, or tears it down: each waits for the message thread, which
// waits for it. Each returns all the same and the join ends; a restore leaves the state restored. Afterwards the
// host's thread turns its loop again: the editor of a plug-in still there answers a drag of its pan knob with an
// edit, and the view of one torn down is removed and released.
namespace
{
enum class Blocked
{
    deactivate,
    activate,
    restore,
    teardown
};

std::string nameOf (Blocked call)
{
    return call == Blocked::deactivate ? "Deactivate"
         : call == Blocked::activate   ? "Activate"
         : call == Blocked::restore    ? "Restore"
                                       : "Teardown";
}

class HostThreadJoinsItsOwnWithViewAttached : public testing::TestWithParam<Blocked>
{
};

// A drag of the pan knob, which sits below the middle of the window's bottom edge in "Mono to Stereo", until the
// edit it begins has ended: whether it did.
bool dragPanKnob (rawhost::EditorHost& editor, rawhost::ComponentHandler& handler)
{
    handler.clear();
    const auto x = (int) std::lround (0.51 * editor.width), y = (int) std::lround (0.9545 * editor.height);
    editor.dragUp (x, y, 60, [&] { return ! handler.edits().empty(); });
    return editor.pumpUntil ([&] {
        const auto edits = handler.edits();
        return ! edits.empty() && edits.back().kind == rawhost::ComponentHandler::Call::end;
    });
}
} // namespace

TEST_P (HostThreadJoinsItsOwnWithViewAttached, CallReturnsAndTheEditorGoesOn)
{
    ASSERT_TRUE (rawhost::productBundle().isLoaded()) << rawhost::productBundle().error();
    const auto call = GetParam();
    rawhost::EditorHost editor;
    if (! editor.hasDisplay())
        GTEST_SKIP() << "no X display to open the editor on";

    Instance instance;
    ASSERT_NE (instance.plugin, nullptr);
    auto& plugin = *instance.plugin;
    if (call == Blocked::activate)
        plugin.stop();

    // The restore brings back the project saved at the start, which differs from the plug-in's state by then.
    const auto pan = (Vst::ParamID) plugin.parameterIdOf (u"Pan");
    ASSERT_EQ (plugin.controller->setParamNormalized (pan, 0.3), kResultOk);
    ASSERT_NE (plugin.state(), instance.project) << "the pan moved, but the state stayed the same";

    ASSERT_TRUE (showEditor (editor, plugin)) << "the editor never showed";
    ASSERT_GT (editor.descriptorsWatched(), 0u) << "the host's run loop does not run the plug-in's messages";

    tresult result = kInternalError;
    callFromHostThreadWhileWaitingForIt (nameOf (call) + " with the view attached", [&] {
        if (call == Blocked::deactivate)
        {
            plugin.processor->setProcessing (false);
            result = plugin.component->setActive (false);
        }
        else if (call == Blocked::activate)
        {
            result = plugin.activate() ? kResultOk : kResultFalse;
        }
        else if (call == Blocked::restore)
        {
            result = plugin.setState (instance.project);
        }
        else
        {
            instance.plugin.reset();
            result = kResultOk;
        }
    });
    EXPECT_TRUE (result == kResultOk || result == kResultTrue) << nameOf (call) << " answered " << result;

    if (call == Blocked::teardown)
    {
        editor.pumpFor (std::chrono::milliseconds (200));
        editor.close();
        return;
    }

    if (call == Blocked::restore)
        EXPECT_EQ (plugin.state(), instance.project) << "the restore did not leave the state it was handed";

    EXPECT_NE (editor.pluginWindow(), 0u) << "the editor left the host's window";
    EXPECT_TRUE (dragPanKnob (editor, instance.handler)) << "the editor did not answer a drag:\n"
                                                         << rawhost::describe (instance.handler.edits());
    editor.close();
}

INSTANTIATE_TEST_SUITE_P (RawHost, HostThreadJoinsItsOwnWithViewAttached,
                          testing::Values (Blocked::deactivate, Blocked::activate, Blocked::restore, Blocked::teardown),
                          [] (const auto& info) { return nameOf (info.param); });
