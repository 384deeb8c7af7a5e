#pragma once

#include "TessikStandalonePluginHolder.h"

namespace juce
{
/** The application's main window: owns the plug-in holder, shows the processor's editor with a banner above
    it while the input is muted, offers the options menu and remembers its position. The editor finds this
    window among the desktop's components to reach the holder. */
class TessikStandaloneFilterWindow : public DocumentWindow,
                                     public Button::Listener
{
public:
    using PluginInOuts = TessikStandalonePluginHolder::PluginInOuts;

    TessikStandaloneFilterWindow (const String& title,
                                  Colour backgroundColour,
                                  PropertySet* settingsToUse,
                                  bool takeOwnershipOfSettings,
                                  const String& preferredDefaultDeviceName,
                                  const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions,
                                  const Array<PluginInOuts>& allowedLayouts,
                                  bool autoOpenMidiInputs);
    ~TessikStandaloneFilterWindow() override;

    void resized() override;
    void moved() override;
    void parentHierarchyChanged() override;
    void visibilityChanged() override;
    void closeButtonPressed() override;
    void buttonClicked (Button*) override;

    /** Where the window's frame (the window manager's title bar and borders, when it has them) starts on the
        screen, in the X server's own pixels: what "windowScreenX" and "windowScreenY" hold. They name every
        place on the screen whatever the app's scale, so a start at another scale finds the window where it
        was. */
    Point<int> getPhysicalFramePosition() const;

    /** Whether the window manager holds the window maximised. */
    bool isMaximised() const;

    /** The frame position that puts a frame of this size wholly inside the user area of the display it
        overlaps most, or of the nearest one when it overlaps none; unchanged when it fits already. A frame
        larger than the area keeps its top-left corner (and with it the title bar) inside. All in one kind of
        pixels, the app's or the X server's. */
    static Point<int> positionOnScreen (Rectangle<int> frame, const Array<Rectangle<int>>& userAreas);

    virtual TessikStandalonePluginHolder* getPluginHolder() { return holder.get(); }

    static void menuCallback (int result, TessikStandaloneFilterWindow* window);
    void handleMenuResult (int result);

    /** Replaces the processor and its editor by fresh ones at their defaults; the device setup, the mute
        choice and the window position stay. */
    void resetToDefaultState();

    /** The window's content: the editor, with the input-muted banner above it. */
    class MainContentComponent : public Component,
                                 public Value::Listener,
                                 public Button::Listener,
                                 public ComponentListener
    {
    public:
        explicit MainContentComponent (TessikStandaloneFilterWindow& owner);
        ~MainContentComponent() override;

        void inputMutedChanged (bool muted);
        void valueChanged (Value&) override;
        void buttonClicked (Button*) override;
        void componentMovedOrResized (Component&, bool wasMoved, bool wasResized) override;
        void paint (Graphics&) override;
        void resized() override;

        /** The banner: the mute message and a "Settings" button that opens the editor's audio settings. */
        class NotificationArea : public Component
        {
        public:
            explicit NotificationArea (Button::Listener* settingsListener);
            void paint (Graphics&) override;
            void resized() override;

            bool showsWarning = true;
            Label label { "notification", "Input muted to avoid feedback loop" };
            TextButton settingsButton { "Settings" };
        };

        TessikStandaloneFilterWindow& window;
        NotificationArea notificationArea { this };
        std::unique_ptr<AudioProcessorEditor> editor;
        bool notificationReady = false;

    private:
        int bannerHeight (bool shown) const;
        void applyResizeLimits (int banner);
        void centreEditorIn (Rectangle<int> area);

        // This component's last size at which the editor was offered more room than it took (it snaps to its
        // sizes and keeps within the screen): a maximised window, which the window manager keeps at the
        // screen's size however often the content asks it to shrink. Offering it again would make the editor
        // answer with the same smaller size and ask the window to shrink once more, without end.
        Rectangle<int> areaTheEditorDeclined;
        // Counts layouts: the editor's answer to a new size can lay this component out again from inside one.
        int layoutPasses = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
    };

    TextButton optionsButton { "Options" };
    std::unique_ptr<TessikStandalonePluginHolder> holder;

private:
    void showNewContent();
    void keepFrameOnScreen();
    // What the app says of a frame it placed or moves: its size and place, where it belongs and within which
    // areas. Said on the standard error (Logger::outputDebugString), since the processor's logger swallows every
    // line for hosts' sake and would keep it from anyone looking into a window that came back elsewhere.
    String describePlacement (Rectangle<int> frame, Point<int> current, Point<int> wanted, const Array<Rectangle<int>>& areas) const;
    void rememberNormalBounds();
    void storeWindowState (PropertySet& props);

    // The frame's position (in the X server's pixels) and the editor's width the last time the window was not
    // maximised: what restoring it gives back. Quitting maximised stores them, so the next start comes back
    // maximised over them.
    Point<int> normalFramePosition;
    int normalEditorWidth = 0;
    // Set when the last session ended maximised: each new native window is made maximised until one shows.
    bool maximiseWhenShown = false;

    // The frame's size is known only once the window manager has framed the window: the position is checked
    // once more when the window shows.
    bool frameCheckPending = true;
    // Where the frame was asked to go at construction, in the X server's pixels.
    Point<int> requestedFramePosition;
    // The moves asked for since the window showed, where the frame was at the last one, and how often the
    // place was checked since.
    int frameMoveRequests = 0, checksSinceMoveRequest = 0;
    Point<int> frameBeforeMoveRequest;
    static constexpr int maxFrameMoveRequests = 3, checksToAwaitAMove = 20;

    // The window shows when the window manager has placed it, which JUCE is not told of as such (nothing need
    // move then): the check is made on a watch until it is done.
    struct FrameWatch : public Timer
    {
        std::function<void()> onTick;
        void timerCallback() override;
    };
    FrameWatch frameWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessikStandaloneFilterWindow)
};
} // namespace juce
