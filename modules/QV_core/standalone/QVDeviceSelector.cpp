/*
 * Builds the standalone's audio device page and keeps it matched to the juce::AudioDeviceManager,
 * which holds the real state. A user's choice goes to the manager through updateDeviceType(),
 * updateMidiOutput() or the MIDI input list's flipEnablement(). The way back is
 * updateAllControls(), run by the manager's change messages, by a one-second timer while the page
 * shows, and after a switch of device type. Each refresh ends in resized(), which places the
 * controls from the layout values written by the owner. Controls that were not asked for stay
 * null, and the code tests for that instead of keeping flags.
 */
#include "modules/QV_core/standalone/QVDeviceSelector.h"

juce::String getNoDeviceString()
{
    return "<< " + juce::translate ("none") + " >>";
}

//==============================================================================
QVDeviceSelector::QVDeviceSelector (juce::AudioDeviceManager& manager,
                                    int minInputsToUse,
                                    int maxInputsToUse,
                                    int minOutputsToUse,
                                    int maxOutputsToUse,
                                    bool showMidiInputs,
                                    bool showMidiOutput,
                                    bool stereoPairsToUse,
                                    bool hideAdvancedOptionsToUse)
    : deviceManager (manager),
      minOutputs (minOutputsToUse),
      maxOutputs (maxOutputsToUse),
      minInputs (minInputsToUse),
      maxInputs (maxInputsToUse),
      stereoPairs (stereoPairsToUse),
      hideAdvancedOptions (hideAdvancedOptionsToUse)
{
    const auto& types = deviceManager.getAvailableDeviceTypes();

    // With a single type there is no box, and updateAllControls() then uses type index 0.
    if (types.size() > 1)
    {
        deviceTypeBox = std::make_unique<juce::ComboBox>();

        // Item ids are the type's index plus one, because a ComboBox reports id 0 when nothing is
        // selected. Readers of the box subtract one again: the third type has index 2 and id 3.
        for (int i = 0; i < types.size(); ++i)
            deviceTypeBox->addItem (types.getUnchecked (i)->getTypeName(), i + 1);

        addAndMakeVisible (*deviceTypeBox);
        deviceTypeBox->onChange = [this] { updateDeviceType(); };

        // Placed by resized(), level with the box rather than attached to it.
        deviceTypeLabel = std::make_unique<juce::Label> (juce::String(), juce::translate ("Audio device type:"));
        deviceTypeLabel->setJustificationType (juce::Justification::right);
        addAndMakeVisible (*deviceTypeLabel);
    }

    if (showMidiInputs)
    {
        midiInputList = std::make_unique<MidiInputSelectorComponentListBox> (
            deviceManager, "(" + juce::translate ("No MIDI inputs available") + ")");
        addAndMakeVisible (*midiInputList);

        midiInputLabel = std::make_unique<juce::Label> (juce::String(), juce::translate ("Active MIDI inputs:"));
        midiInputLabel->setJustificationType (juce::Justification::topRight);
        midiInputLabel->attachToComponent (midiInputList.get(), true);
        // Linux offers no Bluetooth MIDI pairing, so there is no button for it.
    }

    if (showMidiOutput)
    {
        midiOutputBox = std::make_unique<juce::ComboBox>();
        addAndMakeVisible (*midiOutputBox);
        midiOutputBox->onChange = [this] { updateMidiOutput(); };

        midiOutputLabel = std::make_unique<juce::Label> ("lm", juce::translate ("MIDI Output:"));
        midiOutputLabel->attachToComponent (midiOutputBox.get(), true);
    }

    deviceManager.addChangeListener (this);
    updateAllControls();
    // The watch reports changes of visibility, so the present state is applied once by hand; a
    // selector not yet on screen starts without a timer.
    followShowing (isShowing());
}

// Runs the timer only while the page is visible. Repeated calls with true do nothing more, since a
// running timer shows that the refresh has already been done.
void QVDeviceSelector::followShowing (bool showing)
{
    if (! showing)
    {
        stopTimer();
        return;
    }
    // What changed unannounced while the page was away shows at once.
    if (! isTimerRunning())
    {
        updateAllControls();
        startTimer (1000);
    }
}

