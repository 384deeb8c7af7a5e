#include "StandaloneTestHelpers.h"

#include <unistd.h>
#include "common/WaitFor.h"

namespace standalonetest
{
namespace
{

juce::PropertiesFile::Options propertiesOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Tonedial - RZT 450 Gnarler";
    options.filenameSuffix = ".settings";
    options.millisecondsBeforeSaving = -1; // written when asked, so a test decides when the "quit" happens
    return options;
}
} // namespace

// The process id and a random 64-bit number keep test processes running side by side out of each
// other's folders.
TempProperties::TempProperties()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("standalone-" + juce::String ((int) ::getpid()) + "-"
                                 + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
{
    folder.createDirectory();
    properties = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("Tonedial - RZT 450 Gnarler.settings"),
                                                         propertiesOptions());
}

TempProperties::~TempProperties()
{
    // Closed before the folder goes: a PropertiesFile with unsaved changes writes them when
    // destroyed, which would bring the deleted folder back.
    properties = nullptr;
    folder.deleteRecursively();
}

void TempProperties::reopen()
{
    // Saved first, because the new object reads the file while it is being constructed, before the
    // assignment destroys the old one.
    EXPECT_TRUE (properties->save());
    const auto file = properties->getFile();
    properties = std::make_unique<juce::PropertiesFile> (file, propertiesOptions());
}

void runMessageLoop (int milliseconds)
{
    testwait::pumpAndDrain (milliseconds);
}

std::unique_ptr<juce::TessikStandalonePluginHolder> makeHolder (juce::PropertySet* settings, const juce::String& preferredDeviceName)
{
    return std::make_unique<juce::TessikStandalonePluginHolder> (settings, false, preferredDeviceName, nullptr,
                                                                 juce::Array<juce::TessikStandalonePluginHolder::PluginInOuts>(), false);
}

namespace
{
juce::RangedAudioParameter& parameter (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == id)
            return *ranged;

    // An unknown id ends the test here, so callers can use the reference unchecked.
    throw std::runtime_error ("no parameter " + id.toStdString());
}
} // namespace

float parameterValue (juce::AudioProcessor& processor, const juce::String& id)
{
    auto& p = parameter (processor, id);
    return p.convertFrom0to1 (p.getValue());
}

void setParameterValue (juce::AudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto& p = parameter (processor, id);
    p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
}

FileChooserStub::FileChooserStub (juce::TessikStandalonePluginHolder& holder)
{
    // Both callbacks capture this, so the stub must stay in place while the holder can call them.
    // `done` runs before chooseFile returns, with `answer` as it stands at that moment.
    holder.chooseFile = [this] (const juce::TessikStandalonePluginHolder::FileRequest& request, std::function<void (const juce::File&)> done)
    {
        requests.push_back (request);
        done (answer);
    };
    holder.showWarning = [this] (const juce::String& title, const juce::String& message) { warnings.emplace_back (title, message); };
}

RecordingProcessor::RecordingProcessor()
    : tessiktest::NullProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo())
                                .withOutput ("Output", juce::AudioChannelSet::stereo()))
{
    // Up to 1024 blocks are recorded without push_back allocating during a callback; clear() keeps
    // that room.
    blocks.reserve (1024);
}

void RecordingProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Only channel 0 is examined, and the block needs at least one sample. Samples between -0.25
    // and 0 give a minimum of -0.25, so the block is not silent.
    const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (0), buffer.getNumSamples());
    blocks.push_back ({ buffer.getNumSamples(), buffer.getReadPointer (0), buffer.getSample (0, 0),
                        range.getStart() == 0.0f && range.getEnd() == 0.0f });
}
} // namespace standalonetest
