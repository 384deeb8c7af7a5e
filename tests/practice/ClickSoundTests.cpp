/*
 * Decodes the embedded metronome sounds and checks them as audio data: first the format of each
 * click and accent and how the two compare, then the sets against one another, then what Metronome
 * loads from the same resources. A resource name goes through decode, which gives samples and
 * format, and rms and crossingRate each boil those samples down to one number for loudness or
 * pitch.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "modules/QV_core/practice/Metronome.h"

namespace
{
    struct Decoded
    {
        juce::AudioBuffer<float> samples;
        double sampleRate = 0.0;
        unsigned int bitsPerSample = 0;
    };

    // An unknown name or unreadable data gives a default result with no channels and a rate of 0.
    // The format test stops on the channel count before it reads a sample from such a result.
    Decoded decode (const char* resourceName)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (resourceName, size);
        Decoded result;

        if (data == nullptr)
            return result;

        juce::WavAudioFormat wav;
        // The stream reads the embedded bytes in place (false: no copy), and the format deletes
        // the stream itself if it cannot open it (true).
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));

        if (reader == nullptr)
            return result;

        result.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&result.samples, 0, (int) reader->lengthInSamples, 0, true, true);
        result.sampleRate = reader->sampleRate;
        result.bitsPerSample = reader->bitsPerSample;
        return result;
    }

    double rms (const juce::AudioBuffer<float>& b)
    {
        return b.getRMSLevel (0, 0, b.getNumSamples());
    }

    /** Zero crossings per second of the first 20 ms: a rough, robust measure of pitch. */
    double crossingRate (const juce::AudioBuffer<float>& b, double sampleRate)
    {
        // 882 samples at 44.1 kHz; the buffer must hold at least that many, as there is no check
        // here.
        const auto n = (int) (0.02 * sampleRate);
        int crossings = 0;
        // Zero counts as positive, so a stretch of silence adds no crossings. A 1 kHz sine changes
        // sign about 40 times in 20 ms, which gives 2000.
        for (int i = 1; i < n; ++i)
            crossings += (b.getSample (0, i - 1) < 0.0f) != (b.getSample (0, i) < 0.0f) ? 1 : 0;
        return crossings / 0.02;
    }
}

TEST (ClickSounds, EverySetIsSixteenBitMono44kWithALouderHigherAccent)
{
    for (int set = 0; set < Metronome::numSoundSets; ++set)
    {
        const auto click = decode (Metronome::getClickResourceName (set));
        const auto accent = decode (Metronome::getAccentResourceName (set));

        for (const auto* sound : { &click, &accent })
        {
            ASSERT_EQ (sound->samples.getNumChannels(), 1) << "set " << set;
            EXPECT_EQ (sound->sampleRate, 44100.0);
            EXPECT_EQ (sound->bitsPerSample, 16u);
            // Longer than a tenth of a second at 44.1 kHz.
            EXPECT_GT (sound->samples.getNumSamples(), 4410);
            EXPECT_LE (sound->samples.getMagnitude (0, sound->samples.getNumSamples()), 1.0f);
        }

        EXPECT_GT (accent.samples.getMagnitude (0, accent.samples.getNumSamples()),
                   click.samples.getMagnitude (0, click.samples.getNumSamples()) * 1.4f) << "set " << set;
        // A factor of 1.4 is about 3 dB, asked of the average level as well as of the peak.
        EXPECT_GT (rms (accent.samples), rms (click.samples) * 1.4) << "set " << set;
        EXPECT_GT (crossingRate (accent.samples, 44100.0), crossingRate (click.samples, 44100.0) * 1.2) << "set " << set;
    }
}

TEST (ClickSounds, TheThreeSetsSoundDifferent)
{
    std::vector<juce::AudioBuffer<float>> clicks;
    for (int set = 0; set < Metronome::numSoundSets; ++set)
        clicks.push_back (decode (Metronome::getClickResourceName (set)).samples);

    // Normalised correlation between two different sets stays far from 1.
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b)
        {
            // The sets may differ in length, so only the part both have is compared.
            const auto n = std::min (clicks[(size_t) a].getNumSamples(), clicks[(size_t) b].getNumSamples());
            double dot = 0.0, ea = 0.0, eb = 0.0;
            for (int i = 0; i < n; ++i)
            {
                const double x = clicks[(size_t) a].getSample (0, i), y = clicks[(size_t) b].getSample (0, i);
                dot += x * y;
                ea += x * x;
                eb += y * y;
            }
            // Dividing by the energies takes the level out: for y = 2x, dot is 2ea and eb is 4ea,
            // which gives exactly 1. The absolute value makes an inverted copy count as alike too.
            EXPECT_LT (std::abs (dot) / std::sqrt (ea * eb), 0.5) << a << " vs " << b;
        }
}

TEST (ClickSounds, TheMetronomeLoadsEveryEmbeddedSet)
{
    Metronome metronome;

    for (int set = 0; set < Metronome::numSoundSets; ++set)
    {
        EXPECT_TRUE (metronome.loadSoundSetFromResources (set)) << set;
        // Equal lengths show that a new engine, before any setup call, holds the sounds at their
        // own rate.
        EXPECT_EQ (metronome.getClickSound (set).getNumSamples(),
                   decode (Metronome::getClickResourceName (set)).samples.getNumSamples());
        EXPECT_GT (metronome.getAccentSound (set).getMagnitude (0, metronome.getAccentSound (set).getNumSamples()), 0.5f);
    }

    // Values outside 0..2 use the third set.
    EXPECT_STREQ (Metronome::getClickResourceName (7), "Metronome3_click_wav");
    EXPECT_STREQ (Metronome::getAccentResourceName (-1), "Metronome3_accent_wav");
}
