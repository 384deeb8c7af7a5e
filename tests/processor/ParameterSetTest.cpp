/*
 * Pins down the parameters a host sees: their order, IDs, version hints, displayed texts and
 * defaults, and the mappings between normalised 0 to 1 and real values. Two tests build a whole
 * ToneDialProcessor and look at its registered parameters; the others call the range and panner
 * functions directly, without a processor. The amp gain taper and the pan texts are checked in
 * both directions, so that a value shown to the user leads back to the same position.
 */
#include "dsp/utility/PannerProcessor.h"
#include "product/ToneDialProcessor.h"

#include <gtest/gtest.h>

TEST (ParameterSet, LayoutHoldsNineteenParametersInHostOrder)
{
    ToneDialProcessor processor;
    const char* expectedOrder[] = { "Input-Volume", "Output-Volume", "Gate-Enable", "Gate-Threshold", "Bypass",
                                    "DSP-Quality", "Amp-Gain", "Channel", "reverbOn", "reverb", "reverbSize",
                                    "Delay-On", "Delay-Time", "Delay-Feedback", "Delay-Level", "Delay-Note",
                                    "Delay-Sync", "Delay-Ping-Pong", "pan" };

    // The processor's own getParameters() builds a fresh list; the host sees the framework's list.
    const auto& parameters = static_cast<juce::AudioProcessor&> (processor).getParameters();
    // Stops here on a count mismatch, because the loop indexes expectedOrder by the host's count.
    ASSERT_EQ (parameters.size(), (int) std::size (expectedOrder));

    for (int i = 0; i < parameters.size(); ++i)
    {
        // The framework's list holds base-class pointers, which give no access to the parameter
        // ID.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), expectedOrder[i]);
        // JUCE uses the hint to order Audio Unit parameters, so changing one can upset existing
        // automation.
        EXPECT_EQ (withId->getVersionHint(), withId->getParameterID() == "Bypass" ? 2
                                              : withId->getParameterID() == "DSP-Quality" ? 3 : 1);
        // Displayed names must not contain the hyphens of the IDs; only Delay-Ping-Pong may.
        EXPECT_FALSE (withId->getName (100).contains ("-") && withId->getParameterID() != "Delay-Ping-Pong")
            << withId->getName (100);
    }
}

TEST (ParameterSet, AmpGainTaperHitsItsBreakpoints)
{
    struct Case
    {
        float normalised, value;
    };

    // The taper is linear between breakpoints: 0.95 lies 0.06 into the 0.11-wide stretch from 0.89
    // to 1.0, so its value is 9 + 0.06 / 0.11 = 9.5454545.
    const Case cases[] = { { 0.0f, 0.0f }, { 0.04f, 0.5f }, { 0.08f, 1.0f }, { 0.18f, 2.0f }, { 0.25f, 2.7777778f },
                           { 0.38f, 4.0f }, { 0.48f, 5.0f }, { 0.5f, 5.2f }, { 0.89f, 9.0f }, { 0.95f, 9.5454545f },
                           { 1.0f, 10.0f } };

    const auto range = ToneDialParameterRanges::ampGain();
    for (const auto& c : cases)
    {
        EXPECT_NEAR (ToneDialParameterRanges::ampGainFromNormalised (c.normalised), c.value, 1.0e-4f) << c.normalised;
        EXPECT_NEAR (ToneDialParameterRanges::ampGainToNormalised (c.value), c.normalised, 1.0e-5f) << c.value;
        EXPECT_NEAR (range.convertFrom0to1 (c.normalised), c.value, 1.0e-4f);
    }

    EXPECT_NEAR (range.snapToLegalValue (5.2049f), 5.2f, 1.0e-5f);
}

TEST (ParameterSet, GateThresholdPutsMinusSixtyAtTheCentreAndSnapsToHalfDecibels)
{
    const auto range = ToneDialParameterRanges::gateThreshold();
    EXPECT_NEAR (range.convertTo0to1 (-60.0f), 0.5f, 1.0e-5f);
    // Half-decibel steps put the switch at -42.25: -42.3 goes to -42.5 and -42.2 to -42.0.
    EXPECT_FLOAT_EQ (range.snapToLegalValue (-42.3f), -42.5f);
    EXPECT_FLOAT_EQ (range.snapToLegalValue (-42.2f), -42.0f);
}

