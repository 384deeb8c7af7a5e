/*
 * Base of the plug-in and standalone editors: it wires the menu, the popup windows and the
 * processor together, keeps the editor at a supported size and lays everything out. Opening a
 * popup sets its bit in guiMode and shows the veil behind which the editor rests; closing clears
 * the bit, and the veil goes once no bit is left. Placement skips hidden windows, so a window must
 * be made visible first and placed afterwards. The settings pages hold no truth of their own: they
 * are refreshed from the processor's state and quality parameter, and their callbacks write back
 * to them.
 */
#include "TessikEditorBase.h"

#include "modules/QV_core/editor/MakerLinks.h"
#include "modules/QV_core/platform/SafeOpener.h"
#include "modules/QV_core/processor/HostRules.h"
#include "modules/QV_core/settings/SettingsManager.h"
#include "modules/QV_core/standalone/TessikStandaloneFilterWindow.h"
#include "modules/QV_core/ui/SmartResize.h"

#include <utility>

//==============================================================================
TessikEditorBase::TessikEditorBase (TessikProcessorBase& processorToEdit, juce::AudioProcessorValueTreeState& parameters,
                                    bool gateSettings, bool qualitySetting)
    : juce::AudioProcessorEditor (processorToEdit),
      processor (processorToEdit),
      valueTreeState (parameters),
      isStandalone (processorToEdit.wrapperType == juce::AudioProcessor::wrapperType_Standalone),
      supportedSizes (getProportionalSizes (2430, 1740)),
      guiStateListener (processorToEdit.guiState, guiStateUpdateFunctions, GuiStateListener::Delivery::onMessageThread),
      tunerPopup (parameters),
      hasGateSettings (gateSettings),
      hasQualitySetting (qualitySetting),
      burgerMenu (isStandalone, gateSettings),
      standaloneSettingsWindow (isStandalone, qualitySetting),
      preferencesWindow (isStandalone, qualitySetting),
      gateSettingsWindow (parameters),
      websiteNewsManager (std::make_shared<WebsiteNewsManager> ([] (bool) {}, 1.0, &processorToEdit.websiteNewsGetter)),
      websiteAddress (qv::MakerLinks::websiteAddress())
{
    // The number of input channels decides whether stereo can be offered, so a change refreshes
    // the settings page of the window in use and lays out the open windows again.
    guiStateUpdateFunctions[TessikProcessorBase::numInputChannelsId] = [this] (const juce::var&) {
        refreshSettingsComponent (isStandalone ? standaloneSettingsWindow.settingsComponent
                                               : preferencesWindow.preferencesComponent->settingsComponent);
        placeBasePopupComponents();
    };

    // The practice-tool engines belong to the processor; only the standalone's editor drives them.
    if (isStandalone)
    {
        recordingManager.setup (&processor.recorder);
        metronomeManager.setup (&processor.metronome);
    }
    // Read in the plug-in as well, although only the standalone connects the manager to a
    // recorder.
    recordingManager.readSettingsFrom (*SettingsManager::getInstance());

    // Asked once and kept, since the host stays the same for the editor's lifetime;
    // limitEditorSize needs it at each resize.
    isAbletonLive = qv::HostRules::isAbletonLive (qv::HostRules::detectedHost());

    // Presses elsewhere are listened to only while a menu is open (updatePressListening).
    valueTreeState.addParameterListener (TessikProcessorBase::DspQualityParamId.getParamID(), this);
    juce::Logger::writeToLog ("TessikEditorBase::TessikEditorBase");
}

TessikEditorBase::~TessikEditorBase()
{
    juce::Logger::writeToLog ("TessikEditorBase::~TessikEditorBase");
    // Undoes the constructor's registration. A refresh that parameterChanged has already posted
    // may still arrive later; its SafePointer is null by then.
    valueTreeState.removeParameterListener (TessikProcessorBase::DspQualityParamId.getParamID(), this);
    // The audio thread feeds the tuner only while it is on: a closed window must not leave it collecting
    // (or muting).
    processor.tuner.isOn.store (false);
    // Done without looking at listeningToAllPresses, since removing a listener that is not
    // registered does nothing.
    juce::Desktop::getInstance().removeGlobalMouseListener (this);

    // A quit still waiting for this editor's take is told that it was not kept: it does not quit blindly.
    if (auto done = std::exchange (finishQuit, nullptr))
        done (false);
}

