/*
 * Runs the device selector without audio hardware or a settings page. FakeDevices opens a manager
 * on fake device types, makeSelector builds a selector on that manager, and PageLayout gives it
 * the values and the place the page would. Clicks go as mouse events straight to a row's
 * component, and playedLevel pumps the fake device block by block. DarkSettingsLook stands between
 * a level meter and the drawing code and keeps what the meter asked for, so a test can read it
 * back.
 */
#include "DeviceSelectorTestSupport.h"

#include "modules/QV_core/ui/ColourSchemes.h"
#include "modules/QV_core/ui/SegmentMeter.h"
#include "ui/UiTestHelpers.h"

namespace devicetest
{
juce::BigInteger channels (std::initializer_list<int> indices)
{
    juce::BigInteger bits;

    for (auto index : indices)
        bits.setBit (index);

    return bits;
}

FakeDevices::FakeDevices (std::vector<FakeDeviceTypeSpec> types)
{
    for (auto& spec : types)
        manager.addAudioDeviceType (std::make_unique<tessiktest::FakeDeviceType> (spec));

    // The types have to be registered before this call: a manager that knows none by then creates
    // the platform's own.
    const auto error = manager.initialise (2, 2, nullptr, false);
    EXPECT_TRUE (error.isEmpty()) << error;
}

void FakeDevices::activateInputs (std::initializer_list<int> indices)
{
    auto next = setup();
    // With this flag left on, the manager would put its default channels in place of the bits set
    // here. The rest is a copy of the current setup, so the outputs and the device names are asked
    // for unchanged.
    next.useDefaultInputChannels = false;
    next.inputChannels = channels (indices);
    EXPECT_TRUE (manager.setAudioDeviceSetup (next, true).isEmpty());
}

void FakeDevices::activateOutputs (std::initializer_list<int> indices)
{
    auto next = setup();
    next.useDefaultOutputChannels = false;
    next.outputChannels = channels (indices);
    EXPECT_TRUE (manager.setAudioDeviceSetup (next, true).isEmpty());
}

void PageLayout::applyTo (QVDeviceSelector& selector) const
{
    selector.controlX = controlX();
    selector.rowHeight = rowHeight();
    selector.labelFontHeight = labelFontHeight();
    selector.labelWidth = labelWidth();
    selector.labelX = labelX();
    selector.rowGap = rowGap();
    selector.typeRowGap = rowGap();

    // At 800 by 600 the caption row takes 40.8 + 36 = 76.8, so the selector starts 76.8 below fy
    // and is 600 - 76.8 - 18 = 505.2 high.
    const auto captionRow = 1.7f * 0.03f * width + 2.0f * 0.03f * height;
    selector.setBoundsFloat (fx, fy + captionRow, width, height - captionRow - 0.03f * height);
}

std::unique_ptr<QVDeviceSelector> makeSelector (juce::AudioDeviceManager& manager, int maxInputs, int maxOutputs,
                                                bool stereoPairs, bool hideAdvancedOptions)
{
    return std::make_unique<QVAudioDeviceSelectorComponent> (manager, 0, maxInputs, 0, maxOutputs, false, false,
                                                             stereoPairs, hideAdvancedOptions);
}

DarkSettingsLook::DarkSettingsLook()
{
    const juce::SharedResourcePointer<QVColors> colours;
    const auto text = (*colours)[11], face = (*colours)[3];

    for (int id : { (int) juce::Label::textColourId, (int) juce::ListBox::textColourId, (int) juce::ComboBox::textColourId,
                     (int) juce::TextButton::textColourOffId, (int) juce::ComboBox::arrowColourId, (int) juce::ToggleButton::tickColourId,
                     (int) juce::ToggleButton::tickDisabledColourId })
        setColour (id, text);

    for (int id : { (int) juce::ComboBox::backgroundColourId, (int) juce::TextButton::buttonColourId, (int) juce::ListBox::backgroundColourId })
        setColour (id, face);

    setColour (juce::ComboBox::outlineColourId, (*colours)[42]);
    setColour (juce::ListBox::outlineColourId, face);
    setColour (juce::ResizableWindow::backgroundColourId, (*colours)[1]);
}

void DarkSettingsLook::drawLevelMeter (juce::Graphics& g, int width, int height, float level)
{
    lastMeterLevel = level;
    ++meterDraws;
    const juce::SharedResourcePointer<QVColors> colours;
    qv::segmentMeter::draw (g, width, height, level, (*colours)[41], (*colours)[40]);
}

float playedLevel (juce::AudioDeviceManager& manager)
{
    auto& device = tessiktest::FakeDevice::current (manager);
    float level = 0.0f;
    // 40 blocks are 10240 samples, about 0.21 s at 48 kHz. Keeping the largest peak means a quiet
    // block among them does not lower the result. Only output channel 0 is measured.
    for (int block = 0; block < 40; ++block)
    {
        device.pump (256);
        level = juce::jmax (level, device.output.getMagnitude (0, 0, 256));
    }
    return level;
}

namespace
{
juce::MouseEvent eventOnRow (juce::ListBox& list, int row, float x, juce::ModifierKeys mods, int clicks)
{
    // The row's own component (getComponentForRowNumber gives only custom row components).
    const auto rowArea = list.getRowPosition (row, true);
    auto* rowComponent = list.getComponentAt (rowArea.getX() + (int) x, rowArea.getCentreY());

    // For a row that is not in view the point can hit nothing, the list itself, or another part of
    // it, which the height gives away. It throws because there is no event to return.
    if (rowComponent == nullptr || rowComponent == &list || rowComponent->getHeight() != list.getRowHeight())
    {
        ADD_FAILURE() << "row " << row << " is not shown";
        throw std::runtime_error ("row not shown");
    }

    const juce::Point<float> position (x, 0.5f * (float) rowComponent->getHeight());
    return uitest::mouseEventOn (*rowComponent, position, mods.withFlags (juce::ModifierKeys::leftButtonModifier),
                                 position, clicks);
}
} // namespace

void clickRow (juce::ListBox& list, int row, float x, juce::ModifierKeys mods)
{
    const auto e = eventOnRow (list, row, x, mods, 1);
    e.eventComponent->mouseDown (e);
    e.eventComponent->mouseUp (e);
}

void doubleClickRow (juce::ListBox& list, int row, float x)
{
    // Only the double click itself is sent, without the presses and releases that a real one
    // brings before it.
    const auto e = eventOnRow (list, row, x, {}, 2);
    e.eventComponent->mouseDoubleClick (e);
}
} // namespace devicetest
