#include "PitchMPM.h"

PitchMPM::PitchMPM (int windowSizeToUse, float sampleRateToUse, int maxLagToUse)
    : windowSize (windowSizeToUse), sampleRate (sampleRateToUse), maxLag (maxLagToUse),
      nsdf ((size_t) (windowSizeToUse + windowSizeToUse / 2), 0.0f)
{
}
