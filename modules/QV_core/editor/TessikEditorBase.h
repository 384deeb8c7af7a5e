#pragma once

#include <JuceHeader.h>

#include <memory>

#include "modules/QV_core/editor/AboutWindow.h"
#include "modules/QV_core/editor/BurgerMenu.h"
#include "modules/QV_core/editor/EditorSizing.h"
#include "modules/QV_core/editor/GateSettingsWindow.h"
#include "modules/QV_core/editor/SettingsWindows.h"
#include "modules/QV_core/editor/WebsiteNewsManager.h"
#include "modules/QV_core/practice/MetronomeManager.h"
#include "modules/QV_core/practice/RecordingManager.h"
#include "modules/QV_core/practice/ui/MetronomeControls.h"
#include "modules/QV_core/practice/ui/RecorderControls.h"
#include "modules/QV_core/practice/ui/TunerControls.h"
#include "modules/QV_core/processor/TessikProcessorBase.h"
#include "modules/QV_core/ui/FontSets.h"
#include "modules/QV_core/ui/GuiStateListener.h"
#include "modules/QV_core/ui/PopupWindows.h"
#include "modules/QV_core/ui/QVComponentNames.h"

namespace juce
{
class TessikStandalonePluginHolder;
}

/** The maker-wide editor every product editor derives from. It owns what all products share (the veil behind
    popups, the burger menu, about, settings and gate windows, the tuner, recorder and metronome controls, the
    news manager), keeps the bits of the open popups, snaps the window to whole multiples of the design
    canvas and follows the display it sits on.

    Start-up is a template method: a derived editor builds its members, then calls initEditor() once, which
    calls the derived hooks in a fixed order between the base's own steps, and finally gives the window its
    first size. It drives displayDetailsTimerCallback() from a 30 Hz timer.
*/
class TessikEditorBase : public juce::AudioProcessorEditor,
                         public juce::AudioProcessorValueTreeState::Listener
{
public:
    TessikEditorBase (TessikProcessorBase& processor, juce::AudioProcessorValueTreeState& valueTreeState,
                      bool hasGateSettings, bool hasQualitySetting);
    ~TessikEditorBase() override;

    /** The bits of the open popups, held OR-ed in guiMode. */
    enum GuiMode
    {
        tunerOpen = 1,
        standaloneSettingsOpen = 2,
        preferencesOpen = 4,
        gateSettingsOpen = 8,
        menuMessageOpen = 16,
        aboutOpen = 32,
        recordingPopupOpen = 64,
        metronomePopupOpen = 128
    };

    //==============================================================================
    // Hooks, in the order a derived editor meets them.
    virtual float getButtonCenterY() const { return 0.946f * (float) getHeight(); }
    virtual void refreshUI() {}
    virtual void placeBurgerMenu();
    virtual void connectComponents() {}
    virtual void setLambdas() {}
    virtual void onPopupOpenOrClose (bool /*opened*/) {}
    virtual void onVeilClickedExtra() {}
    virtual void addAlwaysVisibleComponents() {}
    virtual void addHiddenComponents() {}
    virtual void addAlwaysVisibleComponentsOnTop() {}
    virtual void addPopupComponents() {}
    virtual void placeComponents() {}
    virtual void placePopupComponents() {}
    virtual void getUIState() {}
    virtual void openStandaloneSettings() {}
    virtual void hideVeil();
    virtual void placeRecordingButtons();
    virtual void placeRecordingPopup();
    virtual void placeMetronomeButton();
    virtual void placeMetronomePopup();
    virtual void placeTunerButton();
    virtual void placeTunerPopup();
    virtual void showBurgerDropDownMenu();
    virtual void hideBurgerDropDownMenu();

    /** Whether every mouse press in the process must reach mouseDown: only while a menu that closes on a press
        outside it is open. While the editor listens to all presses, JUCE polls the mouse ten times a second. */
    virtual bool needsPressesOutside() const { return burgerMenu.isVisible(); }
    /** Starts or stops listening to every press in the process, as needsPressesOutside() now says. */
    void updatePressListening();
    bool isListeningToAllPresses() const noexcept { return listeningToAllPresses; }
    virtual void openGateSettingsWindow();
    virtual void closeGateSettingsWindow();
    virtual void onSettingsOpenExtra() {}
    /** Opens the maker's product page, or says why it cannot. */
    virtual void goToProductsSite();
    virtual void setWebsiteNewsUpdateIndicator (bool /*visible*/) {}
    virtual void setRetinaValueForAllComponents() {}
    virtual void setDisplayScaleForAllComponents() {}
    virtual void setBitmapSizeAndOffset() {}
    virtual void hideExtraPopups() {}

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    //==============================================================================
    /** The start-up template method; a derived constructor calls it exactly once. */
    void initEditor();

    void setGuiMode (GuiMode mode, bool set) noexcept { guiMode = set ? (guiMode | mode) : (guiMode & ~mode); }
    bool getGuiMode (GuiMode mode) const noexcept { return (guiMode & mode) != 0; }

    // Sizes and display.
    void setSizeWithW (float width);
    juce::Array<juce::Point<int>> getProportionalSizes (int minWidth, int maxWidth) const;
    void limitEditorSize();
    double getScale() const { return (double) getWidth() / (double) bitmapWidth; }
    void displayDetailsTimerCallback();

    /** The tuner's poll, once per tick of the product editor's timer: while the tuner popup shows, feeds the
        display a freshly collected window's pitch, or a no-pitch step while the input is silent. */
    void getTunerPitch();
    void getDisplayDetailsUpdate();

    // Popups.
    /** Shows the popup and tells its owner, as every way of opening one does. */
    static void openPopupWindow (QVPopupWindow& popup);
    /** Hides the popup and tells its owner, when it is open. */
    static void closePopupWindow (QVPopupWindow& popup);
    void showVeil();
    void onVeilClicked();
    void openStandaloneSettingsWindow();
    void openPreferencesWindow();
    void placeBasePopupComponents();
    void updatePreferencesWindowBounds();
    void checkFocusCallbackForPopups();
    void closePopupsIfFocusLost();

    // Settings.
    void refreshSettingsComponent (QVSettingsComponent& component);
    /** Opens the installed user manual, or says why it cannot. */
    void openManual();
    /** Tells the player why a menu entry opened nothing: a line, and a detail (a path) under it. */
    void showMenuMessage (const juce::String& message, const juce::String& detail);
    /** The standalone's main window holder, found among the desktop's windows; null in a plug-in. */
    static juce::TessikStandalonePluginHolder* findStandaloneHolder();
    /** Hands the standalone host's device manager, channel limits and input-mute value to the settings
        window's "Input"/"Output" page; nothing without a standalone window. */
    void setupStandaloneSettingWindow();
    /** The set-up above, tried once per editor and in the standalone only: an editor that finds no standalone
        window then has no device page to fill, and is not asked again. */
    void setUpStandaloneSettingsOnce();

    void connectButton (std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>& attachment,
                        juce::Button* button, juce::ParameterID id);
    void connectSlider (std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment,
                        juce::Slider* slider, juce::ParameterID id);

    // Practice-tool wiring run by initEditor.
    void setRecorderAccessibilityTexts();
    void addRecorderComponents();
    void addRecorderPopupWindow();
    /** Ends the running take (the stop button, or a take the disk stopped taking) and asks what to do with it. */
    void endTake();
    /** The stopped take's file is complete: the save popup says what went wrong, if anything, and may save it. */
    void takeFinished();
    /** The standalone app is quitting: a take the player has not decided about (running, or waiting in the save
        popup for a name) is ended and saved in the recording folder under the name the popup holds (the default
        one unless the player typed another), and done is told whether it was kept. While the disk still finishes
        its file, the editor says so. False, and done is not called, when there is no such take. */
    bool keepUndecidedTake (std::function<void (bool kept)> done);
    /** The standalone app's audio stopped with nothing to follow it (the device stopped, failed or was closed):
        a running take ends there and the save popup says so; no take starts until the audio runs again. */
    void audioStopped();
    /** The folder button's action: shows the recording folder in the desktop's file browser. */
    void openRecordingFolder();
    void addMetronomeComponents();
    void addMetronomePopupWindow();
    void setMetronomeAnimating (bool shouldAnimate);
    void showMetronomeNotesAndSound();
    void showMetronomeBeats();
    void addTunerComponents();
    void addTunerPopupWindow();

    //==============================================================================
    TessikProcessorBase& processor;
    juce::AudioProcessorValueTreeState& valueTreeState;
    const bool isStandalone;
    bool isAbletonLive = false;
    int baseWidth = 2430, baseHeight = 1740;
    float heightToWidthRatio = 0.5f;
    juce::Array<juce::Point<int>> supportedSizes;
    GuiStateListener::UpdateFunctions guiStateUpdateFunctions;
    GuiStateListener guiStateListener;
    HalcyraBackgroundVeil veil { false, false, 0.0f, 1.0f, 0.8f };
    juce::SharedResourcePointer<QVComponentNames> componentNames;
    RecordingManager recordingManager;
    RecordingPopupWindow recordingPopup;
    ConfirmDeleteRecordingPopupWindow confirmDeletePopup;
    UnidialInfoPopupWindow recordingNotStartedPopup { RecorderTexts::notStarted };
    /** Shown while a quit waits for the disk to finish the take it keeps; it has no button, the quit goes on. */
    UnidialInfoPopupWindow quitWaitsForTakePopup { RecorderTexts::finishingBeforeQuit };
    /** Watches a running take for a disk that stopped taking it, and a stopped one until its file is finished. */
    struct TakeWatch : juce::Timer
    {
        ~TakeWatch() override { stopTimer(); }
        void timerCallback() override { onTick(); }
        std::function<void()> onTick = [] {};
    } takeWatch;
    SVGToggleButton startRecordingButton { "StartRecording", "rec_svg", "rec_hover_svg" };
    SVGToggleButton stopRecordingButton { "StopRecording", "rec_hover_svg", "rec_hover_svg" };
    RecordingFolderButton recordingFolderButton;
    RecRedCircleIndicator recordingIndicator;
    MetronomeManager metronomeManager;
    /** Reads the display again when the window moves on the desktop (to another display), is resized (as a
        change of the desktop's scale does) or goes into another window, instead of polling between timer
        ticks. Later, on the message loop: a move during construction must not lay out a half-built editor. */
    struct DisplayWatch : juce::ComponentListener, juce::AsyncUpdater
    {
        explicit DisplayWatch (TessikEditorBase& editorToWatch);
        ~DisplayWatch() override;
        void componentParentHierarchyChanged (juce::Component&) override;
        void componentMovedOrResized (juce::Component&, bool, bool) override { triggerAsyncUpdate(); }
        void componentBeingDeleted (juce::Component&) override;
        void handleAsyncUpdate() override { editor.getDisplayDetailsUpdate(); }
        void followTopLevel();

        TessikEditorBase& editor;
        juce::Component* topLevel = nullptr;
    } displayWatch { *this };
    MetronomePopupWindow metronomePopup;
    MetronomeTrainerPopupWindow metronomeTrainerPopup;
    MetronomeAnimatedIconButton metronomeButton;
    juce::SharedResourcePointer<TunerComponentNames> tunerComponentNames;
    TunerButton tunerButton;
    TunerPopupWindow tunerPopup;
    bool standaloneSettingsSetUp = false;
    const bool hasGateSettings;
    const bool hasQualitySetting;
    QVBurgerDropDownMenu burgerMenu;
    /** Opening or closing the burger menu, by whatever path, decides whether the editor hears all presses. */
    struct MenuWatch : juce::ComponentListener
    {
        MenuWatch (TessikEditorBase& editorToTell, juce::Component& menuToWatch) : editor (editorToTell), menu (menuToWatch)
        {
            menu.addComponentListener (this);
        }
        ~MenuWatch() override { menu.removeComponentListener (this); }
        void componentVisibilityChanged (juce::Component&) override { editor.updatePressListening(); }

        TessikEditorBase& editor;
        juce::Component& menu;
    } burgerMenuWatch { *this, burgerMenu };
    QVAboutWindow aboutWindow;
    UnidialInfoPopupWindow menuMessagePopup { "" };
    QVTabbedSettingsWindow standaloneSettingsWindow;
    QVPreferencesWindow preferencesWindow;
    QVGateSettingsWindow gateSettingsWindow;
    std::shared_ptr<WebsiteNewsManager> websiteNewsManager;
    /** The maker's website behind the product page (a setting of the build; empty opens nothing). */
    juce::String websiteAddress;
    juce::Point<int> lastDisplaySize;
    int displayTickCounter = 0;
    bool isRetina = true;
    int bitmapWidth = 1;
    juce::SharedResourcePointer<QVFonts> fonts;
    float burgerMenuWidthFactor = 0.34336f;
    float burgerMenuHeightFactor = 1.0f;
    float burgerMenuTopFactor = 0.05f;
    bool burgerMenuTopAnchored = false;
    bool hadKeyboardFocus = false;
    bool listeningToAllPresses = false;
    int focusTickCounter = 0;
    int guiMode = 0;
    float popupMinimumWidth = 800.0f;
    float popupWidthMargin = 0.1f;

    /** Where the editor learns about the screen under it; the desktop's unless a test puts its own. */
    qv::DisplayFinder findDisplay = qv::findDesktopDisplay;

protected:
    void setBaseLambdas();
    void setupSettingsWindowLambdas();

private:
    /** A popup's width: as asked, at least the minimum, but never over the editor's kept share. */
    float popupWidth (float wanted) const;
    void centrePopup (FloatPrecisionPositioner& popup, float width, float height);
    void setMonoStatus (bool mono);
    void setUltraQualityStatus (bool high);
    void installOpenCloseCallbacks (QVPopupWindow& popup, GuiMode bit);
    /** The take to keep at quit is finished: saves it and tells the quit. */
    void saveTakeBeforeQuit();
    void showQuitWaitsForTake();

    // Finishes the quit that waits for the take, told whether the take was kept; empty while no quit waits.
    std::function<void (bool kept)> finishQuit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessikEditorBase)
};
