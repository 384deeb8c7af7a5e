/*
 * Checks the built VST3 bundle from the host's side of the wrapper: what a scan reports, which
 * parameters appear and how their texts read, which bus layouts are accepted and whether the audio
 * stays finite. The scan test needs no instance, while each fixture test loads a fresh one.
 * Parameters are found by the name the host sees and asked for texts at normalised positions from
 * 0 to 1. The expected names, ranges and defaults are literals here, so a change to a parameter
 * definition has to be matched in these tables.
 */
#include "PluginHostFixture.h"

using namespace hosttest;

namespace
{
// One row per parameter, in the normalised form the host sees. A default is written as its
// distance from the start of the range over the length of the range: Delay Time is (340 - 30) /
// 880, about 0.352.
struct ExpectedParameter
{
    // Not compared as it stands: vst3IdFor turns it into the numeric id the hosted parameter
    // reports.
    const char* id;
    const char* name;
    float defaultNormalised;
    int numSteps;
    bool automatable;
    const char* label;
};

// A marker for parameters without discrete values. The test swaps it for JUCE's default step count
// before comparing, so the host is not expected to report 0.
constexpr int continuous = 0;

// The nineteen host parameters in host order, then the wrapper's own bypass. Switches and choices report
// their number of values; VST3 carries floats as continuous whatever their interval.
const ExpectedParameter expectedParameters[] = {
    { "Input-Volume", "Input Volume", 24.0f / 36.0f, continuous, true, "" },
    { "Output-Volume", "Output Volume", 12.0f / 18.0f, continuous, true, "" },
    { "Gate-Enable", "Gate Enable", 1.0f, 2, true, "" },
    { "Gate-Threshold", "Gate Threshold", 0.5f, continuous, true, "" },
    { "Bypass", "Power", 1.0f, 2, true, "Power" },
    { "DSP-Quality", "DSP Quality", 1.0f, 2, false, "" },
    { "Amp-Gain", "Amp Gain", 0.38f, continuous, true, "" },
    { "Channel", "Pedal", 1.0f, 2, true, "" },
    { "reverbOn", "Reverb On", 1.0f, 2, true, "" },
    { "reverb", "Reverb Level", 0.35f, continuous, true, "" },
    { "reverbSize", "Reverb Size", 0.35f, continuous, true, "" },
    { "Delay-On", "Delay On", 1.0f, 2, true, "" },
    { "Delay-Time", "Delay Time", (340.0f - 30.0f) / 880.0f, continuous, true, "ms" },
    { "Delay-Feedback", "Delay Feedback", 0.35f, continuous, true, "%" },
    { "Delay-Level", "Delay Level", 0.35f, continuous, true, "" },
    { "Delay-Note", "Delay Note", 4.0f / 12.0f, 13, true, "" },
    { "Delay-Sync", "Delay Sync", 0.0f, 2, true, "" },
    { "Delay-Ping-Pong", "Delay Ping-Pong", 1.0f, 2, true, "" },
    { "pan", "Pan", 0.5f, continuous, true, "" },
};

class HostedPlugin : public testing::Test
{
protected:
    void SetUp() override
    {
        instance = createInstance();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // instance without checking it again.
        ASSERT_NE (instance, nullptr);
    }

    juce::AudioProcessorParameter& parameter (const char* name)
    {
        auto* found = findParameter (*instance, name);
        EXPECT_NE (found, nullptr) << name;
        // A reference cannot be null, so an unknown name records a failure and the first parameter
        // stands in for it. The test then runs on, and its later checks may fail as a result.
        return found != nullptr ? *found : *instance->getParameters().getFirst();
    }

