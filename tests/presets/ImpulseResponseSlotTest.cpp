/*
 * Checks how impulse responses travel through a state document, as four numbered attributes per
 * slot: name, directory, sample rate and a 16-bit WAV in JUCE's own base64 text. Most tests fill
 * the lists in irs, save a buffer under a slot number, load the same document into another buffer,
 * then compare samples, lists and the slots reported by onIRDataLoaded. Others damage or replace
 * an attribute between the two steps to pin down whether the buffer is then cleared, kept or read
 * at another rate. The last test takes the whole route through a processor, up to the response its
 * audio block picks up.
 */
#include "IrPresetTestProcessor.h"

#include "dsp/cab/ImpulseResponseData.h"

#include <gtest/gtest.h>

using namespace presettest;

namespace
{
// Exact 16-bit values, so a response survives the slot's 16-bit WAV unchanged.
juce::AudioBuffer<float> response (int numSamples, int numChannels = 1)
{
    // Values run from -2000 to 2000 steps of 1/32768: sample 0 is -2000 in channel 0 and -1000 in
    // channel 1, so a test can tell which channel was stored.
    juce::AudioBuffer<float> samples (numChannels, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            samples.setSample (ch, i, (float) (((i * 37 + ch * 1000) % 4001) - 2000) / 32768.0f);

    return samples;
}

// Takes the samples by value, so a test can pass a const original and still compare against it
// after a load has changed the buffer.
HalcyraBuffer holding (juce::AudioBuffer<float> samples)
{
    HalcyraBuffer buffer;
    buffer.buffer = std::move (samples);
    return buffer;
}

// The order of arguments matters: a is the loaded buffer and must be mono, while b may have more
// channels, of which channelOfB is compared. The comparison is exact, with no tolerance for
// rounding.
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channelOfB = 0)
{
    if (a.getNumChannels() != 1 || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int i = 0; i < a.getNumSamples(); ++i)
        if (a.getSample (0, i) != b.getSample (channelOfB, i))
            return false;

    return true;
}

// A buffer without channels passes as silent too, so tests that expect clearing check the size
// separately.
bool isSilent (const juce::AudioBuffer<float>& samples)
{
    for (int ch = 0; ch < samples.getNumChannels(); ++ch)
        if (samples.getMagnitude (ch, 0, samples.getNumSamples()) != 0.0f)
            return false;

    return true;
}

class ImpulseResponseSlot : public testing::Test
{
protected:
    ImpulseResponseSlot()
    {
        // Slots are recorded in the order they are reported, so one comparison shows both which
        // slots were loaded and how often.
        irs.onIRDataLoaded = [this] (int slot) { loadedSlots.add (slot); };
    }

    // Both helpers use the fixture's own irs, not the irManager inside the processor, so the lists
    // a test sees hold just what it put there.
    void save (int slot, HalcyraBuffer& buffer) { manager().saveIRToXmlWithIRManager (document, &irs, slot, &buffer); }
    void load (int slot, HalcyraBuffer& buffer) { manager().loadIRFromXmlWithIRManager (document, &irs, slot, &buffer); }

    StateAndPresetManagerWithExternalIR& manager() { return processor.manager; }