//==============================================================================
void TessikEditorBase::initEditor()
{
    setBitmapSizeAndOffset();
    connectComponents();

    if (isStandalone)
        standaloneSettingsWindow.settingsComponent.addShowValuePopupsSettingsOption();
    // The preferences page exists in the standalone too, although only the plug-in adds its window
    // to the editor, so it gets the option in both.
    preferencesWindow.preferencesComponent->settingsComponent.addShowValuePopupsSettingsOption();

    // Callbacks are installed before getUIState and before any window can be opened, because
    // openPopupWindow calls onWindowOpen straight away.
    setBaseLambdas();
    setLambdas();

    veil.callbackOnMouseDown = [this] { onVeilClicked(); };
    addChildComponent (veil);

    addAlwaysVisibleComponents();
    addHiddenComponents();
    addAlwaysVisibleComponentsOnTop();

    if (isStandalone)
    {
        setRecorderAccessibilityTexts();
        addRecorderComponents();
        addMetronomeComponents();
    }

    addTunerComponents();

    // JUCE stacks children in the order they are added, so the menu and windows come after the
    // editor's controls. addChildComponent leaves them hidden until they are opened.
    addChildComponent (burgerMenu);
    addChildComponent (aboutWindow);
    addChildComponent (menuMessagePopup);
    if (isStandalone)
        addChildComponent (standaloneSettingsWindow);
    else
        addChildComponent (preferencesWindow);
    if (hasGateSettings)
        addChildComponent (gateSettingsWindow);

    addPopupComponents();
    getUIState();

    if (isStandalone)
    {
        addRecorderPopupWindow();
        addMetronomePopupWindow();
    }

    addTunerPopupWindow();
}

//==============================================================================
void TessikEditorBase::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void TessikEditorBase::resized()
{
    // Without a width there is no size to snap or lay out yet.
    if (getWidth() <= 0)
        return;

    // Comes first because it may change the size. Its setSize runs resized again from inside, and
    // that inner pass lays everything out at the new size; the placement below then works with the
    // same final size.
    limitEditorSize();
    placeComponents();
    placePopupComponents();
    placeBasePopupComponents();
    placeBurgerMenu();

    // A hidden veil is left alone, as showVeil gives it the current size when it appears.
    if (veil.isVisible())
        veil.setBoundsFloat (0.0f, 0.0f, (float) getWidth(), (float) getHeight());

    if (isStandalone)
    {
        placeRecordingButtons();
        placeRecordingPopup();
        placeMetronomeButton();
        placeMetronomePopup();
    }

    placeTunerButton();
    placeTunerPopup();
}

//==============================================================================
juce::Array<juce::Point<int>> TessikEditorBase::getProportionalSizes (int minWidth, int maxWidth) const
{
    auto sizes = qv::proportionalSizes (baseWidth, baseHeight, minWidth, maxWidth);
    for (const auto& size : sizes)
        juce::Logger::writeToLog ("Supported window size: " + size.toString());
    return sizes;
}

void TessikEditorBase::limitEditorSize()
{
    // The wanted width passes through several limits in turn: the host's frame, 90 % of the
    // screen's height, the nearest supported size and last the whole screen.
    auto width = (float) getWidth();

    // Live can leave the plug-in window's frame smaller than the editor; the width then follows the frame.
    if (isAbletonLive)
        if (const auto* parent = getParentComponent(); parent != nullptr && getHeight() > parent->getHeight())
            width = (float) parent->getHeight() / heightToWidthRatio;

    // Without a known screen there is nothing to stay inside.
    const auto display = findDisplay (getScreenBounds());
    if (display)
    {
        // With a height-to-width ratio of 0.6 and 1000 usable pixels, a width of 1800 would need a
        // height of 1080; the limit of 900 brings it down to 1500.
        const auto maxHeight = 0.9f * (float) display->userArea.getHeight();
        if (width * heightToWidthRatio > maxHeight)
            width = maxHeight / heightToWidthRatio;
    }

    auto snapped = qv::snapToSupportedWidth (supportedSizes, (int) std::floor (width));

    // The nearest size may lie half a step beyond the height wanted; it must never be wider or taller than the
    // screen itself, or the window's resize corner ends up out of reach.
    if (display)
        snapped = qv::largestWidthWithin (supportedSizes, snapped, { display->userArea.getWidth(), display->userArea.getHeight() });

    setSizeWithW ((float) snapped);
}

