#include "StandaloneTestHelpers.h"
#include "product/AllocationCounter.h"

using namespace standalonetest;
using tessiktest::FakeDevice;
using tessiktest::FakeDeviceTypeSpec;
using tessiktest::ScopedFakeAudioDevices;

TEST (StandaloneHolder, SplitsDeviceBlocksLongerThanAnnounced)
{
    FakeDeviceTypeSpec spec;
    spec.bufferSizes = { 256 };
    ScopedFakeAudioDevices devices ({ spec });
    TempProperties props;
    props.properties->setValue ("shouldMuteInput", false);
    auto holder = makeHolder (props.properties.get());
    runMessageLoop();

    RecordingProcessor probe;
    holder->player.setProcessor (&probe);
    auto& device = FakeDevice::current (holder->deviceManager);
    ASSERT_EQ (device.getCurrentBufferSizeSamples(), 256);

    device.pump (1024);

    ASSERT_EQ (probe.blocks.size(), 4u);
    for (size_t k = 0; k < probe.blocks.size(); ++k)
    {
        SCOPED_TRACE (k);
        const auto offset = (int) k * 256;
        EXPECT_EQ (probe.blocks[k].numSamples, 256);
        EXPECT_EQ (probe.blocks[k].channel0, device.output.getReadPointer (0) + offset);
        EXPECT_EQ (probe.blocks[k].firstInputSample, device.input.getSample (0, offset));
    }

    // A block that is not a whole number of announced blocks ends with the remainder.
    probe.blocks.clear();
    device.pump (600);
    ASSERT_EQ (probe.blocks.size(), 3u);
    EXPECT_EQ (probe.blocks[2].numSamples, 88);
    holder->player.setProcessor (nullptr);
}

TEST (StandaloneHolder, InputStaysMutedUntilTheChoiceArrivesThroughTheMessageLoop)
{
    // Stored "false" and a user who turns protection off take effect the same way: only after a loop turn.
    for (const bool storedChoice : { true, false })
    {
        SCOPED_TRACE (storedChoice ? "user turns protection off" : "stored choice is off");
        ScopedFakeAudioDevices devices;
        TempProperties props;
        if (! storedChoice)
            props.properties->setValue ("shouldMuteInput", false);

        auto holder = makeHolder (props.properties.get());
        auto& device = FakeDevice::current (holder->deviceManager);
        EXPECT_EQ (device.getActiveInputChannels(), juce::BigInteger (1)) << "only the guitar input is open";
        EXPECT_TRUE (holder->hasFeedbackRisk);

        RecordingProcessor probe;
        holder->player.setProcessor (&probe);
        device.pump (256);

        if (storedChoice)
        {
            runMessageLoop();
            device.pump (256);
            holder->shouldMuteInput = false;
            device.pump (256);
        }

        ASSERT_FALSE (probe.blocks.empty());
        for (const auto& block : probe.blocks)
            EXPECT_TRUE (block.silent);

        probe.blocks.clear();
        runMessageLoop();
        device.pump (256);
        ASSERT_EQ (probe.blocks.size(), 1u);
        EXPECT_FALSE (probe.blocks[0].silent);
        EXPECT_EQ (probe.blocks[0].firstInputSample, device.input.getSample (0, 0));

        // Protection back on: silence again from the next loop turn.
        holder->shouldMuteInput = true;
        runMessageLoop();
        probe.blocks.clear();
        device.pump (256);
        ASSERT_EQ (probe.blocks.size(), 1u);
        EXPECT_TRUE (probe.blocks[0].silent);
        holder->player.setProcessor (nullptr);

        holder->shouldMuteInput = false;
        holder = nullptr;
        EXPECT_FALSE (props.properties->getBoolValue ("shouldMuteInput", true)) << "the choice is written back at shutdown";
    }
}

