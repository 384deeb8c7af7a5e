/*
 * Shows a device type's outputs, inputs, channels, sample rates and buffer sizes, and writes the
 * user's choices back to the audio device manager. A change in a box goes through updateConfig(),
 * a tick in a channel list through flipEnablement(); both edit a copy of the manager's setup and
 * hand it back with setAudioDeviceSetup(). The manager's change message then leads to
 * updateAllControls(), which refills the controls quietly so that a refill is not taken for a
 * choice. Layout comes last, because it takes its measures from the parent selector and the
 * panel's height from the children it has placed. A small timer-driven meter shows the input
 * level.
 */
#include "modules/QV_core/standalone/AudioDeviceSettingsPanel.h"

#include "modules/QV_core/standalone/QVDeviceSelector.h"

#include <cmath>

// Casts each value towards zero on its own, so the right edge may fall short of the exact one: x
// 10.6 and width 20.6 give 10 and 20, an edge at 30 rather than 31.2.
juce::Rectangle<int> qv::truncatedBounds (float x, float y, float width, float height)
{
    return { (int) x, (int) y, (int) width, (int) height };
}

namespace
{
// The list items and the current rate must be worded alike: updateSampleRateComboBox() picks the
// current rate by matching this text.
juce::String frequencyText (int rate)
{
    return juce::String (rate) + " Hz";
}
} // namespace

//==============================================================================
SimpleDeviceManagerInputLevelMeter::SimpleDeviceManagerInputLevelMeter (juce::AudioDeviceManager& deviceManager)
    : manager (deviceManager)
{
    // The getter is reference-counted, and the device manager measures the input only while
    // somebody holds one, so it is kept for the meter's lifetime.
    levelGetter = manager.getInputLevelGetter();
    // A component under construction has no parent or window yet, so this leaves the timer
    // stopped; it starts once followShowing() is called with true.
    followShowing (isShowing());
}

// Ties the timer to visibility, so a hidden meter costs no ticks. It may be called repeatedly with
// the same value.
void SimpleDeviceManagerInputLevelMeter::followShowing (bool showing)
{
    if (showing)
    {
        // Starting a running timer again would restart its 50 ms countdown, and frequent calls
        // could keep putting the next tick off.
        if (! isTimerRunning())
            startTimerHz (20);
        return;
    }
    // A hidden settings window must not show a stale level when it comes back.
    level = 0.0f;
    stopTimer();
}

void SimpleDeviceManagerInputLevelMeter::timerCallback()
{
    // Hiding a parent can go unnoticed here until the next tick, so the timer checks for itself
    // and stops.
    if (! isShowing())
    {
        followShowing (false);
        return;
    }

    // The level getter keeps the last block's level when blocks stop coming: without a running device there is
    // nothing to show.
    auto* device = manager.getCurrentAudioDevice();
    const auto newLevel = device != nullptr && device->isPlaying() ? (float) levelGetter->getCurrentLevel() : 0.0f;

    // Small changes are not worth a paint, but a level that dies away falls by less than that between late reads,
    // and the last one drawn would stay lit on a silent input: silence is always shown.
    if (std::abs (level - newLevel) > 0.005f || (newLevel == 0.0f && level != 0.0f))
    {
        // The stored level changes only together with a paint, so slow drift adds up instead of
        // being lost: after 0.200 is drawn, 0.203 is skipped, but 0.206 differs from 0.200 by more
        // than 0.005 and is drawn.
        level = newLevel;
        repaint();
    }
}

// A level of 0.001 is drawn as 0.1 and 0.125 as 0.5, while 0 and 1 stay where they are.
void SimpleDeviceManagerInputLevelMeter::paint (juce::Graphics& g)
{
    // The cube root lifts quiet guitar levels into the visible segments.
    getLookAndFeel().drawLevelMeter (g, getWidth(), getHeight(), level > 0.0f ? std::cbrt (level) : 0.0f);
}

