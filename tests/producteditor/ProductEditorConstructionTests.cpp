/*
 * Builds the product editor on a fresh processor and checks its finished state: which parts exist,
 * who their parent is, how they are stacked, which starting width they get and what a screen
 * reader is told. The processor is declared ahead of the editor that refers to it, so the editor
 * is destroyed first. Most checks read the editor's members straight after construction. The
 * others change something first, such as an opened popup, a property in guiState or pending news,
 * and then look at the reaction. Expectations that depend on the product come from its default
 * config, except where a test passes an altered copy.
 */
#include <gtest/gtest.h>

#include "ProductEditorTestHelpers.h"
#include "modules/QV_core/processor/QVIdentifiers.h"
#include "modules/QV_core/settings/SettingsManager.h"

#include <future>
#include "common/Screen.h"

using namespace producteditortest;

TEST (ProductEditorConstruction, TheProductConfigBuildsTheTwoSwitchFace)
{
    ProcessorUnderTest plugin;
    ProductFaceEditor editor (*plugin);

    // Power button, background and the two switches are rescaled; nothing of the LED or the lamp.
    const juce::Array<QVImageAssetComponent*> expected { editor.powerButton.get(), &editor.background, editor.switch1.get(),
                                                         editor.switch2.get() };
    // The arrays hold pointers and are compared element by element, so the order in which parts
    // are registered for rescaling counts as well as which parts are in the list.
    EXPECT_EQ (editor.resampledComponents, expected);
    // The LED and the lamp exist as objects even when the config leaves them out. Having no parent
    // is what keeps them off the face, which is why the lamp pointer can be dereferenced here.
    EXPECT_EQ (editor.backgroundLed.getParentComponent(), nullptr);
    EXPECT_EQ (editor.powerLamp->getParentComponent(), nullptr);
    // The casts give the braced list one element type, which a range loop over such a list needs.
    for (juce::Component* c : { static_cast<juce::Component*> (editor.switch1.get()), static_cast<juce::Component*> (editor.switch2.get()),
                                static_cast<juce::Component*> (editor.pedalLamp1.get()),
                                static_cast<juce::Component*> (editor.pedalLamp2.get()) })
    {
        // Stops the test at a missing part, because the next line dereferences the pointer.
        ASSERT_NE (c, nullptr);
        EXPECT_EQ (c->getParentComponent(), &editor);
    }

    // The look is the editor's own, not the process's default.
    EXPECT_EQ (&editor.getLookAndFeel(), &editor.baseLookAndFeel);
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), &editor.baseLookAndFeel);
    EXPECT_EQ (editor.findColour (juce::ResizableWindow::backgroundColourId), juce::Colours::black);
}

// Compares the light in the same 40 by 40 pixels before and after a popup opens. A ratio is used
// so that the result does not depend on how bright the background picture is.
TEST (ProductEditorConstruction, TheVeilDarkensTheFaceByEightyFivePercent)
{
    ProcessorUnderTest plugin;
    ProductFaceEditor editor (*plugin);
    // A corner of the face that no popup covers.
    const juce::Rectangle<int> corner { 4, 4, 40, 40 };
    const auto before = editor.createComponentSnapshot (corner, true, 1.0f);

    // Opening a popup is what brings up the veil; the test never shows the veil itself.
    TessikEditorBase::openPopupWindow (editor.couldNotReadFilePopup);
    ASSERT_TRUE (editor.veil.isVisible());
    // A component alpha would multiply with the veil's own darkness. With an alpha of 0.85 on top,
    // for example, only 0.85 x 0.85 = 0.7225 of the light would be taken and about 28 % would come
    // through instead of 15 %.
    EXPECT_EQ (editor.veil.getAlpha(), 1.0f) << "the darkness is the veil's own, not a second factor on it";
    const auto after = editor.createComponentSnapshot (corner, true, 1.0f);

    double litBefore = 0.0, litAfter = 0.0;
    for (int y = 0; y < corner.getHeight(); ++y)
        for (int x = 0; x < corner.getWidth(); ++x)
        {
            const auto a = before.getPixelAt (x, y), b = after.getPixelAt (x, y);
            // All three channels of all pixels go into one sum, so the rounding of single channels
            // hardly moves the ratio. A channel of 200, for example, should come out near 30.
            litBefore += a.getRed() + a.getGreen() + a.getBlue();
            litAfter += b.getRed() + b.getGreen() + b.getBlue();
        }
    // Also keeps the division below from having a zero divisor.
    ASSERT_GT (litBefore, 0.0) << "the face under the veil is not black";
    // 15 % of the light comes through, within the rounding of 8-bit channels.
    EXPECT_NEAR (litAfter / litBefore, 0.15, 0.01);
}