QVDeviceSelector::~QVDeviceSelector()
{
    // The manager is held by reference and has to outlive the selector; without this call it would
    // keep a pointer to a destroyed listener.
    deviceManager.removeChangeListener (this);
}

void QVDeviceSelector::timerCallback()
{
    updateAllControls();
}

void QVDeviceSelector::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateAllControls();
}

void QVDeviceSelector::updateAllControls()
{
    // Setting the text also selects the item with that name, and the panel code below reads that
    // selection, so this comes first. No notification is sent, as onChange would call
    // updateDeviceType() and switch the type from within a refresh.
    if (deviceTypeBox != nullptr)
        deviceTypeBox->setText (deviceManager.getCurrentAudioDeviceType(), juce::dontSendNotification);

    // The panel is missing at the first refresh and after updateDeviceType() has dropped it. A
    // panel already built for the current type is kept, and its own controls are not refreshed
    // here.
    if (settingsPanel == nullptr || settingsPanelType != deviceManager.getCurrentAudioDeviceType())
    {
        settingsPanelType = deviceManager.getCurrentAudioDeviceType();
        settingsPanel.reset();

        const auto typeIndex = deviceTypeBox != nullptr ? deviceTypeBox->getSelectedId() - 1 : 0;

        // An index out of range, such as -1 when the box has no selection, gives a null type. No
        // panel is made then, and the next refresh tries again.
        if (auto* type = deviceManager.getAvailableDeviceTypes()[typeIndex])
        {
            const AudioDeviceSetupDetails details { &deviceManager, minInputs, maxInputs, minOutputs, maxOutputs, stereoPairs };
            settingsPanel = std::make_unique<AudioDeviceSettingsPanel> (*type, details, hideAdvancedOptions);
            addAndMakeVisible (*settingsPanel);
            settingsPanel->updateAllControls();
        }
    }

    if (midiInputList != nullptr)
    {
        // The devices are loaded before updateContent(), which asks getNumRows() for the new
        // count.
        midiInputList->updateDevices();
        midiInputList->updateContent();
        midiInputList->repaint();
    }

    if (midiOutputBox != nullptr)
    {
        // The box is refilled on every refresh together with midiOutputs, so an item's id minus
        // one is always an index into that array. The no-device entry takes -1, as 0 is not a
        // valid item id.
        midiOutputBox->clear (juce::dontSendNotification);
        midiOutputs = juce::MidiOutput::getAvailableDevices();
        midiOutputBox->addItem (getNoDeviceString(), -1);
        midiOutputBox->addSeparator();

        const auto defaultOutput = deviceManager.getDefaultMidiOutputIdentifier();

        for (int i = 0; i < midiOutputs.size(); ++i)
        {
            midiOutputBox->addItem (midiOutputs[i].name, i + 1);

            if (defaultOutput.isNotEmpty() && midiOutputs[i].identifier == defaultOutput)
                midiOutputBox->setSelectedId (i + 1, juce::dontSendNotification);
        }
    }

    // A panel just created has no bounds yet, and the MIDI rows depend on where its content ends.
    resized();
}

void QVDeviceSelector::resized()
{
    const auto x0 = floatBounds.getX(), y0 = floatBounds.getY();
    const auto w = floatBounds.getWidth(), h = floatBounds.getHeight();
    auto top = y0, height = h;

    if (deviceTypeBox != nullptr)
    {
        // The box takes 0.515 * 0.6 = 0.309 of the width: 309 pixels of 1000.
        deviceTypeBox->setBounds (qv::truncatedBounds (controlX, y0, w * 0.515f * 0.6f, rowHeight));

        if (deviceTypeLabel != nullptr)
        {
            deviceTypeLabel->setFont ((*fonts)[1].withHeight (labelFontHeight));
            // Centres the label on the row: with a row height of 30 and a label height of 18 it
            // starts 6 below the row's top.
            deviceTypeLabel->setBounds (
                qv::truncatedBounds (labelX, y0 + (rowHeight - labelFontHeight) * 0.5f, labelWidth, labelFontHeight));
        }

        // The type row and its gap are taken from the panel's space. With a row height of 24, a
        // gap of 6 and a height of 300, the panel starts at 30 and is 270 high.
        top = rowHeight + typeRowGap;
        height = h - (rowHeight + typeRowGap);
    }

    if (settingsPanel != nullptr)
        settingsPanel->setBoundsFloat (x0, top, w, height);

    if (midiInputList != nullptr || midiOutputBox != nullptr)
        placeMidiControls (top);
}

