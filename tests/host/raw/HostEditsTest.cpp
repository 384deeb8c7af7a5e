// What a host hears from the plug-in through its component handler. A host takes every performEdit as the user's
// edit: it records automation, marks the project changed and, in Ardour, keeps the announced value over the one
// it restored. So the plug-in announces nothing while the host sets it up, activates, processes, restores,
// renders offline and tears it down; only the user's gesture in the editor reaches the host, as one bracketed
// edit. The host's text for the pan names the side the sound goes, and nothing reaches the host's console
// when instances go.
#include "EditorHost.h"
#include "RawVst3Host.h"
#include "common/CapturedStandardOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <sstream>

using namespace Steinberg;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

float tone (long sampleIndex)
{
    return (float) (0.3 * std::sin (2.0 * M_PI * 196.0 * (double) sampleIndex / sampleRate));
}

// Blocks of a tone on every input, with parameter changes at the first block, as a host automates.
struct Player
{
    explicit Player (int inputs) : in ((size_t) inputs, std::vector<float> (blockSize)), out (2, std::vector<float> (blockSize))
    {
        for (auto& channel : in)
            ins.push_back (channel.data());
        for (auto& channel : out)
            outs.push_back (channel.data());
    }

    // Plays `numBlocks` blocks; the mean square of each output channel over the last `measured` of them.
    std::array<double, 2> play (rawhost::Plugin& plugin, int numBlocks, rawhost::ParameterChanges* changes = nullptr,
                                int measured = 0)
    {
        std::array<double, 2> sums {};
        for (int b = 0; b < numBlocks; ++b, ++block)
        {
            for (auto& channel : in)
                for (int i = 0; i < blockSize; ++i)
                    channel[(size_t) i] = tone (block * blockSize + i);
            rawhost::ProcessExtras extras;
            extras.parameterChanges = b == 0 ? changes : nullptr;
            EXPECT_EQ (plugin.process (ins.data(), (int) ins.size(), outs.data(), 2, blockSize, extras), kResultOk);
            if (b >= numBlocks - measured)
                for (size_t c = 0; c < 2; ++c)
                    for (const auto s : out[c])
                        sums[c] += (double) s * s;
        }
        for (auto& sum : sums)
            sum /= (double) std::max (1, measured * blockSize);
        return sums;
    }

    std::vector<std::vector<float>> in, out;
    std::vector<float*> ins, outs;
    long block = 0;
};

std::string bundleError()
{
    return rawhost::productBundle().error();
}

// A new product instance with its controller, set up on `inputs` inputs and two outputs and started.
std::unique_ptr<rawhost::Plugin> startedProduct (rawhost::ComponentHandler& handler, int inputs)
{
    auto plugin = std::make_unique<rawhost::Plugin> (rawhost::productBundle().createComponent());
    if (! plugin->isValid() || ! plugin->openController (rawhost::productBundle(), handler)
        || ! plugin->setArrangement (inputs, 2) || ! plugin->start (sampleRate, blockSize))
        return nullptr;
    return plugin;
}

Vst::ParamID panId (rawhost::Plugin& plugin)
{
    const auto id = plugin.parameterIdOf (u"Pan");
    EXPECT_GE (id, 0) << "no parameter titled Pan";
    return (Vst::ParamID) id;
}

// Everything a host does with an instance between loading and unloading a project, but the editor: buses,
// set-up, activation, audio, deactivation, a restore of a project whose values differ from the present ones,
// an offline render, and activation again. The pan moves by the host's automation meanwhile (which the
// plug-in must not echo back).
void runLifecycle (rawhost::Plugin& plugin, int inputs)
{
    Player player (inputs);
    const auto pan = panId (plugin);

    rawhost::ParameterChanges toThreeTenths;
    toThreeTenths.set (pan, 0.3);
    player.play (plugin, 8, &toThreeTenths);
    plugin.stop();
    const auto project = plugin.state();
    ASSERT_FALSE (project.empty());

    ASSERT_TRUE (plugin.setArrangement (inputs == 1 ? 2 : 1, 2));
    ASSERT_TRUE (plugin.setArrangement (inputs, 2));
    ASSERT_TRUE (plugin.start (sampleRate, blockSize));
    rawhost::ParameterChanges elsewhere;
    elsewhere.set (pan, 0.8);
    elsewhere.set ((Vst::ParamID) plugin.parameterIdOf (u"Delay On"), 0.0);
    player.play (plugin, 8, &elsewhere);
    plugin.stop();

    EXPECT_EQ (plugin.restore (project), kResultTrue);
    ASSERT_TRUE (plugin.start (sampleRate, blockSize, Vst::kOffline));
    player.play (plugin, 8);
    plugin.stop();
    ASSERT_TRUE (plugin.start (44100.0, 512));
    player.play (plugin, 8);
    plugin.stop();
    ASSERT_TRUE (plugin.start (sampleRate, blockSize));
    player.play (plugin, 4);
}