//==============================================================================
AudioDeviceSettingsPanel::AudioDeviceSettingsPanel (juce::AudioIODeviceType& typeToShow,
                                                    const AudioDeviceSetupDetails& setup,
                                                    bool hideAdvancedOptions)
    : type (typeToShow), setupDetails (setup)
{
    // The default way to report a failed change; updateConfig() calls it and stays silent if it
    // has been emptied. The box is asynchronous, so the combo box handler that led here returns
    // without waiting for the user.
    showError = [] (const juce::String& title, const juce::String& message)
    { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message); };

    // The button's existence doubles as the flag: resized() shows the advanced rows when there is
    // no button, and otherwise follows its toggle state.
    if (hideAdvancedOptions)
    {
        advancedSettingsButton = std::make_unique<juce::TextButton> (juce::translate ("Show advanced settings..."));
        advancedSettingsButton->setClickingTogglesState (true);
        advancedSettingsButton->onClick = [this] { toggleAdvancedSettings(); };
        addAndMakeVisible (*advancedSettingsButton);
    }

    // A device type must be scanned before it is asked for device names, which the combo boxes do
    // when they are filled. No device control exists yet at this point; the first
    // updateAllControls() makes them.
    type.scanForDevices();
    manager().addChangeListener (this);
}

AudioDeviceSettingsPanel::~AudioDeviceSettingsPanel()
{
    // The manager keeps a plain pointer to its listeners, so a later change message would
    // otherwise reach a destroyed panel.
    manager().removeChangeListener (this);
}

// The caller owns the label. Resetting that pointer is enough to take it off the panel, since a
// JUCE component leaves its parent when destroyed.
std::unique_ptr<juce::Label> AudioDeviceSettingsPanel::makeLabel (const juce::String& text)
{
    auto label = std::make_unique<juce::Label> (juce::String(), juce::translate (text));
    label->setJustificationType (juce::Justification::right);
    addAndMakeVisible (*label);
    return label;
}

// Arrives on the message thread after the manager's state has changed, whether the change came
// from this panel or from elsewhere.
void AudioDeviceSettingsPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateAllControls();
}

// Brings the controls in line with the manager. The device boxes come first because they are
// needed even with no device open; channels, rates and buffer sizes can be asked only of an open
// device.
void AudioDeviceSettingsPanel::updateAllControls()
{
    updateOutputsComboBox();
    updateInputsComboBox();

    if (auto* device = manager().getCurrentAudioDevice())
    {
        updateChannelList (outputChannelList, outputChannelLabel, ChannelSelectorListBox::output,
                           device->getOutputChannelNames().size());
        updateChannelList (inputChannelList, inputChannelLabel, ChannelSelectorListBox::input,
                           device->getInputChannelNames().size());
        updateSampleRateComboBox (device);
        updateBufferSizeComboBox (device);
    }
    else
    {
        // What describes an open device goes away with it, labels included, while the device boxes
        // stay so that another device can be chosen.
        inputChannelLabel.reset();
        outputChannelLabel.reset();
        sampleRateLabel.reset();
        bufferSizeLabel.reset();
        inputChannelList.reset();
        outputChannelList.reset();
        sampleRateBox.reset();
        bufferSizeBox.reset();

        if (outputDeviceBox != nullptr)
            outputDeviceBox->setSelectedId (-1, juce::dontSendNotification);

        if (inputDeviceBox != nullptr)
            inputDeviceBox->setSelectedId (-1, juce::dontSendNotification);
    }

    // Controls made during this pass get their look-and-feel callbacks here, before they are
    // placed.
    sendLookAndFeelChange();
    // Called directly because setSize() calls it only when the size really changes, and the
    // children must be in place before getContentBottom() measures them.
    resized();
    setSize (getWidth(), getContentBottom() + 4);
}

// Creates, refreshes or removes one direction's list together with its label, so the two exist or
// are missing as a pair.
void AudioDeviceSettingsPanel::updateChannelList (std::unique_ptr<ChannelSelectorListBox>& list,
                                                  std::unique_ptr<juce::Label>& label,
                                                  int direction,
                                                  int numChannels)
{
    const auto isOutput = direction == ChannelSelectorListBox::output;
    const auto min = isOutput ? setupDetails.minOutputs : setupDetails.minInputs;
    const auto max = isOutput ? setupDetails.maxOutputs : setupDetails.maxInputs;

    // No list when the direction is switched off or leaves nothing to choose: with a minimum of 2
    // on a device of 2 channels, both have to stay on. A device without channels in this direction
    // ends here too, since 0 >= 0.
    if (max <= 0 || min >= numChannels)
    {
        label.reset();
        list.reset();
        return;
    }

    if (list == nullptr)
    {
        list = std::make_unique<ChannelSelectorListBox> (
            setupDetails, isOutput ? ChannelSelectorListBox::output : ChannelSelectorListBox::input,
            juce::translate (isOutput ? "(no audio output channels found)" : "(no audio input channels found)"));
        addAndMakeVisible (*list);
        label = makeLabel (isOutput ? "Output channels:" : "Input channels:");
    }

    // A list kept from before may belong to a device with other channel names, so it reads them
    // again.
    list->refresh();
}

