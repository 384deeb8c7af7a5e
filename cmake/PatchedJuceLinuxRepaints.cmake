# JUCE 7.0.5 paints a Linux window from a timer at the display's refresh rate (100 Hz where the display names
# none), one timer per window, and runs it for as long as the window exists: a window with nothing to paint
# still wakes the timer thread and the message thread a hundred times a second. The module juce_gui_basics is
# compiled from a copy in the build folder in which that timer stops once nothing is left to paint (no region
# waiting, no paint in flight, the paint buffer released three seconds after the last paint) and no
# vertical-blank listener is attached; the next repaint or change of the window's bounds starts it again.
# Configuring stops unless the installed JUCE has each piece of code this replaces exactly once.
set(_tonedial_gui_src "${_tonedial_juce_modules}/juce_gui_basics")
set(_tonedial_gui_copy "${CMAKE_BINARY_DIR}/juce_patched/juce_gui_basics")
set(_tonedial_windowing_file "native/juce_linux_Windowing.cpp")

tonedial_read_juce_source("${_tonedial_gui_src}/${_tonedial_windowing_file}" _tonedial_windowing_text)

set(_tonedial_windowing_repaint_old [=[
    void repaint (const Rectangle<int>& area) override
    {
        if (repainter != nullptr)
            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));
    }
]=])
set(_tonedial_windowing_repaint_new [=[
    void repaint (const Rectangle<int>& area) override
    {
        if (repainter != nullptr)
            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));

        // The painting timer sleeps while there is nothing to paint: a repaint wakes it.
        if (! vBlankManager.isTimerRunning())
            updateVBlankTimer();
    }
]=])

set(_tonedial_windowing_idle_old [=[
        void repaint (Rectangle<int> area)
        {
            regionsNeedingRepaint.add (area * peer.currentScaleFactor);
        }
]=])
set(_tonedial_windowing_idle_new [=[
        void repaint (Rectangle<int> area)
        {
            regionsNeedingRepaint.add (area * peer.currentScaleFactor);
        }

        // Nothing waits to be painted, no paint is in flight and the paint buffer has been let go.
        bool isIdle() const
        {
            return regionsNeedingRepaint.isEmpty() && image.isNull()
                   && XWindowSystem::getInstance()->getNumPaintsPendingForWindow (peer.windowH) == 0;
        }
]=])

set(_tonedial_windowing_vblank_old [=[
        if (repainter != nullptr)
            repainter->dispatchDeferredRepaints();
    }
]=])
set(_tonedial_windowing_vblank_new [=[
        if (repainter != nullptr)
            repainter->dispatchDeferredRepaints();

        if (vBlankListeners.isEmpty() && (repainter == nullptr || repainter->isIdle()))
            vBlankManager.stopTimer();
    }
]=])

foreach(_tonedial_part repaint idle vblank)
    tonedial_patch_juce_text(_tonedial_windowing_text "${_tonedial_windowing_${_tonedial_part}_old}" "${_tonedial_windowing_${_tonedial_part}_new}"
        FILE "${_tonedial_gui_src}/${_tonedial_windowing_file}"
        WHY "an idle window's painting timer stops"
        CHECK "Check whether this JUCE still paints Linux windows from an endless timer")
endforeach()

# JUCE learns the window manager's frame around a window once and keeps it: later changes of the frame's
# extents, which the window manager announces, are read only while none is known. A window shown maximised
# first (the app quit maximised) kept the maximised frame's extents (openbox's has no border) after it was
# restored, and JUCE places a window by its client's position less that frame: every later change of its
# bounds (the app settling its size) moved it by the difference, a pixel or two right and down. In the copy the
# extents are read again whenever they may have changed.
set(_tonedial_windowing_frame_old [=[
        else if (! windowBorder
                 || ((*windowBorder).getTopAndBottom() == 0 && (*windowBorder).getLeftAndRight() == 0))
        {
            windowBorder = [&]()
            {
                if (auto unscaledBorderSize = XWindowSystem::getInstance()->getBorderSize (windowH))
                    return OptionalBorderSize { (*unscaledBorderSize).multipliedBy (1.0 / currentScaleFactor) };

                return OptionalBorderSize {};
            }();
        }
]=])
set(_tonedial_windowing_frame_new [=[
        else if (auto unscaledBorderSize = XWindowSystem::getInstance()->getBorderSize (windowH))
        {
            // The frame as the window manager has it now, not as it was first announced.
            windowBorder = OptionalBorderSize { (*unscaledBorderSize).multipliedBy (1.0 / currentScaleFactor) };
        }
]=])
tonedial_patch_juce_text(_tonedial_windowing_text "${_tonedial_windowing_frame_old}" "${_tonedial_windowing_frame_new}"
    FILE "${_tonedial_gui_src}/${_tonedial_windowing_file}"
    WHY "a window restored from maximised is placed by its present frame"
    CHECK "Check whether this JUCE still keeps the first frame extents it learns for a window")

