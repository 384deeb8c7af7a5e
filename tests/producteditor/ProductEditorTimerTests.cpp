#include <gtest/gtest.h>

#include "ProductEditorTestHelpers.h"
#include "editor/StandaloneWindowUnderTest.h"

#include <cmath>
#include "common/Screen.h"

using namespace producteditortest;

namespace
{
/** Ticks the timer until the power lamp's fade ends; the alphas of every tick. */
std::vector<float> tickFade (ProductFaceEditor& editor, int maxTicks = 200)
{
    std::vector<float> alphas;
    for (int i = 0; i < maxTicks && editor.powerLampFading; ++i)
    {
        editor.timerCallback();
        alphas.push_back (editor.lastAlpha());
    }
    return alphas;
}
} // namespace

TEST (ProductEditorTimer, PowerOnFadesTheLampInOnTheFiftySeventhTick)
{
    ProcessorUnderTest plugin;
    setPower (*plugin, false);
    ProductFaceEditor editor (*plugin);
    editor.stopTimer();
    EXPECT_FLOAT_EQ (editor.lastAlpha(), 0.0f);

    setPower (*plugin, true);
    editor.onPowerButtonClick();
    const auto alphas = tickFade (editor);
    ASSERT_EQ (alphas.size(), 57u);
    EXPECT_FLOAT_EQ (alphas[4], 0.0f); // five ticks of delay
    EXPECT_FLOAT_EQ (alphas[5], 1.0f / 52.0f);
    EXPECT_LT (alphas[55], 1.0f);
    EXPECT_FLOAT_EQ (alphas[56], 1.0f);

    // This product: power off goes dark at once and stops the fade.
    setPower (*plugin, false);
    editor.powerLampFading = true;
    editor.onPowerButtonClick();
    EXPECT_FLOAT_EQ (editor.lastAlpha(), 0.0f);
    EXPECT_FALSE (editor.powerLampFading);
    EXPECT_EQ (editor.powerLampStep, 0);
}

TEST (ProductEditorTimer, AFadeOutAfterAFullFadeInHoldsThenFalls)
{
    ProcessorUnderTest plugin;
    setPower (*plugin, false);
    auto config = tonedial::productEditorConfig();
    config.fadeLampsOnPowerOff = true;
    ProductFaceEditor editor (*plugin, config);
    editor.stopTimer();

    setPower (*plugin, true);
    editor.onPowerButtonClick();
    tickFade (editor);
    ASSERT_EQ (editor.powerLampStep, 52);

    setPower (*plugin, false);
    editor.onPowerButtonClick();
    const auto alphas = tickFade (editor);
    ASSERT_EQ (alphas.size(), 52u);
    for (size_t i = 0; i < 20; ++i)
        EXPECT_FLOAT_EQ (alphas[i], 1.0f) << i;
    EXPECT_FLOAT_EQ (alphas[20], 31.0f / 32.0f);
    EXPECT_FLOAT_EQ (alphas[51], 0.0f);

    // From the resting state with the power on the fade-out falls from its first step.
    setPower (*plugin, true);
    editor.initLEDImageState();
    setPower (*plugin, false);
    editor.onPowerButtonClick();
    editor.timerCallback();
    EXPECT_FLOAT_EQ (editor.lastAlpha(), 31.0f / 32.0f);
}

TEST (ProductEditorTimer, PedalLampsFollowTheirSwitchesAndThePower)
{
    struct Case
    {
        bool power, switch1, switch2, lamp1NeedsPower, lamp1, lamp2;
    };
    for (const auto& c : { Case { true, true, true, true, true, true }, Case { true, false, true, true, false, true },
                           Case { false, true, true, true, false, false }, Case { false, true, true, false, true, false },
                           Case { true, true, false, false, true, false } })
    {
        SCOPED_TRACE (testing::Message() << "power " << c.power << " switches " << c.switch1 << c.switch2 << " needs " << c.lamp1NeedsPower);
        ProcessorUnderTest plugin;
        auto config = tonedial::productEditorConfig();
        config.pedalLamp1NeedsPower = c.lamp1NeedsPower;
        ProductFaceEditor editor (*plugin, config);
        setPower (*plugin, c.power);
        editor.switch1->setToggleState (c.switch1, juce::dontSendNotification);
        editor.switch2->setToggleState (c.switch2, juce::dontSendNotification);
        editor.refreshPedalLedState();
        EXPECT_EQ (editor.pedalLamp1->isLampOn, c.lamp1);
        EXPECT_EQ (editor.pedalLamp2->isLampOn, c.lamp2);
    }
}