// Hidden children count as well, so the space of the advanced rows is kept while they are not
// shown. Without children the result is 0.
int AudioDeviceSettingsPanel::getContentBottom() const
{
    int lowest = 0;

    for (auto* child : getChildren())
        lowest = juce::jmax (lowest, child->getBottom());

    return lowest;
}

// Selects what is really open, not what was asked for. Combo box ids start at 1 because JUCE keeps
// 0 for "nothing selected": device index 2 has id 3, and -1 is the "no device" item. The selection
// is silent, or it would run updateConfig() again.
void AudioDeviceSettingsPanel::showCurrentDevice (juce::ComboBox* box, bool isInput)
{
    if (box == nullptr)
        return;

    const auto index = type.getIndexOfDevice (manager().getCurrentAudioDevice(), isInput);
    box->setSelectedId (index < 0 ? -1 : index + 1, juce::dontSendNotification);

    // The test tone needs an output, so the input box has no say in the button's state.
    if (! isInput && testButton != nullptr)
        testButton->setEnabled (index >= 0);
}

void AudioDeviceSettingsPanel::updateOutputsComboBox()
{
    // A type that opens inputs and outputs as one device has just this box, labelled "Device:", so
    // it is needed even when no outputs are wanted.
    if (setupDetails.maxOutputs > 0 || ! type.hasSeparateInputsAndOutputs())
    {
        if (outputDeviceBox == nullptr)
        {
            outputDeviceBox = std::make_unique<juce::ComboBox>();
            outputDeviceBox->onChange = [this] { updateConfig (true, false, false, false); };
            addAndMakeVisible (*outputDeviceBox);
            outputDeviceLabel = makeLabel (type.hasSeparateInputsAndOutputs() ? "Output:" : "Device:");

            if (setupDetails.maxOutputs > 0)
            {
                testButton = std::make_unique<juce::TextButton> (juce::translate ("Test"), juce::translate ("Plays a test tone"));
                testButton->onClick = [this] { manager().playTestSound(); };
                addAndMakeVisible (*testButton);
            }
        }

        // Refilled on each update, since devices may have come or gone; this also drops the
        // selection, which showCurrentDevice() then sets.
        addNamesToDeviceBox (*outputDeviceBox, false);
    }

    showCurrentDevice (outputDeviceBox.get(), false);
}

void AudioDeviceSettingsPanel::updateInputsComboBox()
{
    // Where one device serves both directions the output box stands for both, and neither an input
    // box nor the meter is made.
    if (setupDetails.maxInputs > 0 && type.hasSeparateInputsAndOutputs())
    {
        if (inputDeviceBox == nullptr)
        {
            inputDeviceBox = std::make_unique<juce::ComboBox>();
            inputDeviceBox->onChange = [this] { updateConfig (false, true, false, false); };
            addAndMakeVisible (*inputDeviceBox);
            inputDeviceLabel = makeLabel ("Input:");

            inputLevelMeter = std::make_unique<SimpleDeviceManagerInputLevelMeter> (manager());
            addAndMakeVisible (*inputLevelMeter);
        }

        addNamesToDeviceBox (*inputDeviceBox, true);
    }

    showCurrentDevice (inputDeviceBox.get(), true);
}

// Gives each name its list index plus 1 as id, the numbering showCurrentDevice() counts on. The
// "no device" item has a negative id, which updateConfig() reads as an empty name.
void AudioDeviceSettingsPanel::addNamesToDeviceBox (juce::ComboBox& box, bool isInput)
{
    const auto names = type.getDeviceNames (isInput);
    box.clear (juce::dontSendNotification);

    for (int i = 0; i < names.size(); ++i)
        box.addItem (names[i], i + 1);

    box.addItem (getNoDeviceString(), -1);
    box.setSelectedId (-1, juce::dontSendNotification);
}

