/*
 * Checks the equaliser's editor against SimpleEQProcessor: the grid of knobs and toggles, the
 * knobs' skew and steps, the values shown for fresh and restored modules, and changes passed in
 * both directions. Knobs are found by a label made of band name and setting, toggles by their
 * position among the panel's children. The index into bands therefore serves as grid column,
 * toggle number and the band number given to the processor. A change on the panel reaches the
 * module at once, while one made on the module needs a turn of the message loop.
 */
#include <gtest/gtest.h>

#include <BinaryData.h>

#include "PanelTestHelpers.h"
#include "dsp/eq/SimpleEQProcessor.h"

using namespace paneltest;
using qv::SimpleEQProcessor;

namespace
{
std::unique_ptr<juce::AudioProcessorEditor> openPanel (SimpleEQProcessor& eq)
{
    EXPECT_TRUE (eq.hasEditor());
    return std::unique_ptr<juce::AudioProcessorEditor> (eq.createEditor());
}

// hasGain is false for the two cut bands, which have no gain knob and no label for one.
struct Band
{
    const char* name; // label prefix
    const juce::Identifier& on;
    bool hasGain;
};

// The order must follow the columns from left to right, since tests use the index for positions
// and toggles and pass the same numbers to the processor (1 is the low shelf, 5 the high shelf).
const Band bands[] = {
    { "Low Cut", SimpleEQProcessor::lowCutOnId, false },
    { "Low Shelf", SimpleEQProcessor::lowShelfOnId, true },
    { "Low Mid Peak", SimpleEQProcessor::lowMidPeakOnId, true },
    { "Mid Mid Peak", SimpleEQProcessor::midMidPeakOnId, true },
    { "High Mid Peak", SimpleEQProcessor::highMidPeakOnId, true },
    { "High Shelf", SimpleEQProcessor::highShelfOnId, true },
    { "High Cut", SimpleEQProcessor::highCutOnId, false },
};

/** The band's toggle: the toggles follow the knobs in band order. */
juce::ToggleButton& toggle (juce::Component& panel, int band)
{
    // Toggles carry no name to search by, so they are collected in child order.
    std::vector<juce::ToggleButton*> toggles;
    for (auto* child : panel.getChildren())
        if (auto* t = dynamic_cast<juce::ToggleButton*> (child))
            toggles.push_back (t);
    EXPECT_EQ (toggles.size(), 7u);
    // at() throws if there are too few toggles, where plain indexing would read past the end after
    // the failed EXPECT.
    return *toggles.at ((size_t) band);
}

juce::String knobName (const Band& band, const char* setting) { return juce::String (band.name) + " " + setting; }
} // namespace

