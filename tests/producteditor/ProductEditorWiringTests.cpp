#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "ProductEditorTestHelpers.h"
#include "modules/QV_core/processor/QVIdentifiers.h"
#include "modules/QV_core/settings/SettingsManager.h"

using namespace producteditortest;

namespace
{
/** A press on `component` as the desktop's global mouse listener reports it. */
juce::MouseEvent pressOn (juce::Component& component)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return { source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, {}, now, 1, false };
}
} // namespace

TEST (ProductEditorWiring, ControlsMoveTheirParameters)
{
    ProcessorUnderTest plugin;
    ProductFaceEditor editor (*plugin);
    auto& parameters = plugin.processor->parameters;

    struct Case
    {
        juce::Slider* slider;
        const char* id;
    };
    for (const auto& c : { Case { &editor.mainKnob, "Amp-Gain" }, Case { &editor.inputFader, "Input-Volume" },
                           Case { &editor.outputFader, "Output-Volume" } })
    {
        auto* parameter = parameters.getParameter (c.id);
        const auto before = parameter->getValue();
        c.slider->setValue (c.slider->proportionOfLengthToValue (before > 0.5f ? 0.2 : 0.8), juce::sendNotificationSync);
        EXPECT_NEAR (parameter->getValue(), before > 0.5f ? 0.2f : 0.8f, 0.01f) << c.id;
    }

    setPower (*plugin, true);
    editor.powerButton->triggerClick();
    pumpMessages (20);
    EXPECT_LT (parameters.getRawParameterValue ("Bypass")->load(), 0.5f);
}

TEST (ProductEditorWiring, HostAutomationOfThePowerStartsTheSameFade)
{
    ProcessorUnderTest plugin;
    setPower (*plugin, false);
    ProductFaceEditor editor (*plugin);
    editor.stopTimer();
    editor.switch2->setToggleState (true, juce::dontSendNotification);
    ASSERT_FALSE (editor.powerLampFading);
    ASSERT_FALSE (editor.pedalLamp2->isLampOn);

    std::thread host ([&] { setPower (*plugin, true); });
    host.join();
    // The listener delivers on its timer and posts once more: well within 400 ms.
    pumpMessages (400);
    EXPECT_TRUE (editor.powerLampFading);
    EXPECT_TRUE (editor.powerLampFadingIn);
    EXPECT_TRUE (editor.pedalLamp2->isLampOn);
}

TEST (ProductEditorWiring, GlobalPressesCloseTheBurgerMenuExceptOnItself)
{
    ProcessorUnderTest plugin;
    ProductFaceEditor editor (*plugin);

    struct Case
    {
        juce::Component* pressed;
        bool staysOpen;
    };
    for (const auto& c : { Case { &editor.menuButton, true }, Case { &editor.burgerMenu.aboutButton, true },
                           Case { &editor.mainKnob, false }, Case { &editor.background, false }, Case { &editor.burgerMenu, false } })
    {
        editor.showBurgerDropDownMenu();
        ASSERT_TRUE (editor.burgerMenu.isVisible());
        editor.mouseDown (pressOn (*c.pressed));
        EXPECT_EQ (editor.burgerMenu.isVisible(), c.staysOpen) << c.pressed->getName();
    }

    // The menu button toggles the menu.
    editor.hideBurgerDropDownMenu();
    editor.menuButton.onClick();
    EXPECT_TRUE (editor.burgerMenu.isVisible());
    editor.menuButton.onClick();
    EXPECT_FALSE (editor.burgerMenu.isVisible());
}

TEST (ProductEditorWiring, AVeilClickClosesTheGateAndErrorPopups)
{
    ProcessorUnderTest plugin;
    ProductFaceEditor editor (*plugin);

    editor.openGateSettingsWindow();
    for (auto* popup : { &editor.fileTooLargePopup, &editor.couldNotReadFilePopup })
        TessikEditorBase::openPopupWindow (*popup);
    ASSERT_TRUE (editor.veil.isVisible());

    editor.onVeilClicked();
    for (juce::Component* c : { static_cast<juce::Component*> (&editor.gateSettingsWindow),
                                static_cast<juce::Component*> (&editor.fileTooLargePopup),
                                static_cast<juce::Component*> (&editor.couldNotReadFilePopup) })
        EXPECT_FALSE (c->isVisible()) << c->getName();
    EXPECT_FALSE (editor.getGuiMode (TessikEditorBase::gateSettingsOpen));
    EXPECT_FALSE (editor.veil.isVisible());
}

