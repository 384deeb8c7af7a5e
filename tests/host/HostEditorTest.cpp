#include "PluginHostFixture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include "common/WaitFor.h"
#include "common/Screen.h"

using namespace hosttest;

namespace
{
void runMessageLoop (int milliseconds)
{
    testwait::pumpAndDrain (milliseconds);
}

/** What the X server shows in an area of the screen: the plug-in draws into a window of its own inside
    the host's, which no snapshot of the host's components contains. */
juce::Image grabScreen (juce::Rectangle<int> area)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};
    juce::Image result;
    if (auto* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(), (unsigned) area.getWidth(),
                                 (unsigned) area.getHeight(), AllPlanes, ZPixmap))
    {
        result = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (image, x, y);
                result.setPixelAt (x, y, juce::Colour ((juce::uint8) (pixel >> 16), (juce::uint8) (pixel >> 8), (juce::uint8) pixel));
            }
        XDestroyImage (image);
    }
    XCloseDisplay (display);
    return result;
}

/** Pictures, not a flat fill: the face has many colours. */
int countColours (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return (int) colours.size();
}

/** What the editor shows once its first paint has reached the screen. The plug-in paints from its own
    message handling, which a busy machine delays by any amount, so the screen is read until it shows a
    picture (more than `minimumColours`) that a second look finds unchanged. The deadline only ends a wait
    for a paint that never comes; the last picture seen is returned then. */
juce::Image waitForPaintedPicture (const juce::Component& editor, int minimumColours)
{
    constexpr juce::uint32 deadlineMs = 60000;
    const auto start = juce::Time::getMillisecondCounter();
    juce::Image previous;

    for (;;)
    {
        runMessageLoop (50);
        auto shown = grabScreen (editor.getScreenBounds());
        const auto painted = shown.isValid() && countColours (shown) > minimumColours;
        if (painted && previous.isValid() && shown.getBounds() == previous.getBounds())
        {
            const juce::Image::BitmapData now (shown, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData before (previous, juce::Image::BitmapData::readOnly);
            bool same = true;
            for (int y = 0; y < now.height && same; ++y)
                same = std::memcmp (now.getLinePointer (y), before.getLinePointer (y), (size_t) (now.width * now.pixelStride)) == 0;
            if (same)
                return shown;
        }

        if (juce::Time::getMillisecondCounter() - start > deadlineMs)
            return shown;
        previous = painted ? shown : juce::Image();
    }
}

/** Opens the plug-in's editor as a DAW does: asks for it and puts it in a window of its own. */
std::unique_ptr<juce::AudioProcessorEditor> openEditor (juce::AudioPluginInstance& instance)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    if (editor != nullptr)
    {
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        runMessageLoop (300);
    }
    return editor;
}
} // namespace

// The product window through JUCE's VST3 hosting: it opens at the plug-in's start size, stays up while the
// host automates it from another thread, processes and restores a project, then closes and opens again.
TEST (HostedEditor, OpensSurvivesAutomationAndAStateRestoreAndReopens)
{
    TESSIK_SKIP_WITHOUT_SCREEN();

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);

    auto editor = openEditor (*instance);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 810);
    EXPECT_EQ (editor->getHeight(), 580);
    EXPECT_NE (editor->getPeer(), nullptr);
    const auto shown = waitForPaintedPicture (*editor, 200);
    EXPECT_GT (countColours (shown), 200);
    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("TESSIK_UI_PICTURES", {}); folder.isNotEmpty())
    {
        juce::FileOutputStream out (juce::File (folder).getChildFile ("hosted_editor.png"));
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (shown, out);
    }

    // Automation of every parameter the panel shows, from a thread of its own, while blocks are processed.
    std::atomic<bool> done { false };
    std::thread automation ([&] {
        juce::Random random (25);
        for (int round = 0; round < 200; ++round)
            for (const auto* name : { "Delay Time", "Delay Sync", "Delay On", "Reverb On", "Pan", "Amp Gain", "Power", "Delay Note" })
                if (auto* parameter = findParameter (*instance, name))
                    parameter->setValueNotifyingHost (random.nextFloat());
        done = true;
    });
    while (! done)
        runMessageLoop (10);
    automation.join();
    EXPECT_FALSE (std::isnan (processBlocks (*instance, 2, 512, 8, [] (auto& buffer, int) {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, 0.2f * std::sin ((float) i * 0.05f));
    })));
    runMessageLoop (300);

    instance->setStateInformation (saved.getData(), (int) saved.getSize());
    runMessageLoop (300);
    EXPECT_EQ (editor->getWidth(), 810);
    EXPECT_EQ (editor->getHeight(), 580);
    juce::MemoryBlock restored;
    instance->getStateInformation (restored);
    EXPECT_EQ (restored, saved);

    editor.reset();
    runMessageLoop (100);
    EXPECT_EQ (instance->getActiveEditor(), nullptr);

    auto reopened = openEditor (*instance);
    ASSERT_NE (reopened, nullptr);
    EXPECT_EQ (reopened->getWidth(), 810);
    EXPECT_EQ (reopened->getHeight(), 580);
    reopened.reset();
    runMessageLoop (100);
}