    IrPresetTestProcessor processor;
    ExternalIRProcessorManager irs;
    juce::Array<int> loadedSlots;
    std::unique_ptr<juce::XmlElement> document = std::make_unique<juce::XmlElement> ("STATE");
};

TEST_F (ImpulseResponseSlot, SavesTheFourAttributesOfItsSlot)
{
    // Two entries with different values, so that saving slot 1 with the wrong index would show.
    irs.setAllIRData (0, 48000.0, "Room", "/irs/a");
    irs.setAllIRData (1, 44100.0, "Hall", "/irs/b");
    auto buffer = holding (response (300));

    save (1, buffer);

    EXPECT_EQ (document->getStringAttribute ("irNameID1"), "Hall");
    EXPECT_EQ (document->getStringAttribute ("irDirectoryID1"), "/irs/b");
    EXPECT_EQ (document->getDoubleAttribute ("irSampleRateID1"), 44100.0);

    juce::MemoryBlock wavData;
    ASSERT_TRUE (wavData.fromBase64Encoding (document->getStringAttribute ("irBufferID1")));
    juce::WavAudioFormat wav;
    // The stream reads wavData in place without a copy, so the block has to outlive the reader.
    // The reader takes over the stream.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (wavData, false), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_FALSE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, 300);
    EXPECT_EQ (reader->metadataValues.size(), 0);
    EXPECT_FALSE (document->hasAttribute ("irNameID0"));
}

TEST_F (ImpulseResponseSlot, AnEmptyBufferIsWrittenAsAnEmptyBlockAndLeavesTheBufferOnReading)
{
    irs.setAllIRData (0, 48000.0, "Empty", "");
    HalcyraBuffer empty;
    save (0, empty);
    // JUCE writes a memory block as its byte count, a dot and the data, so an empty block is just
    // "0.".
    EXPECT_EQ (document->getStringAttribute ("irBufferID0"), "0.");

    const auto before = response (64);
    auto buffer = holding (before);
    load (0, buffer);

    EXPECT_TRUE (sameSamples (buffer.buffer, before));
    // The slot is reported although its buffer was left alone.
    EXPECT_EQ (loadedSlots, juce::Array<int> { 0 });
}

TEST_F (ImpulseResponseSlot, EqualRatesReadBackSampleForSample)
{
    irs.setAllIRData (0, 48000.0, "Room", "/irs");
    const auto original = response (1000);
    auto saved = holding (original);
    save (0, saved);

    HalcyraBuffer readBack;
    // Starts with the wrong channel count and length, so the load has to correct both.
    readBack.buffer.setSize (2, 5);
    load (0, readBack);

    EXPECT_TRUE (sameSamples (readBack.buffer, original)) << "the buffer takes the stored length and one channel";
}

TEST_F (ImpulseResponseSlot, AStereoBufferComesBackAsItsFirstChannel)
{
    irs.setAllIRData (0, 44100.0, "Wide", "");
    // The second channel is offset by 1000 steps, so a match with channel 0 rules out a mix or the
    // wrong channel.
    const auto original = response (500, 2);
    auto saved = holding (original);
    save (0, saved);

    HalcyraBuffer readBack;
    load (0, readBack);

    EXPECT_TRUE (sameSamples (readBack.buffer, original, 0));
}

TEST_F (ImpulseResponseSlot, ADifferingStoredRateResamplesToTheStoredRate)
{
    struct Case
    {
        double wavRate, storedRate;
    };

    for (const auto c : { Case { 48000.0, 44100.0 }, Case { 44100.0, 96000.0 }, Case { 96000.0, 48000.0 } })
    {
        irs.setAllIRData (0, c.wavRate, "Room", "");
        constexpr int length = 4410;
        auto saved = holding (response (length));
        save (0, saved);
        // Changed after saving, so the WAV header still says wavRate while the attribute says
        // storedRate. The load has to convert from one to the other.
        document->setAttribute ("irSampleRateID0", c.storedRate);

        HalcyraBuffer readBack;
        load (0, readBack);

        // Going from 96000 to 48000 the ratio is 2 and 4410 samples become 2205. From 48000 to
        // 44100 it is about 1.088, and 4051.69 is cut down to 4051.
        const auto ratio = c.wavRate / c.storedRate;
        EXPECT_EQ (readBack.buffer.getNumSamples(), (int) std::floor (length / ratio)) << c.wavRate << " -> " << c.storedRate;
        EXPECT_EQ (readBack.buffer.getNumChannels(), 1);
        EXPECT_EQ (irs.irSampleRates[0], c.storedRate);
    }
}

TEST_F (ImpulseResponseSlot, UndecodableDataClearsTheBufferAtItsSizeAndStillSetsTheSlot)
{
    // Each would make JUCE's own decoder fail, allocate a negative or absurd count, read past the text or
    // skip characters outside its alphabet.
    const juce::StringArray texts { "", "not base64 at all", "12.", "-5.AAAA", "99999999999.AAAA",
                                    "4000000000.AAAAAAAA", "4000.AAAA", "12.!!!!!!!!!!!!!!!!" };

    for (const auto& text : texts)
    {
        // A fresh document for each text, in which the empty text means that irBufferID0 is absent
        // altogether.
        document = std::make_unique<juce::XmlElement> ("STATE");
        if (text.isNotEmpty())
            document->setAttribute ("irBufferID0", text);
        document->setAttribute ("irSampleRateID0", 48000.0);
        document->setAttribute ("irNameID0", "Shared");
        document->setAttribute ("irDirectoryID0", "/elsewhere");
        irs = {};
        // Assigning a new manager also dropped the callback set by the fixture, so it is put back
        // before the load.
        irs.onIRDataLoaded = [this] (int slot) { loadedSlots.add (slot); };
        loadedSlots.clear();

        auto buffer = holding (response (200, 2));
        load (0, buffer);

        // Both channels and all 200 samples remain but are zeroed, unlike the valid empty block
        // "0.", which leaves the samples as they were.
        EXPECT_EQ (buffer.buffer.getNumChannels(), 2) << text;
        EXPECT_EQ (buffer.buffer.getNumSamples(), 200) << text;
        EXPECT_TRUE (isSilent (buffer.buffer)) << text;
        EXPECT_EQ (irs.irNames, juce::StringArray { "Shared" }) << text;
        EXPECT_EQ (irs.irDirectories, juce::StringArray { "/elsewhere" }) << text;
        EXPECT_EQ (irs.irSampleRates, juce::Array<double> { 48000.0 }) << text;
        EXPECT_EQ (loadedSlots, juce::Array<int> { 0 }) << text;
    }
}

TEST_F (ImpulseResponseSlot, AWavTheReaderRefusesLeavesTheBufferAsItWas)
{
    // 20 s at 8 kHz: longer than any impulse response a cabinet takes. And bytes that are no WAV at all.
    juce::MemoryBlock tooLong;
    juce::WavAudioFormat wav;
    // 20 * 8000 gives 160000 samples. This is a well-formed WAV, so it is turned down for its
    // length alone.
    ASSERT_TRUE (saveBufferToMemoryBlock<16> (response (20 * 8000), tooLong, 8000.0, wav));
    const juce::MemoryBlock notAWav ("RIFX this is not audio", 22);

    // Both payloads decode properly from base64, so the failure comes one step later, in the
    // reader. There the old samples stay, where undecodable text would have cleared them.
    for (const auto* payload : std::array<const juce::MemoryBlock*, 2> { &tooLong, &notAWav })
    {
        document->setAttribute ("irBufferID0", payload->toBase64Encoding());
        document->setAttribute ("irSampleRateID0", 8000.0);

        const auto before = response (100);
        auto buffer = holding (before);
        load (0, buffer);

        EXPECT_TRUE (sameSamples (buffer.buffer, before)) << payload->getSize();
    }

    // The extra parentheses keep the macro from splitting the braces at the comma.
    EXPECT_EQ (loadedSlots, (juce::Array<int> { 0, 0 }));
}

TEST_F (ImpulseResponseSlot, ASlotWithoutARateStoresNoWavAndAWavWithoutOneIsReadAtItsOwnRate)
{
    // The list of rates has one entry, so slot 1 has no rate and its 300 samples are not written.
    irs.setAllIRData (0, 44100.0, "Only slot 0", "");
    auto saved = holding (response (300));
    save (1, saved);
    // The default of -1 tells a stored zero from a missing attribute.
    EXPECT_EQ (document->getDoubleAttribute ("irSampleRateID1", -1.0), 0.0);
    EXPECT_EQ (document->getStringAttribute ("irBufferID1"), "0.");

    // A document written elsewhere: WAV data with a zero rate, none, or a rate that is no number (JUCE's reader
    // wraps the exponent of "4.8e4294967300" round and reads 48000).
    juce::MemoryBlock wavData;
    juce::WavAudioFormat wav;
    const auto original = response (700);
    ASSERT_TRUE (saveBufferToMemoryBlock<16> (original, wavData, 32000.0, wav));

    for (const auto* rate : { "0", "", "4.8e4294967300", "--48000", "nan" })
    {
        SCOPED_TRACE (juce::String ("stored rate \"") + rate + "\"");
        document = std::make_unique<juce::XmlElement> ("STATE");
        document->setAttribute ("irBufferID0", wavData.toBase64Encoding());
        // Tests the first character: the empty string stands for a document without the rate
        // attribute.
        if (*rate != 0)
            document->setAttribute ("irSampleRateID0", rate);

        HalcyraBuffer readBack;
        load (0, readBack);

        EXPECT_TRUE (sameSamples (readBack.buffer, original));
        // The list takes 0, not the 32000 of the WAV header. In the first round this also replaces
        // the 44100 set above.
        EXPECT_EQ (irs.irSampleRates[0], 0.0);
    }
}

TEST_F (ImpulseResponseSlot, SlotsBeyondTheListsWriteNothingAndAppendWhenRead)
{
    irs.setAllIRData (0, 48000.0, "First", "/a");
    HalcyraBuffer empty;
    save (5, empty);

    // The default "missing" would come back if the attribute were absent, so the attributes are
    // written, with empty values.
    EXPECT_EQ (document->getStringAttribute ("irNameID5", "missing"), "");
    EXPECT_EQ (document->getStringAttribute ("irDirectoryID5", "missing"), "");
    EXPECT_EQ (document->getDoubleAttribute ("irSampleRateID5", -1.0), 0.0);

    document->setAttribute ("irNameID5", "Fifth");
    // The list has one entry, so loading slot 5 puts the new one at index 1. Its directory and
    // rate, saved empty and zero above, come along.
    load (5, empty);
    EXPECT_EQ (irs.irNames, (juce::StringArray { "First", "Fifth" })) << "appended, not placed at 5";
    EXPECT_EQ (irs.irSampleRates.size(), 2);

    // A negative slot is ignored: the three lists below are unchanged.
    irs.setAllIRData (-1, 1.0, "Negative", "/n");
    EXPECT_EQ (irs.irNames, (juce::StringArray { "First", "Fifth" }));
    EXPECT_EQ (irs.irDirectories, (juce::StringArray { "/a", "" }));
    EXPECT_EQ (irs.irSampleRates, (juce::Array<double> { 48000.0, 0.0 }));
}

//==============================================================================
TEST (ImpulseResponsePresets, TheTestProductCarriesBothSlotsThroughItsStateAndSwapsThemInForTheAudioThread)
{
    IrPresetTestProcessor source;
    source.irManager.setAllIRData (0, 48000.0, "Cab A", "/irs/a");
    source.irManager.setAllIRData (1, 44100.0, "Cab B", "/irs/b");
    source.slots.current[0] = holding (response (480));
    // Stereo on purpose: the target is later compared with channel 0 of it.
    source.slots.current[1] = holding (response (441, 2));

    juce::MemoryBlock state;
    source.getStateInformation (state);

    IrPresetTestProcessor target;
    juce::Array<int> loaded;
    target.irManager.onIRDataLoaded = [&] (int slot) { loaded.add (slot); };
    target.setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (loaded, (juce::Array<int> { 0, 1 }));
    EXPECT_EQ (target.irManager.irNames, (juce::StringArray { "Cab A", "Cab B" }));
    EXPECT_EQ (target.irManager.irDirectories, (juce::StringArray { "/irs/a", "/irs/b" }));
    EXPECT_TRUE (sameSamples (target.slots.current[0].buffer, source.slots.current[0].buffer));
    EXPECT_TRUE (sameSamples (target.slots.current[1].buffer, source.slots.current[1].buffer, 0));

    // Nothing reaches the audio side until its next block.
    EXPECT_EQ (target.slots.playing[0], nullptr);
    juce::AudioBuffer<float> block (2, 16);
    juce::MidiBuffer midi;
    // The content of the block plays no part here; the call just takes the waiting responses.
    target.processBlock (block, midi);
    ASSERT_NE (target.slots.playing[0], nullptr);
    // Kept to show below that the very same object is still in use after another load.
    auto* playing = target.slots.playing[0];
    EXPECT_TRUE (sameSamples (playing->channels[0], source.slots.current[0].buffer));

    // A later state with a damaged slot 0 clears the message side, not the response still playing.
    auto document = parseDocument (state);
    ASSERT_NE (document, nullptr);
    // A negative byte count cannot be decoded, so the load clears its spare copy at the 480
    // samples it had.
    document->setAttribute ("irBufferID0", "-5.AAAA");
    const auto damaged = toBinary (*document);
    target.setStateInformation (damaged.getData(), (int) damaged.getSize());

    EXPECT_TRUE (isSilent (target.slots.current[0].buffer));
    EXPECT_EQ (target.slots.current[0].buffer.getNumSamples(), 480);
    EXPECT_EQ (target.slots.playing[0], playing);
    EXPECT_TRUE (sameSamples (playing->channels[0], source.slots.current[0].buffer));

    // This block exchanges the response and retires the old one, so the pointer kept in playing is
    // not read again from here on.
    target.processBlock (block, midi);
    EXPECT_TRUE (isSilent (target.slots.playing[0]->channels[0]));
}
} // namespace
