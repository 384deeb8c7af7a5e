/*
 * Checks the selector around its settings panel: the row for the device type, the optional MIDI
 * controls, and when the selector refreshes itself. The TwoTypes fixture offers two fake device
 * types, so the type row exists and switching types swaps the panel; tests that need one type or
 * MIDI controls build their own selector. Type changes are made through the box or directly on the
 * manager, and the result is read from the panel's device boxes. One test also paints the selector
 * into an image and writes it to disk.
 */
#include "DeviceSelectorTestSupport.h"
#include "common/WaitFor.h"

using namespace devicetest;

namespace
{
// The suffix ends up in both device names, so the first entry of a device box tells which type the
// panel was built for: "Output A" or "Output B".
FakeDeviceTypeSpec typeNamed (const juce::String& name, const juce::String& deviceSuffix)
{
    FakeDeviceTypeSpec spec;
    spec.typeName = name;
    spec.inputDevices = { "Input " + deviceSuffix };
    spec.outputDevices = { "Output " + deviceSuffix };
    return spec;
}

struct TwoTypes : ::testing::Test
{
    // Declared before the selector, which is built on this manager, and therefore destroyed after
    // it.
    FakeDevices devices { { typeNamed ("ALSA-like", "A"), typeNamed ("JACK-like", "B") } };
    std::unique_ptr<QVDeviceSelector> selector = makeSelector (devices.manager);
    PageLayout page { 900.0f, 640.0f, 0.25f, 0.5f };

    void SetUp() override { page.applyTo (*selector); }
};
} // namespace

TEST (DeviceSelector, OneTypeHasNoTypeRowAndThePanelFillsTheSelector)
{
    FakeDevices devices;
    auto selector = makeSelector (devices.manager);
    PageLayout { 800.0f, 600.0f, 0.3f, 0.6f }.applyTo (*selector);

    EXPECT_EQ (selector->getDeviceTypeBox(), nullptr);
    EXPECT_EQ (selector->getDeviceTypeLabel(), nullptr);
    ASSERT_NE (selector->getSettingsPanel(), nullptr);
    // With no type row nothing is taken off the top, so even the fractional part of the position
    // is the same for both.
    EXPECT_EQ (selector->getSettingsPanel()->floatBounds, selector->floatBounds);
    EXPECT_EQ (selector->getSettingsPanel()->getBounds(), selector->getLocalBounds());
    EXPECT_EQ (selector->getMidiInputSelectorListBox(), nullptr);
    EXPECT_EQ (selector->getMidiOutputBox(), nullptr);
}

TEST_F (TwoTypes, ShowTheTypeBoxAndLabelAndPutThePanelBelowThem)
{
    auto* box = selector->getDeviceTypeBox();
    auto* label = selector->getDeviceTypeLabel();
    ASSERT_NE (box, nullptr);
    ASSERT_NE (label, nullptr);

    EXPECT_EQ (box->getNumItems(), 2);
    EXPECT_EQ (box->getItemText (1), "JACK-like");
    // Item ids count from one, so the type at index 1 has id 2. The next test picks it by that id.
    EXPECT_EQ (box->getItemId (1), 2);
    EXPECT_EQ (box->getText(), "ALSA-like");
    EXPECT_EQ (label->getText(), "Audio device type:");
    EXPECT_EQ (label->getParentComponent(), selector.get());

    const auto y0 = selector->floatBounds.getY(), w = selector->floatBounds.getWidth();
    const auto rh = page.rowHeight(), fh = page.labelFontHeight();
    // On the 900 by 640 page the row is 40.5 high and the box 900 * 0.515 * 0.6 = 278.1 wide, cut
    // to 40 and 278. The label is 27 high and sits (40.5 - 27) / 2 = 6.75 below the top of the
    // row.
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> ((int) page.controlX(), (int) y0, (int) (w * 0.515f * 0.6f), (int) rh));
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> ((int) page.labelX(), (int) (y0 + (rh - fh) * 0.5f),
                                                         (int) page.labelWidth(), (int) fh));
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), fh);

    auto* panel = selector->getSettingsPanel();
    ASSERT_NE (panel, nullptr);
    // Here 40.5 + 19.2 = 59.7: the panel's whole-pixel top is 59, and the remaining 0.7 is kept in
    // floatBounds so that its rows can be placed from the exact position.
    const auto panelTop = rh + page.rowGap();
    EXPECT_EQ (panel->getY(), (int) std::floor (panelTop));
    EXPECT_FLOAT_EQ (panel->floatBounds.getY(), panelTop - std::floor (panelTop));
    EXPECT_FLOAT_EQ (panel->floatBounds.getHeight(), selector->floatBounds.getHeight() - panelTop);
}

