#pragma once

#include <JuceHeader.h>

#include "dsp/cab/CheckedWav.h"

namespace qv
{

/** An impulse response: channels x frames of float and the rate they were recorded at (0 = empty). */
struct ImpulseResponse
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;

    bool isEmpty() const noexcept { return sampleRate <= 0.0 || samples.getNumChannels() == 0 || samples.getNumSamples() == 0; }
};

/** Why a user's impulse response was refused. The family processor raises the matching error flag. */
enum class CustomIrError
{
    none = 0,
    loadFailed,  ///< missing file, no format reads it, or a sample rate no recording has
    readFailed,  ///< the samples could not be read, there are none, or they are not finite numbers
    tooLong,     ///< longer than maxCustomIrSeconds
    silent,      ///< no sample of the used part reaches minUsablePeak: the cabinet would play silence
    float64Wav,  ///< a WAV file of 64-bit float samples, which JUCE's WAV reader does not read
    unusableWav  ///< a damaged WAV file, or one of a kind the cabinet does not read: the reason says which
};

struct CustomIrResult
{
    CustomIrError error = CustomIrError::none;
    juce::String message; ///< the log line for a refusal
    ImpulseResponse ir;   ///< one or two channels, at most one second; empty on a refusal
    juce::String reason;  ///< for unusableWav, what the user is told ("WAV of 1441 channels not supported")

    bool ok() const noexcept { return error == CustomIrError::none; }
};

/** Limits for impulse responses that come from users or saved states. */
struct CustomIrLimits
{
    static constexpr double maxSeconds = 15.0;     ///< longer files are refused
    static constexpr double usedSeconds = 1.0;     ///< of an accepted file only the start is kept
    static constexpr double minSampleRate = WavLimits::minSampleRate;
    static constexpr double maxSampleRate = WavLimits::maxSampleRate;
    static constexpr int maxChannels = 2;
    /** A file of more channels gives its first two. No recording an impulse response comes as has more
        than 64 (seventh-order Ambisonics); a file that claims thousands is no recording. */
    static constexpr int maxFileChannels = 64;
    /** The cabinet trims a response down to where it first and last reaches -80 dB; one that never does
        would play silence, so it is refused. */
    static constexpr float minUsablePeak = 1.0e-4f;
    /** The largest file opened: 15 s of many channels of 32-bit samples at a high rate stay well below it. */
    static constexpr juce::int64 maxFileBytes = (juce::int64) 128 * 1024 * 1024;
    /** The largest WAV payload a saved state may embed: the used second of two channels of 32-bit samples
        at the highest rate, plus room for the header. Our own states hold one channel, far below it. */
    static constexpr size_t maxEmbeddedWavBytes = (size_t) (2 * 4 * maxSampleRate * usedSeconds) + 65536;
};

/** True when the stream starts a WAV (RIFF or RF64) file whose samples are 64-bit floats. JUCE 7's WAV reader
    refuses such files, so they are told apart from files that are no audio at all; the stream is read from
    its current position. */
bool isFloat64Wav (juce::InputStream& stream);

/** True when the stream starts a RIFF or RF64 WAVE file (only its first twelve bytes are read): a file the
    cabinet reads or refuses saying why, rather than one of another kind. */
bool startsAsWav (juce::InputStream& stream);

/** Reads a user's impulse-response file: at most the first second of one channel, or two for files with two
    to maxFileChannels. WAV files only, whose chunks are walked before JUCE's reader sees the format and the
    samples alone (CheckedWav.h). Refuses (with the error and its log line) a missing or unreadable file,
    anything but a regular file of at most maxFileBytes, one without samples, with non-finite samples, without
    a sample as loud as minUsablePeak, or longer than 15 s; a 64-bit float WAV is refused as float64Wav, and a
    damaged WAV or one of a format, rate or channel count the cabinet does not read as unusableWav with the
    reason. Runs on the message thread. */
CustomIrResult readCustomImpulseResponseFile (const juce::File& file);

/** The same checks for WAV bytes held in memory (the impulse response embedded in a saved state, of at most
    maxChannels channels). */
CustomIrResult decodeImpulseResponseWav (const void* data, size_t numBytes);

/** The sample rate a WAV held in memory declares when the cabinet could read it; 0 for any other bytes. */
double sampleRateOfWav (const void* data, size_t numBytes);

/** The first channel of ir as a one-channel 32-bit float WAV file, without metadata; empty when ir is empty. */
juce::MemoryBlock encodeImpulseResponseWav (const ImpulseResponse& ir);

/** encodeImpulseResponseWav in JUCE's MemoryBlock::toBase64Encoding text form; empty text when ir is empty. */
juce::String impulseResponseToBase64 (const ImpulseResponse& ir);

/** Reverses impulseResponseToBase64. Empty text gives an empty, accepted response; text that does not decode,
    declares more than maxEmbeddedWavBytes or holds a refused WAV gives the refusal. */
CustomIrResult impulseResponseFromBase64 (const juce::String& text);

/** Trims an impulse response to the span in which some channel reaches threshold (-80 dB by default).
    A response in which no channel does becomes one zero sample per channel. */
void trimImpulseResponse (juce::AudioBuffer<float>& ir, float threshold = 1.0e-4f);

} // namespace qv