namespace
{
// Restores the state from a thread of its own while this (message) thread keeps dispatching messages. A host
// thread holding the message manager's lock (as JUCE's VST3 wrapper may) runs the restore itself.
void restoreFromHostThread (juce::AudioProcessor& processor, const juce::MemoryBlock& state, bool holdingTheLock = false)
{
    std::atomic<bool> done { false };
    std::thread host ([&] {
        std::unique_ptr<juce::MessageManagerLock> lock;
        if (holdingTheLock)
            lock = std::make_unique<juce::MessageManagerLock>();
        processor.setStateInformation (state.getData(), (int) state.getSize());
        lock.reset();
        done = true;
    });
    while (! done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    host.join();
}
} // namespace

TEST (ProductEditorWiring, ARestoreFromAHostThreadRefreshesOnTheMessageThread)
{
    ProcessorUnderTest plugin;
    auto& processor = *plugin.processor;
    processor.cabIrValue = 3;
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    processor.cabIrValue = 0;

    {
        ProductFaceEditor editor (processor);
        ASSERT_EQ (editor.cabMenuButton.cabValue, 0);
        // The processor hands a restore from a host's thread to the message thread and waits for it, so the
        // test's message loop keeps running while the "host" waits, as a DAW's would.
        restoreFromHostThread (processor, state);
        pumpMessages();
        EXPECT_EQ (editor.cabMenuButton.cabValue, 3);

        // A host thread that holds the message manager's lock runs the restore and its callback itself; the
        // refresh still waits for the message thread.
        processor.cabIrValue = 0;
        editor.updateIrButtonIcon();
        restoreFromHostThread (processor, state, true);
        pumpMessages();
        EXPECT_EQ (editor.cabMenuButton.cabValue, 3);

        std::thread late ([&] { processor.onSetStateUpdate(); }); // a refresh posted just before the window closes
        late.join();
    }
    pumpMessages(); // finds the window gone and does nothing
    restoreFromHostThread (processor, state);
    pumpMessages();
}

TEST (ProductEditorWiring, APowerClickReactsTwiceAndTheFadeJustContinues)
{
    ProcessorUnderTest plugin;
    setPower (*plugin, false);
    ProductFaceEditor editor (*plugin);
    editor.stopTimer();
    pumpMessages (300); // the start-up value has been delivered

    editor.powerButton->triggerClick();
    pumpMessages (20); // the click itself is delivered asynchronously
    ASSERT_TRUE (editor.powerLampFading);
    ASSERT_TRUE (editor.powerLampFadingIn);
    for (int i = 0; i < 3; ++i)
        editor.timerCallback();
    const auto delay = editor.powerLampDelayCount;
    const auto alphas = editor.alphas.size();

    // The parameter listener reports the same change while the tick, which a fade keeps running, goes on
    // by itself: the reaction runs again without restarting the fade, whose alpha only ever rises.
    pumpMessages (400);
    for (int waited = 0; waited < 5000 && editor.alphas.size() <= alphas + 1; waited += 20)
        pumpMessages (20);
    EXPECT_TRUE (editor.powerLampFading);
    EXPECT_GE (editor.powerLampDelayCount, delay);
    ASSERT_GT (editor.alphas.size(), alphas + 1) << "the fade steps on";
    EXPECT_TRUE (std::is_sorted (editor.alphas.begin(), editor.alphas.end())) << "never started over";
}

TEST (ProductEditorWiring, TheDropDownLightsTheCabinetButtonAndClosesTheMenu)
{
    ProcessorUnderTest plugin;
    ProductFaceEditor editor (*plugin);
    int customEnters = 0, customExits = 0;
    editor.cabMenuButton.additionalOnMouseEnter = [&] { ++customEnters; };
    editor.cabMenuButton.additionalOnMouseExit = [&] { ++customExits; };

    editor.irComboBox.onMouseEnter();
    EXPECT_TRUE (editor.cabMenuButton.isHovered);
    editor.irComboBox.onMouseExit();
    EXPECT_FALSE (editor.cabMenuButton.isHovered);
    EXPECT_EQ (customEnters + customExits, 0); // only the custom impulse response has extra hover work

    editor.cabMenuButton.cabValue = 2;
    editor.irComboBox.onMouseEnter();
    editor.irComboBox.onMouseExit();
    EXPECT_EQ (customEnters, 1);
    EXPECT_EQ (customExits, 1);

    editor.showBurgerDropDownMenu();
    editor.irComboBox.onShowPopup();
    EXPECT_FALSE (editor.burgerMenu.isVisible());
    EXPECT_EQ (editor.irComboBox.getNumCabs(), 3);
    EXPECT_EQ (editor.irComboBox.getParentWidth(), editor.getWidth());
}

TEST (ProductEditorWiring, ArrowKeysOnTheDropDownStepWithoutModifiers)
{
    WendrelMicSelectorCombobox<TonedialColors> box ("IRs");
    int back = 0, forward = 0;
    box.onUpOrLeftKey = [&] { ++back; };
    box.onDownOrRightKey = [&] { ++forward; };

    struct Case
    {
        juce::KeyPress key;
        bool handled;
        int back, forward;
    };
    for (const auto& c : { Case { juce::KeyPress (juce::KeyPress::upKey), true, 1, 0 },
                           Case { juce::KeyPress (juce::KeyPress::leftKey), true, 2, 0 },
                           Case { juce::KeyPress (juce::KeyPress::downKey), true, 2, 1 },
                           Case { juce::KeyPress (juce::KeyPress::rightKey), true, 2, 2 },
                           Case { juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0), false, 2, 2 },
                           Case { juce::KeyPress ('a'), false, 2, 2 } })
    {
        EXPECT_EQ (box.keyPressed (c.key), c.handled) << c.key.getTextDescription();
        EXPECT_EQ (back, c.back);
        EXPECT_EQ (forward, c.forward);
    }
}