# JUCE keeps a window's bounds in its own pixels and, at every change of them, sends the window to those
# converted to the server's. A change of size alone thus moved the window wherever JUCE's pixels do not name its
# place exactly: on a display scaled by 2, a window whose frame has an odd border (openbox's is one pixel wide)
# jumped two of the server's pixels sideways each time the app settled on a size. In the copy a change of size
# alone asks for the place the frame has, as the X server has it.
set(_tonedial_windowing_place_old [=[
    void forceSetBounds (const Rectangle<int>& correctedNewBounds, bool isNowFullScreen)
    {
        bounds = correctedNewBounds;

        updateScaleFactorFromNewBounds (bounds, false);

        auto physicalBounds = parentWindow == 0 ? Desktop::getInstance().getDisplays().logicalToPhysical (bounds)
                                                : bounds * currentScaleFactor;
]=])
set(_tonedial_windowing_place_new [=[
    // For a change of size alone: the place to ask for so that the frame stays where the X server has it.
    // XWindowSystem::setBounds takes the frame as JUCE knows it off the place it is given, and the window
    // manager puts the frame there. Nothing while the server's place is not JUCE's (a move not yet carried out).
    std::optional<Point<int>> physicalPlaceKept (Rectangle<int> physicalBounds) const
    {
        if (parentWindow != 0 || windowH == 0)
            return {};

        auto* windowSystem = XWindowSystem::getInstance();
        const auto client = windowSystem->getWindowBounds (windowH, parentWindow).getPosition();
        const auto& displays = Desktop::getInstance().getDisplays();

        if (displays.physicalToLogical (physicalBounds.withPosition (client)).getPosition() != bounds.getPosition())
            return {};

        const auto announced = windowSystem->getBorderSize (windowH);
        const auto actual = announced ? *announced : BorderSize<int>();
        const auto known = windowBorder ? windowBorder->multipliedBy (currentScaleFactor) : BorderSize<int>();
        return client - Point<int> (actual.getLeft(), actual.getTop()) + Point<int> (known.getLeft(), known.getTop());
    }

    void forceSetBounds (const Rectangle<int>& correctedNewBounds, bool isNowFullScreen)
    {
        const auto sizeAlone = correctedNewBounds.getPosition() == bounds.getPosition() && ! isNowFullScreen && ! fullScreen;
        bounds = correctedNewBounds;

        updateScaleFactorFromNewBounds (bounds, false);

        auto physicalBounds = parentWindow == 0 ? Desktop::getInstance().getDisplays().logicalToPhysical (bounds)
                                                : bounds * currentScaleFactor;

        if (sizeAlone)
            if (const auto kept = physicalPlaceKept (physicalBounds))
                physicalBounds.setPosition (*kept);
]=])
tonedial_patch_juce_text(_tonedial_windowing_text "${_tonedial_windowing_place_old}" "${_tonedial_windowing_place_new}"
    FILE "${_tonedial_gui_src}/${_tonedial_windowing_file}"
    WHY "a change of a window's size alone leaves it where it is"
    CHECK "Check whether this JUCE still places a resized Linux window by its position in JUCE's own pixels")

# A text field keeps a JUCE timer and a global mouse listener for its whole life, focused or not: its caret
# blinks on a timer that never stops (hidden while the field has no focus, but still ticking), and the
# listener, which only remembers whether the last press was in the field, makes JUCE poll the pointer ten
# times a second. The app's save-a-take popup holds such a field from the start, hidden. In the copy the caret's
# timer stops once its field has lost the keyboard focus (a focus gain moves the caret, which starts it
# again), and the field listens to presses only while it has the focus.
set(_tonedial_caret_file "keyboard/juce_CaretComponent.cpp")
set(_tonedial_caret_blink_old [=[
void CaretComponent::timerCallback()
{
    setVisible (shouldBeShown() && ! isVisible());
}
]=])
set(_tonedial_caret_blink_new [=[
void CaretComponent::timerCallback()
{
    if (owner != nullptr && ! owner->hasKeyboardFocus (false))
    {
        setVisible (false);
        stopTimer();
        return;
    }

    setVisible (shouldBeShown() && ! isVisible());
}
]=])
set(_tonedial_texteditor_file "widgets/juce_TextEditor.cpp")
set(_tonedial_texteditor_construct_old [=[
    setWantsKeyboardFocus (true);
    recreateCaret();
}
]=])
set(_tonedial_texteditor_construct_new [=[
    setWantsKeyboardFocus (true);
    recreateCaret();

    // Presses are listened to only while the editor has the focus (focusGained, focusLost).
    Desktop::getInstance().removeGlobalMouseListener ((MouseListener*) &globalMouseListener);
}
]=])
set(_tonedial_texteditor_gained_old [=[
void TextEditor::focusGained (FocusChangeType cause)
{
    newTransaction();
]=])
set(_tonedial_texteditor_gained_new [=[
void TextEditor::focusGained (FocusChangeType cause)
{
    Desktop::getInstance().addGlobalMouseListener ((MouseListener*) &globalMouseListener);
    newTransaction();
]=])
set(_tonedial_texteditor_lost_old [=[
void TextEditor::focusLost (FocusChangeType)
{
    newTransaction();
]=])
set(_tonedial_texteditor_lost_new [=[
void TextEditor::focusLost (FocusChangeType)
{
    Desktop::getInstance().removeGlobalMouseListener ((MouseListener*) &globalMouseListener);
    newTransaction();
]=])

foreach(_tonedial_file caret texteditor)
    tonedial_read_juce_source("${_tonedial_gui_src}/${_tonedial_${_tonedial_file}_file}" _tonedial_text)
    if(_tonedial_file STREQUAL "caret")
        set(_tonedial_parts blink)
    else()
        set(_tonedial_parts construct gained lost)
    endif()
    foreach(_tonedial_part ${_tonedial_parts})
        tonedial_patch_juce_text(_tonedial_text "${_tonedial_${_tonedial_file}_${_tonedial_part}_old}" "${_tonedial_${_tonedial_file}_${_tonedial_part}_new}"
            FILE "${_tonedial_gui_src}/${_tonedial_${_tonedial_file}_file}"
            WHY "an unfocused text field keeps no timer"
            CHECK "Check whether this JUCE still blinks carets and listens to presses for unfocused text fields")
    endforeach()
    set(_tonedial_${_tonedial_file}_text "${_tonedial_text}")
endforeach()

# Where DISPLAY is not set, JUCE opens the display :0 all the same, and a plug-in does so as soon as it is
# loaded (its message thread starts the window system). A headless render (a host's export, a render farm,
# CI) thus takes hold of whatever X server is at :0, and dies with it ("X connection to :0.0 broken"). In the
# copy a plug-in without DISPLAY opens no display at all, as Xlib itself would not: the window system is then
# unavailable, as without any X server. An app, whose user started it to see a window, still tries :0.
set(_tonedial_xwindows_file "native/x11/juce_linux_XWindowSystem.cpp")
tonedial_read_juce_source("${_tonedial_gui_src}/${_tonedial_xwindows_file}" _tonedial_xwindows_text)

set(_tonedial_xwindows_display_old [=[
    String displayName (getenv ("DISPLAY"));

    if (displayName.isEmpty())
        displayName = ":0.0";
]=])
set(_tonedial_xwindows_display_new [=[
    String displayName (getenv ("DISPLAY"));

    if (displayName.isEmpty())
    {
        if (! JUCEApplicationBase::isStandaloneApp())
            return false;

        displayName = ":0.0";
    }
]=])

tonedial_patch_juce_text(_tonedial_xwindows_text "${_tonedial_xwindows_display_old}" "${_tonedial_xwindows_display_new}"
    FILE "${_tonedial_gui_src}/${_tonedial_xwindows_file}"
    WHY "a plug-in without DISPLAY takes no X server"
    CHECK "Check whether this JUCE still opens the display :0 where DISPLAY is not set")

# JUCE looks up the window manager's atoms (WM_PROTOCOLS, WM_STATE, ...) only if they exist, and on an X server
# where no window manager runs they do not: JUCE then set properties through the atom None when it opened a
# window, which the server refuses with BadAtom, and Xlib's default error handler ends the process. A plug-in
# does not install an error handler of its own (the host's is the process's), so a host that set none died when
# the editor attached. In the copy no property is set or read through an atom that does not exist.
set(_tonedial_xwindows_change_old [=[
void XWindowSystem::xchangeProperty (::Window windowH, Atom property, Atom type, int format, const void* data, int numElements) const
{
    jassert (windowH != 0);
]=])
set(_tonedial_xwindows_change_new [=[
void XWindowSystem::xchangeProperty (::Window windowH, Atom property, Atom type, int format, const void* data, int numElements) const
{
    jassert (windowH != 0);

    // An atom looked up only if it exists is None where no window manager has created it: no property can be
    // set through it, and the request would end a host that leaves X errors to Xlib.
    if (property == None || type == None)
        return;
]=])
set(_tonedial_xwindows_get_old [=[
                                                    long offset, long length, bool shouldDelete, Atom requestedType)
{
    success = ]=])
set(_tonedial_xwindows_get_new [=[
                                                    long offset, long length, bool shouldDelete, Atom requestedType)
{
    // No property is named by an atom that does not exist on this server (see xchangeProperty).
    if (atom == None)
        return;

    success = ]=])

foreach(_tonedial_part change get)
    tonedial_patch_juce_text(_tonedial_xwindows_text "${_tonedial_xwindows_${_tonedial_part}_old}" "${_tonedial_xwindows_${_tonedial_part}_new}"
        FILE "${_tonedial_gui_src}/${_tonedial_xwindows_file}"
        WHY "no window property is set or read through an atom that does not exist"
        CHECK "Check whether this JUCE still sets window properties through the atoms it looks up only if they exist")
endforeach()

# JUCE writes a window's size hints (WM_NORMAL_HINTS) in two places that each drop what the other wrote: setBounds
# writes the place and size it gives the window (flagged as the program's own, USPosition and USSize) without the
# size limits, and updateConstraints writes the limits without the place. Whichever came last before the window
# was shown decided whether the window manager took the window's place as the program's or placed it by rules of
# its own (openbox then puts it where it finds room): on a busy machine the app's window came up now at its
# stored place, now where openbox put it. In the copy both write one set of hints, the place and size the window
# has with its limits.
set(_tonedial_xwindows_hints_bounds_old [=[
        updateConstraints (windowH, *peer);

        XWindowSystemUtilities::ScopedXLock xLock;

        if (auto hints = makeXFreePtr (X11Symbols::getInstance()->xAllocSizeHints()))
        {
            hints->flags  = USSize | USPosition;
            hints->x      = newBounds.getX();
            hints->y      = newBounds.getY();
            hints->width  = newBounds.getWidth();
            hints->height = newBounds.getHeight();
            X11Symbols::getInstance()->xSetWMNormalHints (display, windowH, hints.get());
        }
]=])
set(_tonedial_xwindows_hints_bounds_new [=[
        XWindowSystemUtilities::ScopedXLock xLock;
]=])
set(_tonedial_xwindows_hints_moved_old [=[
                                                      (unsigned int) newBounds.getHeight());
    }
}

void XWindowSystem::updateConstraints (::Window windowH) const
]=])
set(_tonedial_xwindows_hints_moved_new [=[
                                                      (unsigned int) newBounds.getHeight());

        // The place and size just given go into the hints with the limits, in one write.
        updateConstraints (windowH, *peer);
    }
}

void XWindowSystem::updateConstraints (::Window windowH) const
]=])
set(_tonedial_xwindows_hints_limits_old [=[
            hints->flags = PMinSize | PMaxSize;
        }

        X11Symbols::getInstance()->xSetWMNormalHints (display, windowH, hints.get());
]=])
set(_tonedial_xwindows_hints_limits_new [=[
            hints->flags = PMinSize | PMaxSize;
        }

        // Beside the limits, the place and size the window has, as the program's own: a window manager places a
        // new window where the program put it only while its hints say so.
        ::Window root = 0, child = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, borderWidth = 0, depth = 0;

        if (X11Symbols::getInstance()->xGetGeometry (display, (::Drawable) windowH, &root, &x, &y, &width, &height, &borderWidth, &depth))
        {
            X11Symbols::getInstance()->xTranslateCoordinates (display, windowH, root, 0, 0, &x, &y, &child);
            hints->flags |= USPosition | USSize;
            hints->x = x;
            hints->y = y;
            hints->width = (int) width;
            hints->height = (int) height;
        }

        X11Symbols::getInstance()->xSetWMNormalHints (display, windowH, hints.get());
]=])