void TessikEditorBase::setSizeWithW (float width)
{
    const auto newWidth = (int) width;
    const auto newHeight = (int) (heightToWidthRatio * width);
    // Each real size change leads back here through resized and limitEditorSize. Returning when
    // the size already fits ends that round.
    if (newWidth == getWidth() && newHeight == getHeight())
        return;

    juce::Logger::writeToLog ("Setting size to: " + juce::String (width) + "x" + juce::String (heightToWidthRatio * width));
    setSize (newWidth, newHeight);
}

TessikEditorBase::DisplayWatch::DisplayWatch (TessikEditorBase& editorToWatch) : editor (editorToWatch)
{
    // The editor is registered here for the watch's whole life; followTopLevel looks after the
    // window around it.
    editor.addComponentListener (this);
    followTopLevel();
}

TessikEditorBase::DisplayWatch::~DisplayWatch()
{
    // An update still waiting must not reach a watch that is being destroyed.
    cancelPendingUpdate();
    editor.removeComponentListener (this);
    // The editor can be its own top level, in which case the line above has already removed the
    // only registration.
    if (topLevel != nullptr && topLevel != &editor)
        topLevel->removeComponentListener (this);
}

void TessikEditorBase::DisplayWatch::followTopLevel()
{
    auto* now = editor.getTopLevelComponent();
    if (now == topLevel)
        return;
    // An editor without a parent is its own top level and keeps the registration made in the
    // constructor. Removing it here would end the notice of later parent changes, and adding it is
    // not needed.
    if (topLevel != nullptr && topLevel != &editor)
        topLevel->removeComponentListener (this);
    topLevel = now;
    if (topLevel != nullptr && topLevel != &editor)
        topLevel->addComponentListener (this);
    // Requests made close together are merged into one, and the update runs from the message loop
    // once the present change of parents is finished.
    triggerAsyncUpdate();
}

void TessikEditorBase::DisplayWatch::componentParentHierarchyChanged (juce::Component&)
{
    followTopLevel();
}

void TessikEditorBase::DisplayWatch::componentBeingDeleted (juce::Component& component)
{
    // Drops the window's pointer before it dangles, so that followTopLevel neither compares with
    // it nor removes itself from it later. The editor's own case is left to the destructor.
    if (&component == topLevel && topLevel != &editor)
    {
        topLevel->removeComponentListener (this);
        topLevel = nullptr;
    }
}

void TessikEditorBase::displayDetailsTimerCallback()
{
    // The counter is compared before it is raised: 14 calls return with 0 to 13, and the 15th does
    // the check and starts again at zero.
    if (displayTickCounter++ < 14)
        return;
    displayTickCounter = 0;
    getDisplayDetailsUpdate();
}

void TessikEditorBase::getDisplayDetailsUpdate()
{
    // An editor that is on no known display keeps the values it last had.
    const auto display = findDisplay (getScreenBounds());
    if (! display)
        return;

    const auto scale = display->scale;
    // The usable area in physical pixels: 1440 x 900 at a scale of 2 gives 2880 x 1800. While this
    // equals the stored size the components are not updated.
    const juce::Point<int> physical { (int) (scale * display->userArea.getWidth()), (int) (scale * display->userArea.getHeight()) };
    if (physical == lastDisplaySize)
        return;

    lastDisplaySize = physical;
    // Set before the components are updated, because the choice below depends on it.
    isRetina = scale > 1.0;

    setRetinaValueForAllComponents();
    if (! isRetina)
        setDisplayScaleForAllComponents();

    // Called by hand: the editor's bounds have not changed, so JUCE would not lay out the children
    // again on its own.
    resized();
    repaint();
}

//==============================================================================
void TessikEditorBase::openPopupWindow (QVPopupWindow& popup)
{
    // Visible before the callback runs. For the windows wired by installOpenCloseCallbacks that
    // callback sets the mode bit and shows the veil.
    popup.setVisible (true);
    popup.onWindowOpen();
}

void TessikEditorBase::closePopupWindow (QVPopupWindow& popup)
{
    // A window that is not open is left alone, so callers may close any window without asking and
    // no close callback runs twice.
    if (! popup.isVisible())
        return;
    popup.setVisible (false);
    popup.onWindowClose();
}