TEST (ProductEditorConstruction, FiftyThreeSizesWithoutTheTwoOddOnes)
{
    ProcessorUnderTest plugin;
    ProductFaceEditor editor (*plugin);
    // The steps k = 6 to 60 are 55 values, and leaving out 11 and 22 gives 53. Together with the
    // loop below, which finds 53 different sizes, this count leaves no room for an extra entry.
    EXPECT_EQ (editor.supportedSizes.size(), 53);
    // This is step 11, 81 x 11 by 58 x 11; the next one is step 22, twice as large.
    EXPECT_FALSE (editor.supportedSizes.contains ({ 891, 638 }));
    EXPECT_FALSE (editor.supportedSizes.contains ({ 1782, 1276 }));
    // Runs from 486 x 348 to 4860 x 3480, where each size is a whole multiple of 81 x 58 and so
    // keeps the face's proportions exactly.
    for (int k = 6; k <= 60; ++k)
        if (k != 11 && k != 22)
            EXPECT_TRUE (editor.supportedSizes.contains ({ 81 * k, 58 * k })) << k;
}

TEST (ProductEditorConstruction, NewEditorsSnapTheirWrapperWidth)
{
    struct Case
    {
        bool standalone;
        int width, height;
    };
    // Both starting sizes lie on the 81 x 58 grid: the plug-in starts at step 10 and the
    // standalone app at step 12.
    for (const auto& c : { Case { false, 810, 580 }, Case { true, 972, 696 } })
    {
        SCOPED_TRACE (c.standalone ? "standalone" : "plug-in");
        ProcessorUnderTest instance (c.standalone);
        ProductFaceEditor editor (*instance);
        EXPECT_EQ (editor.getWidth(), c.width);
        EXPECT_EQ (editor.getHeight(), c.height);
        // The processor holds the width too, and it has to agree with the editor as soon as the
        // editor is built.
        EXPECT_EQ (instance.processor->uiWidth.load(), c.width);
    }

    // Too tall for the screen: 1000 wide on a 600-pixel-high user area starts at 754; too wide, at its width.
    const auto ratio = 1740.0f / 2430.0f;
    // At a ratio of about 0.716 a width of 1000 needs a height of 716, which is more than 600. The
    // expected 754 gives a height of 540, nine tenths of the area.
    EXPECT_EQ (tonedial::clampStartWidth (1000, { 0, 0, 1280, 600 }, ratio), 754);
    EXPECT_EQ (tonedial::clampStartWidth (1000, { 0, 0, 2560, 2048 }, ratio), 1000);
    EXPECT_EQ (tonedial::clampStartWidth (1000, { 0, 0, 900, 2048 }, ratio), 900);
    // The width limit alone decides here: 1280 wide is about 917 high, which fits into 1024.
    EXPECT_EQ (tonedial::clampStartWidth (4860, { 0, 0, 1280, 1024 }, ratio), 1280);
}