class HostEdits : public testing::TestWithParam<int>
{
};
} // namespace

//==============================================================================
// Without an editor the plug-in's messages run on a thread of its own; the host calls from its own thread.
TEST_P (HostEdits, NoneWhileTheHostSetsUpPlaysRestoresRendersAndTearsDown)
{
    ASSERT_TRUE (rawhost::productBundle().isLoaded()) << bundleError();
    rawhost::ComponentHandler handler;
    {
        auto plugin = startedProduct (handler, GetParam());
        ASSERT_NE (plugin, nullptr);
        runLifecycle (*plugin, GetParam());
    }
    EXPECT_TRUE (handler.edits().empty()) << "the plug-in announced edits nobody made:\n" << rawhost::describe (handler.edits());
}

// With the editor open this thread is the plug-in's message thread, where the wrapper passes every parameter
// change on to the host at once. The same lifecycle announces nothing; a drag of the pan knob announces one
// edit of the pan, bracketed by beginEdit and endEdit.
TEST_P (HostEdits, OnlyTheUsersDragOfThePanKnobWhileTheEditorIsOpen)
{
    ASSERT_TRUE (rawhost::productBundle().isLoaded()) << bundleError();
    if (! rawhost::EditorHost().hasDisplay())
        GTEST_SKIP() << "no X display to open the editor on";

    rawhost::ComponentHandler handler;
    {
        auto plugin = startedProduct (handler, GetParam());
        ASSERT_NE (plugin, nullptr);
        const auto pan = panId (*plugin);
        // Made after the plug-in, so that it closes the view before the plug-in goes on every path.
        rawhost::EditorHost editor;
        ASSERT_TRUE (editor.open (*plugin->controller));
        ASSERT_TRUE (editor.pumpUntil ([&] { return editor.pluginWindow() != 0; })) << "the editor never showed";

        runLifecycle (*plugin, GetParam());

        // In "Mono to Stereo" the pan knob sits below the middle of the window's bottom edge.
        const auto before = plugin->controller->getParamNormalized (pan);
        const auto x = (int) std::lround (0.51 * editor.width), y = (int) std::lround (0.9545 * editor.height);
        editor.dragUp (x, y, 60, [&] { return ! handler.edits().empty(); });
        const auto ended = [&] {
            const auto edits = handler.edits();
            return ! edits.empty() && edits.back().kind == rawhost::ComponentHandler::Call::end;
        };
        EXPECT_TRUE (editor.pumpUntil (ended)) << "the drag did not end an edit:\n" << rawhost::describe (handler.edits());

        const auto edits = handler.edits();
        ASSERT_GE (edits.size(), 3u) << rawhost::describe (edits);
        EXPECT_EQ (edits.front().kind, rawhost::ComponentHandler::Call::begin) << rawhost::describe (edits);
        EXPECT_EQ (edits.back().kind, rawhost::ComponentHandler::Call::end) << rawhost::describe (edits);
        for (size_t i = 0; i < edits.size(); ++i)
        {
            EXPECT_EQ (edits[i].id, pan) << "an edit of another parameter:\n" << rawhost::describe (edits);
            if (i > 0 && i + 1 < edits.size())
                EXPECT_EQ (edits[i].kind, rawhost::ComponentHandler::Call::perform) << "one gesture only:\n"
                                                                                    << rawhost::describe (edits);
        }
        EXPECT_NE (plugin->controller->getParamNormalized (pan), before) << "the drag did not move the pan";

        handler.clear();
        plugin->stop();
        editor.close();
    }
    EXPECT_TRUE (handler.edits().empty()) << "the plug-in announced edits at teardown:\n" << rawhost::describe (handler.edits());
}

INSTANTIATE_TEST_SUITE_P (RawHost, HostEdits, testing::Values (1, 2),
                          [] (const auto& info) { return std::to_string (info.param) + "Inputs"; });