// First step of refilling a rate or buffer box. The caller then adds the items, selects the
// current one silently and sets onChange last, because the handler is removed here.
void AudioDeviceSettingsPanel::prepareSettingBox (std::unique_ptr<juce::ComboBox>& box, std::unique_ptr<juce::Label>& label,
                                                  const juce::String& labelText)
{
    // A box just made is empty and has no handler, so there is nothing to clear.
    if (box == nullptr)
    {
        box = std::make_unique<juce::ComboBox>();
        addAndMakeVisible (*box);
        label = makeLabel (labelText);
        return;
    }

    // Quietly: a change notice from the refill would come back later as the user's choice.
    box->onChange = nullptr;
    box->clear (juce::dontSendNotification);
}

// The rate in Hz is also the item's id, so updateConfig() can take the id as the new rate without
// parsing text.
void AudioDeviceSettingsPanel::updateSampleRateComboBox (juce::AudioIODevice* device)
{
    prepareSettingBox (sampleRateBox, sampleRateLabel, "Sample rate:");

    for (auto rate : device->getAvailableSampleRates())
        sampleRateBox->addItem (frequencyText (juce::roundToInt (rate)), juce::roundToInt (rate));

    // Matching text selects its item. A current rate that is not in the list is still shown, but
    // with id 0, which updateConfig() ignores.
    sampleRateBox->setText (frequencyText (juce::roundToInt (device->getCurrentSampleRate())), juce::dontSendNotification);
    sampleRateBox->onChange = [this] { updateConfig (false, false, true, false); };
}

void AudioDeviceSettingsPanel::updateBufferSizeComboBox (juce::AudioIODevice* device)
{
    prepareSettingBox (bufferSizeBox, bufferSizeLabel, "Audio buffer size:");

    auto rate = device->getCurrentSampleRate();

    // A device may report no rate; the fallback only keeps the division for the milliseconds
    // meaningful.
    if (rate <= 0.0)
        rate = 48000.0;

    // The id is the size in samples; the time is for reading: 256 samples at 48000 Hz give 256 *
    // 1000 / 48000, shown as 5.3 ms.
    for (auto size : device->getAvailableBufferSizes())
        bufferSizeBox->addItem (juce::String (size) + " samples (" + juce::String (size * 1000.0 / rate, 1) + " ms)", size);

    bufferSizeBox->setSelectedId (device->getCurrentBufferSizeSamples(), juce::dontSendNotification);
    bufferSizeBox->onChange = [this] { updateConfig (false, false, false, true); };
}