TEST_F (TwoTypes, ChoosingAnotherTypeReplacesThePanel)
{
    auto* firstPanel = selector->getSettingsPanel();
    ASSERT_NE (firstPanel, nullptr);
    ASSERT_EQ (firstPanel->getOutputDeviceBox()->getItemText (0), "Output A");

    // The synchronous notification makes the switch happen inside this call. The first panel's
    // pointer is not used after it, as that panel has been replaced.
    selector->getDeviceTypeBox()->setSelectedId (2, juce::sendNotificationSync);

    EXPECT_EQ (devices.manager.getCurrentAudioDeviceType(), "JACK-like");
    auto* panel = selector->getSettingsPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getOutputDeviceBox()->getItemText (0), "Output B");
    EXPECT_EQ (panel->getInputDeviceBox()->getItemText (0), "Input B");
    // The type box, its label and one panel: a fourth child would be the old panel left behind.
    EXPECT_EQ (selector->getChildren().size(), 3);
}

TEST_F (TwoTypes, ATimerTickWithTheSameTypeKeepsThePanelAndItsStates)
{
    auto* panel = selector->getSettingsPanel();
    auto* list = panel->getInputChannelList();
    ASSERT_NE (list, nullptr);
    list->selectRow (1);
    // Set without a notification, so the device never hears of it. A refresh that read the
    // controls again from the device would undo this choice, which is how the test notices one.
    panel->getBufferSizeBox()->setSelectedId (512, juce::dontSendNotification);

    selector->timerCallback();

    EXPECT_EQ (selector->getSettingsPanel(), panel);
    EXPECT_EQ (panel->getInputChannelList(), list);
    EXPECT_EQ (list->getSelectedRow(), 1);
    EXPECT_EQ (panel->getBufferSizeBox()->getSelectedId(), 512);
}

TEST_F (TwoTypes, ATypeChangedElsewhereShowsWithinASecond)
{
    EXPECT_FALSE (selector->isTimerRunning()) << "off the screen the manager's own announcement is enough";

    // The next tick of that timer shows it, whenever a busy machine lets it run.
    devices.manager.setCurrentAudioDeviceType ("JACK-like", true);
    // The manager sends its change message through the message loop, so nothing shows until the
    // loop is pumped. The expectations below decide the test, whatever made the wait end.
    testwait::pumpUntil ([this] { return selector->getDeviceTypeBox()->getText() == "JACK-like"; });

    EXPECT_EQ (selector->getDeviceTypeBox()->getText(), "JACK-like");
    ASSERT_NE (selector->getSettingsPanel(), nullptr);
    EXPECT_EQ (selector->getSettingsPanel()->getOutputDeviceBox()->getItemText (0), "Output B");
}

TEST (DeviceSelector, LayoutValuesAreOneUntilTheOwnerWritesThem)
{
    FakeDevices devices;
    // No PageLayout is applied here, so these are the values the selector starts with.
    auto selector = makeSelector (devices.manager);

    for (auto value : { selector->rowHeight, selector->labelFontHeight, selector->labelWidth, selector->typeRowGap,
                        selector->controlX, selector->labelX, selector->rowGap })
        EXPECT_FLOAT_EQ (value, 1.0f);

    EXPECT_EQ (getNoDeviceString(), "<< none >>");
}