void TessikEditorBase::showVeil()
{
    // With several windows open the veil is shown only once, so onPopupOpenOrClose (true) is not
    // repeated for the second window.
    if (veil.isVisible())
        return;
    veil.setVisible (true);
    veil.setBoundsFloat (0.0f, 0.0f, (float) getWidth(), (float) getHeight());
    onPopupOpenOrClose (true);
}

void TessikEditorBase::hideVeil()
{
    // Any bit left in guiMode means that a window is still open: with the settings and a message
    // both showing, closing the message keeps the veil.
    if (guiMode != 0 || ! veil.isVisible())
        return;
    veil.setVisible (false);
    onPopupOpenOrClose (false);
}

void TessikEditorBase::installOpenCloseCallbacks (QVPopupWindow& popup, GuiMode bit)
{
    popup.onWindowOpen = [this, bit] {
        setGuiMode (bit, true);
        showVeil();
    };
    popup.onWindowClose = [this, bit] {
        // The bit has to be cleared first, since hideVeil does nothing while guiMode is not zero.
        // The bit must also belong to this window alone, or closing it would clear the mark of
        // another.
        setGuiMode (bit, false);
        hideVeil();
    };
}

void TessikEditorBase::onVeilClicked()
{
    onVeilClickedExtra();

    if (isStandalone)
    {
        closePopupWindow (metronomeTrainerPopup);
        closePopupWindow (metronomePopup);
        closePopupWindow (recordingNotStartedPopup);
    }

    // Closing all of them in a row is fine, as closePopupWindow skips those that are hidden. The
    // veil disappears with the last window whose bit was still set.
    closePopupWindow (tunerPopup);
    closePopupWindow (aboutWindow);
    closePopupWindow (menuMessagePopup);
    closePopupWindow (standaloneSettingsWindow);
    closePopupWindow (preferencesWindow);

    if (hasGateSettings)
        closeGateSettingsWindow();
}

void TessikEditorBase::openStandaloneSettingsWindow()
{
    // The window's open callback does both steps again, which changes nothing: the bit is already
    // set and showVeil returns on a visible veil.
    setGuiMode (standaloneSettingsOpen, true);
    showVeil();
    // Brings the page up to date with the processor before it can be seen.
    refreshSettingsComponent (standaloneSettingsWindow.settingsComponent);
    openPopupWindow (standaloneSettingsWindow);
    standaloneSettingsWindow.toFront (true);
    // Must follow the opening, because placement passes over hidden windows.
    placeBasePopupComponents();
}

void TessikEditorBase::openPreferencesWindow()
{
    setGuiMode (preferencesOpen, true);
    // The same order as in openStandaloneSettingsWindow: veil, refresh, open, then place.
    showVeil();
    refreshSettingsComponent (preferencesWindow.preferencesComponent->settingsComponent);
    onSettingsOpenExtra();
    openPopupWindow (preferencesWindow);
    placeBasePopupComponents();
}

void TessikEditorBase::openGateSettingsWindow()
{
    setGuiMode (gateSettingsOpen, true);
    showVeil();
    // The gate page is refreshed before it appears, like the settings pages.
    gateSettingsWindow.gateSettingsComponent->refreshGateActiveUI();
    openPopupWindow (gateSettingsWindow);
    placeBasePopupComponents();
}

void TessikEditorBase::closeGateSettingsWindow()
{
    closePopupWindow (gateSettingsWindow);
}

float TessikEditorBase::popupWidth (float wanted) const
{
    const SmartResize rule { popupWidthMargin, (float) getWidth(), (float) getHeight() };
    return rule.calculateAdjustedWidth (wanted, popupMinimumWidth);
}

void TessikEditorBase::centrePopup (FloatPrecisionPositioner& popup, float width, float height)
{
    popup.setBoundsFloat ((float) getWidth() / 2.0f - width / 2.0f, (float) getHeight() / 2.0f - height / 2.0f, width, height);
}

