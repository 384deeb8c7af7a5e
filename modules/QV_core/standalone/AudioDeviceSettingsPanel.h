#pragma once

#include <JuceHeader.h>

#include "modules/QV_core/standalone/QVListBox.h"
#include "modules/QV_core/ui/FloatPrecision.h"
#include "modules/QV_core/ui/FontSets.h"
#include "modules/QV_core/ui/ShowingWatch.h"

/** What the device selector hands to its panel and channel lists: the device manager (not owned) and how
    many channels may be active in each direction. */
struct AudioDeviceSetupDetails
{
    juce::AudioDeviceManager* manager = nullptr;
    int minInputs = 0;
    int maxInputs = 0;  // 0 hides the input rows
    int minOutputs = 0;
    int maxOutputs = 0; // 0 hides the output channels and "Test", and the output box of a type with separate devices
    bool useStereoPairs = false;
};

namespace qv
{
/** Whole-pixel bounds with each of x, y, width and height truncated toward zero, as the device rows are placed. */
juce::Rectangle<int> truncatedBounds (float x, float y, float width, float height);
} // namespace qv

/** The device manager's input level as seven lit segments (drawn by the look-and-feel), polled 20 times
    a second while it is on screen. */
class SimpleDeviceManagerInputLevelMeter : public FloatPrecisionComponent,
                                           public juce::Timer
{
public:
    explicit SimpleDeviceManagerInputLevelMeter (juce::AudioDeviceManager& deviceManager);

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    float getLevel() const noexcept { return level; }

private:
    void followShowing (bool showing);

    juce::AudioDeviceManager& manager;
    juce::AudioDeviceManager::LevelMeter::Ptr levelGetter;
    float level = 0.0f;
    // The level is read at 20 Hz only while the meter shows: a closed settings window costs nothing.
    qv::ShowingWatch showingWatch { *this, [this] (bool showing) { followShowing (showing); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleDeviceManagerInputLevelMeter)
};

/** The body of the device selector for one device type: input and output device, their channels, sample
    rate and buffer size in fixed rows, a "Test" button and the input level. Every choice goes to the
    device manager at once. The rows take their sizes from the QVDeviceSelector above the panel. */
class AudioDeviceSettingsPanel : public FloatPrecisionComponent,
                                 public juce::ChangeListener
{
public:
    AudioDeviceSettingsPanel (juce::AudioIODeviceType& type, const AudioDeviceSetupDetails& setup, bool hideAdvancedOptions);
    ~AudioDeviceSettingsPanel() override;

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Creates, refreshes or removes every control for the device that is open now, then makes the panel as
        tall as its content (plus 4). */
    void updateAllControls();

    void updateOutputsComboBox();
    void updateInputsComboBox();
    void updateSampleRateComboBox (juce::AudioIODevice* device);
    void updateBufferSizeComboBox (juce::AudioIODevice* device);
    void addNamesToDeviceBox (juce::ComboBox& box, bool isInput);

    /** Applies the user's choice in one of the four boxes. */
    void updateConfig (bool outputDeviceChanged, bool inputDeviceChanged, bool sampleRateChanged, bool bufferSizeChanged);

    void toggleAdvancedSettings();

    /** The lowest bottom edge of the controls, in the panel's coordinates. */
    int getContentBottom() const;

    /** What a failed device, rate or buffer choice tells the user: an asynchronous warning box by default. */
    std::function<void (const juce::String& title, const juce::String& message)> showError;

    class ChannelSelectorListBox;

    /** The controls, each null while absent. */
    juce::ComboBox* getOutputDeviceBox() const noexcept     { return outputDeviceBox.get(); }
    juce::ComboBox* getInputDeviceBox() const noexcept      { return inputDeviceBox.get(); }
    juce::ComboBox* getSampleRateBox() const noexcept       { return sampleRateBox.get(); }
    juce::ComboBox* getBufferSizeBox() const noexcept       { return bufferSizeBox.get(); }
    juce::Label* getOutputDeviceLabel() const noexcept      { return outputDeviceLabel.get(); }
    juce::Label* getInputDeviceLabel() const noexcept       { return inputDeviceLabel.get(); }
    juce::Label* getSampleRateLabel() const noexcept        { return sampleRateLabel.get(); }
    juce::Label* getBufferSizeLabel() const noexcept        { return bufferSizeLabel.get(); }
    juce::Label* getInputChannelLabel() const noexcept      { return inputChannelLabel.get(); }
    juce::Label* getOutputChannelLabel() const noexcept     { return outputChannelLabel.get(); }
    juce::TextButton* getTestButton() const noexcept        { return testButton.get(); }
    juce::TextButton* getAdvancedSettingsButton() const noexcept { return advancedSettingsButton.get(); }
    SimpleDeviceManagerInputLevelMeter* getInputLevelMeter() const noexcept { return inputLevelMeter.get(); }
    ChannelSelectorListBox* getInputChannelList() const noexcept  { return inputChannelList.get(); }
    ChannelSelectorListBox* getOutputChannelList() const noexcept { return outputChannelList.get(); }

private:
    std::unique_ptr<juce::Label> makeLabel (const juce::String& text);
    void showCurrentDevice (juce::ComboBox* box, bool isInput);
    void prepareSettingBox (std::unique_ptr<juce::ComboBox>& box, std::unique_ptr<juce::Label>& label,
                            const juce::String& labelText);
    void updateChannelList (std::unique_ptr<ChannelSelectorListBox>& list, std::unique_ptr<juce::Label>& label,
                            int direction, int numChannels);
    juce::AudioDeviceManager& manager() const noexcept { return *setupDetails.manager; }

    juce::AudioIODeviceType& type;
    const AudioDeviceSetupDetails setupDetails;

    std::unique_ptr<juce::ComboBox> outputDeviceBox, inputDeviceBox, sampleRateBox, bufferSizeBox;
    std::unique_ptr<juce::Label> outputDeviceLabel, inputDeviceLabel, sampleRateLabel, bufferSizeLabel,
        inputChannelLabel, outputChannelLabel;
    std::unique_ptr<juce::TextButton> testButton;
    std::unique_ptr<SimpleDeviceManagerInputLevelMeter> inputLevelMeter;
    std::unique_ptr<juce::TextButton> advancedSettingsButton;
    juce::SharedResourcePointer<QVFonts> fonts;
    std::unique_ptr<ChannelSelectorListBox> inputChannelList, outputChannelList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceSettingsPanel)
};