TEST (ProductEditorConstruction, OptionalPartsFollowTheConfig)
{
    ProcessorUnderTest plugin;
    // The config is a local copy, and it has to be complete before the editor is constructed from
    // it.
    auto config = tonedial::productEditorConfig();
    config.hasSwitch2 = false;
    config.hasSwitch1 = false;
    config.hasBackgroundLed = true;
    config.hasPowerLamp = true;
    ProductFaceEditor editor (*plugin, config);

    EXPECT_EQ (editor.switch2, nullptr);
    EXPECT_EQ (editor.pedalLamp2, nullptr); // a second lamp needs the second switch
    // The first lamp does not depend on the first switch: it is still built with both switches
    // off.
    EXPECT_NE (editor.pedalLamp1, nullptr);
    EXPECT_EQ (editor.backgroundLed.getParentComponent(), &editor);
    EXPECT_EQ (editor.powerLamp->getParentComponent(), &editor);
    // The LED and the lamp follow the background in the rescaling list, and the absent switches
    // leave no null entries behind.
    const juce::Array<QVImageAssetComponent*> expected { editor.powerButton.get(), &editor.background, &editor.backgroundLed,
                                                         editor.powerLamp.get() };
    EXPECT_EQ (editor.resampledComponents, expected);

    // Focus order 3 and 4 stay unused without the switches.
    for (auto* child : editor.getChildren())
        EXPECT_TRUE (child->getExplicitFocusOrder() != 3 && child->getExplicitFocusOrder() != 4) << child->getName();
}

TEST (ProductEditorConstruction, StackingPutsTheVeilAboveControlsAndPopupsAboveTheVeil)
{
    ProcessorUnderTest plugin;
    ProductFaceEditor editor (*plugin);
    // A child with a higher index is drawn later and therefore lies in front. The comparisons use
    // the veil's index as the border between the face's controls and the popups.
    const auto veil = editor.getIndexOfChildComponent (&editor.veil);
    for (juce::Component* c : { static_cast<juce::Component*> (&editor.inputFader), static_cast<juce::Component*> (&editor.menuButton),
                                static_cast<juce::Component*> (&editor.irComboBox), static_cast<juce::Component*> (&editor.tunerButton),
                                static_cast<juce::Component*> (&editor.mainKnob) })
        EXPECT_LT (editor.getIndexOfChildComponent (c), veil) << c->getName();
    for (juce::Component* c : { static_cast<juce::Component*> (&editor.gateSettingsWindow),
                                static_cast<juce::Component*> (&editor.fileTooLargePopup),
                                static_cast<juce::Component*> (&editor.tunerPopup) })
        EXPECT_GT (editor.getIndexOfChildComponent (c), veil) << c->getName();
    // The tuner has to stay in front even of an error popup, so the order among the popups matters
    // too.
    EXPECT_GT (editor.getIndexOfChildComponent (&editor.tunerPopup), editor.getIndexOfChildComponent (&editor.couldNotReadFilePopup));
}

// The red dot sits on the record button: above both record buttons, or it is never seen, and below the veil.
TEST (ProductEditorConstruction, StackingPutsTheRecordingDotOverTheRecordButtons)
{
    ProcessorUnderTest app { true };
    ProductFaceEditor editor (*app);
    // A component that is not a child has the index -1, which would pass as below the veil. The
    // parent is therefore settled before any index is compared.
    ASSERT_EQ (editor.recordingIndicator.getParentComponent(), &editor);

    const auto dot = editor.getIndexOfChildComponent (&editor.recordingIndicator);
    EXPECT_GT (dot, editor.getIndexOfChildComponent (&editor.startRecordingButton));
    EXPECT_GT (dot, editor.getIndexOfChildComponent (&editor.stopRecordingButton));
    EXPECT_LT (dot, editor.getIndexOfChildComponent (&editor.veil));

    // It lets clicks through to the button underneath.
    bool takesClicks = true, childrenTakeClicks = true;
    // Both flags start as true, so a false afterwards can only have come from this call.
    editor.recordingIndicator.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_FALSE (takesClicks);
    EXPECT_FALSE (childrenTakeClicks);
}

