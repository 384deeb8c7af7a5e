/*
 * Runs the resampling pass over lists of image components and checks the copies it leaves in
 * resampledImages. Each test puts its source pictures and a scale into a component, hands a list
 * of component pointers to the thread object and reads the result afterwards. All but the last
 * test call run() directly, so the pass happens on the test's own thread and its results and
 * callbacks can be read without waiting. The last one starts a real thread and has to synchronise
 * with it.
 */
#include "modules/QV_core/ui/ImageAssets.h"
#include "modules/QV_core/ui/ResamplingThread.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// Becomes JUCE's current logger for its own lifetime and collects the messages. The destructor
// clears the logger instead of restoring an earlier one, so two of these must not be nested. Lines
// are added without a lock, which suits the tests using it because they call run() on their own
// thread.
struct CapturingLogger : juce::Logger
{
    CapturingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};

/** An image-asset component with the given pictures. */
struct Pictures : QVImageAssetComponent
{
    // Each entry is a new juce::Image handle on the caller's pixels, not a pixel copy. The
    // shared-pixels test below depends on that when it compares the result with its own art.
    explicit Pictures (std::initializer_list<juce::Image> images, double scale = 1.0)
    {
        for (const auto& image : images)
            normalImages.add (new juce::Image (image));
        setUIScale (scale);
    }
};

juce::Image filled (juce::Image::PixelFormat format, int w, int h, juce::Colour colour)
{
    juce::Image image (format, w, h, true);
    image.clear (image.getBounds(), colour);
    return image;
}
} // namespace

TEST (ResamplingThread, APassScalesEveryValidPictureAndSkipsInvalidOnes)
{
    // The invalid picture sits in the middle on purpose: it leaves no gap, so four sources give
    // three copies and the red picture moves up to index 1.
    Pictures knob ({ getImageFromAssets (juce::String ("PowerSwitchOn_png")), juce::Image(), filled (juce::Image::RGB, 3, 4, juce::Colours::red),
                     filled (juce::Image::SingleChannel, 10, 10, juce::Colours::white) },
                   0.2);
    // The null entry checks that the pass steps over missing components.
    juce::Array<QVImageAssetComponent*> list { &knob, nullptr };
    ResamplingThread thread (list, "Main Resampling Thread");

    int finished = 0;
    thread.onFinished = [&finished] { ++finished; };
    thread.run();

    ASSERT_EQ (knob.resampledImages.size(), 3);
    EXPECT_EQ (knob.resampledImages[0]->getBounds(), juce::Rectangle<int> (0, 0, 92, 116)); // 464 x 583 truncated
    // 3 x 4 at 0.2 is 0.6 x 0.8, which truncates to 0 x 0, so each side is raised to 1.
    EXPECT_EQ (knob.resampledImages[1]->getBounds(), juce::Rectangle<int> (0, 0, 1, 1));    // no side vanishes
    EXPECT_EQ (knob.resampledImages[2]->getBounds(), juce::Rectangle<int> (0, 0, 2, 2));
    EXPECT_EQ (knob.resampledImages[1]->getFormat(), juce::Image::RGB);
    EXPECT_EQ (knob.resampledImages[2]->getFormat(), juce::Image::SingleChannel);
    EXPECT_EQ (finished, 1);

    // A second pass at another scale replaces the copies instead of adding to them.
    knob.setUIScale (0.5);
    // The same thread object runs again, and the new scale is expected to count although it was
    // set after construction: 464 x 0.5 = 232.
    thread.run();
    ASSERT_EQ (knob.resampledImages.size(), 3);
    EXPECT_EQ (knob.resampledImages[0]->getWidth(), 232);
    EXPECT_EQ (finished, 2);
}