// "Show values" in either settings window switches the value popups of every knob and slider; the stored
// choice applies as soon as an editor opens.
TEST (ProductEditorWiring, TheShowValuesChoiceSwitchesEveryValuePopup)
{
    auto& store = *SettingsManager::getInstance();
    const auto shown = [] { return std::pair { QVPopupLabelKnob::shouldDisplayPopupLabels, PopupLabelSlider::shouldDisplayPopupLabels }; };
    const std::pair on { true, true }, off { false, false };

    for (const bool standalone : { false, true })
    {
        SCOPED_TRACE (standalone ? "standalone" : "plug-in");
        ProcessorUnderTest instance (standalone);

        store.setBoolSetting (VALUE_POPUPS_OFF, true);
        {
            ProductFaceEditor editor (*instance);
            EXPECT_EQ (shown(), off);

            auto& page = standalone ? editor.standaloneSettingsWindow.settingsComponent
                                    : editor.preferencesWindow.preferencesComponent->settingsComponent;
            auto* row = page.findToggleRow ("Preferences", "Show values:");
            ASSERT_NE (row, nullptr);
            row->firstTickBox.setToggleState (true, juce::sendNotificationSync);
            EXPECT_EQ (shown(), on);
            EXPECT_FALSE (store.getBoolSettingFor (VALUE_POPUPS_OFF));
            row->secondTickBox.setToggleState (true, juce::sendNotificationSync);
            EXPECT_EQ (shown(), off);
            EXPECT_TRUE (store.getBoolSettingFor (VALUE_POPUPS_OFF));
        }

        store.setBoolSetting (VALUE_POPUPS_OFF, false);
        ProductFaceEditor editor (*instance);
        EXPECT_EQ (shown(), on);
    }
}
