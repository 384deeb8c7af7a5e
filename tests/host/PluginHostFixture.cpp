#include "PluginHostFixture.h"
#include "common/WaitFor.h"

namespace hosttest
{
juce::File bundleFile()
{
    // The binary sits in <bundle>.vst3/Contents/x86_64-linux; hosts are handed the bundle folder.
    return juce::File (TONEDIAL_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
}

juce::PluginDescription scanBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundleFile().getFullPathName());

    EXPECT_EQ (found.size(), 1) << "scanning " << bundleFile().getFullPathName();
    return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize)
{
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());

    juce::String error;
    auto instance = formats.createPluginInstance (scanBundle(), sampleRate, blockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}

juce::String vst3IdFor (const juce::String& parameterId)
{
    // The wrapper hashes the id and clears the sign bit (some hosts dislike negative ids).
    auto hash = (juce::uint32) parameterId.hashCode();
    hash &= ~(1u << 31);
    return juce::String (hash);
}

float processBlocks (juce::AudioPluginInstance& instance, int numChannels, int blockSize, int numBlocks,
                     const std::function<void (juce::AudioBuffer<float>&, int)>& fill)
{
    // A plug-in finishes some of its preparation on the host's message loop (JUCE's processor graph
    // builds its rendering order there when prepared from another thread), as a DAW's loop would run it.
    testwait::pumpAndDrain (100);

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    float peak = 0.0f;

    for (int block = 0; block < numBlocks; ++block)
    {
        buffer.clear();
        fill (buffer, block);
        instance.processBlock (buffer, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = buffer.getSample (ch, i);
                if (! std::isfinite (sample))
                    return std::numeric_limits<float>::quiet_NaN();
                peak = std::max (peak, std::abs (sample));
            }
    }

    return peak;
}
} // namespace hosttest
