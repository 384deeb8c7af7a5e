// The channel choices of the app's settings page across restarts: the app's window with the product's editor
// on a fake stereo device, its properties file carried from one "start" to the next in this test's scratch
// folder. A player goes from mono to stereo and back on both sides, and every choice comes back.
#include "DeviceSelectorTestSupport.h"

#include "modules/QV_core/editor/TessikEditorBase.h"
#include "modules/QV_core/standalone/TessikStandaloneFilterWindow.h"

#include "common/NullProcessor.h"
#include "common/ScratchSpace.h"
#include "common/WaitFor.h"
#include "common/Screen.h"

using namespace devicetest;
using Window = juce::TessikStandaloneFilterWindow;

namespace
{
void runMessageLoop (int milliseconds)
{
    testwait::pumpAndDrain (milliseconds);
}

juce::PropertiesFile::Options propertiesOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Tonedial - RZT 450 Gnarler";
    options.filenameSuffix = ".settings";
    options.millisecondsBeforeSaving = -1;
    return options;
}

// One start of the app: its window, the product's editor in it, and the settings window open on the
// "Input"/"Output" page, as the player opens it.
struct AppSession
{
    explicit AppSession (const juce::File& settingsFile)
        : properties (settingsFile, propertiesOptions()),
          window (std::make_unique<Window> ("Tonedial - RZT 450 Gnarler", juce::Colours::darkgrey, &properties, false,
                                            juce::String(), nullptr, juce::Array<Window::PluginInOuts>(), false))
    {
        window->setUsingNativeTitleBar (true);
        window->setVisible (true);

        auto* content = dynamic_cast<Window::MainContentComponent*> (window->getContentComponent());
        editor = content != nullptr ? dynamic_cast<TessikEditorBase*> (content->editor.get()) : nullptr;
        if (editor == nullptr)
            throw std::runtime_error ("no product editor");

        // The editor sets its settings page up on its first timer tick.
        testwait::pumpUntil ([this] { return editor->standaloneSettingsWindow.inOutSettings->deviceSelector != nullptr; });

        holder().audioSettingsClicked();
        runMessageLoop (100);
    }

    // Quitting: the window goes (the holder stores the device setup), then the file is written.
    ~AppSession()
    {
        window = nullptr;
        EXPECT_TRUE (properties.save());
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    }

    juce::TessikStandalonePluginHolder& holder() { return *window->getPluginHolder(); }
    juce::AudioProcessor& processor() { return *holder().processor; }
    QVDeviceSelector& selector() { return *editor->standaloneSettingsWindow.inOutSettings->deviceSelector; }
    ChannelList& inputs() { return *selector().getSettingsPanel()->getInputChannelList(); }
    ChannelList& outputs() { return *selector().getSettingsPanel()->getOutputChannelList(); }
    bool offersInputMode()
    {
        const auto* audio = editor->standaloneSettingsWindow.settingsComponent.getAudioSection();
        return audio != nullptr && audio->hasRow ("Input mode:");
    }

    juce::BigInteger activeInputs() { return tessiktest::FakeDevice::current (holder().deviceManager).getActiveInputChannels(); }
    juce::BigInteger activeOutputs() { return tessiktest::FakeDevice::current (holder().deviceManager).getActiveOutputChannels(); }

    // A click on a row's tick box, with ctrl held to add an input to the one already chosen.
    void tick (ChannelList& list, int row, juce::ModifierKeys mods = {})
    {
        clickRow (list, row, 0.5f * (float) list.getRowHeight(), mods);
        waitForThePageToFollowTheProcessor();
    }

    // The processor's channel count reaches the settings page on a tick of the editor's timer, whenever a busy
    // machine lets it run: the page offers the input mode once it has seen two inputs, and only then.
    void waitForThePageToFollowTheProcessor()
    {
        testwait::pumpUntil ([this] { return offersInputMode() == (processor().getTotalNumInputChannels() >= 2); });
    }

    juce::PropertiesFile properties;
    std::unique_ptr<Window> window;
    TessikEditorBase* editor = nullptr;
};

const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
} // namespace

