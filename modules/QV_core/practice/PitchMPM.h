#pragma once

#include <vector>

/** McLeod pitch method over one window of samples.

    Computes the normalised square difference function (NSDF) for every lag of the window,
    keeps the highest maximum of each positive lobe (the key maxima), refines the clear ones by
    parabolic interpolation and picks the first whose clarity comes close to the best one.
    That first-good-enough choice is what keeps the detector from jumping an octave down.

    The analysis costs O(windowSize^2) and is meant for the message thread, never the audio thread.
    The work lists keep their storage between analyses, so a steady caller does not allocate.
*/
class PitchMPM
{
public:
    /** Result for "no pitch". */
    static constexpr float noPitch = -1.0f;
    /** Key maxima at or below this NSDF height are not candidates. */
    static constexpr float keyMaximumThreshold = 0.5f;
    /** A candidate is good enough when its clarity reaches this share of the best clarity. */
    static constexpr double candidateFactor = 0.93;
    /** Results at or below this frequency are reported as no pitch. */
    static constexpr float frequencyFloor = 42.0f;

    explicit PitchMPM (int windowSize = 2048, float sampleRate = 44100.0f);

    /** Reads windowSize samples and returns the detected frequency in Hz, or noPitch. */
    float getPitch (const float* samples);

    void setSampleRate (float newSampleRate) noexcept     { sampleRate = newSampleRate; }
    float getSampleRate() const noexcept                  { return sampleRate; }
    int getWindowSize() const noexcept                    { return windowSize; }

    /** The NSDF of the latest analysis, one value per lag. */
    const std::vector<float>& getNsdf() const noexcept    { return nsdf; }

    /** Periods (in samples) and clarities of the candidates of the latest analysis, in lag order. */
    const std::vector<float>& getCandidatePeriods() const noexcept    { return candidatePeriods; }
    const std::vector<float>& getCandidateClarities() const noexcept  { return candidateClarities; }

    /** Picks the period from candidates; exposed so the choice rule can be checked on its own. */
    static int chooseCandidate (const std::vector<float>& clarities, float highestClarity);

    int windowSize;
    float sampleRate;

private:
    void computeNsdf (const float* samples);
    void peakPicking();
    void interpolate (int lag);

    float turningPointX = 0.0f;
    float turningPointY = 0.0f;

    std::vector<float> nsdf;
    std::vector<int> keyMaximumLags;
    std::vector<float> candidatePeriods;
    std::vector<float> candidateClarities;
};