void TessikEditorBase::placeBasePopupComponents()
{
    // Runs at each resize and after each opening. Hidden windows keep their old bounds until they
    // are opened, which is why an opening without this call would show a stale layout.
    const auto editorWidth = (float) getWidth();
    const auto editorHeight = (float) getHeight();

    if (aboutWindow.isVisible())
        centrePopup (aboutWindow, popupWidth (0.69f * editorWidth), 0.67f * editorHeight);

    if (menuMessagePopup.isVisible())
    {
        // As wide as the about window, so that a path fits in two or three lines still readable.
        const auto width = popupWidth (0.69f * editorWidth);
        // The height comes from the adjusted width, not the wanted one, so the popup keeps its
        // shape when popupWidth changes the width.
        centrePopup (menuMessagePopup, width, 0.3f * width);
    }

    if (isStandalone && standaloneSettingsWindow.isVisible())
    {
        const auto width = popupWidth (0.75f * editorWidth);
        centrePopup (standaloneSettingsWindow, width, 0.72f * width);
    }

    if (! isStandalone && preferencesWindow.isVisible())
        updatePreferencesWindowBounds();

    if (hasGateSettings && gateSettingsWindow.isVisible())
    {
        // Factors first, so that the layout the placement runs already uses them.
        gateSettingsWindow.contentHeightFactor = 0.28f;
        gateSettingsWindow.quitSizeFactor = 3.0f / 70.0f;
        gateSettingsWindow.quitXFactor = -0.25f;
        gateSettingsWindow.quitYFactor = -0.7f;
        const auto width = popupWidth (0.84f * editorWidth);
        // The height factor is the same 0.28 as contentHeightFactor above; a change to one needs
        // the other.
        centrePopup (gateSettingsWindow, width, 0.28f * width);
    }
}

void TessikEditorBase::updatePreferencesWindowBounds()
{
    const auto width = popupWidth (0.6f * (float) getWidth());
    auto& sections = preferencesWindow.preferencesComponent->settingsComponent.sections;

    // At a width of 600 the sum starts at 30. A single section with two rows adds 2 x (27 + 5) +
    // 52.8 = 116.8, which makes the window 146.8 high and contentHeightFactor about 0.245. The 5
    // pixels per row do not scale, so the factor has to be worked out again for each width.
    auto height = 0.05f * width;
    for (auto* section : sections)
    {
        // Each section gets its measures before centrePopup, whose layout then draws the rows in
        // the height added up here.
        section->rowUnit = 0.03f * width;
        section->sideInset = 0.06f * width;
        section->topInset = 0.07f * width;
        height += (float) section->getNumRows() * (0.045f * width + 5.0f) + 0.088f * width;
    }

    // Factors first, so that the layout the placement runs already uses them.
    preferencesWindow.contentHeightFactor = height / width;
    preferencesWindow.quitSizeFactor = 3.0f / 70.0f;
    preferencesWindow.quitXFactor = -0.2f;
    preferencesWindow.quitYFactor = sections.size() == 1 ? -1.1f : -0.85f;
    centrePopup (preferencesWindow, width, height);
}

void TessikEditorBase::checkFocusCallbackForPopups()
{
    // Compared before it is raised, so four calls pass with 0 to 3 and the fifth does the check.
    if (focusTickCounter++ > 3)
    {
        focusTickCounter = 0;
        closePopupsIfFocusLost();
    }
}

void TessikEditorBase::closePopupsIfFocusLost()
{
    const auto mouseIsOver = [this] { return getBounds().contains (getMouseXYRelative()); };
    const auto dismissMenus = [this] {
        juce::PopupMenu::dismissAllActiveMenus();
        hideBurgerDropDownMenu();
        hideExtraPopups();
    };

    // In Pro Tools the menus close as soon as the pointer is found outside, without waiting for a
    // change of focus.
    if (qv::HostRules::isProTools (qv::HostRules::detectedHost()) && ! mouseIsOver())
        dismissMenus();

    const bool focused = hasKeyboardFocus (true);
    // From here on only a change of focus counts, not the state itself, so the windows are not
    // closed again at each check.
    if (focused == hadKeyboardFocus)
        return;
    hadKeyboardFocus = focused;
    // Losing the focus with the pointer still over the editor closes nothing. The new state is
    // already stored, so moving the pointer away afterwards does not close the menus by this path
    // either.
    if (focused || mouseIsOver())
        return;

    dismissMenus();
    closePopupWindow (metronomePopup);
}

