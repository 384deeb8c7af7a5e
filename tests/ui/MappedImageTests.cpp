#include "modules/QV_core/ui/ImageAssets.h"
#include "modules/QV_core/ui/Knobs.h"
#include "modules/QV_core/ui/MappedImage.h"
#include "modules/QV_core/ui/ResamplingThread.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

namespace
{
bool isMapped (const juce::Image& image)
{
    return image.isValid() && image.getPixelData()->createType()->getTypeID() == qv::MappedImageType().getTypeID();
}

bool sameBytes (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < da.height; ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (da.width * da.pixelStride)) != 0)
            return false;
    return true;
}

void drawSomething (juce::Image& image)
{
    juce::Graphics g (image);
    g.fillAll (juce::Colours::darkred.withAlpha (0.6f));
    g.setColour (juce::Colours::aquamarine);
    g.fillEllipse (image.getBounds().toFloat().reduced (1.5f));
    g.drawLine (0.0f, 0.0f, (float) image.getWidth(), (float) image.getHeight(), 1.3f);
}

/** Whether the page holding `address` is still mapped into the process. */
bool pageIsMapped (const void* address)
{
    const auto page = sysconf (_SC_PAGESIZE);
    unsigned char state = 0;
    auto* start = reinterpret_cast<void*> (reinterpret_cast<uintptr_t> (address) & ~(uintptr_t) (page - 1));
    return mincore (start, (size_t) page, &state) == 0;
}
} // namespace

// Odd widths make lines padded to four bytes: a stride that differs from a software image's shows here.
TEST (MappedImage, DrawsAndCopiesLikeASoftwareImageInEveryFormat)
{
    for (const auto format : { juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel })
        for (const auto& size : { juce::Point<int> (1, 1), juce::Point<int> (7, 5), juce::Point<int> (333, 97) })
        {
            SCOPED_TRACE (juce::String ((int) format) + " " + size.toString());
            juce::Image software (format, size.x, size.y, true, juce::SoftwareImageType());
            juce::Image mapped (format, size.x, size.y, true, qv::MappedImageType());
            ASSERT_TRUE (isMapped (mapped));
            EXPECT_TRUE (sameBytes (mapped, software)); // cleared
            drawSomething (software);
            drawSomething (mapped);
            EXPECT_TRUE (sameBytes (mapped, software));

            const auto converted = qv::toMappedImage (software);
            EXPECT_TRUE (isMapped (converted));
            EXPECT_TRUE (sameBytes (converted, software));
            EXPECT_EQ (qv::toMappedImage (mapped).getPixelData(), mapped.getPixelData()); // already mapped: shared

            auto copy = mapped.createCopy();
            EXPECT_TRUE (isMapped (copy));
            EXPECT_NE (copy.getPixelData(), mapped.getPixelData());
            EXPECT_TRUE (sameBytes (copy, mapped));
            copy.setPixelAt (0, 0, juce::Colours::white);
            EXPECT_TRUE (sameBytes (mapped, software)); // the copy's pixels are its own
        }
}

TEST (MappedImage, ItsPixelsLeaveTheProcessWithTheLastReference)
{
    juce::Image image (juce::Image::ARGB, 640, 480, true, qv::MappedImageType());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const void* pixels = data.data;
    auto second = image;
    ASSERT_TRUE (pageIsMapped (pixels));
    image = {};
    EXPECT_TRUE (pageIsMapped (pixels));
    second = {};
    EXPECT_FALSE (pageIsMapped (pixels));
}

// The interface's decoded pictures, film-strip frames (made on worker threads) and scaled copies.
TEST (MappedImage, DecodedAndScaledPicturesAreMapped)
{
    EXPECT_TRUE (isMapped (getImageFromAssets ("Background")));
    EXPECT_TRUE (isMapped (getImageFromAssets (juce::String ("PowerSwitchOn_png"))));
    const auto frame = getKnobDialImageFromAssetsForNo (0, "DialWithRef0");
    ASSERT_TRUE (frame.isValid());
    EXPECT_TRUE (isMapped (frame));
    const juce::Image software (juce::Image::ARGB, 20, 20, true, juce::SoftwareImageType());
    EXPECT_TRUE (isMapped (qv::resampleImage (software, 0.5)));
}