// Has to run after the panel has been given its bounds, because it reads the panel's position and
// content height. Without a panel the rows start at the given top.
void QVDeviceSelector::placeMidiControls (float top)
{
    // The MIDI rows follow the panel's content, a row gap below it; their labels are attached.
    if (settingsPanel != nullptr)
        top = (float) settingsPanel->getY() + (float) settingsPanel->getContentBottom() + rowGap;

    const auto width = floatBounds.getWidth() * 0.5f;

    if (midiInputList != nullptr)
    {
        // ListBox takes whole pixels, so a fraction is cut off, and the lower limit of 1 keeps a
        // tiny layout value from giving rows of no height.
        midiInputList->setRowHeight (juce::jmax (1, (int) rowHeight));
        midiInputList->setBounds (qv::truncatedBounds (controlX, top, width, 4.0f * rowHeight));
        // The list has a fixed height of four rows. From a top of 200, with rows of 24 and a gap
        // of 8, the output box lands at 200 + 96 + 8 = 304.
        top += 4.0f * rowHeight + rowGap;
    }

    if (midiOutputBox != nullptr)
        midiOutputBox->setBounds (qv::truncatedBounds (controlX, top, width, rowHeight));
}

void QVDeviceSelector::updateDeviceType()
{
    if (deviceTypeBox == nullptr)
        return;

    const auto index = deviceTypeBox->getSelectedId() - 1;

    if (auto* type = deviceManager.getAvailableDeviceTypes()[index])
    {
        // The panel was built on the old type, so it goes before the manager switches. Its absence
        // also makes updateAllControls() build a new one, even if the type name is the same.
        settingsPanel.reset();
        deviceManager.setCurrentAudioDeviceType (type->getTypeName(), true);
        // The type may not have changed, and then no change message comes to rebuild the panel.
        updateAllControls();

        // The list just closed was a window of its own over this one. The X server's note of what it uncovered
        // may already wait in the display connection's queue, which JUCE reads only when more data arrives
        // (at the next mouse move): where no control is drawn anew (the gap under the type row) the list
        // would stay on screen until then. The whole window is drawn afresh instead.
        if (auto* top = getTopLevelComponent())
            top->repaint();
    }
}

// Turns the chosen id back into a device of the list that filled the box. The no-device entry, or
// an id outside that list, passes an empty identifier, which JUCE takes as no default output.
void QVDeviceSelector::updateMidiOutput()
{
    if (midiOutputBox == nullptr)
        return;

    const auto id = midiOutputBox->getSelectedId();
    const auto index = id - 1;
    deviceManager.setDefaultMidiOutputDevice (id != -1 && juce::isPositiveAndBelow (index, midiOutputs.size())
                                                  ? midiOutputs.getReference (index).identifier
                                                  : juce::String());
}

//==============================================================================
QVDeviceSelector::MidiInputSelectorComponentListBox::MidiInputSelectorComponentListBox (juce::AudioDeviceManager& manager,
                                                                                       const juce::String& textWhenEmpty)
    : juce::ListBox ({}, nullptr), deviceManager (manager), emptyText (textWhenEmpty)
{
    // The three functions have to be set before updateDevices(), since calling an empty
    // std::function throws.
    availableDevices = [] { return juce::MidiInput::getAvailableDevices(); };
    isInputEnabled = [this] (const juce::String& identifier) { return deviceManager.isMidiInputDeviceEnabled (identifier); };
    setInputEnabled = [this] (const juce::String& identifier, bool enabled)
    { deviceManager.setMidiInputDeviceEnabled (identifier, enabled); };

    updateDevices();
    // The list is its own model, and it is handed over only once the items are loaded and the rows
    // can be counted.
    setModel (this);
    setOutlineThickness (1);
}

