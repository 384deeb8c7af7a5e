// The device-type list as a player meets it: a window of its own over the settings page on the X server, closed
// by a choice while the pointer rests. What the server then shows where the list was must be the page itself.
#include "DeviceSelectorTestSupport.h"

#include "ScreenGrab.h"
#include "common/WaitFor.h"
#include "common/Screen.h"

using namespace devicetest;

namespace
{
FakeDeviceTypeSpec typeNamed (const juce::String& name, const juce::String& deviceSuffix)
{
    FakeDeviceTypeSpec spec;
    spec.typeName = name;
    spec.inputDevices = { "Input " + deviceSuffix };
    spec.outputDevices = { "Output " + deviceSuffix };
    return spec;
}

void runMessageLoop (int milliseconds)
{
    testwait::pumpAndDrain (milliseconds);
}

juce::Image grabScreen (juce::Rectangle<int> area)
{
    const auto pixels = grabScreenPixels (area.getX(), area.getY(), area.getWidth(), area.getHeight());
    if (pixels.size() != (size_t) (area.getWidth() * area.getHeight()))
        return {};

    juce::Image result (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            result.setPixelAt (x, y, juce::Colour (0xff000000 | pixels[(size_t) (y * area.getWidth() + x)]));
    return result;
}

// The settings page's background under the selector, as the input/output page paints it.
struct Page : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (findColour (juce::ResizableWindow::backgroundColourId)); }
};
} // namespace

TEST (DeviceTypeListOnScreen, WhereTheClosedListWasThePageShowsAgainWithoutTheMouseMoving)
{
    TESSIK_SKIP_WITHOUT_SCREEN();

    FakeDevices devices { { typeNamed ("ALSA-like", "A"), typeNamed ("JACK-like", "B"), typeNamed ("Third", "C") } };
    DarkSettingsLook look;
    Page page;
    page.setLookAndFeel (&look);
    page.setOpaque (true);
    page.setSize (900, 640);
    auto selector = makeSelector (devices.manager);
    page.addAndMakeVisible (*selector);
    // A wide gap under the type row: no control of the new panel lies there to be drawn anyway.
    PageLayout layout { 900.0f, 640.0f };
    layout.applyTo (*selector);
    selector->typeRowGap = 3.0f * layout.rowGap();
    selector->resized();

    page.setTopLeftPosition (60, 60);
    page.addToDesktop (0);
    page.setVisible (true);
    page.toFront (true);
    runMessageLoop (400);

    // The pointer on the box, as for the click that opens the list; it stays there from now on.
    auto* box = selector->getDeviceTypeBox();
    ASSERT_NE (box, nullptr);
    juce::Desktop::setMousePosition (box->getScreenBounds().getCentre());
    runMessageLoop (200);
    box->showPopup();
    testwait::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getModalComponent (0) != nullptr; });
    runMessageLoop (400);

    auto* list = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (list, nullptr) << "the list is open";
    ASSERT_TRUE (list->isOnDesktop());
    const auto listArea = list->getScreenBounds().getIntersection (page.getScreenBounds());
    ASSERT_GT (listArea.getHeight(), box->getHeight()) << "the list lies over the page below the box";

    // As a click on the second entry does; the pointer stays where it is.
    list->exitModalState (2);
    testwait::pumpUntil ([&] { return devices.manager.getCurrentAudioDeviceType() == "JACK-like"; });
    ASSERT_EQ (devices.manager.getCurrentAudioDeviceType(), "JACK-like");

    const auto expected = page.createComponentSnapshot (page.getLocalArea (nullptr, listArea));
    juce::Image shown;
    int differing = 0;
    const auto showsThePage = [&]
    {
        shown = grabScreen (listArea);
        if (! shown.isValid())
            return false;

        differing = 0;
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
            {
                const auto a = shown.getPixelAt (x, y), b = expected.getPixelAt (x, y);
                const auto distance = std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                                      + std::abs (a.getBlue() - b.getBlue());
                differing += distance > 24 ? 1 : 0;
            }
        return differing < shown.getWidth() * shown.getHeight() / 100;
    };

    // The list's window goes and the page repaints what it covered whenever a busy machine gets round to it;
    // the screen is read until it shows the page there. A page that waits for the mouse to move never does.
    for (const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) testwait::patienceMs;
         ! showsThePage() && juce::Time::getMillisecondCounter() < until;)
        runMessageLoop (50);

    ASSERT_TRUE (shown.isValid());
    EXPECT_LT (differing, shown.getWidth() * shown.getHeight() / 100)
        << differing << " of " << shown.getWidth() * shown.getHeight() << " pixels in " << listArea.toString()
        << " still show something else than the page";

    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("TESSIK_UI_PICTURES", {}); folder.isNotEmpty())
    {
        const auto file = juce::File (folder).getChildFile ("device_type_list_closed.png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (grabScreen (page.getScreenBounds()), out);
    }

    page.removeFromDesktop();
    page.setLookAndFeel (nullptr);
}