TEST (ChannelRestarts, MonoAndStereoOnBothSidesComeBackAfterEveryRestart)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    tessiktest::ScopedFakeAudioDevices fakes;
    scratch::Folder folder;
    const auto settingsFile = folder.folder.getChildFile ("Tonedial - RZT 450 Gnarler.settings");

    {
        SCOPED_TRACE ("first start: the guitar input and both outputs; mono output chosen");
        AppSession app (settingsFile);
        EXPECT_EQ (app.selector().getMaxInputChannels(), 2) << "the processor accepts two inputs";
        EXPECT_EQ (app.selector().getMaxOutputChannels(), 2);
        ASSERT_EQ (app.activeInputs(), channels ({ 0 }));
        ASSERT_EQ (app.activeOutputs(), channels ({ 0, 1 }));

        app.tick (app.outputs(), 1);
        EXPECT_EQ (app.activeOutputs(), channels ({ 0 }));
        EXPECT_EQ (app.processor().getMainBusNumOutputChannels(), 1);
        EXPECT_FALSE (app.offersInputMode());
    }

    {
        SCOPED_TRACE ("second start: mono on both sides; stereo chosen on both");
        AppSession app (settingsFile);
        EXPECT_EQ (app.activeInputs(), channels ({ 0 }));
        EXPECT_EQ (app.activeOutputs(), channels ({ 0 })) << "mono output comes back";
        EXPECT_EQ (app.selector().getMaxOutputChannels(), 2) << "though only one output is in use";
        EXPECT_EQ (app.selector().getMaxInputChannels(), 2);

        app.tick (app.outputs(), 1);
        EXPECT_EQ (app.activeOutputs(), channels ({ 0, 1 })) << "the second output joins the first";

        app.tick (app.inputs(), 1, ctrl);
        EXPECT_EQ (app.activeInputs(), channels ({ 0, 1 })) << "ctrl adds the second input";
        EXPECT_EQ (app.processor().getMainBusNumInputChannels(), 2);
        EXPECT_EQ (app.processor().getMainBusNumOutputChannels(), 2);
        EXPECT_TRUE (app.offersInputMode()) << "two inputs: Mono or Stereo";
    }

    {
        SCOPED_TRACE ("third start: stereo on both sides; mono chosen on both");
        AppSession app (settingsFile);
        EXPECT_EQ (app.activeInputs(), channels ({ 0, 1 }));
        EXPECT_EQ (app.activeOutputs(), channels ({ 0, 1 }));
        EXPECT_EQ (app.processor().getMainBusNumInputChannels(), 2);
        app.waitForThePageToFollowTheProcessor();
        EXPECT_TRUE (app.offersInputMode());

        app.tick (app.inputs(), 1);
        app.tick (app.outputs(), 1);
        EXPECT_EQ (app.activeInputs(), channels ({ 0 })) << "a plain click on a chosen input leaves the other";
        EXPECT_EQ (app.activeOutputs(), channels ({ 0 }));
        EXPECT_FALSE (app.offersInputMode());
    }

    {
        SCOPED_TRACE ("fourth start: mono on both sides again");
        AppSession app (settingsFile);
        EXPECT_EQ (app.activeInputs(), channels ({ 0 }));
        EXPECT_EQ (app.activeOutputs(), channels ({ 0 }));
        EXPECT_EQ (app.processor().getMainBusNumInputChannels(), 1);
        EXPECT_EQ (app.processor().getMainBusNumOutputChannels(), 1);
        EXPECT_EQ (app.selector().getMaxInputChannels(), 2);
        EXPECT_EQ (app.selector().getMaxOutputChannels(), 2);
    }
}

// What the page may offer is what the processor accepts, however the player has narrowed it.
TEST (ChannelRestarts, TheLimitsAreTheLargestLayoutTheProcessorAccepts)
{
    tessiktest::ScopedFakeAudioDevices fakes;
    juce::TessikStandalonePluginHolder holder (nullptr, false, {}, nullptr, {}, false);
    auto& processor = *holder.processor;

    for (const auto& [ins, outs] : { std::pair { 1, 1 }, std::pair { 2, 1 }, std::pair { 1, 2 }, std::pair { 2, 2 } })
    {
        processor.setPlayConfigDetails (ins, outs, 48000.0, 256);
        const auto largest = juce::TessikStandalonePluginHolder::getLargestSupportedChannels (processor);
        EXPECT_EQ (largest.inputs, 2) << ins << " in, " << outs << " out";
        EXPECT_EQ (largest.outputs, 2) << ins << " in, " << outs << " out";
    }

    // A processor with a single mono output and no input.
    struct MonoSource : tessiktest::NullProcessor
    {
        MonoSource() : NullProcessor (BusesProperties().withOutput ("Out", juce::AudioChannelSet::mono())) {}
        bool isBusesLayoutSupported (const BusesLayout& layout) const override
        {
            return layout.getMainOutputChannelSet() == juce::AudioChannelSet::mono();
        }
    } source;

    const auto largest = juce::TessikStandalonePluginHolder::getLargestSupportedChannels (source);
    EXPECT_EQ (largest.inputs, 0);
    EXPECT_EQ (largest.outputs, 1);
}