void QVDeviceSelector::MidiInputSelectorComponentListBox::updateDevices()
{
    items = availableDevices();
}

int QVDeviceSelector::MidiInputSelectorComponentListBox::getNumRows()
{
    return items.size();
}

void QVDeviceSelector::MidiInputSelectorComponentListBox::paint (juce::Graphics& g)
{
    juce::ListBox::paint (g);

    if (items.isEmpty())
    {
        g.setColour (juce::Colours::grey);
        g.setFont (0.5f * (float) getRowHeight());
        g.drawFittedText (emptyText, 0, 0, getWidth(), getHeight() / 2, juce::Justification::centred, 1);
    }
}

// A name without a space is shown whole. Two devices may show the same text, so everything that
// acts on a row uses the identifier.
juce::String QVDeviceSelector::MidiInputSelectorComponentListBox::getRowText (const juce::String& deviceName)
{
    return deviceName.fromLastOccurrenceOf (" ", false, false);
}

void QVDeviceSelector::MidiInputSelectorComponentListBox::paintListBoxItem (int row, juce::Graphics& g, int width,
                                                                           int height, bool rowIsSelected)
{
    // A row number can lie beyond the items, so it is checked before the array is read.
    if (! juce::isPositiveAndBelow (row, items.size()))
        return;

    if (rowIsSelected)
        g.fillAll (findColour (juce::TextEditor::highlightColourId).withMultipliedAlpha (0.3f));

    const auto& item = items.getReference (row);
    const auto enabled = isInputEnabled (item.identifier);
    const auto x = getRowHeight();
    const auto t = 0.75f * (float) height;

    // The tick box is three quarters of the row high and ends one row height from the left. In a
    // row of 24 it is 18 wide, from x = 6 to 24 and 3 below the top, and the text starts at 29.
    getLookAndFeel().drawTickBox (g, *this, (float) x - t, ((float) height - t) * 0.5f, t, t, enabled, true, true, false);

    juce::AttributedString text (getRowText (item.name));
    text.setColour (findColour (juce::ListBox::textColourId, true).withMultipliedAlpha (enabled ? 1.0f : 0.6f));
    text.setFont (0.5f * (float) height);
    text.setJustification (juce::Justification::centredLeft);
    text.setWordWrap (juce::AttributedString::WordWrap::none);

    const juce::Rectangle<int> area (x + 5, 0, width - x - 5, height);
    juce::TextLayout layout;
    layout.createLayout (text, (float) area.getWidth(), (float) area.getHeight());
    layout.draw (g, area.toFloat());
}

void QVDeviceSelector::MidiInputSelectorComponentListBox::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    selectRow (row);

    // The square at the row's left end, which holds the tick box, flips the input; a click further
    // right only selects the row.
    if (e.x < getRowHeight())
        flipEnablement (row);
}

void QVDeviceSelector::MidiInputSelectorComponentListBox::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    flipEnablement (row);
}

void QVDeviceSelector::MidiInputSelectorComponentListBox::returnKeyPressed (int row)
{
    flipEnablement (row);
}

// The new state is the opposite of what isInputEnabled reports now, so no tick state is stored
// here that could differ from the device manager. Rows out of range are ignored.
void QVDeviceSelector::MidiInputSelectorComponentListBox::flipEnablement (int row)
{
    if (juce::isPositiveAndBelow (row, items.size()))
    {
        // This is a copy, so it stays valid even if the items are reloaded during the call.
        const auto identifier = items.getReference (row).identifier;
        setInputEnabled (identifier, ! isInputEnabled (identifier));
    }
}
