/*
 * Checks the MIDI part of the device selector on invented devices: the text of a row, what an
 * empty list draws, which clicks and keys switch an input, and when the selector has such a list
 * at all. The list reads and writes its devices through three replaceable functions, so a click
 * made by a test ends in a plain map that the test then looks at. The last test alone uses the
 * machine's real MIDI inputs.
 */
#include "DeviceSelectorTestSupport.h"

#include <map>

using namespace devicetest;

namespace
{
using MidiList = QVDeviceSelector::MidiInputSelectorComponentListBox;

// A MIDI list on stand-in devices: this machine may have no MIDI at all, and enabling a real input
// needs one that opens.
struct StandInMidi
{
    explicit StandInMidi (juce::Array<juce::MidiDeviceInfo> devicesToShow)
    {
        list.availableDevices = [devicesToShow] { return devicesToShow; };
        // An id not in the map yet is added as false, so an input nobody has switched reads as
        // off.
        list.isInputEnabled = [this] (const juce::String& id) { return enabled[id]; };
        list.setInputEnabled = [this] (const juce::String& id, bool on) { enabled[id] = on; };
        list.updateDevices();
        list.setRowHeight (30);
        list.setSize (300, 120);
        list.setVisible (true);
        list.updateContent();
    }

    // Declared before the list, which is built on it and so must also go first when both are
    // destroyed.
    juce::AudioDeviceManager manager;
    MidiList list { manager, "(No MIDI inputs available)" };
    std::map<juce::String, bool> enabled;
};
} // namespace

// What follows the last space is shown, so a name that ends in a space gives an empty text.
TEST (MidiInputList, RowsShowTheLastWordOfTheDeviceName)
{
    EXPECT_EQ (MidiList::getRowText ("IAC Driver Bus 1"), "1");
    EXPECT_EQ (MidiList::getRowText ("Keystation"), "Keystation");
    EXPECT_EQ (MidiList::getRowText ("Trailing "), "");
}

TEST (MidiInputList, AnEmptyListShowsItsGreyTextInTheUpperHalf)
{
    StandInMidi midi ({});
    EXPECT_EQ (midi.list.getNumRows(), 0);

    // A see-through list, so that every drawn pixel is the text. (An opaque list background makes the
    // list's viewport opaque too, and it then covers the text, as in JUCE's own selector.)
    juce::LookAndFeel_V4 clear;
    clear.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    clear.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    midi.list.setLookAndFeel (&clear);

    // The image starts fully transparent; any pixel with alpha above zero was therefore painted by
    // the list.
    juce::Image image (juce::Image::ARGB, 300, 120, true);
    {
        juce::Graphics g (image);
        midi.list.paintEntireComponent (g, false);
    }
    // The look-and-feel is a local made after the list and dies before it, so the list has to let
    // go of it here.
    midi.list.setLookAndFeel (nullptr);

    int textPixels = 0, lowestTextRow = -1, nonGrey = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto pixel = image.getPixelAt (x, y); pixel.getAlpha() > 0)
            {
                ++textPixels;
                // Rows are visited from the top down, so the last one written is the lowest.
                lowestTextRow = y;
                nonGrey += pixel.getRed() != pixel.getBlue() || pixel.getRed() != pixel.getGreen();
            }

    EXPECT_GT (textPixels, 50);
    EXPECT_LT (lowestTextRow, 60) << "the text stays in the upper half";
    EXPECT_EQ (nonGrey, 0);
}

TEST (MidiInputList, OnlyTheTickAreaADoubleClickOrReturnToggleAnInput)
{
    StandInMidi midi (juce::Array<juce::MidiDeviceInfo> { juce::MidiDeviceInfo ("IAC Driver Bus 1", "iac-1"),
                                                      juce::MidiDeviceInfo ("USB Keys", "usb-keys") });
    ASSERT_EQ (midi.list.getNumRows(), 2);

    // At 100 pixels from the left the click is outside the tick area: it selects the row and
    // switches nothing. The click at 10 is inside it.
    clickRow (midi.list, 0, 100.0f);
    EXPECT_EQ (midi.list.getSelectedRow(), 0);
    EXPECT_FALSE (midi.enabled["iac-1"]);

    clickRow (midi.list, 0, 10.0f);
    EXPECT_TRUE (midi.enabled["iac-1"]);

    doubleClickRow (midi.list, 1, 100.0f);
    EXPECT_TRUE (midi.enabled["usb-keys"]);
    // The double click left this input on, so Return has to switch it off.
    midi.list.returnKeyPressed (1);
    EXPECT_FALSE (midi.enabled["usb-keys"]);
}

TEST (MidiInputList, TheSelectorAsksForNoMidiInTheProductAndShowsAListWhenAsked)
{
    FakeDevices devices;
    EXPECT_EQ (makeSelector (devices.manager)->getMidiInputSelectorListBox(), nullptr);

    QVDeviceSelector withMidi (devices.manager, 0, 2, 0, 2, true, false, false, false);
    ASSERT_NE (withMidi.getMidiInputSelectorListBox(), nullptr);
    // Compared with what the machine reports, so the test also holds where there is no MIDI input:
    // both lists are then empty.
    EXPECT_EQ (withMidi.getMidiInputSelectorListBox()->getItems(), juce::MidiInput::getAvailableDevices());
}
