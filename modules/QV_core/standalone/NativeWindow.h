#pragma once

#include <cstdint>

namespace qv
{
/** Gives a native top-level window (an X11 window id, as a peer's native handle) a background of this colour
    and keeps its old picture where it stays when the window grows. Until the application has drawn the new
    size, the part a window manager adds then shows that colour instead of whatever lay beneath (white under
    many window managers). Returns false where there is no X11 display or library; the window then looks as
    before. */
bool setNativeWindowBackground (void* nativeHandle, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

/** Whether the window manager holds the native top-level window maximised (EWMH: maximised both ways in its
    _NET_WM_STATE). JUCE does not know: it sees only the new size. False where there is no X11 display. */
bool isNativeWindowMaximised (void* nativeHandle);

/** Where the native top-level window and the window manager's frame around it (their top-left corners) lie
    on the screen and the frame's size, as the X server has them now, in the server's own pixels: the frame's
    extents that JUCE keeps are announced after a change and may be the old frame's for a while, and on a scaled
    display they are rounded to JUCE's pixels. Without a frame the frame is the window itself. */
struct NativeFrame
{
    int windowX = 0, windowY = 0, frameX = 0, frameY = 0, frameWidth = 0, frameHeight = 0;
    // Shown on the screen, its frame too: a window manager shows the frame once it has placed it, and moves it
    // afterwards only when asked.
    bool viewable = false;
};

/** False where there is no X11 display or no such window. */
bool findNativeFrame (void* nativeHandle, NativeFrame& frame);

/** Asks the window manager to put the frame around the native top-level window with its top-left corner at
    (x, y), in the X server's own pixels, which on a scaled display name places JUCE's pixels cannot. False
    where there is no X11 display or no such window. */
bool moveNativeFrameTo (void* nativeHandle, int x, int y);

/** Asks for the native top-level window to be maximised: before it is first shown the window manager takes
    it on maximised, keeping the size and place it was created with for when it is restored; once shown, the
    window manager is asked. Returns false where there is no X11 display or no such window. */
bool maximiseNativeWindow (void* nativeHandle);
} // namespace qv
