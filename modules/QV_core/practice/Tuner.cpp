#include "modules/QV_core/practice/Tuner.h"

void Tuner::addData (juce::AudioBuffer<float>& block)
{
    if (! isOn.load())
        return;

    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();

    bool silent = block.hasBeenCleared() || numChannels == 0;

    if (! silent)
    {
        float peak = 0.0f;
        bool sawNaN = false;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto* data = block.getReadPointer (ch);

            for (int i = 0; i < numSamples; ++i)
            {
                const auto magnitude = std::abs (data[i]);

                if (std::isnan (magnitude))
                    sawNaN = true;
                else
                    peak = std::max (peak, magnitude);
            }
        }

        silent = ! sawNaN && peak < silenceThreshold;
    }

    isSilent.exchange (silent);

    if (! silent)
    {
        const auto* left = block.getReadPointer (0);
        const auto* right = numChannels >= 2 ? block.getReadPointer (1) : nullptr;

        for (int i = 0; i < numSamples; ++i)
        {
            if (ringWriteIndex >= ringSize)
            {
                // Still unanalysed: the message thread owns analysisBuffer, so this ring is dropped.
                if (! isDataReady.load())
                    handOver();

                ringWriteIndex = 0;
            }

            ring[(size_t) ringWriteIndex++] = right != nullptr ? left[i] + right[i] : left[i];
        }
    }

    if (isMuted.load())
        block.clear();
}

void Tuner::handOver()
{
    auto* window = analysisBuffer.getWritePointer (0);

    for (int i = 0; i < analysisSize; ++i)
        window[i] = ring[(size_t) (2 * i)];

    isDataReady.exchange (true);
}

std::optional<float> Tuner::analysePendingWindow()
{
    if (! isDataReady.load())
        return std::nullopt;

    const auto pitch = pitchDetector.getPitch (analysisBuffer.getReadPointer (0));
    isDataReady.exchange (false);
    return pitch;
}
