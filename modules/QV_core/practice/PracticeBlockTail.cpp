/*
 * Passes one finished output block to the recorder, then to tap tempo, and mixes the metronome's
 * clicks in last, so neither of the first two sees them.
 */
#include "modules/QV_core/practice/PracticeBlockTail.h"

namespace qv
{
void recordThenMixClicks (Recorder& recorder, Metronome& metronome, HalcyraBuffer& clickBuffer,
                          juce::AudioBuffer<float>& output)
{
    const auto numSamples = output.getNumSamples();
    const auto numChannels = output.getNumChannels();

    // addSamples looks the take up again under its lock, so one that ends after this check just
    // gets nothing.
    if (recorder.isRecording())
        recorder.addSamples (output.getArrayOfReadPointers(), numChannels, numSamples);

    if (metronome.getIsTappingTempo())
        metronome.processTapTempo (output);

    if (! metronome.getIsPlaying() || numChannels == 0)
        return;

    clickBuffer.setBufferConfig (numSamples, numChannels);
    metronome.process (clickBuffer.buffer);

    // addFrom copies into a channel flagged clear and does nothing from a clear click buffer.
    output.addFrom (0, 0, clickBuffer.buffer, 0, 0, numSamples);

    // Click channel 1 exists only from stereo up; with six outputs, channels 2 to 5 get no clicks.
    if (numChannels >= 2)
        output.addFrom (1, 0, clickBuffer.buffer, 1, 0, numSamples);
}
} // namespace qv
