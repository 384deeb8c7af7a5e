#pragma once

#include <JuceHeader.h>

#include "modules/QV_core/practice/Metronome.h"
#include "modules/QV_core/practice/Recorder.h"
#include "modules/QV_core/processor/HalcyraBuffer.h"

namespace qv
{
/** The end of a standalone audio block, in the one order that keeps takes free of clicks:
    the recorder takes the finished output first, then tap tempo counts the block, and only then
    are the metronome's clicks rendered into clickBuffer and added to the output.

    clickBuffer should be sized in prepare (setBufferConfig with the largest block and the output's
    channel count) so that this never allocates on the audio thread.
*/
void recordThenMixClicks (Recorder& recorder, Metronome& metronome, HalcyraBuffer& clickBuffer,
                          juce::AudioBuffer<float>& output);
} // namespace qv
