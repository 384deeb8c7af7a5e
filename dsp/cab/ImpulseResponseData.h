#pragma once

#include <JuceHeader.h>

#include "dsp/cab/CustomImpulseResponse.h"
#include "modules/QV_core/processor/Base64Text.h"
#include "modules/QV_core/processor/HalcyraBuffer.h"

// The custom impulse response as it travels inside a saved plug-in state: a one-channel WAV file in JUCE's
// MemoryBlock::toBase64Encoding text form. Saved states come from host projects and may be damaged or
// crafted, so everything read here goes through the cabinet's impulse-response reader and its limits
// (rate, length, channels, finite samples), and the Base64 text is checked before anything is allocated.
namespace ImpulseResponseData
{
// The largest WAV payload a state may carry.
constexpr size_t maxEmbeddedWavBytes = qv::CustomIrLimits::maxEmbeddedWavBytes;

// A rate an impulse response may be stored or used at.
bool isUsableSampleRate (double sampleRate) noexcept;
} // namespace ImpulseResponseData

// Writes the first channel of buffer as a one-channel WAV of BitDepth bits (32 is float) at sampleRate,
// without metadata, into dest. Nothing is written for a buffer without samples or an unusable rate.
template <int BitDepth>
bool saveBufferToMemoryBlock (const juce::AudioBuffer<float>& buffer, juce::MemoryBlock& dest, double sampleRate,
                              juce::WavAudioFormat& wav)
{
    if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0 || ! ImpulseResponseData::isUsableSampleRate (sampleRate))
        return false;

    auto* stream = new juce::MemoryOutputStream (dest, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, sampleRate, 1, BitDepth, {}, 0));

    if (writer == nullptr)
    {
        delete stream;
        return false;
    }

    const auto written = writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    writer.reset(); // completes the header
    return written;
}

// Reads WAV bytes into buffer through the cabinet's impulse-response reader: the first second, and only for
// a sane rate, length and finite samples. Our states carry one channel; a payload of more than the two a
// cabinet uses is not one of ours and is refused before any sample is read. maxSamples (0: no further limit)
// cuts the result; when the file's rate differs from targetSampleRate it is resampled to it. A refused
// payload or an unusable target rate leaves buffer unchanged and returns false.
template <typename BufferType>
bool loadDataToBuffer (const void* data, size_t size, BufferType& buffer, double targetSampleRate, int maxSamples = 0)
{
    if (data == nullptr || size == 0 || size > ImpulseResponseData::maxEmbeddedWavBytes
        || ! ImpulseResponseData::isUsableSampleRate (targetSampleRate))
        return false;

    auto decoded = qv::decodeImpulseResponseWav (data, size);

    if (! decoded.ok())
    {
        juce::Logger::writeToLog (decoded.message);
        return false;
    }

    auto& samples = decoded.ir.samples;

    if (maxSamples > 0 && maxSamples < samples.getNumSamples())
        samples.setSize (samples.getNumChannels(), maxSamples, true);

    const auto ratio = decoded.ir.sampleRate / targetSampleRate;
    buffer.clear();

    if (ratio != 1.0)
        resampleBuffer (samples, buffer, ratio);
    else
        buffer.makeCopyOf (samples);

    return true;
}

// The impulse response as embedded in a state: a one-channel 32-bit float WAV of the first channel at
// sampleRate, in JUCE's Base64 text form; empty text when there is nothing (or nothing usable) to store.
juce::String audioBufferToBase64 (const juce::AudioBuffer<float>& buffer, double sampleRate);

// Reverses audioBufferToBase64 at sampleRate. Empty, undecodable, oversized or refused data gives an empty buffer.
juce::AudioBuffer<float> base64ToAudioBuffer (const juce::String& text, double sampleRate);