TEST (StandaloneHolder, PreferredDeviceNameChoosesTypeAndDevices)
{
    FakeDeviceTypeSpec laptop;
    laptop.typeName = "Laptop";
    laptop.inputDevices = { "Internal Mic" };
    laptop.outputDevices = { "Internal Speakers" };

    FakeDeviceTypeSpec interface;
    interface.typeName = "Interface";
    interface.inputDevices = { "Desk Mixer In", "USB Guitar Link" };
    interface.outputDevices = { "Desk Mixer Out" };

    struct Case
    {
        const char* preferred;
        const char* type;
        const char* input;
    };

    const Case cases[] = {
        { "*guitar*", "Interface", "USB Guitar Link" }, // only an input of the second type matches
        { "internal*", "Laptop", "Internal Mic" },      // input and output of the first type match
        { "nothing like it", "Laptop", "Internal Mic" } // no match: the current (first) type, its defaults
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.preferred);
        ScopedFakeAudioDevices devices ({ laptop, interface });
        TempProperties props;
        auto holder = makeHolder (props.properties.get(), c.preferred);

        EXPECT_EQ (holder->deviceManager.getCurrentAudioDeviceType(), c.type);
        EXPECT_EQ (holder->deviceManager.getAudioDeviceSetup().inputDeviceName, c.input);
        EXPECT_EQ (FakeDevice::current (holder->deviceManager).inputName, c.input);
    }
}

TEST (StandaloneHolder, DeviceSetupIsStoredAndRestored)
{
    FakeDeviceTypeSpec spec;
    spec.inputChannels = { "In 1", "In 2", "In 3" };
    ScopedFakeAudioDevices devices ({ spec });
    TempProperties props;

    {
        auto holder = makeHolder (props.properties.get());
        auto setup = holder->deviceManager.getAudioDeviceSetup();
        setup.bufferSize = 512;
        EXPECT_TRUE (holder->deviceManager.setAudioDeviceSetup (setup, true).isEmpty());
    }

    props.reopen();
    ASSERT_NE (props.properties->getXmlValue ("audioSetup"), nullptr);

    auto holder = makeHolder (props.properties.get());
    EXPECT_EQ (FakeDevice::current (holder->deviceManager).getCurrentBufferSizeSamples(), 512);
}

