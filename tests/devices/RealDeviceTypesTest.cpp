#include "DeviceSelectorTestSupport.h"

using namespace devicetest;

// JUCE's own device types as the app creates them. CI machines have neither a sound card nor a JACK
// server: both types are listed all the same, and choosing either must give a panel without a crash.
TEST (RealDeviceTypes, AlsaAndJackAreListedAndEitherShowsAPanel)
{
    juce::AudioDeviceManager manager;
    manager.initialise (1, 2, nullptr, true);

    auto selector = makeSelector (manager, 1, 2);
    PageLayout {}.applyTo (*selector);

    auto* box = selector->getDeviceTypeBox();
    ASSERT_NE (box, nullptr);

    juce::StringArray names;
    for (int i = 0; i < box->getNumItems(); ++i)
        names.add (box->getItemText (i));
    EXPECT_TRUE (names.contains ("ALSA")) << names.joinIntoString (", ");
    EXPECT_TRUE (names.contains ("JACK")) << names.joinIntoString (", ");

    for (const auto& name : { "JACK", "ALSA" })
    {
        box->setSelectedId (names.indexOf (name) + 1, juce::sendNotificationSync);
        EXPECT_EQ (manager.getCurrentAudioDeviceType(), name);
        auto* panel = selector->getSettingsPanel();
        ASSERT_NE (panel, nullptr) << name;
        ASSERT_NE (panel->getOutputDeviceBox(), nullptr) << name;
        EXPECT_EQ (panel->getOutputDeviceBox()->getItemText (panel->getOutputDeviceBox()->getNumItems() - 1), getNoDeviceString());
        EXPECT_GT (panel->getY(), box->getBottom() - 1);
    }
}
