// Clicks as the X server delivers them (XTest, on a connection of the test's own), arriving while the message
// thread is busy: a call that waits for a reply on the app's connection then reads them ahead into Xlib's queue,
// where the message loop, which waits on the connection, does not see them. They must be handled at once all the
// same, not when the server next sends something (the next click, the next move of the pointer).
#include <gtest/gtest.h>

#include <JuceHeader.h>

#include "common/Screen.h"
#include "common/WaitFor.h"
#include "common/WindowShown.h"
#include "common/XTestPointer.h"

namespace
{
struct BoxOnDesktop : juce::Component
{
    BoxOnDesktop()
    {
        box.addItem ("48000 Hz", 1);
        box.addItem ("44100 Hz", 2);
        box.setSelectedId (1, juce::dontSendNotification);
        addAndMakeVisible (box);
        setSize (300, 200);
        box.setBounds (40, 60, 220, 30);
        setOpaque (true);
        addToDesktop (0);
        setTopLeftPosition (100, 100);
        setVisible (true);
        toFront (true);
    }

    ~BoxOnDesktop() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        testwait::pumpAndDrain (50);
        removeFromDesktop();
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }

    juce::ComboBox box;
};

bool menuIsOpen() { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }
} // namespace

// The click lands on a drop-down while the message thread works on something else (as it does right after a choice
// in another drop-down, when the audio device restarts); the work then asks the server which buttons are down. The
// drop-down opens without the pointer moving again.
TEST (XEventsReadAhead, AClickReadAheadByAnotherCallOpensTheDropDownAtOnce)
{
    TESSIK_SKIP_WITHOUT_SCREEN();

    tessiktest::XTestPointer pointer;
    if (! pointer.isAvailable())
        GTEST_SKIP() << "the X server has no XTest extension";

    BoxOnDesktop window;
    ASSERT_TRUE (tessiktest::exposeOnceMapped (window));

    const auto centre = window.box.getScreenBounds().getCentre();
    pointer.moveTo (centre.x, centre.y);
    testwait::pumpAndDrain (300);
    ASSERT_FALSE (menuIsOpen());

    juce::MessageManager::callAsync ([&pointer] {
        pointer.click(); // the server has sent the press and the release to the app's connection

        // A reply on the app's connection (which buttons are down, as menus and drags ask): Xlib reads the click
        // ahead of it.
        juce::ignoreUnused (juce::ComponentPeer::getCurrentModifiersRealtime());
    });

    EXPECT_TRUE (testwait::pumpUntil (menuIsOpen, 3000)) << "the click waits in Xlib's queue for the next event";
}