bool TessikEditorBase::keyPressed (const juce::KeyPress& key)
{
    juce::Component::keyPressed (key);
    // The description includes modifiers, such as "ctrl + r", so only the bare key matches. It
    // then clicks whichever of the two recording buttons is showing, and true tells JUCE that the
    // key is used up.
    if (key.getTextDescription().toLowerCase() != "r")
        return false;

    (startRecordingButton.isVisible() ? startRecordingButton : stopRecordingButton).triggerClick();
    return true;
}

void TessikEditorBase::parameterChanged (const juce::String& parameterID, float)
{
    if (parameterID != TessikProcessorBase::DspQualityParamId.getParamID())
        return;

    // Any thread may change the parameter; the refresh belongs on the message thread, and only while the
    // editor still exists.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<TessikEditorBase> (this)] {
        if (safeThis == nullptr)
            return;
        safeThis->refreshSettingsComponent (safeThis->isStandalone ? safeThis->standaloneSettingsWindow.settingsComponent
                                                                   : safeThis->preferencesWindow.preferencesComponent->settingsComponent);
    });
}

//==============================================================================
void TessikEditorBase::setBaseLambdas()
{
    // From here on, opening and closing these windows keeps guiMode and the veil in step without
    // further code at the call sites.
    installOpenCloseCallbacks (aboutWindow, aboutOpen);
    installOpenCloseCallbacks (menuMessagePopup, menuMessageOpen);

    burgerMenu.settingsButton.onClick = [this] {
        // Each menu entry hides the menu before it acts, so that it does not stay open over the
        // window that follows.
        hideBurgerDropDownMenu();
        if (isStandalone)
            openStandaloneSettingsWindow();
        else
            openPreferencesWindow();
    };
    if (hasGateSettings)
        burgerMenu.gateButton.onClick = [this] {
            hideBurgerDropDownMenu();
            openGateSettingsWindow();
        };
    burgerMenu.seeOurProductsButton.onClick = [this] {
        hideBurgerDropDownMenu();
        goToProductsSite();
        // The news counts as seen from the click on, whether or not the page could be opened.
        websiteNewsManager->setWebsiteNewsChecked();
    };
    burgerMenu.userManualButton.onClick = [this] {
        hideBurgerDropDownMenu();
        openManual();
    };
    burgerMenu.aboutButton.onClick = [this] {
        hideBurgerDropDownMenu();
        openPopupWindow (aboutWindow);
        placeBasePopupComponents();
    };

    setupSettingsWindowLambdas();

    if (isStandalone)
    {
        // Both windows hold the same class of settings page, so the standalone's page gets the
        // same two callbacks as the preferences page below.
        standaloneSettingsWindow.settingsComponent.setMonoStatus = [this] (bool mono) { setMonoStatus (mono); };
        standaloneSettingsWindow.settingsComponent.setUltraQualityStatus = [this] (bool high) { setUltraQualityStatus (high); };
    }

    installOpenCloseCallbacks (preferencesWindow, preferencesOpen);
    auto& preferences = preferencesWindow.preferencesComponent->settingsComponent;
    preferences.setMonoStatus = [this] (bool mono) { setMonoStatus (mono); };
    preferences.setUltraQualityStatus = [this] (bool high) { setUltraQualityStatus (high); };

    if (hasGateSettings)
        installOpenCloseCallbacks (gateSettingsWindow, gateSettingsOpen);

    websiteNewsManager->setNotificationDotsVisible = [this] (bool visible) { setWebsiteNewsUpdateIndicator (visible); };
}

void TessikEditorBase::setupSettingsWindowLambdas()
{
    if (! isStandalone)
        return;

    installOpenCloseCallbacks (standaloneSettingsWindow, standaloneSettingsOpen);

    if (juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone)
        if (auto* holder = findStandaloneHolder())
        {
            // The holder belongs to the standalone window rather than to this editor, so its
            // callbacks hold a SafePointer and do nothing once the editor is gone.
            holder->audioSettingsClicked = [safeThis = juce::Component::SafePointer<TessikEditorBase> (this)] {
                if (safeThis != nullptr)
                    safeThis->openStandaloneSettingsWindow();
            };
            // Without an editor this returns false and leaves done uncalled, so the caller has to
            // go on by itself in that case.
            holder->keepUndecidedTake = [safeThis = juce::Component::SafePointer<TessikEditorBase> (this)] (std::function<void (bool)> done) {
                return safeThis != nullptr && safeThis->keepUndecidedTake (std::move (done));
            };
            holder->audioStopped = [safeThis = juce::Component::SafePointer<TessikEditorBase> (this)] {
                if (safeThis != nullptr)
                    safeThis->audioStopped();
            };
        }
}