//==============================================================================
// The pan as a host shows it, beside what a mono input sounds like in each output (delay and reverb off, so
// only the pan law parts the sides): the arrow points at the louder side, the text reads back to the same
// value, and the levels follow the square-root law with the sound on the left at normalised 0.
TEST (HostText, PanNamesTheSideTheSoundGoes)
{
    ASSERT_TRUE (rawhost::productBundle().isLoaded()) << bundleError();
    rawhost::ComponentHandler handler;
    auto plugin = startedProduct (handler, 1);
    ASSERT_NE (plugin, nullptr);
    const auto pan = panId (*plugin);
    auto& controller = *plugin->controller;

    std::ostringstream table;
    table << "normalised  host text  left dB  right dB\n";
    Player player (1);
    for (const double normalised : { 0.0, 0.25, 0.5, 0.75, 1.0 })
    {
        SCOPED_TRACE (normalised);
        Vst::String128 text {};
        ASSERT_EQ (controller.getParamStringByValue (pan, normalised, text), kResultOk);
        std::string shown;
        for (const auto* c = text; *c != 0; ++c)
            shown += (char) *c;

        Vst::ParamValue readBack = -1.0;
        EXPECT_EQ (controller.getParamValueByString (pan, text, readBack), kResultOk);
        EXPECT_NEAR (readBack, normalised, 1.0e-6) << "\"" << shown << "\" does not read back";

        rawhost::ParameterChanges changes;
        changes.set (pan, normalised);
        changes.set ((Vst::ParamID) plugin->parameterIdOf (u"Delay On"), 0.0);
        changes.set ((Vst::ParamID) plugin->parameterIdOf (u"Reverb On"), 0.0);
        const auto meanSquares = player.play (*plugin, 200, &changes, 40);
        const auto left = 10.0 * std::log10 (meanSquares[0] + 1.0e-30), right = 10.0 * std::log10 (meanSquares[1] + 1.0e-30);
        table << std::setw (10) << normalised << "  " << std::setw (9) << shown << "  " << std::setw (7) << std::fixed
              << std::setprecision (2) << left << "  " << std::setw (8) << right << "\n"
              << std::defaultfloat;

        if (normalised < 0.5)
        {
            EXPECT_EQ (shown.front(), '<') << shown;
            EXPECT_GT (left, right + 3.0);
        }
        else if (normalised > 0.5)
        {
            EXPECT_EQ (shown.back(), '>') << shown;
            EXPECT_GT (right, left + 3.0);
        }
        else
        {
            EXPECT_EQ (shown, ">C<");
            EXPECT_NEAR (left, right, 0.05);
        }

        // The square-root law: the sides part by 10 log10 ((1 - p) / p) dB.
        if (normalised > 0.0 && normalised < 1.0)
            EXPECT_NEAR (left - right, 10.0 * std::log10 ((1.0 - normalised) / normalised), 0.1);
    }
    std::cout << table.str();

    // Typed into the host's field, the host's own text and the usual forms each go to the side they name:
    // 35 to the left is normalised 0.325, 35 to the right 0.675.
    const std::pair<std::u16string, double> typed[] = { { u"<35", 0.325 }, { u"35>", 0.675 }, { u"L35", 0.325 },
                                                        { u"35L", 0.325 },  { u"R35", 0.675 }, { u"35R", 0.675 },
                                                        { u"C", 0.5 },      { u">C<", 0.5 } };
    for (const auto& [text, normalised] : typed)
    {
        Vst::String128 field {};
        std::copy (text.begin(), text.end(), field);
        Vst::ParamValue value = -1.0;
        EXPECT_EQ (controller.getParamValueByString (pan, field, value), kResultOk);
        EXPECT_NEAR (value, normalised, 1.0e-6) << "typed \"" << std::string (text.begin(), text.end()) << "\"";
    }
}

//==============================================================================
// Instances torn down in either order print nothing to the host's console: JUCE prints a log line there
// whenever no logger is installed, and the one the first instance installed must not go with the first that
// is destroyed.
TEST (HostConsole, NothingIsPrintedWhenInstancesAreTornDown)
{
    ASSERT_TRUE (rawhost::productBundle().isLoaded()) << bundleError();
    for (const bool newestFirst : { true, false })
    {
        SCOPED_TRACE (newestFirst ? "newest first" : "oldest first");
        rawhost::ComponentHandler handler;
        std::vector<std::unique_ptr<rawhost::Plugin>> instances;
        for (int i = 0; i < 3; ++i)
        {
            instances.push_back (startedProduct (handler, 1 + i % 2));
            ASSERT_NE (instances.back(), nullptr);
            Player (1 + i % 2).play (*instances.back(), 4);
        }

        tessiktest::CapturedStandardOutput output (STDOUT_FILENO), errors (STDERR_FILENO);
        while (! instances.empty())
        {
            if (newestFirst)
                instances.pop_back();
            else
                instances.erase (instances.begin());
        }
        EXPECT_EQ (output.text(), "");
        EXPECT_EQ (errors.text(), "");
    }
}
