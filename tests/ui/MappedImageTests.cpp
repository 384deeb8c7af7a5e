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