TEST (ParameterSet, PanRangeRunsBackwardsWithArrowTexts)
{
    auto list = qv::PannerProcessor::getParameters();
    // Calling front() on an empty list is undefined, so the size is asserted first.
    ASSERT_EQ (list.size(), 1u);
    auto& pan = *list.front();

    EXPECT_FLOAT_EQ (pan.convertFrom0to1 (0.0f), 100.0f);
    EXPECT_FLOAT_EQ (pan.convertFrom0to1 (1.0f), -100.0f);
    EXPECT_FLOAT_EQ (pan.convertFrom0to1 (0.5f), 0.0f);
    // The mapping is (100 - value) / 200, here 135 / 200 = 0.675.
    EXPECT_FLOAT_EQ (pan.convertTo0to1 (-35.0f), 0.675f);

    // Positive values pan left (the panner sends normalised 0 to the left): the arrow points at that side.
    EXPECT_EQ (pan.getText (0.0f, 100), "<" + juce::String (100.0f));
    EXPECT_EQ (pan.getText (1.0f, 100), juce::String (100.0f) + ">");
    EXPECT_EQ (pan.getText (0.5f, 100), ">C<");
    // The minus sign is dropped, as the arrow alone tells the side.
    EXPECT_EQ (qv::PannerProcessor::panValueToText (-35.0f), juce::String (35.0f) + ">");
    EXPECT_EQ (qv::PannerProcessor::panValueToText (35.0f), "<" + juce::String (35.0f));

    // The text reads back to its value, in every form a user may type into a host's field: the host's own
    // text, and a side named by a letter before or after the number ("35R" read as 35 to the left, and "L35"
    // as the centre), or by an arrow at either end.
    for (const auto& [text, value] : { std::pair<juce::String, float> { "<35", 35.0f }, { "35>", -35.0f },
                                       { " <100 ", 100.0f }, { "100>", -100.0f }, { ">C<", 0.0f }, { "C", 0.0f },
                                       { "-20", -20.0f }, { "12.5", 12.5f }, { "L35", 35.0f }, { "35L", 35.0f },
                                       { "R35", -35.0f }, { "35R", -35.0f }, { "l 35", 35.0f }, { "35 r", -35.0f },
                                       { "R12.5", -12.5f }, { "L100", 100.0f }, { "100R", -100.0f }, { "c", 0.0f },
                                       { "L0", 0.0f }, { "35<", 35.0f }, { ">35", -35.0f } })
        EXPECT_FLOAT_EQ (qv::PannerProcessor::panTextToValue (text), value) << text;
    // A round trip through the text: 0.675 is -35, shown as 35 with a right arrow, read back as
    // -35 and so 0.675 again.
    for (const auto normalised : { 0.0f, 0.25f, 0.5f, 0.675f, 1.0f })
        EXPECT_NEAR (pan.getValueForText (pan.getText (normalised, 100)), normalised, 1.0e-6f) << normalised;
}

TEST (ParameterSet, SwitchesAndChoicesShowTheirNamesAndDefaults)
{
    ToneDialProcessor processor;
    auto& tree = processor.parameters;

    // Despite its ID this parameter is on when the effect is powered: 1 shows On and is the
    // default.
    auto* power = tree.getParameter ("Bypass");
    EXPECT_EQ (power->getName (100), "Power");
    EXPECT_EQ (power->getLabel(), "Power");
    EXPECT_EQ (power->getText (1.0f, 100), "On");
    EXPECT_EQ (power->getText (0.0f, 100), "Off");
    EXPECT_FLOAT_EQ (power->getValue(), 1.0f);

    auto* channel = tree.getParameter ("Channel");
    EXPECT_EQ (channel->getName (100), "Pedal");
    EXPECT_EQ (channel->getCurrentValueAsText(), "On");

    // The quality setting is kept out of host automation but still shows its choice as text.
    auto* quality = tree.getParameter ("DSP-Quality");
    EXPECT_FALSE (quality->isAutomatable());
    EXPECT_EQ (quality->getCurrentValueAsText(), "High");

    EXPECT_EQ (tree.getParameter ("Delay-Note")->getCurrentValueAsText(), "1/8D");
    EXPECT_EQ (tree.state.getType().toString(), "PARAMETERS");
}