// Each combo box handler sets exactly one of the flags. The work is done on a copy of the setup,
// which takes effect only through setAudioDeviceSetup(); its second argument marks the setup as
// the user's own choice, and a non-empty result is the error text.
void AudioDeviceSettingsPanel::updateConfig (bool outputDeviceChanged, bool inputDeviceChanged,
                                             bool sampleRateChanged, bool bufferSizeChanged)
{
    auto config = manager().getAudioDeviceSetup();
    juce::String error;

    const auto chosenName = [] (const juce::ComboBox* box)
    { return box == nullptr || box->getSelectedId() < 0 ? juce::String() : box->getText(); };

    if (outputDeviceChanged || inputDeviceChanged)
    {
        // Must be read before the names are overwritten below: whether a direction had a device
        // decides later if it gets starting channels.
        const auto hadInputDevice = config.inputDeviceName.isNotEmpty();
        const auto hadOutputDevice = config.outputDeviceName.isNotEmpty();
        // Both names come from the boxes, whichever of them changed, so a box showing no device
        // clears its direction's name.
        config.outputDeviceName = chosenName (outputDeviceBox.get());
        config.inputDeviceName = chosenName (inputDeviceBox.get());

        if (! type.hasSeparateInputsAndOutputs())
            config.inputDeviceName = config.outputDeviceName;

        // With no device open (it stopped by itself, say), both boxes show none, but the setup still names what
        // was there: choosing that device again brings back the whole of it, the other direction and the channels
        // with it, not half a device that cannot hear the guitar.
        auto choosingTheLastDeviceAgain = false;

        if (manager().getCurrentAudioDevice() == nullptr && type.hasSeparateInputsAndOutputs())
        {
            // A fresh copy, because the names in config have already been replaced by those in the
            // boxes.
            const auto before = manager().getAudioDeviceSetup();

            // Say the setup names output A and input B and neither is open. Choosing A leaves the
            // input name empty, so B is put back, but only if it is still among the inputs; naming
            // a device that is gone would make the opening fail.
            if (outputDeviceChanged && config.outputDeviceName == before.outputDeviceName && config.inputDeviceName.isEmpty()
                && type.getDeviceNames (true).contains (before.inputDeviceName))
            {
                config.inputDeviceName = before.inputDeviceName;
                choosingTheLastDeviceAgain = true;
            }

            // The same with the directions swapped: choosing the last input again brings back the
            // last output if it is still there.
            if (inputDeviceChanged && config.inputDeviceName == before.inputDeviceName && config.outputDeviceName.isEmpty()
                && type.getDeviceNames (false).contains (before.outputDeviceName))
            {
                config.outputDeviceName = before.outputDeviceName;
                choosingTheLastDeviceAgain = true;
            }
        }

        // The holder opens a single guitar input; another input device keeps the channels chosen so far
        // instead of switching on all of its inputs.
        if (choosingTheLastDeviceAgain)
            config.useDefaultInputChannels = config.useDefaultOutputChannels = false;
        else if (inputDeviceChanged)
            config.useDefaultInputChannels = false;
        else
            config.useDefaultOutputChannels = true;

        // A device chosen where there was none has no channels chosen on it (the device manager dropped them
        // with the old one): it starts as the app first opens a device, with the guitar input and the first
        // two outputs. Otherwise the guitar would stay silent until the player ticked an input.
        if (! hadInputDevice && config.inputDeviceName.isNotEmpty())
        {
            // Leftover bits go first, so that channel 0 is the one input switched on.
            config.inputChannels.clear();
            if (setupDetails.maxInputs > 0)
                config.inputChannels.setBit (0);
            // With the default flag set, the manager would choose the channels itself and ignore
            // the bit set above.
            config.useDefaultInputChannels = false;
        }

        if (! hadOutputDevice && config.outputDeviceName.isNotEmpty())
        {
            config.outputChannels.clear();
            // One permitted output gives channel 0 alone, and none gives an empty set.
            config.outputChannels.setRange (0, juce::jmin (2, setupDetails.maxOutputs), true);
            // Takes back the flag that may have been set to true above, which would override these
            // channels.
            config.useDefaultOutputChannels = false;
        }

        error = manager().setAudioDeviceSetup (config, true);

        // After a failure the boxes go back to what is actually open, so they do not keep showing
        // a device that could not be used.
        showCurrentDevice (inputDeviceBox.get(), true);
        showCurrentDevice (outputDeviceBox.get(), false);
        resized();
    }
    else if (sampleRateChanged)
    {
        // An id of 0 means that the text shown is not one of the offered rates, so there is no
        // choice to apply.
        if (sampleRateBox != nullptr && sampleRateBox->getSelectedId() > 0)
        {
            config.sampleRate = sampleRateBox->getSelectedId();
            error = manager().setAudioDeviceSetup (config, true);
        }
    }
    else if (bufferSizeChanged)
    {
        if (bufferSizeBox != nullptr && bufferSizeBox->getSelectedId() > 0)
        {
            config.bufferSize = bufferSizeBox->getSelectedId();
            error = manager().setAudioDeviceSetup (config, true);
        }
    }

    // The device, rate and buffer branches all report here; an empty text means success or that
    // nothing was tried.
    if (error.isNotEmpty() && showError != nullptr)
        showError (juce::translate ("Error when trying to open audio device!"), error);
}

// JUCE flips the toggle state before onClick runs, so the state read here is already the new one.
// The panel's height need not change, as the hidden rows keep their space.
void AudioDeviceSettingsPanel::toggleAdvancedSettings()
{
    if (advancedSettingsButton == nullptr)
        return;

    advancedSettingsButton->setButtonText ((advancedSettingsButton->getToggleState() ? "Hide " : "Show ")
                                           + juce::translate ("advanced settings..."));
    resized();
}