// A stored setup the device manager would work through for minutes (the app sets such a properties file aside
// before the holder starts; any other settings may still hold one) is left alone: the devices start from their
// defaults.
TEST (StandaloneHolder, AStoredDeviceSetupTooLargeToUseIsLeftAlone)
{
    FakeDeviceTypeSpec spec;
    spec.inputChannels = { "In 1", "In 2" };
    ScopedFakeAudioDevices devices ({ spec });

    // The setup the holder stores for 512 samples, a size the defaults do not choose.
    std::unique_ptr<juce::XmlElement> stored;
    {
        TempProperties props;
        auto holder = makeHolder (props.properties.get());
        auto setup = holder->deviceManager.getAudioDeviceSetup();
        ASSERT_NE (setup.bufferSize, 512);
        setup.bufferSize = 512;
        ASSERT_TRUE (holder->deviceManager.setAudioDeviceSetup (setup, true).isEmpty());
        stored = holder->deviceManager.createStateXml();
        ASSERT_NE (stored, nullptr);
    }

    // With this many MIDI inputs that are not there, and the second input channel chosen by a mask of this length.
    auto storedWith = [&stored] (int midiInputs, int maskDigits)
    {
        auto setup = std::make_unique<juce::XmlElement> (*stored);
        setup->setAttribute ("audioDeviceInChans", juce::String::repeatedString ("0", maskDigits - 2) + "10");
        for (int i = 0; i < midiInputs; ++i)
        {
            auto* input = setup->createNewChildElement ("MIDIINPUT");
            input->setAttribute ("name", "Keys " + juce::String (i));
            input->setAttribute ("identifier", "id-" + juce::String (i));
        }
        return setup;
    };

    const auto maxInputs = juce::TessikStandalonePluginHolder::maxStoredMidiInputs;
    const auto maxDigits = juce::TessikStandalonePluginHolder::maxStoredChannelMaskDigits;

    struct Case
    {
        const char* name;
        int midiInputs, maskDigits;
        bool used;
    };

    const Case cases[] = {
        { "as many MIDI inputs and digits as allowed", maxInputs, maxDigits, true },
        { "20,000 MIDI inputs", 20000, 2, false },
        { "one MIDI input more than allowed", maxInputs + 1, 2, false },
        { "a mask of a million digits", 0, 1000000, false },
        { "a mask one digit longer than allowed", 0, maxDigits + 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto setup = storedWith (c.midiInputs, c.maskDigits);
        TempProperties props;
        props.properties->setValue ("audioSetup", setup.get());
        auto holder = makeHolder (props.properties.get());

        // A setup that is used asks for 512 samples and the second input; the defaults are neither.
        auto& device = FakeDevice::current (holder->deviceManager);
        EXPECT_EQ (device.getCurrentBufferSizeSamples() == 512, c.used);
        EXPECT_EQ (device.getActiveInputChannels() == juce::BigInteger (2), c.used);
    }
}

// A stored setup's rate and buffer size reach the device manager as the numbers they are or not at all: JUCE's
// readers wrapped a rate of "4.8e4294967300" round to 48000 and a buffer size of "4294967808" to 512, and took
// "--48000" for 0. Such a number is left out, so the device starts at its own; one written with a fraction of
// nothing is used.
TEST (StandaloneHolder, StoredDeviceNumbersAreUsedAsWrittenOrLeftOut)
{
    ScopedFakeAudioDevices devices;

    std::unique_ptr<juce::XmlElement> stored;
    juce::AudioDeviceManager::AudioDeviceSetup own;
    {
        TempProperties props;
        auto holder = makeHolder (props.properties.get());
        own = holder->deviceManager.getAudioDeviceSetup();
        auto chosen = own;
        chosen.bufferSize = 512;
        ASSERT_TRUE (holder->deviceManager.setAudioDeviceSetup (chosen, true).isEmpty());
        stored = holder->deviceManager.createStateXml();
        ASSERT_NE (stored, nullptr);
    }
    ASSERT_NE (own.sampleRate, 48000.0);
    ASSERT_NE (own.bufferSize, 512);

    struct Case
    {
        const char* rate;
        const char* bufferSize;
        double expectedRate;
        int expectedBufferSize;
    };

    const Case cases[] = {
        { "48000.0", "512.0", 48000.0, 512 },
        { "4.8e4294967300", "4294967808", own.sampleRate, own.bufferSize },
        { "--48000", "--512", own.sampleRate, own.bufferSize },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("rate \"") + c.rate + "\", buffer size \"" + c.bufferSize + "\"");
        juce::XmlElement setup (*stored);
        setup.setAttribute ("audioDeviceRate", c.rate);
        setup.setAttribute ("audioDeviceBufferSize", c.bufferSize);
        TempProperties props;
        props.properties->setValue ("audioSetup", &setup);
        auto holder = makeHolder (props.properties.get());

        auto& device = FakeDevice::current (holder->deviceManager);
        EXPECT_EQ (device.getCurrentSampleRate(), c.expectedRate);
        EXPECT_EQ (device.getCurrentBufferSizeSamples(), c.expectedBufferSize);
    }
}

TEST (StandaloneHolder, AudioCallbackAllocatesNothingMutedOrNot)
{
    if (! allocations::available)
        GTEST_SKIP() << "a sanitizer's allocator is not counted";

    FakeDeviceTypeSpec spec;
    spec.bufferSizes = { 256 };
    ScopedFakeAudioDevices devices ({ spec });
    TempProperties props;
    auto holder = makeHolder (props.properties.get());
    auto& device = FakeDevice::current (holder->deviceManager);

    const auto countWhilePumping = [&device]
    {
        for (int i = 0; i < 8; ++i) // first blocks after a change may size things once
            device.pump (1024);

        allocations::ScopedCount count;
        for (int i = 0; i < 40; ++i)
            device.pump (i % 2 == 0 ? 1024 : 256);
        return count.count();
    };

    EXPECT_TRUE (holder->muteInput.load());
    EXPECT_EQ (countWhilePumping(), 0) << "muted";

    holder->shouldMuteInput = false;
    runMessageLoop();
    ASSERT_FALSE (holder->muteInput.load());
    EXPECT_EQ (countWhilePumping(), 0) << "not muted";

    // The product processor made a sound of the guitar input.
    EXPECT_GT (device.output.getMagnitude (0, 0, 256), 0.0f);
}

