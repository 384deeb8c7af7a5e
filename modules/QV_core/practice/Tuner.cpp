#include "Tuner.h"

void Tuner::addData (juce::AudioBuffer<float>& buffer)
{
    if (! isOn.load())
        return;

    const auto numSamples = buffer.getNumSamples();
    float peak = 0.0f;
    if (! buffer.hasBeenCleared())
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            peak = juce::jmax (peak, buffer.getMagnitude (ch, 0, numSamples));

    isSilent.store (peak < 1.0e-4f);

    if (! isSilent.load())
    {
        const auto* left = buffer.getReadPointer (0);
        const auto* right = buffer.getNumChannels() >= 2 ? buffer.getReadPointer (1) : nullptr;

        for (int i = 0; i < numSamples; ++i)
        {
            ring[(size_t) writePosition] = right != nullptr ? left[i] + right[i] : left[i];

            if (++writePosition == ringSize)
            {
                writePosition = 0;

                if (! isDataReady.load())
                {
                    analysisBuffer.copyFrom (0, 0, ring.data() + ringSize - analysisSize, analysisSize);
                    isDataReady.store (true);
                }
            }
        }
    }

    if (isMuted.load())
        buffer.clear();
}