void AudioDeviceSettingsPanel::resized()
{
    auto* selector = findParentComponentOfClass<QVDeviceSelector>();

    // The measures belong to the selector, so nothing is placed until the panel sits inside one.
    if (selector == nullptr)
        return;

    const auto cx = selector->controlX, rh = selector->rowHeight, fh = selector->labelFontHeight;
    const auto lw = selector->labelWidth, lx = selector->labelX, gap = selector->rowGap;
    const auto w = floatBounds.getWidth();
    const auto labelFont = (*fonts)[2].withHeight (fh);

    // Every row keeps its place whether or not the rows above it exist.
    const auto y1 = floatBounds.getY();
    // A channel list is three rows high. With y1 = 0, a row height of 30 and a gap of 10, the rows
    // start at 0, 40, 80, 180, 280 and 320.
    const auto y2 = y1 + rh + gap;
    const auto y3 = y2 + rh + gap;
    const auto y4 = y3 + 3.0f * rh + gap;
    const auto y5 = y4 + 3.0f * rh + gap;
    const auto y6 = y5 + rh + gap;

    // Centres the label in the first row of its control: a row height of 30 and a font height of
    // 16 put it 7 below the row's top.
    const auto placeLabel = [&] (juce::Label* label, float rowTop)
    {
        if (label == nullptr)
            return;

        label->setFont (labelFont);
        label->setBounds (qv::truncatedBounds (lx, rowTop + (rh - fh) * 0.5f, lw, fh));
    };

    const auto placeBox = [&] (juce::Component* box, juce::Label* label, float rowTop)
    {
        if (box != nullptr)
            box->setBounds (qv::truncatedBounds (cx, rowTop, w * 0.5f, rh));

        placeLabel (label, rowTop);
    };

    const auto placeList = [&] (QVListBox* list, juce::Label* label, float rowTop)
    {
        placeLabel (label, rowTop);

        if (list == nullptr)
            return;

        const auto h = 3.0f * rh;
        // Component bounds are whole pixels, so the list gets the enclosing pixel rectangle and
        // keeps the fraction in floatBounds. With cx = 100.6 and a width of 200, it spans pixels
        // 100 to 301 and starts 0.6 inside them.
        const auto left = std::floor (cx), top = std::floor (rowTop);
        list->setRowHeight ((int) rh);
        // Set before setBounds(), which may call the list's resized() at once.
        list->floatBounds = { juce::jlimit (-1.0f, 1.0f, cx - left), juce::jlimit (-1.0f, 1.0f, rowTop - top), w * 0.5f, h };
        list->setBounds ((int) left, (int) top, (int) (std::ceil (cx + w * 0.5f) - left), (int) (std::ceil (rowTop + h) - top));
        // The outline is 0.7 % of the list's width, cut to whole pixels: a width of 200 gives 1.4
        // and so 1, while 100 gives 0.
        list->setOutlineThickness ((int) (w * 0.5f * 0.01f * 0.7f));
        // setBounds() triggers this only when the size changes, but the fraction in floatBounds
        // can change by itself.
        list->resized();
    };

    placeBox (inputDeviceBox.get(), inputDeviceLabel.get(), y1);
    placeBox (outputDeviceBox.get(), outputDeviceLabel.get(), y2);
    placeList (inputChannelList.get(), inputChannelLabel.get(), y3);
    placeList (outputChannelList.get(), outputChannelLabel.get(), y4);

    // Asked for, the advanced button hides the rate and buffer rows until the user shows them.
    const auto showAdvanced = advancedSettingsButton == nullptr || advancedSettingsButton->getToggleState();

    // The order in which the controls were made does not matter here, and some may be missing;
    // those that exist are hidden in place, so the test button below does not move.
    for (auto* advanced : std::initializer_list<juce::Component*> { sampleRateBox.get(), sampleRateLabel.get(),
                                                                     bufferSizeBox.get(), bufferSizeLabel.get() })
        if (advanced != nullptr)
            advanced->setVisible (showAdvanced);

    placeBox (sampleRateBox.get(), sampleRateLabel.get(), y5);
    placeBox (bufferSizeBox.get(), bufferSizeLabel.get(), y6);

    // With a label font height of 20 the button is 34 high and 115.6 wide. The meter beside it is
    // 30 high and centred on it, starting 2 below the button's top.
    const auto testHeight = 1.7f * fh;
    const auto testWidth = 3.4f * testHeight;
    const auto testY = y6 + rh + 2.5f * gap;

    if (testButton != nullptr)
        testButton->setBounds (qv::truncatedBounds (cx, testY, testWidth, testHeight));

    // The meter keeps its place beside the test button even when there is none.
    if (inputLevelMeter != nullptr)
        inputLevelMeter->setBoundsFloat (cx + testWidth + 4.0f * (rh - fh) * 0.5f, testY + testHeight * 0.5f - 0.75f * fh,
                                         testWidth, 1.5f * fh);

    if (advancedSettingsButton != nullptr)
        advancedSettingsButton->setBounds (qv::truncatedBounds (cx, testY + testHeight + gap, w * 0.5f, rh));
}