foreach(_tonedial_part hints_bounds hints_moved hints_limits)
    tonedial_patch_juce_text(_tonedial_xwindows_text "${_tonedial_xwindows_${_tonedial_part}_old}" "${_tonedial_xwindows_${_tonedial_part}_new}"
        FILE "${_tonedial_gui_src}/${_tonedial_xwindows_file}"
        WHY "a window's size hints keep its place beside its size limits"
        CHECK "Check whether this JUCE still writes a window's place and its size limits as separate size hints")
endforeach()

# JUCE chooses the display's scale from the desktop's settings manager (XSETTINGS, Gdk/WindowScalingFactor), read
# once when it opens the display; without one it asks dconf (Ubuntu's per-monitor scale) and gsettings (GNOME's
# scaling-factor) as programs of their own, and failing those takes the monitor's dpi divided by 96. It waited
# 200 ms for each program's answer: on a busy machine an answer that came later was taken for none, and a start
# on a display at 192 dpi without a settings manager came up now at a scale of 1 (gsettings says 0, taken for 1),
# now at 2 (the dpi's). In the copy the answer is waited for, as long as a program that hangs may take.
set(_tonedial_xwindows_scale_wait_old [=[
    static double getDisplayScale (const String& name, double dpi)
    {
]=])
set(_tonedial_xwindows_scale_wait_new [=[
    // What the desktop's settings programs answer is the desktop's setting however long they take; only one that
    // hangs is given up on.
    static constexpr int settingsProgramAnswerMs = 10000;

    static double getDisplayScale (const String& name, double dpi)
    {
]=])
set(_tonedial_xwindows_scale_dconf_old [=[
                if (dconf.waitForProcessToFinish (200))
]=])
set(_tonedial_xwindows_scale_dconf_new [=[
                if (dconf.waitForProcessToFinish (settingsProgramAnswerMs))
]=])
set(_tonedial_xwindows_scale_gsettings_old [=[
                && gsettings.start ("/usr/bin/gsettings get org.gnome.desktop.interface scaling-factor", ChildProcess::wantStdOut))
            {
                if (gsettings.waitForProcessToFinish (200))
]=])
set(_tonedial_xwindows_scale_gsettings_new [=[
                && gsettings.start ("/usr/bin/gsettings get org.gnome.desktop.interface scaling-factor", ChildProcess::wantStdOut))
            {
                if (gsettings.waitForProcessToFinish (settingsProgramAnswerMs))
]=])

foreach(_tonedial_part scale_wait scale_dconf scale_gsettings)
    tonedial_patch_juce_text(_tonedial_xwindows_text "${_tonedial_xwindows_${_tonedial_part}_old}" "${_tonedial_xwindows_${_tonedial_part}_new}"
        FILE "${_tonedial_gui_src}/${_tonedial_xwindows_file}"
        WHY "the display's scale does not depend on how fast the desktop's settings programs answer"
        CHECK "Check whether this JUCE still gives dconf and gsettings 200 ms to say the display's scale")
endforeach()

# Xlib reads everything the X server has sent whenever a call waits for a reply, and keeps the events among it in
# a queue of its own. JUCE's message loop waits for the connection to have something to read; an event that a
# call elsewhere (a timer asking where the pointer is, a window brought to the front) has read into that queue
# leaves nothing to read there, and waits until the server sends something else. A click taken so, right after a
# choice in one of the audio settings' drop-downs, was handled only at the next click: two menus opened at once,
# and the click meant for one of them closed both. In the copy, after every request Xlib makes, events left in
# its queue are handed to the window system at once, through a message of their own.
set(_tonedial_xwindows_queued_helper_old [=[
bool XWindowSystem::initialiseXDisplay()
{
]=])
set(_tonedial_xwindows_queued_helper_new [=[
namespace XEventsReadAhead
{
    using AfterFunction = int (*) (::Display*);
    using SetAfterFunction = AfterFunction (*) (::Display*, AfterFunction);

    static std::function<void()> dispatchEvents;     // message thread
    static bool dispatching = false;                 // message thread
    static std::atomic<bool> dispatchPosted { false };
    static AfterFunction previousAfterFunction = nullptr;

    static SetAfterFunction findSetAfterFunction()
    {
        static DynamicLibrary xlib;
        if (xlib.getNativeHandle() == nullptr)
            xlib.open ("libX11.so.6");
        return reinterpret_cast<SetAfterFunction> (xlib.getFunction ("XSetAfterFunction"));
    }

    // Called by Xlib after each request it sends (outside its display lock), on the thread that sent it.
    static int afterRequest (::Display* d)
    {
        const auto onMessageThread = MessageManager::existsAndIsCurrentThread();

        // A dispatch under way takes what is queued; otherwise the queued events get one of their own.
        if (QLength (d) > 0 && ! (onMessageThread && dispatching) && ! dispatchPosted.exchange (true))
            MessageManager::callAsync ([]
            {
                dispatchPosted = false;
                if (dispatchEvents != nullptr)
                    dispatchEvents();
            });

        return previousAfterFunction != nullptr ? previousAfterFunction (d) : 0;
    }

    static void start (::Display* d, std::function<void()> dispatch)
    {
        dispatchEvents = std::move (dispatch);
        if (auto setAfterFunction = findSetAfterFunction())
        {
            XWindowSystemUtilities::ScopedXLock xLock;
            previousAfterFunction = setAfterFunction (d, afterRequest);
        }
    }

    static void stop (::Display* d)
    {
        if (auto setAfterFunction = findSetAfterFunction(); setAfterFunction != nullptr && dispatchEvents != nullptr)
        {
            XWindowSystemUtilities::ScopedXLock xLock;
            setAfterFunction (d, previousAfterFunction);
        }
        dispatchEvents = nullptr;
    }
}

bool XWindowSystem::initialiseXDisplay()
{
]=])

set(_tonedial_xwindows_queued_register_old [=[
    // Setup input event handler
    LinuxEventLoop::registerFdCallback (X11Symbols::getInstance()->xConnectionNumber (display),
                                        [this] (int)
                                        {
                                            do
                                            {
]=])
set(_tonedial_xwindows_queued_register_new [=[
    // Setup input event handler
    auto dispatchEvents = [this]
                                        {
                                            const ScopedValueSetter<bool> dispatching (XEventsReadAhead::dispatching, true);

                                            do
                                            {
]=])

set(_tonedial_xwindows_queued_registered_old [=[
                                            } while (display != nullptr);
                                        });

    return true;
}
]=])
set(_tonedial_xwindows_queued_registered_new [=[
                                            } while (display != nullptr);
                                        };

    LinuxEventLoop::registerFdCallback (X11Symbols::getInstance()->xConnectionNumber (display),
                                        [dispatchEvents] (int) { dispatchEvents(); });
    XEventsReadAhead::start (display, dispatchEvents);

    return true;
}
]=])

set(_tonedial_xwindows_queued_stop_old [=[
        LinuxEventLoop::unregisterFdCallback (X11Symbols::getInstance()->xConnectionNumber (display));
]=])
set(_tonedial_xwindows_queued_stop_new [=[
        XEventsReadAhead::stop (display);
        LinuxEventLoop::unregisterFdCallback (X11Symbols::getInstance()->xConnectionNumber (display));
]=])

foreach(_tonedial_part queued_helper queued_register queued_registered queued_stop)
    tonedial_patch_juce_text(_tonedial_xwindows_text "${_tonedial_xwindows_${_tonedial_part}_old}" "${_tonedial_xwindows_${_tonedial_part}_new}"
        FILE "${_tonedial_gui_src}/${_tonedial_xwindows_file}"
        WHY "events that Xlib read ahead are handled at once"
        CHECK "Check whether this JUCE still waits only on the X connection for events")
endforeach()

# Timestamps are kept, so unchanged files are not copied again; a patched file is written only when its
# patched text changes.
file(COPY "${_tonedial_gui_src}" DESTINATION "${CMAKE_BINARY_DIR}/juce_patched"
    PATTERN "juce_linux_Windowing.cpp" EXCLUDE
    PATTERN "juce_CaretComponent.cpp" EXCLUDE
    PATTERN "juce_TextEditor.cpp" EXCLUDE
    PATTERN "juce_linux_XWindowSystem.cpp" EXCLUDE)
tonedial_write_patched_juce_source("${_tonedial_windowing_text}" "${_tonedial_gui_copy}/${_tonedial_windowing_file}")
tonedial_write_patched_juce_source("${_tonedial_caret_text}" "${_tonedial_gui_copy}/${_tonedial_caret_file}")
tonedial_write_patched_juce_source("${_tonedial_texteditor_text}" "${_tonedial_gui_copy}/${_tonedial_texteditor_file}")
tonedial_write_patched_juce_source("${_tonedial_xwindows_text}" "${_tonedial_gui_copy}/${_tonedial_xwindows_file}")

tonedial_compile_juce_module_from_copy(juce_gui_basics "${_tonedial_gui_src}" "${_tonedial_gui_copy}")
