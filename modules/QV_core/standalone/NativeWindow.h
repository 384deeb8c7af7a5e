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

/** How far the native top-level window lies inside the window manager's frame around it (left and top), as
    the X server has it now: the frame's extents that JUCE keeps are announced after a change and may be the
    old frame's for a while. 0, 0 without a frame. False where there is no X11 display or no such window. */
bool findNativeFrameOffset (void* nativeHandle, int& left, int& top);

/** Asks for the native top-level window to be maximised: before it is first shown the window manager takes
    it on maximised, keeping the size and place it was created with for when it is restored; once shown, the
    window manager is asked. Returns false where there is no X11 display or no such window. */
bool maximiseNativeWindow (void* nativeHandle);
} // namespace qv
