/*
 * Backs JUCE images with anonymous memory mappings and lets a picture remember where it stands on
 * a larger canvas. New images come from MappedImageType or makeCanvasPiece, and toMappedImage
 * converts existing ones. drawCanvasPiece clips the wanted area, makes a piece of that size and
 * draws into it with the origin moved. To show a piece, read its placement back with
 * canvasPlacementOf and pass it to pieceBoundsWithin.
 */
#include "modules/QV_core/ui/MappedImage.h"

#include <sys/mman.h>

#include <new>

namespace qv
{
namespace
{
class MappedPixelData final : public juce::ImagePixelData
{
public:
    // Rows are padded to a multiple of 4 bytes: an RGB row of 5 pixels takes 15 bytes and gets a
    // stride of 16. A zero width or height counts as 1 here, because mmap refuses an empty length.
    MappedPixelData (juce::Image::PixelFormat formatToUse, int w, int h)
        : ImagePixelData (formatToUse, w, h),
          pixelStride (formatToUse == juce::Image::RGB ? 3 : (formatToUse == juce::Image::ARGB ? 4 : 1)),
          lineStride ((pixelStride * juce::jmax (1, w) + 3) & ~3),
          bytes ((size_t) lineStride * (size_t) juce::jmax (1, h))
    {
        // Anonymous mappings start zeroed, so a cleared picture costs nothing more.
        auto* mapped = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        pixels = static_cast<juce::uint8*> (mapped);
    }

    ~MappedPixelData() override { munmap (pixels, bytes); }

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
    {
        // Drawing through the context will change the pixels, so listeners hear of it before it
        // starts. The Image given to the renderer holds a reference that keeps the mapping alive.
        sendDataChangeMessage();
        return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (*this));
    }

    void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override
    {
        // The size is what remains from the first requested pixel to the end of the mapping, not
        // the size of the requested region.
        const auto offset = (size_t) x * (size_t) pixelStride + (size_t) y * (size_t) lineStride;
        bitmap.data = pixels + offset;
        bitmap.size = (size_t) height * (size_t) lineStride - offset;
        bitmap.pixelFormat = pixelFormat;
        bitmap.lineStride = lineStride;
        bitmap.pixelStride = pixelStride;
        if (mode != juce::Image::BitmapData::readOnly)
            sendDataChangeMessage();
    }

    juce::ImagePixelData::Ptr clone() override
    {
        auto copy = new MappedPixelData (pixelFormat, width, height);
        std::memcpy (copy->pixels, pixels, (size_t) height * (size_t) lineStride);
        copy->placement = placement;
        return *copy;
    }

    std::unique_ptr<juce::ImageType> createType() const override { return std::make_unique<MappedImageType>(); }

    CanvasPlacement placement;

private:
    const int pixelStride, lineStride;
    const size_t bytes;
    juce::uint8* pixels = nullptr;

    JUCE_LEAK_DETECTOR (MappedPixelData)
};
} // namespace

juce::ImagePixelData::Ptr MappedImageType::create (juce::Image::PixelFormat format, int width, int height, bool) const
{
    // The clear flag can be ignored since the mapping starts zeroed. The returned Ptr takes the
    // first reference and with it ownership.
    return *new MappedPixelData (format, width, height);
}

int MappedImageType::getTypeID() const
{
    return 0x716d6170; // any number of JUCE's own types differs
}

juce::Image toMappedImage (const juce::Image& image)
{
    return MappedImageType().convert (image);
}

juce::Image makeCanvasPiece (juce::Image::PixelFormat format, int width, int height, CanvasPlacement placement)
{
    auto* data = new MappedPixelData (format, width, height);
    data->placement = placement;
    return juce::Image (juce::ImagePixelData::Ptr (data));
}

CanvasPlacement canvasPlacementOf (const juce::Image& image)
{
    if (const auto* data = dynamic_cast<const MappedPixelData*> (image.getPixelData()))
        return data->placement;
    return {};
}

juce::Image drawCanvasPiece (int canvasWidth, int canvasHeight, juce::Rectangle<int> area, const std::function<void (juce::Graphics&)>& draw)
{
    // Clipping may move the corner: x = -10 with width 50 becomes x = 0 with width 40, and the
    // placement records the clipped position.
    area = area.getIntersection ({ 0, 0, canvasWidth, canvasHeight });
    if (area.isEmpty())
        return {};
    auto piece = makeCanvasPiece (juce::Image::ARGB, area.getWidth(), area.getHeight(), { area.getPosition(), canvasWidth, canvasHeight });
    juce::Graphics g (piece);
    g.setOrigin (-area.getPosition());
    draw (g);
    return piece;
}

juce::Rectangle<float> pieceBoundsWithin (CanvasPlacement placement, juce::Rectangle<int> pieceSize, juce::Rectangle<float> bounds)
{
    // The placement must be valid, as its canvas size divides. A 1000 x 500 canvas drawn at 500 x
    // 250 gives 0.5 both ways, so a 200 x 60 piece at (100, 40) lands at (50, 20) with size 100 x
    // 30.
    const auto sx = bounds.getWidth() / (float) placement.canvasWidth, sy = bounds.getHeight() / (float) placement.canvasHeight;
    return { bounds.getX() + (float) placement.position.x * sx, bounds.getY() + (float) placement.position.y * sy,
             (float) pieceSize.getWidth() * sx, (float) pieceSize.getHeight() * sy };
}
} // namespace qv