TEST (DeviceSelector, MidiControlsAskedForGetPlacesBelowThePanel)
{
    FakeDevices devices;
    // Built directly because makeSelector passes false for both MIDI flags.
    QVDeviceSelector selector (devices.manager, 0, 2, 0, 2, true, true, false, false);
    PageLayout {}.applyTo (selector);

    auto* list = selector.getMidiInputSelectorListBox();
    auto* box = selector.getMidiOutputBox();
    ASSERT_NE (list, nullptr);
    ASSERT_NE (box, nullptr);

    // The children's positions are relative to the panel, so its top is added to compare them with
    // the MIDI list, a child of the selector.
    int panelContentBottom = 0;
    for (auto* child : selector.getSettingsPanel()->getChildren())
        panelContentBottom = juce::jmax (panelContentBottom, selector.getSettingsPanel()->getY() + child->getBottom());

    EXPECT_GT (list->getY(), panelContentBottom);
    EXPECT_GT (list->getHeight(), 0);
    EXPECT_GE (box->getY(), list->getBottom());
    EXPECT_EQ (box->getItemText (0), getNoDeviceString());
    // The "none" entry has the id -1, while a selected id of 0 is the combo box's way of saying
    // that no entry is chosen, not even "none".
    EXPECT_EQ (box->getItemId (0), -1);
    EXPECT_EQ (box->getSelectedId(), 0) << "without a default MIDI output nothing is chosen";
}

// Renders the selector as the settings page would show it (the picture is for a person to look at), on a
// page tall enough for every row: with the type row, a 4:3 page pushes the test row out of the selector.
TEST (DeviceSelector, SnapshotOnTheSettingsPage)
{
    const PageLayout page { 800.0f, 800.0f, 0.25f, 0.5f };
    FakeDeviceTypeSpec spec = typeNamed ("Fake", "Interface");
    spec.inputChannels = { "Guitar In 1", "Mic In 2", "Line In 3", "Line In 4" };
    // The second type is there to make the type row appear in the picture.
    FakeDevices four { { spec, typeNamed ("JACK", "B") } };
    four.activateInputs ({ 0 });

    DarkSettingsLook look;
    juce::Component pageComponent;
    pageComponent.setLookAndFeel (&look);
    pageComponent.setSize (800, 800);
    auto pageSelector = makeSelector (four.manager);
    pageComponent.addAndMakeVisible (*pageSelector);
    page.applyTo (*pageSelector);

    juce::Image image (juce::Image::ARGB, 800, 800, true);
    {
        // The inner scope ends the drawing before the image is read and written.
        juce::Graphics g (image);
        g.fillAll (look.findColour (juce::ResizableWindow::backgroundColourId));
        pageComponent.paintEntireComponent (g, false);
    }

    const juce::SharedResourcePointer<QVColors> colours;
    auto* list = pageSelector->getSettingsPanel()->getInputChannelList();
    const auto listCentre = pageComponent.getLocalPoint (list, list->getLocalBounds().getCentre());
    // A point three quarters of the way across the list, at half its height.
    EXPECT_EQ (image.getPixelAt (listCentre.x + list->getWidth() / 4, listCentre.y).getARGB(), (*colours)[3].getARGB())
        << "the list's dark face";

    const auto file = juce::File (TESSIK_BINARY_DIR).getChildFile ("device_selector_snapshot.png");
    // An output stream on an existing file appends to it, so the picture of an earlier run has to
    // go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    pageComponent.setLookAndFeel (nullptr);
}

TEST_F (TwoTypes, RefreshesOnceASecondOnlyWhileItShows)
{
    juce::Component window;
    window.setSize (900, 640);
    window.addAndMakeVisible (*selector);
    // The selector is visible and so is its place in the parent, but it counts as showing only
    // once the window is on the desktop.
    EXPECT_FALSE (selector->isTimerRunning()) << "in a window that is not on the screen";

    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (selector->isShowing());
    EXPECT_TRUE (selector->isTimerRunning());
    EXPECT_EQ (selector->getTimerInterval(), 1000);

    window.setVisible (false);
    EXPECT_FALSE (selector->isTimerRunning()) << "the hidden page";

    window.setVisible (true);
    EXPECT_TRUE (selector->isTimerRunning()) << "shown again";

    // Removing it does not delete it: the fixture still owns the selector, which outlives this
    // local window.
    window.removeChildComponent (selector.get());
    EXPECT_FALSE (selector->isTimerRunning()) << "taken out of the window";
    window.removeFromDesktop();
}