//==============================================================================
AudioDeviceSettingsPanel::ChannelSelectorListBox::ChannelSelectorListBox (const AudioDeviceSetupDetails& setup,
                                                                          BoxType typeOfBox,
                                                                          const juce::String& textWhenEmpty)
    : setupDetails (setup), boxType (typeOfBox), emptyText (textWhenEmpty)
{
    // Filled before the list becomes its own model, so the names are there when the row count is
    // first asked for.
    refresh();
    setModel (this);
}

// Returns a reference into the caller's setup, so it lives no longer than that copy, and changes
// to it reach the device only when the setup is handed back to the manager.
juce::BigInteger& AudioDeviceSettingsPanel::ChannelSelectorListBox::channelsOf (
    juce::AudioDeviceManager::AudioDeviceSetup& setup) const
{
    return boxType == output ? setup.outputChannels : setup.inputChannels;
}

// Reads the names again from the open device; with none open the list becomes empty.
void AudioDeviceSettingsPanel::ChannelSelectorListBox::refresh()
{
    items.clear();

    if (auto* device = setupDetails.manager->getCurrentAudioDevice())
        items = boxType == output ? device->getOutputChannelNames() : device->getInputChannelNames();

    if (setupDetails.useStereoPairs)
    {
        juce::StringArray pairs;

        // An odd last channel gets a row of its own: five channels make three rows, the third with
        // a single name.
        for (int i = 0; i < items.size(); i += 2)
            pairs.add (i + 1 < items.size() ? getNameForChannelPair (items[i], items[i + 1]) : items[i].trim());

        items = pairs;
    }

    // updateContent() picks up a new row count; the repaint is needed too, as names or ticks can
    // change while the count stays the same.
    updateContent();
    repaint();
}

int AudioDeviceSettingsPanel::ChannelSelectorListBox::getNumRows()
{
    return items.size();
}

// The ticks are read from the manager at each paint and not stored here, so a refused change
// cannot leave a wrong tick behind.
void AudioDeviceSettingsPanel::ChannelSelectorListBox::paintListBoxItem (int row, juce::Graphics& g, int width,
                                                                         int height, bool)
{
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    auto setup = setupDetails.manager->getAudioDeviceSetup();
    const auto& channels = channelsOf (setup);
    // In pair mode row 1 stands for channels 2 and 3 and is ticked if either is on.
    const auto ticked = setupDetails.useStereoPairs ? (channels[2 * row] || channels[2 * row + 1]) : channels[row];

    // The tick box ends at x = row height, the limit listBoxItemClicked() uses for its clicks;
    // change both together. A height of 40 gives a box of 30 from x = 10 to 40, with the text
    // starting at 49.
    const auto x = (float) getRowHeight();
    const auto t = 0.75f * (float) height;
    getLookAndFeel().drawTickBox (g, *this, x - t, ((float) height - t) * 0.5f, t, t, ticked, true, true, false);

    g.setColour (findColour (juce::ListBox::textColourId, true));
    g.setFont ((*fonts)[1].withHeight (0.5f * (float) height));
    g.drawText (items[row],
                qv::truncatedBounds (x + 0.3f * t, 0.25f * (float) height, (float) width - t - x - 0.3f * t, 0.5f * (float) height),
                juce::Justification::centredLeft, true);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    selectRow (row);

    // A click on the name only selects the row; the tick column changes the channel.
    if (e.x < getRowHeight())
        flipEnablement (row, e.mods.isCtrlDown() || e.mods.isCommandDown());
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    flipEnablement (row, false);
}

