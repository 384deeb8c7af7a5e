#pragma once

// Resizing of 8-bit interleaved pictures with a separable Lanczos-3 filter: the interface's
// pictures are drawn on a large design canvas and shown smaller, and a plain bilinear scale
// aliases their fine detail. Colours are filtered as stored; pictures with alpha must hold
// premultiplied colours (as JUCE's ARGB images do), so transparent pixels pull no colour in and
// a shape on transparency gets no dark fringe. Edges are clamped: pixels beyond the border
// repeat the border pixel. Downscaling widens the kernel by 1/scale to filter out what the
// smaller grid cannot hold.

#include <cstdint>

namespace tlanczos
{
/** One side of a picture scaled by `scale`: truncated toward zero, and at least 1 pixel, so that a
    tiny picture at a tiny scale still has a picture (for sides of 1 or more and scales above 0). */
int scaledSize (int size, double scale) noexcept;

/** Where a picture's pixels are: `lineStride` bytes from one row to the next, `channels` bytes
    per pixel. */
struct ConstPicture
{
    const std::uint8_t* data = nullptr;
    int width = 0, height = 0, lineStride = 0;
};

struct Picture
{
    std::uint8_t* data = nullptr;
    int width = 0, height = 0, lineStride = 0;
};

/** The pixel layout shared by source and destination: 1 to 4 channels, and the index of the
    alpha channel within a pixel, or -1 when there is none. With alpha, a pixel whose alpha rings
    above full has its colours scaled down with it (its unpremultiplied colour kept), and every
    colour channel is limited to the pixel's alpha so it stays valid premultiplied colour. */
struct Layout
{
    int channels = 4;
    int alphaIndex = 3;
};

/** Fills `destination` with `source` resampled to the destination's size. Both sizes must be at
    least 1 x 1 and the two pictures must not overlap. Every output value is the filtered value
    rounded to the nearest level and limited to 0..255 (the kernel's negative lobes overshoot at
    sharp edges). Regions of all-zero pixels (transparent margins) cost next to nothing. */
void resize (ConstPicture source, Picture destination, Layout layout);

/** A picture standing at (`x`, `y`) of a larger canvas that is all zero (transparent) around it, such as a
    lamp laid on a transparent copy of the whole face: only the picture's own pixels need to be kept. */
struct PlacedPicture
{
    ConstPicture picture;
    int x = 0, y = 0;
    int canvasWidth = 0, canvasHeight = 0;
};

/** A rectangle of output pixels, [x, x + width) x [y, y + height). */
struct Area
{
    int x = 0, y = 0, width = 0, height = 0;
    bool isEmpty() const noexcept { return width <= 0 || height <= 0; }
};

/** The output pixels that resizing the whole canvas to `outputWidth` x `outputHeight` can make other than
    zero: those whose filter reaches the placed picture's non-zero pixels. Empty when there are none. */
Area footprint (const PlacedPicture& source, int outputWidth, int outputHeight, Layout layout);

/** Fills `destination` with the pixels from (`x`, `y`) on of the whole canvas resized to `outputWidth` x
    `outputHeight`: every pixel equal, bit for bit, to the one resize() would give there for the whole
    canvas, without the canvas ever being made. */
void resizeArea (const PlacedPicture& source, int outputWidth, int outputHeight, Picture destination, int x, int y, Layout layout);
} // namespace tlanczos
