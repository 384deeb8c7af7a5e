#pragma once

#include "common/NullProcessor.h"

#include "common/FakeAudioDevice.h"
#include "modules/QV_core/standalone/TessikStandalonePluginHolder.h"

#include <gtest/gtest.h>

namespace standalonetest
{
// A properties file in a folder of this process's own, as the application keeps its settings.
struct TempProperties
{
    TempProperties();
    ~TempProperties();

    // The same file read afresh, as the next start of the application reads it.
    void reopen();

    juce::File folder;
    std::unique_ptr<juce::PropertiesFile> properties;
};

// Lets the message loop deliver what is pending (value-change notifications, button clicks).
void runMessageLoop (int milliseconds = 30);

// A holder as the application creates one, on the given settings.
std::unique_ptr<juce::TessikStandalonePluginHolder> makeHolder (juce::PropertySet* settings,
                                                                const juce::String& preferredDeviceName = {});

// Plain value of a host parameter of the holder's processor, by id; and setting it.
float parameterValue (juce::AudioProcessor& processor, const juce::String& id);
void setParameterValue (juce::AudioProcessor& processor, const juce::String& id, float plainValue);

// Answers the holder's file requests itself: records them and reports `answer`.
struct FileChooserStub
{
    explicit FileChooserStub (juce::TessikStandalonePluginHolder& holder);

    juce::File answer;
    std::vector<juce::TessikStandalonePluginHolder::FileRequest> requests;
    std::vector<std::pair<juce::String, juce::String>> warnings;
};

// Stands in for the product processor behind the player: records every block it is given.
class RecordingProcessor : public tessiktest::NullProcessor
{
public:
    RecordingProcessor();

    struct Block
    {
        int numSamples;
        const float* channel0;
        float firstInputSample;
        bool silent;
    };

    std::vector<Block> blocks;

    const juce::String getName() const override { return "Recording"; }
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
};
} // namespace standalonetest