TEST (ProductEditorAccessibility, ScreenReadersHearTheTableTexts)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    ProcessorUnderTest plugin;
    ProductFaceEditor editor (*plugin);
    // A screen reader reaches only the controls of a window on the desktop.
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);

    // The face's controls are also named by their titles; the gate popup's controls and the menu's entries
    // are heard the same way.
    auto& gate = *editor.gateSettingsWindow.gateSettingsComponent;
    struct Case
    {
        juce::Component* control;
        const char *title, *description, *help;
        // Entries that leave this out are checked for their component name as well as their title.
        // The popup and menu entries set it to false, and only their title is compared.
        bool named = true;
    };
    for (const auto& c : { Case { editor.switch2.get(), "FX Switch", "Toggle Effects", "Turn the effects on/off" },
                           Case { editor.switch1.get(), "Pedal", "Pedal On/Off", "Switch the pedal on or off." },
                           Case { &editor.cabMenuButton, "Cab Menu", "Open cab menu", "Open cab menu to pick from stock cab, no cab, or custom IR." },
                           Case { &editor.irComboBox, "Cab Menu", "Open cab menu", "Open cab menu to pick from stock cab, no cab, or custom IR." },
                           Case { &editor.mainKnob, "Gain", "Set the amount of amp gain", "Settgs the amount of amp gain and distortion." },
                           Case { editor.powerButton.get(), "Power", "Toggle amp power switch", "Turns the amp on or off." },
                           Case { &editor.inputFader, "Input Level", "Input Level setting", "Set the level of your input signal." },
                           Case { &gate.onTickBox, "Gate On", "Enable gate", "Switches the input gate on", false },
                           Case { &gate.thresholdSlider, "Gate Threshold", "Gate Threshold value",
                                  "Set at which point the gate is activated. Left is more relaxed, right is more aggressive.", false },
                           Case { &gate.resetButton, "Gate Reset", "Reset gate to default", "Resets the gate threshold to factory setting.", false },
                           Case { &editor.burgerMenu.aboutButton, "About", "About window", "Genereal plugin information", false } })
    {
        // Puts the control's title into each failure message, since all entries run through the
        // same lines.
        SCOPED_TRACE (c.title);
        if (c.named)
            EXPECT_EQ (c.control->getName(), c.title);
        EXPECT_EQ (c.control->getTitle(), c.title);
        // The help text is checked twice, on the component and on its handler, because the handler
        // is what a screen reader asks.
        EXPECT_EQ (c.control->getHelpText(), c.help);
        auto* handler = c.control->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        EXPECT_EQ (handler->getTitle(), c.title);
        EXPECT_EQ (handler->getDescription(), c.description);
        EXPECT_EQ (handler->getHelp(), c.help);
    }
}

TEST (ProductEditorAccessibility, FocusOrderAndParameterIndices)
{
    ProcessorUnderTest app (true);
    ProductFaceEditor editor (*app);

    // The position in this list plus one is the expected focus order. It starts at 1 because JUCE
    // reads 0 as no explicit order, and the two switches land on 3 and 4.
    const std::vector<juce::Component*> order { &editor.mainKnob, editor.powerButton.get(), editor.switch1.get(),
                                                editor.switch2.get(), &editor.inputFader, &editor.outputFader,
                                                &editor.startRecordingButton, &editor.recordingFolderButton,
                                                &editor.metronomeButton, &editor.tunerButton, &editor.irComboBox,
                                                &editor.menuButton };
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ (order[i]->getExplicitFocusOrder(), (int) i + 1) << order[i]->getName();

    auto& parameters = app.processor->parameters;
    struct Case
    {
        juce::Component* control;
        const char* id;
    };
    for (const auto& c : { Case { &editor.mainKnob, "Amp-Gain" }, Case { &editor.inputFader, "Input-Volume" },
                           Case { &editor.outputFader, "Output-Volume" }, Case { editor.powerButton.get(), "Bypass" },
                           Case { &editor.gateSettingsWindow.gateSettingsComponent->thresholdSlider, "Gate-Threshold" } })
    {
        const auto index = parameters.getParameter (c.id)->getParameterIndex();
        // An index of -1 is also the editor's answer for a control without a parameter, so it is
        // ruled out before the two are compared.
        EXPECT_GE (index, 0);
        EXPECT_EQ (editor.getControlParameterIndex (*c.control), index) << c.id;
    }
    // Meters, background and labels belong to no parameter, and the editor must say so with -1
    // rather than with a valid index.
    for (juce::Component* c : { static_cast<juce::Component*> (&editor.inputMeterL), static_cast<juce::Component*> (&editor.background),
                                static_cast<juce::Component*> (&editor.inputLabel) })
        EXPECT_EQ (editor.getControlParameterIndex (*c), -1);
}