juce::TessikStandalonePluginHolder* TessikEditorBase::findStandaloneHolder()
{
    // Looks through the top-level windows of this process. The result is null when none of them is
    // the standalone window, as in a plug-in or before that window is on the desktop.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::TessikStandaloneFilterWindow*> (desktop.getComponent (i)))
            return window->getPluginHolder();
    return nullptr;
}

void TessikEditorBase::setupStandaloneSettingWindow()
{
    auto* holder = findStandaloneHolder();
    if (holder == nullptr)
        return;

    int maxInputs = 0, maxOutputs = 0;
    // The first preferred layout gives the starting limits; with no layout they stay at zero.
    if (! holder->preferredInOuts.isEmpty())
    {
        const auto& layout = holder->preferredInOuts.getReference (0);
        maxInputs = juce::jmax (0, (int) layout.numInputs);
        maxOutputs = juce::jmax (0, (int) layout.numOutputs);
    }
    // The buses the processor really has count over the layouts the holder was offered: as many channels as
    // they accept, not as many as they carry now. The player has narrowed them to the channels in use, and
    // with those as limits a player who chose mono could never choose stereo again.
    const auto largest = juce::TessikStandalonePluginHolder::getLargestSupportedChannels (processor);
    // A direction that has a bus takes what the processor accepts: an input running in mono that
    // also accepts stereo gives 2. A direction without a bus keeps the value from above.
    if (processor.getBusCount (true) > 0)
        maxInputs = largest.inputs;
    if (processor.getBusCount (false) > 0)
        maxOutputs = largest.outputs;

    // This also binds the mute button to the holder's own value, so the holder has to outlive that
    // binding. The new selector has no place until the page is next laid out.
    standaloneSettingsWindow.inOutSettings->setup (holder->deviceManager, maxInputs, maxOutputs, holder->shouldMuteInput);
}

void TessikEditorBase::setUpStandaloneSettingsOnce()
{
    if (! isStandalone || standaloneSettingsSetUp)
        return;
    setupStandaloneSettingWindow();
    // Set even when no holder was found, so the first call has to come after the standalone window
    // is on the desktop; later calls do nothing.
    standaloneSettingsSetUp = true;
}

void TessikEditorBase::setMonoStatus (bool mono)
{
    // No undo manager is passed, so the change of mode cannot be undone.
    processor.guiState.setProperty (TessikProcessorBase::monoInputModeId, mono, nullptr);
    processor.refreshChannelConfig();
}

void TessikEditorBase::setUltraQualityStatus (bool high)
{
    if (processor.dspQualityParam == nullptr)
    {
        juce::Logger::writeToLog ("Warning: dspQualityParam is nullptr");
        return;
    }
    // The user's choice reaches the host as one whole edit, as a control's drag does.
    auto& quality = *processor.dspQualityParam;
    quality.beginChangeGesture();
    // The value is normalised: 1.0 is the top of the parameter's range and 0.0 the bottom. The
    // change comes back through parameterChanged, which refreshes the settings page.
    quality.setValueNotifyingHost (high ? 1.0f : 0.0f);
    quality.endChangeGesture();
}

void TessikEditorBase::refreshSettingsComponent (QVSettingsComponent& component)
{
    // Stereo needs at least two input channels.
    component.setIsStereoAvailable (processor.getChannelCounts().inputs >= 2);
    // A state in which the mode was never stored counts as mono.
    component.refreshMonoStereoButtons ((bool) processor.guiState.getProperty (TessikProcessorBase::monoInputModeId, true));

    bool highQuality = false;
    if (processor.dspQualityParam != nullptr)
        highQuality = juce::roundToInt (processor.dspQualityParam->getIndex()) == 1;
    else
        juce::Logger::writeToLog ("Warning: dspQualityParam is nullptr");
    // Without the parameter the page shows the lower quality, since highQuality is still false.
    component.setLastQualityState (highQuality);
}

