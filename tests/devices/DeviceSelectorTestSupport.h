#pragma once

#include <JuceHeader.h>

#include "common/FakeAudioDevice.h"
#include "modules/QV_core/standalone/QVDeviceSelector.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace devicetest
{
using tessiktest::FakeDeviceTypeSpec;
using ChannelList = AudioDeviceSettingsPanel::ChannelSelectorListBox;

/** A channel set from its indices. */
juce::BigInteger channels (std::initializer_list<int> indices);

/** A device manager that knows only the given fake types, opened on the first type's first devices with
    two inputs and two outputs. */
struct FakeDevices
{
    explicit FakeDevices (std::vector<FakeDeviceTypeSpec> types = { FakeDeviceTypeSpec() });

    juce::AudioDeviceManager::AudioDeviceSetup setup() const { return manager.getAudioDeviceSetup(); }
    void activateInputs (std::initializer_list<int> indices);
    void activateOutputs (std::initializer_list<int> indices);

    juce::AudioDeviceManager manager;
};

/** The layout values that the input/output page writes, at a page of width W and height H whose sub-pixel
    origin is (fx, fy); the page also writes typeRowGap = rowGap. */
struct PageLayout
{
    float width = 800.0f, height = 600.0f, fx = 0.0f, fy = 0.0f;

    float controlX() const { return 0.32f * width; }
    float rowHeight() const { return 1.5f * 0.03f * width; }
    float labelFontHeight() const { return 0.03f * width; }
    float labelWidth() const { return 0.32f * width - 2.0f * 0.015f * width; }
    float labelX() const { return fx + 0.015f * width; }
    float rowGap() const { return 0.03f * height; }

    /** Writes the values, then places the selector where the page puts it. */
    void applyTo (QVDeviceSelector& selector) const;
};

/** A selector as the page builds it: no MIDI, channels one by one, advanced settings always shown. */
std::unique_ptr<QVDeviceSelector> makeSelector (juce::AudioDeviceManager& manager, int maxInputs = 2, int maxOutputs = 2,
                                                bool stereoPairs = false, bool hideAdvancedOptions = false);

/** The settings pages' flat dark colours for the selector's controls, and a seven-segment meter that also
    remembers the level it was last asked to draw. */
struct DarkSettingsLook : juce::LookAndFeel_V4
{
    DarkSettingsLook();
    void drawLevelMeter (juce::Graphics&, int width, int height, float level) override;
    float lastMeterLevel = -1.0f;
    int meterDraws = 0;
};

/** The loudest the current fake device plays of the guitar (its input's sine) through what it drives, over 40
    blocks of 256 samples. */
float playedLevel (juce::AudioDeviceManager& manager);

/** Clicks a row of a list box where a user would: at x within the row, with the given keys held. */
void clickRow (juce::ListBox& list, int row, float x, juce::ModifierKeys mods = {});
void doubleClickRow (juce::ListBox& list, int row, float x);
} // namespace devicetest