TEST (ProductEditorConstruction, ClosingOneOfTwoEditorsLeavesTheOtherItsLook)
{
    ProcessorUnderTest first, second;
    // The address is taken before either editor exists, so the comparison at the end notices a
    // default replaced by construction or by destruction.
    auto& processDefault = juce::LookAndFeel::getDefaultLookAndFeel();
    auto a = std::make_unique<ProductFaceEditor> (*first);
    ProductFaceEditor b (*second);
    // Destroys the first editor while the second is still alive. If the two shared a look through
    // the process default, the second would lose it at this point.
    a.reset();

    EXPECT_EQ (&b.getLookAndFeel(), &b.baseLookAndFeel);
    EXPECT_EQ (&b.mainKnob.getLookAndFeel(), &b.baseLookAndFeel);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &processDefault);
    EXPECT_EQ (b.findColour (juce::ResizableWindow::backgroundColourId), juce::Colours::black);
}

TEST (ProductEditorConstruction, TheReferencePictureRepaintsAndRescalesOnPlainDisplays)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    ProcessorUnderTest plugin;
    ProductFaceEditor editor (*plugin);
    // Rescaling applies to plain displays only, so on a retina screen the check below would have
    // no meaning.
    ASSERT_FALSE (editor.isRetina);
    // Marks the pictures as finished first; otherwise a flag that was false all along would pass
    // for a new request.
    editor.toggleResamplingFinishedFlag (true);
    // Value tree listeners run inside setProperty, so the flag can be read right after it without
    // pumping messages.
    plugin.processor->guiState.setProperty (ToneDialProcessorBase::showReferenceImageId, true, nullptr);
    EXPECT_FALSE (editor.background.resamplingFinished.load()); // rescaling was asked for again
}

// The about window carries the product's name, and every new face asks for the news once, half a second
// after it opened: a store version other than the one last seen lights the menu button's dot and the menu's
// "See Our Products" dot.
TEST (ProductEditorConstruction, TheAboutTitleAndTheNewsCheckOfANewFace)
{
    // The settings object is shared by the whole process, so the last seen version is set here
    // rather than left to whatever ran earlier. The news below carries 8, which differs from 7.
    SettingsManager::getInstance()->setIntSetting (LAST_STORE_VERSION_CHECKED, 7);
    ProcessorUnderTest plugin;
    std::promise<WebsiteNews::WebsiteNewsInfo> news;
    // The promise is fulfilled before its future is handed over, so the result is ready when the
    // editor asks and no network is involved.
    news.set_value (WebsiteNews::parseNewsDocument ("{\"storeVersion\": 8}"));
    plugin.processor->websiteNewsGetter.setPending (news.get_future());

    ProductFaceEditor editor (*plugin);
    EXPECT_EQ (editor.aboutWindow.titleLabel.getText(), "Tonedial - RZT 450 Gnarler");
    // No messages have been pumped yet, so the delayed check cannot have run.
    EXPECT_FALSE (editor.menuButton.showNotificationDot);
    // 700 ms leaves a margin over the half second after which the check runs.
    pumpMessages (700);
    EXPECT_TRUE (editor.menuButton.showNotificationDot);
    EXPECT_TRUE (editor.burgerMenu.seeOurProductsButton.showNotificationDot);
}