TEST (ResamplingThread, FlatPicturesKeepTheirColourAndChannelOrder)
{
    // A flat test-art picture (alpha 200) and an opaque picture red on the left, blue on the right.
    auto halves = filled (juce::Image::ARGB, 40, 20, juce::Colours::red);
    // At scale 0.4 the 40 x 20 picture becomes 16 x 8 and the colour border moves from x = 20 to x
    // = 8. The checks at x = 1 and x = 14 stay clear of the border, where resampling may blend red
    // and blue.
    halves.clear ({ 20, 0, 20, 20 }, juce::Colours::blue);
    auto opaqueHalves = filled (juce::Image::RGB, 40, 20, juce::Colours::red);
    opaqueHalves.clear ({ 20, 0, 20, 20 }, juce::Colours::blue);
    const auto art = getImageFromAssets (juce::String ("SettingsOff_png"));
    Pictures pictures ({ art, halves, opaqueHalves }, 0.4);
    juce::Array<QVImageAssetComponent*> list { &pictures };
    ResamplingThread (list, "t").run();

    const auto& flat = *pictures.resampledImages[0];
    const auto expected = art.getPixelAt (0, 0);
    // Both far corners and an inner point are sampled, so a faded edge would show up. Alpha must
    // match exactly, while the colours get a tolerance of 2 because JUCE stores ARGB premultiplied
    // and converting back from alpha 200 rounds.
    for (auto [x, y] : { std::pair { 0, 0 }, std::pair { flat.getWidth() - 1, flat.getHeight() - 1 }, std::pair { 20, 17 } })
    {
        const auto c = flat.getPixelAt (x, y);
        EXPECT_EQ (c.getAlpha(), expected.getAlpha());
        EXPECT_NEAR (c.getRed(), expected.getRed(), 2);
        EXPECT_NEAR (c.getGreen(), expected.getGreen(), 2);
        EXPECT_NEAR (c.getBlue(), expected.getBlue(), 2);
    }

    const auto& split = *pictures.resampledImages[1];
    EXPECT_EQ (split.getPixelAt (1, 4), juce::Colours::red);
    EXPECT_EQ (split.getPixelAt (14, 4), juce::Colours::blue);
    const auto& opaque = *pictures.resampledImages[2];
    EXPECT_EQ (opaque.getFormat(), juce::Image::RGB);
    EXPECT_EQ (opaque.getPixelAt (1, 4), juce::Colours::red);
    EXPECT_EQ (opaque.getPixelAt (14, 4), juce::Colours::blue);
}

TEST (ResamplingThread, AtScaleOneTheCopySharesTheSourcePixels)
{
    const auto art = getImageFromAssets (juce::String ("PowerSwitchOff_png"));
    Pictures pictures ({ art }, 1.0);
    juce::Array<QVImageAssetComponent*> list { &pictures };
    ResamplingThread (list, "t").run();

    ASSERT_EQ (pictures.resampledImages.size(), 1);
    EXPECT_EQ (pictures.resampledImages[0]->getBounds(), art.getBounds());
    // Compares the pixel stores themselves, not their contents: at scale 1 no second buffer may be
    // made.
    EXPECT_EQ (pictures.resampledImages[0]->getPixelData(), art.getPixelData());
}

TEST (ResamplingThread, AnEmptyListStillLogsAndFinishes)
{
    CapturingLogger logger;
    juce::Array<QVImageAssetComponent*> none;
    ResamplingThread thread (none, "Main Resampling Thread");
    bool finished = false;
    thread.onFinished = [&finished] { finished = true; };
    thread.run();

    EXPECT_TRUE (finished);
    ASSERT_EQ (logger.lines.size(), 1);
    const auto& line = logger.lines[0];
    EXPECT_TRUE (line.startsWith ("Main Resampling Thread took ")) << line;
    EXPECT_TRUE (line.endsWith ("ms")) << line;
    // Cuts out the number: "Main Resampling Thread took 0.25ms" gives "0.25ms", then "0.25"
    // without the unit. The permitted characters include e and - because a very short time may be
    // printed with an exponent.
    const auto number = line.fromFirstOccurrenceOf ("took ", false, false).dropLastCharacters (2);
    EXPECT_TRUE (number.containsOnly ("0123456789.e-")) << line;
    EXPECT_GE (number.getDoubleValue(), 0.0);
}

TEST (ResamplingThread, AskedToExitItStopsWithoutLoggingOrFinishing)
{
    CapturingLogger logger;
    Pictures pictures ({ filled (juce::Image::ARGB, 8, 8, juce::Colours::green) }, 0.5);
    juce::Array<QVImageAssetComponent*> list { &pictures };
    ResamplingThread thread (list, "t");
    bool finished = false;
    thread.onFinished = [&finished] { finished = true; };

    // The exit flag is raised before the pass begins. run() has to be called directly here, since
    // startThread() would clear the flag again.
    thread.signalThreadShouldExit();
    thread.run();
    EXPECT_FALSE (finished);
    EXPECT_TRUE (logger.lines.isEmpty());
    EXPECT_TRUE (pictures.resampledImages.isEmpty());
}

TEST (ResamplingThread, StartedAsAThreadItDoesTheSamePass)
{
    Pictures pictures ({ filled (juce::Image::ARGB, 50, 30, juce::Colours::green) }, 0.5);
    juce::Array<QVImageAssetComponent*> list { &pictures };
    ResamplingThread thread (list, "t");
    juce::WaitableEvent done;
    thread.onFinished = [&done] { done.signal(); };
    thread.startThread();
    // The callback signals from the worker thread; the long limit only keeps a hanging pass from
    // blocking the test run for good.
    ASSERT_TRUE (done.wait (60000));
    // The callback refers to done, which is declared after thread and therefore destroyed before
    // it. Waiting for the worker to end here keeps it from touching a dead event.
    thread.stopThread (1000);
    const juce::ScopedLock lock (pictures.imageLock);
    ASSERT_EQ (pictures.resampledImages.size(), 1);
    EXPECT_EQ (pictures.resampledImages[0]->getBounds(), juce::Rectangle<int> (0, 0, 25, 15));
}
