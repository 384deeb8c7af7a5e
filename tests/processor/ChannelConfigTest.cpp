/*
 * Pins down how the processor base classifies channel counts, hosts and bus layouts, and how a
 * complete ToneDialProcessor reports its state. The first tests call static functions with plain
 * values and need no processor. The later ones construct one and read its guiState, its
 * parameters, its answers to the host or the current JUCE logger. That logger is shared by the
 * whole process, so the logger tests depend on none being installed at their start and leave none
 * behind.
 */
#include "modules/QV_core/processor/HostRules.h"
#include "product/ToneDialProcessor.h"

#include <gtest/gtest.h>

using Config = TessikProcessorBase::ChannelConfig;
using HostType = juce::PluginHostType::HostType;

TEST (ChannelConfiguration, FollowsChannelCountsAndMonoInputMode)
{
    struct Case
    {
        int in, out;
        bool mono;
        Config expected;
    };

    // One input ignores the mode and is decided by the outputs: 1 to 1 is Mono, 1 to 2 is
    // MonoToStereo. With two inputs the mode decides alone, so 2 to 1 with mono on is MonoToStereo
    // despite its single output. Counts outside these pairs, such as 0 to 2 or 1 to 3, fall back
    // to Stereo even with mono on.
    const Case cases[] = {
        { 1, 1, true, Config::Mono },          { 1, 1, false, Config::Mono },
        { 1, 2, true, Config::MonoToStereo },  { 1, 2, false, Config::MonoToStereo },
        { 2, 2, true, Config::MonoToStereo },  { 2, 2, false, Config::Stereo },
        { 2, 1, true, Config::MonoToStereo },  { 2, 1, false, Config::Stereo },
        { 0, 2, true, Config::Stereo },        { 1, 0, true, Config::Stereo },
        { 1, 3, true, Config::Stereo },
    };

    for (const auto& c : cases)
        EXPECT_EQ (TessikProcessorBase::channelConfigFor (c.in, c.out, c.mono), c.expected)
            << c.in << " in, " << c.out << " out, mono " << c.mono;
}

TEST (ChannelConfiguration, DisplayStringsIncludeUnknownOutsideTheTable)
{
    EXPECT_EQ (TessikProcessorBase::getChannelConfigDisplayString (Config::Mono), "Mono");
    EXPECT_EQ (TessikProcessorBase::getChannelConfigDisplayString (Config::Stereo), "Stereo");
    EXPECT_EQ (TessikProcessorBase::getChannelConfigDisplayString (Config::MonoToStereo), "Mono to Stereo");
    // The configuration is published in guiState as a plain int, so the lookup also has to answer
    // for numbers that match no named value, on either side of the range.
    EXPECT_EQ (TessikProcessorBase::getChannelConfigDisplayString ((Config) 3), "Unknown");
    EXPECT_EQ (TessikProcessorBase::getChannelConfigDisplayString ((Config) -1), "Unknown");
}

TEST (HostDefaults, StereoInputOnlyInHostsThatGiveGuitarTracksStereo)
{
    const auto plugin = juce::AudioProcessor::wrapperType_VST3;
    const HostType stereoHosts[] = { HostType::AppleLogic, HostType::AvidProTools, HostType::StudioOne,
                                     HostType::SteinbergCubase4, HostType::SteinbergCubase5Bridged,
                                     HostType::SteinbergCubase10_5, HostType::SteinbergCubaseGeneric };
    // Three of these share a name prefix with stereo hosts in the list above, so the rule has to
    // go by the single host and not by its maker.
    const HostType monoHosts[] = { HostType::Reaper, HostType::AbletonLive11, HostType::BitwigStudio, HostType::UnknownHost,
                                   HostType::SteinbergNuendoGeneric, HostType::SteinbergWavelabGeneric,
                                   HostType::SteinbergTestHost, HostType::FruityLoops };

    for (auto host : stereoHosts)
        EXPECT_TRUE (qv::HostRules::hostDefaultsToStereoInput (host, plugin)) << (int) host;
    for (auto host : monoHosts)
        EXPECT_FALSE (qv::HostRules::hostDefaultsToStereoInput (host, plugin)) << (int) host;

    // The wrapper type can outweigh the host: the same host that gets mono input as a VST3 gets
    // stereo input under AAX.
    EXPECT_TRUE (qv::HostRules::hostDefaultsToStereoInput (HostType::Reaper, juce::AudioProcessor::wrapperType_AAX));
    EXPECT_FALSE (qv::HostRules::hostDefaultsToStereoInput (HostType::UnknownHost, juce::AudioProcessor::wrapperType_Standalone));
}