// The meters take every peak the processor publishes but are drawn by the 30 Hz timer, each only when it
// moved: a steady or silent input repaints nothing, a moving one repaints each tick, and what shows is the
// latest level.
TEST (ProductEditorMeters, TheTimerRepaintsOnlyMetersThatMoved)
{
    ProcessorUnderTest plugin;
    ProductFaceEditor editor (*plugin);
    auto& state = plugin.processor->guiState;
    editor.timerCallback();
    ASSERT_EQ (editor.repaintChangedMeters(), 0);

    // A steady level: several publications a tick, the bar stays where it is.
    for (int tick = 0; tick < 3; ++tick)
    {
        for (int i = 0; i < 4; ++i)
            state.setProperty (ToneDialProcessorBase::inputPeakLId, 0.5f, nullptr);
        EXPECT_EQ (editor.repaintChangedMeters(), tick == 0 ? 1 : 0) << "tick " << tick;
    }

    // A moving level: the meter is repainted once a tick however often it changed.
    for (int tick = 0; tick < 3; ++tick)
    {
        for (int i = 1; i <= 4; ++i)
            state.setProperty (ToneDialProcessorBase::inputPeakLId, 0.1f * (float) (i + tick), nullptr);
        EXPECT_EQ (editor.repaintChangedMeters(), 1) << "tick " << tick;
    }
    const auto shown = editor.inputMeterL.meterLevel;

    // Silence: the bar falls away, then nothing more is drawn however long the decay goes on.
    int repaintsInSilence = 0, lastTicks = 0;
    for (int tick = 0; tick < 400; ++tick)
    {
        editor.setMeterLevels (0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        const auto repainted = editor.repaintChangedMeters();
        repaintsInSilence += repainted;
        lastTicks += tick >= 300 ? repainted : 0;
    }
    EXPECT_GT (repaintsInSilence, 0);
    EXPECT_EQ (lastTicks, 0) << "a meter below -60 dB costs nothing";
    EXPECT_LT (editor.inputMeterL.meterLevel, shown);
}

TEST (ProductEditorMeters, DecayClipHoldAndChannelCounts)
{
    ProcessorUnderTest plugin;
    ProductFaceEditor editor (*plugin);
    auto& state = plugin.processor->guiState;
    auto& meter = editor.inputMeterL;

    state.setProperty (ToneDialProcessorBase::inputPeakLId, 0.5f, nullptr);
    EXPECT_FLOAT_EQ (meter.meterLevel, 0.5f);
    state.setProperty (ToneDialProcessorBase::inputPeakLId, 0.0f, nullptr);
    EXPECT_FLOAT_EQ (meter.meterLevel, 0.475f);
    state.setProperty (ToneDialProcessorBase::outputPeakLId, 0.1f, nullptr); // any peak steps every meter
    EXPECT_FLOAT_EQ (meter.meterLevel, 0.45125f);

    // 0.999 lights no clip; exactly 1.0 does, for the call and the next 59.
    editor.setMeterLevels (0.999f, 0, 0, 0, 0);
    EXPECT_FALSE (meter.clipLit);
    editor.setMeterLevels (1.0f, 0, 0, 0, 0);
    EXPECT_TRUE (meter.clipLit);
    for (int i = 0; i < 59; ++i)
        editor.setMeterLevels (0.0f, 0, 0, 0, 0);
    EXPECT_TRUE (meter.clipLit);
    editor.setMeterLevels (0.0f, 0, 0, 0, 0);
    EXPECT_FALSE (meter.clipLit);

    // The gate popup's meter follows the left post-gate peak by the same rule, while the gate is on.
    auto& gateMeter = editor.gateSettingsWindow.gateSettingsComponent->levelMeter;
    state.setProperty (ToneDialProcessorBase::postGatePeakLId, 0.5f, nullptr);
    EXPECT_FLOAT_EQ (gateMeter.meterLevel, 0.5f);
    editor.setMeterLevels (0, 0, 0, 0, 0.0f);
    EXPECT_FLOAT_EQ (gateMeter.meterLevel, 0.475f);
    editor.setMeterLevels (0, 0, 0, 0, 1.0f);
    EXPECT_TRUE (gateMeter.clipLit);
    gateMeter.isActive = false;
    editor.setMeterLevels (0, 0, 0, 0, 0.0f);
    EXPECT_FLOAT_EQ (gateMeter.meterLevel, 1.0f);
    gateMeter.isActive = true;

    // The right post-gate peak is not followed.
    const auto levels = [&] {
        return std::make_tuple (editor.inputMeterL.meterLevel, editor.inputMeterR.meterLevel, editor.outputMeterL.meterLevel,
                                editor.outputMeterR.meterLevel, gateMeter.meterLevel);
    };
    const auto before = levels();
    state.setProperty (ToneDialProcessorBase::postGatePeakRId, 0.9f, nullptr);
    EXPECT_EQ (before, levels());

    // Two outputs to one: the right meter goes and the left one moves to the middle.
    state.setProperty (TessikProcessorBase::numOutputChannelsId, 2, nullptr);
    ASSERT_TRUE (editor.outputMeterR.isVisible());
    const auto stereoY = placedRect (editor.outputMeterL, editor.outputMeterL).getY();
    state.setProperty (TessikProcessorBase::numOutputChannelsId, 1, nullptr);
    EXPECT_FALSE (editor.outputMeterR.isVisible());
    EXPECT_GT (placedRect (editor.outputMeterL, editor.outputMeterL).getY(), stereoY);
}

TEST (ProductEditorMeters, ChannelChangesFromAHostThreadArriveOnTheMessageThread)
{
    ProcessorUnderTest plugin;
    ProductFaceEditor editor (*plugin);
    plugin.processor->guiState.setProperty (TessikProcessorBase::numOutputChannelsId, 2, nullptr);
    ASSERT_TRUE (editor.outputMeterR.isVisible());

    std::thread host ([&] { plugin.processor->guiState.setProperty (TessikProcessorBase::numOutputChannelsId, 1, nullptr); });
    host.join();
    EXPECT_TRUE (editor.outputMeterR.isVisible()); // not touched off the message thread
    pumpMessages();
    EXPECT_FALSE (editor.outputMeterR.isVisible());
}

TEST (ProductEditorTimer, EveryTickPollsTheTuner)
{
    ProcessorUnderTest plugin;
    ProductFaceEditor editor (*plugin);
    editor.stopTimer();
    auto& tuner = plugin.processor->tuner;
    editor.tunerButton.onClick();
    ASSERT_TRUE (editor.tunerPopup.isVisible());

    // A window of 880 Hz as the audio side hands it over.
    auto* samples = tuner.analysisBuffer.getWritePointer (0);
    for (int i = 0; i < tuner.analysisBuffer.getNumSamples(); ++i)
        samples[i] = 0.5f * std::sin (juce::MathConstants<float>::twoPi * 880.0f * (float) i / 44100.0f);
    tuner.analysisLength = tuner.analysisBuffer.getNumSamples();
    tuner.isSilent.store (false);
    tuner.isDataReady.store (true);

    editor.timerCallback();
    EXPECT_FALSE (tuner.isDataReady.load());
    EXPECT_EQ (editor.tunerPopup.tunerComponent->currentNote, "A");
}

// On its first tick a standalone editor hands the host's devices to its settings window, once: a later tick, and
// the first tick after the page was asked for (as the app's tests and a quick player do), leave the page it has.
// The tick once built it again and deleted the controls a caller held. A plug-in editor never looks for a
// standalone host.
TEST (ProductEditorTimer, AStandaloneSettingsPageIsSetUpOnce)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    for (const bool askedFirst : { false, true })
    {
        SCOPED_TRACE (askedFirst ? "the page asked for before the first tick" : "the page set up by the first tick");
        editortest::StandaloneWindow app;
        ProductFaceEditor editor (app.processor());
        editor.stopTimer();
        auto& page = *editor.standaloneSettingsWindow.inOutSettings;
        ASSERT_EQ (page.deviceSelector, nullptr);

        if (askedFirst)
            editor.setUpStandaloneSettingsOnce();
        else
            editor.timerCallback();
        ASSERT_NE (page.deviceSelector, nullptr);
        EXPECT_EQ (&page.deviceSelector->deviceManager, &app.holder().deviceManager);
        EXPECT_TRUE (editor.standaloneSettingsSetUp);

        // A new page may well be made where the old one was: only a watch on the old one tells them apart.
        juce::Component::SafePointer<juce::Component> first (page.deviceSelector.get());
        editor.timerCallback();
        EXPECT_NE (first, nullptr) << "a tick built the device page again";
        EXPECT_EQ (page.deviceSelector.get(), first.getComponent());
    }

    ProcessorUnderTest plugin;
    ProductFaceEditor editor (*plugin);
    editor.stopTimer();
    editor.timerCallback();
    EXPECT_FALSE (editor.standaloneSettingsSetUp);
    EXPECT_EQ (editor.standaloneSettingsWindow.inOutSettings->deviceSelector, nullptr);
}

