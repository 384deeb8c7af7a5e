#include "StateTestHelpers.h"

#include "dsp/cab/CabProcessor.h"
#include "dsp/cab/ImpulseResponseData.h"

using namespace statetest;

TEST (CustomIrPath, LengthLimitIsFifteenSecondsOfWhichOneIsUsed)
{
    TempFolder temp;
    constexpr double rate = 8000.0;
    const auto exact = writeWav (temp.folder.getChildFile ("exact.wav"), rate, 1, (juce::int64) (15 * rate));
    const auto over = writeWav (temp.folder.getChildFile ("over.wav"), rate, 1, (juce::int64) (15 * rate) + 1);

    auto processor = makePrepared();
    processor->setCabIrValue (CabProcessor::vintageCab);

    EXPECT_FALSE (processor->setCustomIRPath (over.getFullPathName()));
    EXPECT_TRUE (processor->customIrTooLongError.load());
    EXPECT_EQ (processor->getCustomIRPath(), "");
    EXPECT_EQ (processor->cabIrValue.load(), CabProcessor::vintageCab);
    EXPECT_EQ (processor->customIrBuffer.getNumSamples(), 0);

    EXPECT_TRUE (processor->setCustomIRPath (exact.getFullPathName()));
    EXPECT_EQ (processor->getCustomIRPath(), exact.getFullPathName());
    EXPECT_EQ (processor->customIrBuffer.getNumSamples(), (int) rate);
    EXPECT_EQ (processor->customIrSampleRate, rate);
    EXPECT_EQ (processor->cabIrValue.load(), CabProcessor::customCab);

    // A later success leaves the raised flag for the editor; the editor clears it.
    EXPECT_TRUE (processor->customIrTooLongError.load());
    processor->resetNeedsToDisplayCustomIrError();
    EXPECT_FALSE (processor->customIrTooLongError.load());

    // The audio side hands the choice and the response to the cabinet.
    processSome (*processor, 2);
    EXPECT_EQ (processor->cabProcessor->getRequestedImpulseResponse(), CabProcessor::customCab);
    EXPECT_EQ (processor->cabProcessor->getCustomImpulseResponse().samples.getNumSamples(), (int) rate);
}

TEST (CustomIrPath, RefusedFilesKeepTheCurrentResponseAndRaiseTheirFlag)
{
    TempFolder temp;
    const auto good = writeWav (temp.folder.getChildFile ("good.wav"), 44100.0, 2, 22050);
    const auto text = temp.folder.getChildFile ("text.wav");
    text.replaceWithText ("RIFF but not really");

    auto processor = makePrepared();
    ASSERT_TRUE (processor->setCustomIRPath (good.getFullPathName()));
    EXPECT_EQ (processor->customIrBuffer.getNumChannels(), 2);

    for (const auto& path : { temp.folder.getChildFile ("missing.wav").getFullPathName(), text.getFullPathName(),
                              temp.folder.getFullPathName(), juce::String ("/dev/null"), juce::String() })
    {
        SCOPED_TRACE (path);
        processor->resetNeedsToDisplayCustomIrError();
        EXPECT_FALSE (processor->setCustomIRPath (path));
        EXPECT_TRUE (processor->customIrLoadError.load() || processor->customIrReadError.load());
        EXPECT_EQ (processor->getCustomIRPath(), good.getFullPathName());
        EXPECT_EQ (processor->customIrBuffer.getNumSamples(), 22050);
    }
}

TEST (CustomIrPath, ThreeChannelFileGivesItsFirstTwo)
{
    TempFolder temp;
    const auto file = writeWav (temp.folder.getChildFile ("three.wav"), 48000.0, 3, 4800);
    auto processor = makePrepared();
    ASSERT_TRUE (processor->setCustomIRPath (file.getFullPathName()));
    EXPECT_EQ (processor->customIrBuffer.getNumChannels(), 2);
    EXPECT_EQ (processor->customIrBuffer.getNumSamples(), 4800);
}

TEST (ImpulseResponseText, IsAOneChannelFloatWavInJuceBase64)
{
    juce::AudioBuffer<float> stereo (2, 300);
    for (int i = 0; i < 300; ++i)
    {
        stereo.setSample (0, i, std::sin ((float) i * 0.1f) * 0.5f);
        stereo.setSample (1, i, 0.25f);
    }

    const auto text = audioBufferToBase64 (stereo, 44100.0);
    ASSERT_TRUE (text.isNotEmpty());

    juce::MemoryBlock block;
    ASSERT_TRUE (block.fromBase64Encoding (text));
    EXPECT_EQ (text.upToFirstOccurrenceOf (".", false, false).getIntValue(), (int) block.getSize());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (block, false), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, 300);

    const auto back = base64ToAudioBuffer (text, 44100.0);
    ASSERT_EQ (back.getNumChannels(), 1);
    ASSERT_EQ (back.getNumSamples(), 300);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ (back.getSample (0, i), stereo.getSample (0, i));

    EXPECT_EQ (audioBufferToBase64 (juce::AudioBuffer<float>(), 44100.0), "");
    EXPECT_EQ (base64ToAudioBuffer ("", 44100.0).getNumSamples(), 0);
}

TEST (ImpulseResponseText, ReadAtAnotherRateIsResampled)
{
    juce::AudioBuffer<float> ir (1, 4410);
    ir.clear();
    ir.setSample (0, 0, 1.0f);
    const auto text = audioBufferToBase64 (ir, 44100.0);
    const auto at88k = base64ToAudioBuffer (text, 88200.0);
    EXPECT_NEAR (at88k.getNumSamples(), 8820, 2);
}
