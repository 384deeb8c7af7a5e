#pragma once

#include <JuceHeader.h>

#include <functional>

namespace qv
{
/** Pictures whose pixels live in a memory mapping of their own, given back to the system the moment the
    last reference goes. The window's film strips and their scaled copies, a quarter of a gigabyte in a
    thousand pictures, are made on worker threads: from the heap, once freed they stay resident in the
    workers' allocator arenas, which keep a free top below a trim threshold that freed large pictures
    raise (and malloc_trim leaves alone); the full-canvas pictures would stay in the main arena between
    longer-lived blocks. Mapped, nothing of them outlives the image cache, with no trimming of the
    host's heap. Drawn and read like software images. */
class MappedImageType : public juce::ImageType
{
public:
    juce::ImagePixelData::Ptr create (juce::Image::PixelFormat, int width, int height, bool clearImage) const override;
    int getTypeID() const override;
};

/** The picture with its pixels in a mapping of their own: itself when they already are, else a copy. */
juce::Image toMappedImage (const juce::Image& image);

/** Where a picture stands on a larger canvas that is transparent everywhere else. The face's lamps and
    reflections are each laid over the whole face; kept as a whole canvas, each would hold 17 MB of mostly
    transparent pixels, and so would every display-scaled copy. Kept as a piece, only its own pixels. */
struct CanvasPlacement
{
    juce::Point<int> position;
    int canvasWidth = 0, canvasHeight = 0;

    bool isValid() const noexcept { return canvasWidth > 0 && canvasHeight > 0; }
};

/** A cleared mapped picture of width x height that stands at `placement` on its canvas. Copies of the
    picture (juce::Image shares its pixels) and clones keep the placement. */
juce::Image makeCanvasPiece (juce::Image::PixelFormat format, int width, int height, CanvasPlacement placement);

/** The placement a picture was made with; an invalid one for a picture that is its whole canvas. */
CanvasPlacement canvasPlacementOf (const juce::Image& image);

/** The part `area` of a transparent ARGB canvas of canvasWidth x canvasHeight, drawn by `draw` in the
    canvas's own coordinates: the same pixels as drawing on the whole canvas and cutting `area` out (the
    drawing is only moved by whole pixels), without the canvas. Whatever is drawn outside `area` is lost. */
juce::Image drawCanvasPiece (int canvasWidth, int canvasHeight, juce::Rectangle<int> area, const std::function<void (juce::Graphics&)>& draw);

/** `area` of the canvas, scaled with it into `bounds` (the rectangle the whole canvas is drawn into). */
juce::Rectangle<float> pieceBoundsWithin (CanvasPlacement placement, juce::Rectangle<int> pieceSize, juce::Rectangle<float> bounds);
} // namespace qv