void TessikEditorBase::goToProductsSite()
{
    // No address and a failed opening give different messages; the second shows the address that
    // was tried.
    const auto page = qv::MakerLinks::productPageAddress (websiteAddress);
    if (page.isEmpty())
        showMenuMessage (MenuTexts::noProductPage, MenuTexts::noProductPageWhy);
    else if (! QV_Core::SafeOpener::openUrl (page))
        showMenuMessage (MenuTexts::productPageNotOpened, page);
}

void TessikEditorBase::openManual()
{
    const auto manual = SettingsManager::getUserManualFile();
    // The file is tested first, so a missing manual is reported differently from one that the
    // system could not open. Both messages show the full path.
    if (! manual.existsAsFile())
        showMenuMessage (MenuTexts::noManual, manual.getFullPathName());
    else if (! QV_Core::SafeOpener::openFile (manual))
        showMenuMessage (MenuTexts::manualNotOpened, manual.getFullPathName());
}

void TessikEditorBase::showMenuMessage (const juce::String& message, const juce::String& detail)
{
    juce::Logger::writeToLog (message + ": " + detail);
    // The text is in place before the popup becomes visible, and the placement comes last because
    // it ignores hidden windows.
    menuMessagePopup.setMessage (message, detail);
    openPopupWindow (menuMessagePopup);
    menuMessagePopup.toFront (false);
    placeBasePopupComponents();
}

void TessikEditorBase::connectButton (std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>& attachment,
                                      juce::Button* button, juce::ParameterID id)
{
    // The old attachment is destroyed before the new one is built. A plain assignment would build
    // the new one first, and for a moment both would be tied to the same button.
    attachment.reset();
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (valueTreeState, id.getParamID(), *button);
}

void TessikEditorBase::connectSlider (std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment,
                                      juce::Slider* slider, juce::ParameterID id)
{
    // Emptied first for the same reason as in connectButton. The slider has to outlive the
    // attachment.
    attachment.reset();
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (valueTreeState, id.getParamID(), *slider);
}

//==============================================================================
void TessikEditorBase::showBurgerDropDownMenu()
{
    if (burgerMenu.isVisible())
        return;
    burgerMenu.setVisible (true);
    // Only now does placement take effect, since placeBurgerMenu returns while the menu is hidden.
    placeBurgerMenu();
}

void TessikEditorBase::hideBurgerDropDownMenu()
{
    if (burgerMenu.isVisible())
        burgerMenu.setVisible (false);
}

void TessikEditorBase::updatePressListening()
{
    const bool needed = needsPressesOutside();
    // Acts only on a change, so it can be called as often as needed and each registration is
    // matched by one removal.
    if (needed == listeningToAllPresses)
        return;

    listeningToAllPresses = needed;
    if (needed)
        juce::Desktop::getInstance().addGlobalMouseListener (this);
    else
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void TessikEditorBase::placeBurgerMenu()
{
    if (! burgerMenu.isVisible())
        return;

    const auto editorWidth = (float) getWidth();
    const auto editorHeight = (float) getHeight();
    const auto entries = (float) burgerMenu.getButtons().size();
    const auto widthFromHeight = burgerMenuWidthFactor * editorHeight;
    // An editor narrower than 200 gets 90 % of its width, for example 135 for 150. Any wider one
    // gets the width derived from its height, but at least 180.
    const auto menuWidth = 0.9f * editorWidth < 180.0f ? 0.9f * editorWidth : std::max (widthFromHeight, 180.0f);
    // Counts one row more than there are entries, each 0.17 of the menu's width: four entries at a
    // width of 180 and a height factor of 1 give 5 x 30.6 = 153.
    const auto menuHeight = (entries + 1.0f) * 0.17f * menuWidth * burgerMenuHeightFactor;
    const auto x = editorWidth - 0.01f * editorHeight - menuWidth;
    auto y = burgerMenuTopFactor * editorHeight;
    // Keeps the bottom edge where a menu of the unlimited width would end. With four entries, a
    // factor of 1 and a width raised from 150 to 180, the height grows from 127.5 to 153, so the
    // top moves up by 25.5.
    if (! burgerMenuTopAnchored)
        y += (entries + 1.0f) * 0.17f * widthFromHeight * burgerMenuHeightFactor - menuHeight;
    burgerMenu.setBoundsFloat (x, y, menuWidth, menuHeight);
}