TEST (EqualiserPanel, LaysOutSevenBandColumnsAtTheDefaultSize)
{
    SimpleEQProcessor eq;
    auto panel = openPanel (eq);
    ASSERT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 1000, 600));
    EXPECT_FALSE (panel->isResizable());

    for (int k = 0; k < 7; ++k)
    {
        SCOPED_TRACE (bands[k].name);
        // Columns are 125 pixels apart, so they start at 62, 187 and so on up to 812 for the high
        // cut.
        const int column = 62 + 125 * k;

        if (bands[k].hasGain)
            EXPECT_EQ (slider (*panel, knobName (bands[k], "Gain")).getBounds(), juce::Rectangle<int> (column, 66, 115, 115));
        else
            EXPECT_EQ (findLabel (*panel, knobName (bands[k], "Gain")), nullptr);

        EXPECT_EQ (slider (*panel, knobName (bands[k], "Freq")).getBounds(), juce::Rectangle<int> (column, 266, 105, 105));
        EXPECT_EQ (slider (*panel, knobName (bands[k], "Q")).getBounds(), juce::Rectangle<int> (column, 466, 101, 101));
        // The toggle starts 43 pixels right of its column (105 against 62), which leaves space for
        // the "On" label.
        EXPECT_EQ (toggle (*panel, k).getBounds(), juce::Rectangle<int> (105 + 125 * k, 201, 105, 50));

        // Labels sit above their knobs, the "On" label left of its toggle.
        auto& freq = slider (*panel, knobName (bands[k], "Freq"));
        auto* freqLabel = findLabel (*panel, knobName (bands[k], "Freq"));
        EXPECT_EQ (freqLabel->getBottom(), freq.getY());
        EXPECT_EQ (freqLabel->getX(), freq.getX());
        EXPECT_EQ (freq.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (freq.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    }

    // Too narrow: the Q knobs shrink to nothing instead of the grid being rearranged.
    panel->setSize (160, 300);
    EXPECT_EQ (slider (*panel, "Low Cut Q").getWidth(), 0);
    // The seventh column starts at 130: columns are now 20 apart instead of 125, yet still in one
    // row.
    EXPECT_EQ (slider (*panel, "High Cut Q").getX(), 10 + 6 * 20);
}

// A slider's skew follows from the value at mid travel: ln 0.5 / ln of that value's share of the
// range. A skew of 0.1866524 thus puts a point about 2.4 % up the range at the middle of the
// travel, and a skew of 1 leaves the knob linear.
TEST (EqualiserPanel, SkewedKnobsPutTheirMidValueAtMidTravel)
{
    SimpleEQProcessor eq;
    auto panel = openPanel (eq);

    EXPECT_NEAR (slider (*panel, "Mid Mid Peak Q").getSkewFactor(), 0.1866524, 1.0e-6);
    EXPECT_NEAR (slider (*panel, "High Mid Peak Freq").getSkewFactor(), 0.2299046, 1.0e-6);
    EXPECT_EQ (slider (*panel, "Low Shelf Gain").getSkewFactor(), 1.0);

    const struct
    {
        const char* knob;
        double mid;
    } mids[] = { { "Low Cut Freq", 150.0 }, { "Low Cut Q", 1.0 }, { "Low Shelf Freq", 250.0 }, { "Low Shelf Q", 1.0 },
                 { "Low Mid Peak Freq", 1000.0 }, { "High Shelf Freq", 5000.0 }, { "High Cut Freq", 10000.0 } };

    // The tolerance grows with the value: 0.00015 at 150 Hz and 0.01 at 10000 Hz.
    for (const auto& m : mids)
        EXPECT_NEAR (slider (*panel, m.knob).proportionOfLengthToValue (0.5), m.mid, 1.0e-6 * m.mid) << m.knob;
}

TEST (EqualiserPanel, AFreshModuleShowsItsDefaultsAndThePeakQsSnapOntoTheirSteps)
{
    SimpleEQProcessor eq;
    auto panel = openPanel (eq);

    for (int k = 0; k < 7; ++k)
        EXPECT_TRUE (toggle (*panel, k).getToggleState()) << bands[k].name;

    const struct
    {
        const char* knob;
        double shown;
    } values[] = { { "Low Cut Freq", 0.0 }, { "Low Cut Q", 1.0 }, { "Low Shelf Freq", 200.0 }, { "Low Shelf Gain", 0.0 },
                   { "Low Mid Peak Freq", 500.0 }, { "Mid Mid Peak Freq", 1000.0 }, { "High Mid Peak Freq", 4000.0 },
                   { "High Shelf Freq", 8000.0 }, { "High Shelf Q", 1.0 }, { "High Cut Freq", 22000.0 }, { "High Cut Q", 1.0 } };

    for (const auto& v : values)
    {
        auto& knob = slider (*panel, v.knob);
        EXPECT_NEAR (knob.getValue(), v.shown, 1.0e-9) << v.knob;
        EXPECT_NEAR (knob.getDoubleClickReturnValue(), v.shown, 1.0e-9) << v.knob;
    }

    // Peak Q steps run 0.025 + 0.01 k: a Q of 1 cannot be shown and is snapped, and the module gets
    // the snapped value.
    for (const auto& id : { SimpleEQProcessor::lowMidPeakQId, SimpleEQProcessor::midMidPeakQId, SimpleEQProcessor::highMidPeakQId })
        EXPECT_NEAR ((double) eq.getModuleState()[id], 1.005, 1.0e-9) << id.toString();
    // A Q of 1 falls midway between steps 97 (0.995) and 98 (1.005), and the upper one is taken.
    // The filter gets the knob's Q divided by the square root of 2, here about 0.711.
    EXPECT_NEAR (eq.getBandQ (2), 1.005f / std::sqrt (2.0f), 1.0e-6f);
    EXPECT_NEAR (slider (*panel, "Low Mid Peak Q").getValue(), 1.005, 1.0e-9);

    auto& lowCut = slider (*panel, "Low Cut Freq");
    // Moves the knob away from 0 first, so that the double-click has something to undo.
    lowCut.setValue (300.0, juce::sendNotificationSync);
    doubleClick (lowCut);
    EXPECT_EQ ((double) eq.getModuleState()[SimpleEQProcessor::lowCutFreqId], 0.0);
}

TEST (EqualiserPanel, WithThePostEqDefaultsTheCutBandsShowOff)
{
    SimpleEQProcessor eq;
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("PostEQ_xml", size);
    ASSERT_NE (data, nullptr);
    // The state is restored before the panel is opened, so the panel has to read its values from
    // the module and cannot rely on its own defaults.
    ASSERT_TRUE (eq.restoreModuleState (data, size));

    auto panel = openPanel (eq);
    // Bands 0 and 6 are the low and high cut; the five between them stay on.
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ (toggle (*panel, k).getToggleState(), k != 0 && k != 6) << bands[k].name;

    EXPECT_EQ (slider (*panel, "Low Shelf Freq").getValue(), 168.0);
    // 0.555 lies on the step grid (0.025 + 0.01 * 53), so opening the panel does not shift it.
    EXPECT_NEAR (slider (*panel, "Low Mid Peak Q").getValue(), 0.555, 1.0e-9);
    EXPECT_EQ (slider (*panel, "Mid Mid Peak Freq").getValue(), 2716.0);
}

TEST (EqualiserPanel, ControlsWriteTheModuleStateAndTheModuleAppliesIt)
{
    SimpleEQProcessor eq;
    auto panel = openPanel (eq);

    toggle (*panel, 1).setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE ((bool) eq.getModuleState()[SimpleEQProcessor::lowShelfOnId]);
    // Read without a turn of the message loop: the module must have applied the toggle by the time
    // the call returns.
    EXPECT_FALSE (eq.isBandOn (1));

    // A knob Q of 1.415 is a filter Q of about 1.
    slider (*panel, "Low Mid Peak Q").setValue (1.415, juce::sendNotificationSync);
    // 1.415 is step 139 of the grid, the nearest to the square root of 2. Divided by that root it
    // gives 1.0006, hence the wider tolerance.
    EXPECT_NEAR (eq.getBandQ (2), 1.0f, 1.0e-3f);

    slider (*panel, "High Shelf Gain").setValue (-6.0, juce::sendNotificationSync);
    EXPECT_NEAR (eq.getBandGain (5), juce::Decibels::decibelsToGain (-6.0f), 1.0e-6f);

    // And the other way round.
    eq.getModuleState().setProperty (SimpleEQProcessor::highCutOnId, false, nullptr);
    // Towards the panel the change arrives asynchronously, so the loop has to turn before the
    // toggle is read.
    turnMessageLoop();
    EXPECT_FALSE (toggle (*panel, 6).getToggleState());
}

TEST (EqualiserPanel, Picture)
{
    SimpleEQProcessor eq;
    auto panel = openPanel (eq);
    EXPECT_GT (countColours (picture (*panel, "equaliser_panel")), 3);
}