TEST (StandaloneHolder, CreatesTheProcessorAsTheStandaloneWrapper)
{
    ScopedFakeAudioDevices devices;
    auto holder = makeHolder (nullptr);

    ASSERT_NE (holder->processor, nullptr);
    EXPECT_EQ (holder->processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (holder->player.getCurrentProcessor(), holder->processor.get());
    EXPECT_EQ (holder->getNumInputChannels(), holder->processor->getMainBusNumInputChannels());
    EXPECT_GT (holder->getNumOutputChannels(), 0);

    // Without settings nothing is stored and the last file is the Documents folder.
    holder->savePluginState();
    EXPECT_EQ (holder->getLastFile(), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}

TEST (StandaloneHolder, EnforcerBeforeAnyDeviceStartSilencesTheOutput)
{
    ScopedFakeAudioDevices devices;
    auto holder = makeHolder (nullptr);
    RecordingProcessor probe;
    holder->player.setProcessor (&probe);

    // A callback without a start announced no size: nothing runs, and what the buffers held is not played.
    juce::TessikStandalonePluginHolder::CallbackMaxSizeEnforcer enforcer (*holder);
    juce::AudioBuffer<float> input (1, 64), output (2, 64);
    input.clear();
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (output.getWritePointer (ch), 0.5f, 64);

    enforcer.audioDeviceIOCallbackWithContext (input.getArrayOfReadPointers(), 1, output.getArrayOfWritePointers(), 2, 64, {});

    EXPECT_TRUE (probe.blocks.empty());
    EXPECT_EQ (output.getMagnitude (0, 64), 0.0f);
    holder->player.setProcessor (nullptr);
}

// Every way of quitting goes through the holder: it quits at once unless the editor has a take to keep, then
// once the take is kept; asked again meanwhile it keeps waiting; a take that could not be kept leaves the app
// running until the next request.
TEST (StandaloneHolder, QuittingWaitsForTheTakeTheEditorKeeps)
{
    ScopedFakeAudioDevices devices;
    auto holder = makeHolder (nullptr);
    int quits = 0, asked = 0;
    holder->quitApplication = [&] { ++quits; };

    holder->requestQuit();
    EXPECT_EQ (quits, 1) << "no editor: at once";

    std::function<void (bool)> keptOrNot;
    bool haveATake = false;
    holder->keepUndecidedTake = [&] (std::function<void (bool)> done) {
        ++asked;
        if (haveATake)
            keptOrNot = std::move (done);
        return haveATake;
    };

    holder->requestQuit();
    EXPECT_EQ (quits, 2) << "no take: at once";
    EXPECT_EQ (asked, 1);

    haveATake = true;
    holder->requestQuit();
    holder->requestQuit();
    EXPECT_EQ (quits, 2);
    EXPECT_EQ (asked, 2) << "a second quit while the take is kept does not ask again";
    EXPECT_TRUE (holder->isQuitWaitingForTake());

    std::exchange (keptOrNot, nullptr) (false);
    EXPECT_EQ (quits, 2) << "the take could not be kept: the app stays";
    EXPECT_FALSE (holder->isQuitWaitingForTake());

    holder->requestQuit();
    EXPECT_EQ (asked, 3);
    std::exchange (keptOrNot, nullptr) (true);
    EXPECT_EQ (quits, 3);
    EXPECT_FALSE (holder->isQuitWaitingForTake());

    // Told after the holder has gone (its window closed meanwhile): nothing happens.
    holder->requestQuit();
    holder.reset();
    std::exchange (keptOrNot, nullptr) (true);
    EXPECT_EQ (quits, 3);
}