void AudioDeviceSettingsPanel::ChannelSelectorListBox::returnKeyPressed (int row)
{
    flipEnablement (row, false);
}

// Changes one row in a copy of the setup and applies it at once. flipBit() keeps the count within
// the limits of the list's direction.
void AudioDeviceSettingsPanel::ChannelSelectorListBox::flipEnablement (int row, bool allowSeveral)
{
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    auto setup = setupDetails.manager->getAudioDeviceSetup();
    auto& channels = channelsOf (setup);
    const auto min = boxType == output ? setupDetails.minOutputs : setupDetails.minInputs;
    const auto max = boxType == output ? setupDetails.maxOutputs : setupDetails.maxInputs;

    // The set is now chosen by hand; with the default flag left on, the manager would replace it
    // with its own channels.
    if (boxType == output)
        setup.useDefaultOutputChannels = false;
    else
        setup.useDefaultInputChannels = false;

    if (setupDetails.useStereoPairs)
    {
        juce::BigInteger pairs;

        // Folds the channels into one bit per pair, so that flipBit() can count rows; the limits
        // are halved to match, a maximum of 2 channels being one pair.
        for (int i = 0; i < 256; i += 2)
            pairs.setBit (i / 2, channels[i] || channels[i + 1]);

        flipBit (pairs, row, min / 2, max / 2);

        // Writes each pair back to both of its channels, so a pair that was half on becomes fully
        // on.
        for (int i = 0; i < 256; ++i)
            channels.setBit (i, pairs[i / 2]);
    }
    else
    {
        // A guitar comes in on one channel: a plain click moves the input, ctrl or command adds one.
        const auto limit = boxType == input && ! allowSeveral ? 1 : max;
        flipBit (channels, row, min, limit);
    }

    // Unlike the panel's own boxes, a channel choice that fails shows no message: the ticks show the outcome.
    setupDetails.manager->setAudioDeviceSetup (setup, true);
}

// Switches channel i, refusing to go below min. When max is already reached, another channel makes
// way for the new one.
void AudioDeviceSettingsPanel::ChannelSelectorListBox::flipBit (juce::BigInteger& channels, int i, int min, int max)
{
    const auto active = channels.countNumberOfSetBits();

    if (channels[i])
    {
        if (active > min)
            channels.setBit (i, false);

        return;
    }

    if (active >= max)
    {
        // The lowest channel makes way if it lies below the new one, otherwise the highest. With
        // max = 2, adding 3 to {0, 1} gives {1, 3}, and adding 0 to {2, 3} gives {0, 2}.
        const auto lowest = channels.findNextSetBit (0);
        channels.clearBit (lowest >= 0 && lowest < i ? lowest : channels.getHighestBit());
    }

    channels.setBit (i, true);
}

// Writes the shared start of two names once: "Output 1" and "Output 2" become "Output 1 + 2".
// Names with nothing in common are kept whole, as in "Left + Right".
juce::String AudioDeviceSettingsPanel::ChannelSelectorListBox::getNameForChannelPair (const juce::String& first,
                                                                                     const juce::String& second)
{
    juce::String common;

    // Each longer match replaces the one before, so the longest shared start remains, upper and
    // lower case being equal. It stops short of the whole first name, so two identical names still
    // leave something after the plus sign.
    for (int j = 0; j < first.length(); ++j)
        if (first.substring (0, j).equalsIgnoreCase (second.substring (0, j)))
            common = first.substring (0, j);

    // Split only at a space, or "In 11" and "In 12" would read "In 11 + 2".
    while (common.isNotEmpty() && ! juce::CharacterFunctions::isWhitespace (common.getLastCharacter()))
        common = common.dropLastCharacters (1);

    return first.trim() + " + " + second.substring (common.length()).trim();
}