namespace
{
/** A lamp-like picture: a soft disc on transparency with a bright rim. */
juce::Image lampPicture (int w, int h)
{
    juce::Image lamp (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (lamp);
    g.setGradientFill (juce::ColourGradient (juce::Colours::orange, (float) w / 2, (float) h / 2, juce::Colours::darkred.withAlpha (0.3f),
                                             0.0f, 0.0f, true));
    g.fillEllipse (lamp.getBounds().toFloat().reduced (2.5f));
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.drawEllipse (lamp.getBounds().toFloat().reduced (3.0f), 1.7f);
    return lamp;
}

/** An image-asset component drawing picture 0 by the kit's rule, rendered at the given size. */
juce::Image renderByTheRule (const juce::Image& picture, double scale, bool retina, int width, int height)
{
    struct Component : QVImageAssetComponent
    {
    } component;
    component.normalImages.add (new juce::Image (picture));
    component.setUIScale (scale);
    component.setIsRetina (retina);
    juce::Array<QVImageAssetComponent*> list { &component };
    ResamplingThread (list, "test").run();
    component.setResamplingFinished (true);

    juce::Image out (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (out);
    g.fillAll (juce::Colours::darkslategrey); // what lies below
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    component.paintAssetImage (g, 0, { 0.0f, 0.0f, (float) width, (float) height });
    return out;
}
} // namespace

// A lamp laid on a transparent copy of the whole face is kept as its own pixels and their place: drawn
// from a piece, the face shows exactly what the whole canvas gave, scaled for the display at every size.
TEST (MappedImage, APieceOfACanvasDrawsLikeTheWholeCanvas)
{
    constexpr int canvasW = 486, canvasH = 348;
    const auto lamp = lampPicture (51, 45);
    // On whole pixels as the face's lamps stand, and on fractions with a stretch.
    for (const auto area : { juce::Rectangle<float> (189.0f, 123.0f, 51.0f, 45.0f), juce::Rectangle<float> (0.0f, 70.0f, 51.0f, 45.0f),
                             juce::Rectangle<float> (301.4f, 200.7f, 63.3f, 40.2f) })
    {
        SCOPED_TRACE (area.toString());
        juce::Image whole (juce::Image::ARGB, canvasW, canvasH, true, juce::SoftwareImageType());
        const auto drawLamp = [&] (juce::Graphics& g) {
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (lamp, area, juce::RectanglePlacement::stretchToFit);
        };
        {
            juce::Graphics g (whole);
            drawLamp (g);
        }
        const auto piece = qv::drawCanvasPiece (canvasW, canvasH, area.getSmallestIntegerContainer().expanded (1), drawLamp);
        const auto placement = qv::canvasPlacementOf (piece);
        ASSERT_TRUE (placement.isValid());
        EXPECT_EQ (placement.canvasWidth, canvasW);
        EXPECT_LE (piece.getWidth() * piece.getHeight(), (area.getWidth() + 4) * (area.getHeight() + 4));
        EXPECT_TRUE (sameBytes (piece, whole.getClippedImage (piece.getBounds().withPosition (placement.position)).createCopy()));

        // The display-scaled copies, drawn at their place, give the same face as the whole canvas's.
        for (const int width : { 162, 243, 324, 486, 567 })
        {
            const auto scale = width / (double) canvasW;
            const int height = width * canvasH / canvasW;
            EXPECT_TRUE (sameBytes (renderByTheRule (piece, scale, false, width, height), renderByTheRule (whole, scale, false, width, height)))
                << width;
        }
        // A retina display draws the decoded piece into its share of the bounds.
        const auto retinaPiece = renderByTheRule (piece, 1.0, true, 972, 696), retinaWhole = renderByTheRule (whole, 1.0, true, 972, 696);
        int worst = 0;
        for (int y = 0; y < 696; ++y)
            for (int x = 0; x < 972; ++x)
            {
                const auto a = retinaPiece.getPixelAt (x, y), b = retinaWhole.getPixelAt (x, y);
                worst = std::max ({ worst, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                    std::abs (a.getBlue() - b.getBlue()) });
            }
        EXPECT_LE (worst, 1);
    }

    // Copies share the placement; clones keep it.
    const auto piece = qv::drawCanvasPiece (100, 100, { 10, 20, 5, 5 }, [] (juce::Graphics& g) { g.fillAll (juce::Colours::red); });
    const auto copy = piece;
    EXPECT_EQ (qv::canvasPlacementOf (copy).position, juce::Point<int> (10, 20));
    EXPECT_EQ (qv::canvasPlacementOf (piece.createCopy()).position, juce::Point<int> (10, 20));
    EXPECT_FALSE (qv::canvasPlacementOf (juce::Image (juce::Image::ARGB, 4, 4, true, qv::MappedImageType())).isValid());
    // Nothing drawn on the piece leaves nothing to draw once scaled.
    const auto empty = qv::drawCanvasPiece (100, 100, { 10, 20, 5, 5 }, [] (juce::Graphics&) {});
    EXPECT_FALSE (qv::resampleImage (empty, 0.5).isValid());
}