/** The channels of the open device in one direction, one row (or one stereo pair) each with a tick box.
    Ticks go straight to the device manager's setup; the list keeps no selection of its own. Input
    channels behave as a single choice unless ctrl (command) is held. */
class AudioDeviceSettingsPanel::ChannelSelectorListBox : public QVListBox,
                                                         public juce::ListBoxModel
{
public:
    enum BoxType
    {
        input = 0,
        output = 1
    };

    ChannelSelectorListBox (const AudioDeviceSetupDetails& setup, BoxType boxType, const juce::String& emptyText);

    /** Reloads the row texts from the open device, updates the rows and repaints. */
    void refresh();

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;

    /** Ticks or unticks the row's channel(s) in the device manager; with allowSeveral an input joins the
        active ones instead of replacing them. */
    void flipEnablement (int row, bool allowSeveral);

    /** "Input 1" and "Input 2" give "Input 1 + 2": the second name loses the common part up to a space. */
    static juce::String getNameForChannelPair (const juce::String& first, const juce::String& second);

    /** Sets or clears bit i while keeping between min and max bits set; a bit that must give way for a new
        one is the lowest set bit below i, else the highest. */
    static void flipBit (juce::BigInteger& channels, int i, int min, int max);

    const juce::StringArray& getItems() const noexcept { return items; }
    const juce::String& getEmptyText() const noexcept { return emptyText; }

private:
    juce::BigInteger& channelsOf (juce::AudioDeviceManager::AudioDeviceSetup&) const;

    const AudioDeviceSetupDetails setupDetails;
    const BoxType boxType;
    const juce::String emptyText;
    juce::StringArray items;
    juce::SharedResourcePointer<QVFonts> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelSelectorListBox)
};
