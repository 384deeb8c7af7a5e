// Crafted WAV files on every way an impulse response reaches the processor: a file the user loads, the
// response a saved state embeds, and an old state that names a file. A sound file loads whatever its
// metadata holds; any other is refused with its reason, losing nothing.
#include "StateTestHelpers.h"

#include "common/CraftedWavs.h"
#include "dsp/cab/CabProcessor.h"
#include "product/ProcessorTestHelpers.h"

using namespace statetest;

namespace
{
void restore (ToneDialProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

// The bytes go to disk exactly as crafted, under the case's own name. The write is checked with
// EXPECT because gtest's ASSERT macros return from the function and so need one that returns void.
juce::File writeCase (const juce::File& folder, const craftedwav::Case& c)
{
    const auto file = folder.getChildFile (juce::String (c.name) + ".wav");
    EXPECT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
    return file;
}

// The frame count is asserted before the loop because it bounds getSample. Frames 0, 11, 22 and so
// on are then compared with what sampleAt gives for the same index. A failed ASSERT leaves this
// helper only; the calling test goes on.
void expectTheSound (const juce::AudioBuffer<float>& buffer, const craftedwav::Case& c)
{
    ASSERT_EQ (buffer.getNumChannels(), 1);
    ASSERT_EQ (buffer.getNumSamples(), c.loadedFrames);
    for (int i = 0; i < c.loadedFrames; i += 11)
        ASSERT_NEAR (buffer.getSample (0, i), craftedwav::sampleAt (i), 2.0e-7f) << i;
}

// Shapes are compared first, so both reads stay inside their buffers. memcmp then wants the same
// bits, which differs from ==: 0.0 and -0.0 count as different, and a NaN equals its own copy.
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

// getValue gives the normalised position from 0 to 1. Converted back to plain units, it can be
// compared with the 3.0 or 7.25 that the tests put into a state.
float ampGain (ToneDialProcessor& processor)
{
    auto* parameter = processor.parameters.getParameter ("Amp-Gain");
    return parameter->convertFrom0to1 (parameter->getValue());
}
} // namespace

class CraftedWavRoutes : public testing::TestWithParam<craftedwav::Case>
{
};

TEST_P (CraftedWavRoutes, LoadedFileKeepsThePreviousResponseWhenRefused)
{
    const auto& c = GetParam();
    TempFolder temp;
    const auto previous = writeWav (temp.folder.getChildFile ("previous.wav"), 48000.0, 1, 4800);
    const auto crafted = writeCase (temp.folder, c);

    auto processor = makePrepared();
    ASSERT_TRUE (processor->setCustomIRPath (previous.getFullPathName()));
    // Two blocks let the audio side hand the response to the cabinet, so the snapshot below holds
    // what previous.wav gave.
    processSome (*processor, 2);
    const auto sounding = processor->cabProcessor->getCustomImpulseResponse();
    const auto before = saveState (*processor);

    EXPECT_EQ (processor->setCustomIRPath (crafted.getFullPathName()), c.loads);
    EXPECT_TRUE (std::isfinite (processSome (*processor, 4)));
    // Expected in both outcomes: previous.wav already chose the custom cabinet, and a refusal must
    // not move that choice.
    EXPECT_EQ (processor->cabIrValue.load(), CabProcessor::customCab);
    EXPECT_EQ (processor->cabProcessor->getRequestedImpulseResponse(), (int) CabProcessor::customCab);

    if (c.loads)
    {
        EXPECT_EQ (processor->getCustomIRPath(), crafted.getFullPathName());
        expectTheSound (processor->customIrBuffer, c);
        // The processor's buffer and the cabinet's response are checked separately; the four
        // blocks above gave the audio side time to pass the new one on.
        expectTheSound (processor->cabProcessor->getCustomImpulseResponse().samples, c);
        return;
    }

    // Refused: the user is told why, and the response, its path and the saved state are as they were.
    EXPECT_EQ (processor->getCustomIRPath(), previous.getFullPathName());
    EXPECT_TRUE (sameSamples (processor->cabProcessor->getCustomImpulseResponse().samples, sounding.samples));
    EXPECT_EQ (saveState (*processor), before);
    // An empty reason marks a case that fails as unreadable, with the read flag alone to show for
    // it. A case with a reason raises the unusable flag and must give exactly that text.
    if (c.reason.empty())
    {
        EXPECT_TRUE (processor->customIrReadError.load());
    }
    else
    {
        EXPECT_TRUE (processor->customIrUnusableError.load());
        EXPECT_EQ (processor->getCustomIrRefusalReason(), juce::String (c.reason));
    }
    EXPECT_FALSE (processor->customIrLoadError.load());
}

TEST_P (CraftedWavRoutes, StateEmbeddingItLoadsItOrRestoresTheRestWithoutIt)
{
    const auto& c = GetParam();
    TempFolder temp;
    auto source = makePrepared();
    // A good response is loaded first so that the saved state chooses the custom cabinet. Only the
    // audio inside it is then swapped for the crafted bytes, and Amp-Gain at 3.0 marks the rest of
    // the state.
    ASSERT_TRUE (source->setCustomIRPath (writeWav (temp.folder.getChildFile ("ok.wav"), 48000.0, 1, 4800).getFullPathName()));
    producttest::setParameter (*source, "Amp-Gain", 3.0f);
    auto document = documentOf (saveState (*source));
    ASSERT_NE (document, nullptr);
    document->setAttribute ("customIrWavData", juce::MemoryBlock (c.bytes.data(), c.bytes.size()).toBase64Encoding());
    document->setAttribute ("customIrSampleRate", 48000.0);

    // A new processor has no custom response yet, so the zero length expected after a refusal
    // shows that nothing of the crafted audio was kept.
    auto processor = makePrepared();
    restore (*processor, wrap (*document));
    EXPECT_FLOAT_EQ (ampGain (*processor), 3.0f);
    EXPECT_TRUE (std::isfinite (processSome (*processor, 4)));

    if (c.loads)
    {
        EXPECT_EQ (processor->cabIrValue.load(), CabProcessor::customCab);
        expectTheSound (processor->customIrBuffer, c);
        EXPECT_FALSE (processor->customIrLoadError.load());
        return;
    }

    // The state chose a response it cannot have: no cabinet, the editor is told, the rest is restored.
    EXPECT_EQ (processor->cabIrValue.load(), CabProcessor::noCab);
    EXPECT_EQ (processor->customIrBuffer.getNumSamples(), 0);
    EXPECT_TRUE (processor->customIrLoadError.load());
    // Saving again must not carry the refused audio along, or the next restore would meet it once
    // more.
    EXPECT_TRUE (documentOf (saveState (*processor))->getStringAttribute ("customIrWavData").isEmpty());
}

TEST_P (CraftedWavRoutes, OldStateNamingItEmbedsItOrFallsBackToNoCabinet)
{
    const auto& c = GetParam();
    TempFolder temp;
    const auto crafted = writeCase (temp.folder, c);
    // The old form has no version number, keeps its settings on the root and its parameters in
    // PARAM children directly below, and gives the response as a path only. The audio therefore
    // has to be read from disk during the restore.
    juce::XmlElement old ("TonedialLegacy");
    old.setAttribute ("cabIrValue", 2);
    old.setAttribute ("customIrPath", crafted.getFullPathName());
    auto* gain = old.createNewChildElement ("PARAM");
    gain->setAttribute ("id", "Amp-Gain");
    gain->setAttribute ("value", 7.25);

    auto processor = makePrepared();
    restore (*processor, wrap (old));
    EXPECT_FLOAT_EQ (ampGain (*processor), 7.25f);
    EXPECT_TRUE (std::isfinite (processSome (*processor, 4)));

    if (c.loads)
    {
        EXPECT_EQ (processor->cabIrValue.load(), CabProcessor::customCab);
        expectTheSound (processor->customIrBuffer, c);
        return;
    }

    // Read as a user's file is, it is refused saying why; the state plays no cabinet rather than another.
    EXPECT_EQ (processor->cabIrValue.load(), CabProcessor::noCab);
    EXPECT_EQ (processor->customIrBuffer.getNumSamples(), 0);
    // The flags differ from the embedded route, which raises customIrLoadError: here they are the
    // ones a file loaded by the user would raise.
    if (c.reason.empty())
    {
        EXPECT_TRUE (processor->customIrReadError.load());
    }
    else
    {
        EXPECT_TRUE (processor->customIrUnusableError.load());
        EXPECT_EQ (processor->getCustomIrRefusalReason(), juce::String (c.reason));
    }
}

// Each case runs through all three tests. gtest takes the case name into the test name, so names
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Cases, CraftedWavRoutes, testing::ValuesIn (craftedwav::cases()),
                          [] (const testing::TestParamInfo<craftedwav::Case>& info) { return info.param.name; });