TEST (BusLayouts, AcceptUpToTwoChannelsEachSideAndRefuseNarrowingUnderAAX)
{
    const auto vst3 = juce::AudioProcessor::wrapperType_VST3;
    const auto aax = juce::AudioProcessor::wrapperType_AAX;

    EXPECT_TRUE (TessikProcessorBase::isLayoutSupported (2, 2, vst3));
    EXPECT_TRUE (TessikProcessorBase::isLayoutSupported (1, 2, vst3));
    EXPECT_TRUE (TessikProcessorBase::isLayoutSupported (0, 2, vst3));
    EXPECT_TRUE (TessikProcessorBase::isLayoutSupported (2, 1, vst3));
    // Two inputs into one output is refused only here; the same layout passes as VST3 above, and
    // widening from 1 to 2 passes under both. The limit of two channels is tested separately on
    // each side.
    EXPECT_FALSE (TessikProcessorBase::isLayoutSupported (2, 1, aax));
    EXPECT_TRUE (TessikProcessorBase::isLayoutSupported (1, 2, aax));
    EXPECT_FALSE (TessikProcessorBase::isLayoutSupported (3, 2, vst3));
    EXPECT_FALSE (TessikProcessorBase::isLayoutSupported (2, 3, vst3));
}

TEST (ProcessorBase, FreshProcessorPublishesItsChannelStateInGuiState)
{
    ToneDialProcessor processor;
    const auto& gui = processor.guiState;

    // Nothing has been prepared or configured yet, so these properties must already be filled in
    // by construction.
    EXPECT_EQ ((int) gui.getProperty (TessikProcessorBase::numInputChannelsId), 2);
    EXPECT_EQ ((int) gui.getProperty (TessikProcessorBase::numOutputChannelsId), 2);

    // The test runner is no known DAW, so it gets the mono-input default and stereo buses widen mono.
    EXPECT_TRUE ((bool) gui.getProperty (TessikProcessorBase::monoInputModeId));
    EXPECT_EQ ((int) gui.getProperty (juce::Identifier (TessikProcessorBase::channelConfigPropertyId)), (int) Config::MonoToStereo);

    // The switch has to recompute the configuration and publish it at once. With 2 in and 2 out,
    // turning mono off moves it from MonoToStereo to Stereo, as in the table of the first test.
    processor.setMonoOn (false);
    EXPECT_EQ ((int) gui.getProperty (juce::Identifier (TessikProcessorBase::channelConfigPropertyId)), (int) Config::Stereo);
}

TEST (ProcessorBase, QualitySwitchNotifiesTheParameter)
{
    ToneDialProcessor processor;
    EXPECT_TRUE (processor.getIsUltraQualityOn());

    processor.setUltraQualityOn (false);
    EXPECT_FALSE (processor.getIsUltraQualityOn());
    // Reading the choice name goes through the parameter itself, so a setter that changed only an
    // internal flag would fail here.
    EXPECT_EQ (processor.getParameterChoiceName ("DSP-Quality"), "Normal");

    processor.setUltraQualityOn (true);
    EXPECT_EQ (processor.getParameterChoiceName ("DSP-Quality"), "High");
}

TEST (ProcessorBase, FixedAnswersToTheHost)
{
    ToneDialProcessor processor;
    EXPECT_EQ (processor.getName(), "Tonedial - RZT 450 Gnarler");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_TRUE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    // One program is the least a plug-in should report, since some hosts do not cope with zero.
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 10.0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

// Without a logger JUCE prints every log line to the standard error, which a host shows in its console. The
// discarding logger stays while any processor lives, whichever goes first.
TEST (ProcessorBase, KeepsTheLoggerInstalledUntilTheLastProcessorGoes)
{
    ASSERT_EQ (juce::Logger::getCurrentLogger(), nullptr);
    // Both orders of destruction are tried, because the logger must not belong to whichever
    // processor came first or last. The second round also shows that a logger is installed again
    // after the previous one was removed.
    for (const bool newestFirst : { true, false })
    {
        auto first = std::make_unique<ToneDialProcessor>();
        auto second = std::make_unique<ToneDialProcessor>();
        auto* installed = juce::Logger::getCurrentLogger();
        ASSERT_NE (installed, nullptr);
        (newestFirst ? second : first).reset();
        EXPECT_EQ (juce::Logger::getCurrentLogger(), installed) << (newestFirst ? "newest first" : "oldest first");
        (newestFirst ? first : second).reset();
        EXPECT_EQ (juce::Logger::getCurrentLogger(), nullptr);
    }
}

TEST (ProcessorBase, LeavesAForeignLoggerInstalledWhenDestroyed)
{
    // Declared outside the inner block so that it outlives the processor. The processor's
    // destructor then finds a logger that is not its own and has to leave it in place.
    struct CountingLogger : juce::Logger
    {
        void logMessage (const juce::String&) override { ++count; }
        int count = 0;
    } foreign;

    {
        ToneDialProcessor processor;
        juce::Logger::setCurrentLogger (&foreign);
    }

    EXPECT_EQ (juce::Logger::getCurrentLogger(), &foreign);
    // JUCE keeps only a raw pointer to the current logger, so it must be cleared before the local
    // object goes out of scope.
    juce::Logger::setCurrentLogger (nullptr);
}
