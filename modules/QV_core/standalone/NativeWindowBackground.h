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
} // namespace qv
