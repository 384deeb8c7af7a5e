#pragma once

#include <JuceHeader.h>

#include "modules/QV_core/standalone/AudioDeviceSettingsPanel.h"

/** The text of the no-device entry of every device box: "<< none >>". */
juce::String getNoDeviceString();

/** The standalone application's audio device chooser, shown on the settings window's input/output page:
    the device type (only when there is a choice) above the settings panel of the current type. Every size
    comes from the layout values that the page writes before each layout; the labels sit beside their
    controls rather than attached to them. It refreshes itself on every change of the device manager and,
    while it shows, once a second, for changes that the manager does not announce. */
class QVDeviceSelector : public FloatPrecisionComponent,
                         public juce::ChangeListener,
                         public juce::Timer
{
public:
    QVDeviceSelector (juce::AudioDeviceManager& manager,
                      int minInputs,
                      int maxInputs,
                      int minOutputs,
                      int maxOutputs,
                      bool showMidiInputs,
                      bool showMidiOutput,
                      bool stereoPairs,
                      bool hideAdvancedOptions);
    ~QVDeviceSelector() override;

    void resized() override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Brings every control in line with the device manager; replaces the panel only when the current
        device type is not the one it was built for. */
    void updateAllControls();

    void updateDeviceType();
    void updateMidiOutput();

    class MidiInputSelectorComponentListBox;
    MidiInputSelectorComponentListBox* getMidiInputSelectorListBox() const noexcept { return midiInputList.get(); }

    juce::ComboBox* getDeviceTypeBox() const noexcept           { return deviceTypeBox.get(); }
    juce::Label* getDeviceTypeLabel() const noexcept            { return deviceTypeLabel.get(); }
    AudioDeviceSettingsPanel* getSettingsPanel() const noexcept { return settingsPanel.get(); }
    juce::ComboBox* getMidiOutputBox() const noexcept           { return midiOutputBox.get(); }

    juce::AudioDeviceManager& deviceManager;

    /** Layout values, written by the owner before it sets the selector's bounds. The panel reads them too.
        The owner must write typeRowGap as well: left at 1, the panel hangs a pixel under the type row. */
    float rowHeight = 1.0f;       // the type box and every row of the panel
    float labelFontHeight = 1.0f; // font height, and height, of the row labels
    float labelWidth = 1.0f;
    float typeRowGap = 1.0f;      // between the type row and the panel
    float controlX = 1.0f;        // left edge of every box and list
    float labelX = 1.0f;
    float rowGap = 1.0f;          // between rows of the panel

    int getMaxInputChannels() const noexcept { return maxInputs; }
    int getMaxOutputChannels() const noexcept { return maxOutputs; }

private:
    void placeMidiControls (float top);
    void followShowing (bool showing);

    juce::SharedResourcePointer<QVFonts> fonts;
    std::unique_ptr<juce::ComboBox> deviceTypeBox;
    std::unique_ptr<juce::Label> deviceTypeLabel;
    std::unique_ptr<AudioDeviceSettingsPanel> settingsPanel;
    juce::String settingsPanelType;
    const int minOutputs, maxOutputs, minInputs, maxInputs;
    const bool stereoPairs;
    const bool hideAdvancedOptions;
    juce::Array<juce::MidiDeviceInfo> midiOutputs;
    std::unique_ptr<MidiInputSelectorComponentListBox> midiInputList;
    std::unique_ptr<juce::ComboBox> midiOutputBox;
    std::unique_ptr<juce::Label> midiInputLabel, midiOutputLabel;
    qv::ShowingWatch showingWatch { *this, [this] (bool showing) { followShowing (showing); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVDeviceSelector)
};

/** The selector the input/output page creates; it adds nothing. */
class QVAudioDeviceSelectorComponent : public QVDeviceSelector
{
public:
    using QVDeviceSelector::QVDeviceSelector;
};

/** The system's MIDI inputs with a tick box each; a tick enables the input in the device manager. Shown
    only when the selector is asked for MIDI inputs, which this product never does. */
class QVDeviceSelector::MidiInputSelectorComponentListBox : public juce::ListBox,
                                                            public juce::ListBoxModel
{
public:
    MidiInputSelectorComponentListBox (juce::AudioDeviceManager& manager, const juce::String& emptyText);

    /** Reloads the devices; the rows follow on updateContent(). */
    void updateDevices();

    void paint (juce::Graphics&) override;
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;

    void flipEnablement (int row);

    /** Where the rows and their ticks come from: the system's MIDI inputs and the device manager, unless a
        test stands in for them (a machine without MIDI has no input that could be enabled). */
    std::function<juce::Array<juce::MidiDeviceInfo>()> availableDevices;
    std::function<bool (const juce::String& identifier)> isInputEnabled;
    std::function<void (const juce::String& identifier, bool enabled)> setInputEnabled;

    const juce::Array<juce::MidiDeviceInfo>& getItems() const noexcept { return items; }

    /** The row text: the last word of the device name ("IAC Driver Bus 1" shows "1"). */
    static juce::String getRowText (const juce::String& deviceName);

private:
    juce::AudioDeviceManager& deviceManager;
    const juce::String emptyText;
    juce::Array<juce::MidiDeviceInfo> items;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiInputSelectorComponentListBox)
};