    juce::String textAt (const char* name, float normalised)
    {
        // The 100 is the maximum text length, not a value.
        return parameter (name).getText (normalised, 100);
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace

TEST (PluginScan, BundleDescribesTheProductAsAHostSeesIt)
{
    // A failed scan gives an empty description, so the checks below fail one by one instead of
    // crashing.
    const auto description = scanBundle();
    EXPECT_EQ (description.name, "Tonedial - RZT 450 Gnarler");
    EXPECT_EQ (description.manufacturerName, "Tessik Audio");
    EXPECT_EQ (description.version, "1.0.204");
    EXPECT_EQ (description.category, "Fx|Distortion");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST_F (HostedPlugin, ExposesNineteenParametersInHostOrderPlusTheWrapperBypass)
{
    const auto& parameters = instance->getParameters();
    const auto numExpected = (int) std::size (expectedParameters);
    // Fatal because the loop indexes the host's list by table row: 19 rows need 20 hosted
    // parameters, the last being the wrapper's bypass.
    ASSERT_EQ (parameters.size(), numExpected + 1);

    for (int i = 0; i < numExpected; ++i)
    {
        const auto& expected = expectedParameters[i];
        // The parameter id can only be read through the hosted subclass, hence the cast.
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameters[i]);
        ASSERT_NE (hosted, nullptr);
        SCOPED_TRACE (expected.id);

        EXPECT_EQ (hosted->getParameterID(), vst3IdFor (expected.id));
        EXPECT_EQ (hosted->getName (100), expected.name);
        EXPECT_NEAR (hosted->getDefaultValue(), expected.defaultNormalised, 1.0e-5f);
        // A new instance must stand at its defaults, so the current value is held against the same
        // figure.
        EXPECT_NEAR (hosted->getValue(), expected.defaultNormalised, 1.0e-5f);
        EXPECT_EQ (hosted->getNumSteps(), expected.numSteps == continuous ? juce::AudioProcessor::getDefaultNumParameterSteps()
                                                                           : expected.numSteps);
        EXPECT_EQ (hosted->isAutomatable(), expected.automatable);
        EXPECT_EQ (hosted->getLabel(), expected.label);
        EXPECT_FALSE (hosted->isMetaParameter());
    }

    // The table's row with the id Bypass is the plug-in's own parameter, shown as Power. The one
    // the host gets as its bypass must be this separate parameter at the end.
    auto* wrapperBypass = parameters.getLast();
    EXPECT_EQ (instance->getBypassParameter(), wrapperBypass);
}

TEST_F (HostedPlugin, ValueTextsFollowTheParameterDefinitions)
{
    struct Case
    {
        const char* name;
        float normalised;
        const char* text;
    };

    // Amp Gain reads 5.20 at its midpoint, so its text is not simply ten times the position. Delay
    // Note has 13 choices, which puts choice k at k / 12: 4 / 12 is the fifth and 1.0 the last.
    const Case cases[] = {
        { "Power", 1.0f, "On" },
        { "Power", 0.0f, "Off" },
        { "Gate Enable", 1.0f, "On" },
        { "Gate Threshold", 0.5f, "-60.0" },
        { "Amp Gain", 0.0f, "0.00" },
        { "Amp Gain", 0.5f, "5.20" },
        { "Amp Gain", 0.95f, "9.55" },
        { "Amp Gain", 1.0f, "10.00" },
        { "Pedal", 0.0f, "Off" },
        { "Pedal", 1.0f, "On" },
        { "DSP Quality", 0.0f, "Normal" },
        { "DSP Quality", 1.0f, "High" },
        { "Delay Note", 4.0f / 12.0f, "1/8D" },
        { "Delay Note", 1.0f, "1/1" },
        { "Delay Time", 0.0f, "30" },
        { "Pan", 0.5f, ">C<" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (textAt (c.name, c.normalised), c.text) << c.name << " at " << c.normalised;
}

TEST_F (HostedPlugin, PanRunsBackwardsWithArrowTexts)
{
    // Normalised 0 (value 100) is hard left, 1 (value -100) hard right; the arrow points to the side the
    // signal goes, and the host's text reads back to the same value.
    const auto left = textAt ("Pan", 0.0f);
    EXPECT_TRUE (left.startsWith ("<100")) << left;

    // The range runs from 100 down to -100, so -35 sits at -135 / -200 = 0.675.
    const auto minus35 = (-35.0f - 100.0f) / (-200.0f);
    const auto right35 = textAt ("Pan", minus35);
    EXPECT_TRUE (right35.startsWith ("35") && right35.endsWith (">")) << right35;

    EXPECT_EQ (textAt ("Pan", 0.5f), ">C<");

    auto& pan = parameter ("Pan");
    EXPECT_FLOAT_EQ (pan.getValueForText (left), 0.0f);
    EXPECT_FLOAT_EQ (pan.getValueForText (right35), minus35);
    EXPECT_FLOAT_EQ (pan.getValueForText (">C<"), 0.5f);
}

TEST_F (HostedPlugin, GateThresholdIsSkewedAroundMinusSixtyAndSnapsToHalfDecibels)
{
    auto& threshold = parameter ("Gate Threshold");
    // The linear midpoint of -127 to 20 would be -53.5, yet the text test above expects -60.0 at
    // 0.5: that is the skew.
    EXPECT_EQ (threshold.getText (0.0f, 100), "-127.0");
    EXPECT_EQ (threshold.getText (1.0f, 100), "20.0");

    // Halfway between -60 and the top end of the skewed travel is not halfway in decibels.
    const auto quarter = threshold.getText (0.25f, 100).getFloatValue();
    EXPECT_LT (quarter, -60.0f);
    // Twice a multiple of 0.5 is a whole number and leaves no remainder: 83.5 gives 167, while
    // 83.3 would leave about 0.6.
    EXPECT_FLOAT_EQ (std::fmod (std::abs (quarter) * 2.0f, 1.0f), 0.0f);
}

TEST_F (HostedPlugin, AcceptsMonoAndStereoLayoutsAndRefusesWiderOnes)
{
    using Set = juce::AudioChannelSet;
    auto layout = [] (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };

    EXPECT_TRUE (instance->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layout (Set::createLCR(), Set::stereo())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layout (Set::stereo(), Set::createLCR())));
}

TEST_F (HostedPlugin, SilenceAndNoisePassWithoutNaNInEveryLayout)
{
    struct Case
    {
        juce::AudioChannelSet in, out;
    };

    const Case layouts[] = { { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo() },
                             { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() },
                             { juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono() } };

    // One instance goes through all the layouts, so the switch from one to the next is exercised
    // too.
    for (const auto& c : layouts)
    {
        // JUCE wants the layout changed while the plug-in is not prepared, hence the order:
        // release, set the layout, prepare.
        instance->releaseResources();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        ASSERT_TRUE (instance->setBusesLayout (layout));

        instance->prepareToPlay (48000.0, 512);
        // Input and output share one buffer, so it needs the wider side's channel count: mono in
        // and stereo out takes 2.
        const auto channels = juce::jmax (c.in.size(), c.out.size());

        // The empty fill keeps the buffer as processBlocks cleared it. A single NaN or infinite
        // output sample turns the returned peak into NaN, so one check covers all 20 blocks.
        const auto silentPeak = processBlocks (*instance, channels, 512, 20, [] (auto&, int) {});
        EXPECT_TRUE (std::isfinite (silentPeak));

        // Seeded anew for each layout, which keeps the noise repeatable.
        juce::Random random (42);
        const auto noisyPeak = processBlocks (*instance, channels, 512, 50, [&] (juce::AudioBuffer<float>& buffer, int)
        {
            for (int ch = 0; ch < c.in.size(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
        });
        EXPECT_TRUE (std::isfinite (noisyPeak));
        // Silence is finite too, so this is what shows that the noise gets through.
        EXPECT_GT (noisyPeak, 0.0f);
    }
}
