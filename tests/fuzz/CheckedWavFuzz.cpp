// WAV bytes as a user's file or a saved state brings them: the chunk walk, then JUCE's reader on the plain header
// the walk makes for it, which must agree with the walk about the format and the frames, and read them all; then
// the whole way a state's impulse response is decoded.
#include "FuzzHarness.h"

#include "dsp/cab/CheckedWav.h"
#include "dsp/cab/CustomImpulseResponse.h"

TESSIK_FUZZ_TARGET (checked_wav)
{
    juce::MemoryInputStream stream (data, size, false);
    const auto walk = qv::walkWavChunks (stream, qv::CustomIrLimits::maxFileChannels);

    if (walk.isUsable())
    {
        TESSIK_FUZZ_REQUIRE (walk.dataStart >= 12 && walk.dataBytes > 0 && walk.dataStart + walk.dataBytes <= (juce::int64) size);

        const auto reader = qv::createCheckedWavReader (std::make_unique<juce::MemoryInputStream> (data, size, false), walk);
        TESSIK_FUZZ_REQUIRE (reader != nullptr);
        TESSIK_FUZZ_REQUIRE ((int) reader->numChannels == walk.numChannels);
        TESSIK_FUZZ_REQUIRE ((int) reader->bitsPerSample == walk.bitsPerSample);
        TESSIK_FUZZ_REQUIRE (reader->usesFloatingPointData == walk.isFloat);
        TESSIK_FUZZ_REQUIRE (reader->sampleRate == walk.sampleRate);

        const auto frameBytes = (juce::int64) walk.numChannels * walk.bitsPerSample / 8;
        TESSIK_FUZZ_REQUIRE (reader->lengthInSamples * frameBytes == walk.dataBytes);

        // Every frame, in blocks, as the cabinet reads the used part.
        juce::AudioBuffer<float> block (walk.numChannels, 4096);
        for (juce::int64 start = 0; start < reader->lengthInSamples; start += block.getNumSamples())
        {
            const auto count = (int) juce::jmin ((juce::int64) block.getNumSamples(), reader->lengthInSamples - start);
            TESSIK_FUZZ_REQUIRE (reader->read (&block, 0, count, start, true, true));
        }
    }

    const auto decoded = qv::decodeImpulseResponseWav (data, size);
    if (decoded.ok())
    {
        TESSIK_FUZZ_REQUIRE (! decoded.ir.isEmpty());
        TESSIK_FUZZ_REQUIRE (decoded.ir.samples.getNumChannels() <= qv::CustomIrLimits::maxChannels);
        TESSIK_FUZZ_REQUIRE (decoded.ir.samples.getNumSamples() <= (int) (decoded.ir.sampleRate * qv::CustomIrLimits::usedSeconds) + 1);
    }

    return 0;
}