namespace
{
/** Ticks the editor by hand until its timer stops by itself; the number of ticks, or -1 when it still runs
    after `limit`. */
int ticksUntilRest (ProductFaceEditor& editor, int limit = 300)
{
    for (int ticks = 0; ticks < limit; ++ticks)
    {
        if (! editor.isTimerRunning())
            return ticks;
        editor.timerCallback();
    }
    return editor.isTimerRunning() ? -1 : limit;
}
} // namespace

// At rest the face has nothing to draw, so its 30 Hz tick stops; whatever moves starts it again, and it
// stops once that has settled.
TEST (ProductEditorTimer, TicksOnlyWhileSomethingOnTheFaceMoves)
{
    ProcessorUnderTest plugin;
    setPower (*plugin, true);
    ProductFaceEditor editor (*plugin);
    ASSERT_TRUE (editor.isTimerRunning()) << "the first tick is due after construction";
    ASSERT_GE (ticksUntilRest (editor), 1);

    struct Case
    {
        const char* what;
        std::function<void()> start;
        std::function<void()> settle;
    };
    auto& state = plugin.processor->guiState;
    const Case cases[] = {
        { "a meter peak", [&] { state.setProperty (ToneDialProcessorBase::inputPeakLId, 0.5f, nullptr); }, [] {} },
        { "the power lamp's fade",
          [&] {
              setPower (*plugin, false);
              editor.onPowerButtonClick();
              setPower (*plugin, true);
              editor.onPowerButtonClick();
          },
          [] {} },
        { "the tuner popup", [&] { editor.tunerButton.onClick(); }, [&] { editor.closePopupWindow (editor.tunerPopup); } },
        { "a custom impulse response that cannot be read",
          [&] { editor.loadExternalIR (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("none.wav").getFullPathName(), false); },
          [] {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_FALSE (editor.isTimerRunning());
        c.start();
        EXPECT_TRUE (editor.isTimerRunning());
        EXPECT_EQ (editor.getTimerInterval(), 1000 / 30);
        editor.timerCallback();
        c.settle();
        EXPECT_GE (ticksUntilRest (editor), 0) << "it settles and the tick stops";
    }

    // The tuner is read on every tick while its popup shows, however long that is.
    editor.tunerButton.onClick();
    EXPECT_EQ (ticksUntilRest (editor, 100), -1);
    editor.closePopupWindow (editor.tunerPopup);
    EXPECT_EQ (ticksUntilRest (editor), 1);
}

// A meter drawn on the tick after its peaks fell silent: the last repaint happens before the tick stops.
TEST (ProductEditorMeters, TheLastFallOfAMeterIsDrawnBeforeTheTickStops)
{
    ProcessorUnderTest plugin;
    ProductFaceEditor editor (*plugin);
    ticksUntilRest (editor);
    auto& state = plugin.processor->guiState;
    state.setProperty (ToneDialProcessorBase::inputPeakLId, 0.5f, nullptr);
    ASSERT_TRUE (editor.isTimerRunning());
    editor.timerCallback();
    state.setProperty (ToneDialProcessorBase::inputPeakLId, 0.0f, nullptr);
    ASSERT_TRUE (editor.isTimerRunning());
    editor.timerCallback();
    EXPECT_TRUE (editor.isTimerRunning()) << "the tick that drew a change looks once more";
    editor.timerCallback();
    EXPECT_FALSE (editor.isTimerRunning());
    EXPECT_EQ (editor.repaintChangedMeters(), 0) << "nothing left undrawn";
}
