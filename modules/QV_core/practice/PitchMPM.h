#pragma once

#include <vector>

/** McLeod pitch method over one window of samples.

    Computes the normalised square difference function (NSDF) for every lag of the window,
    keeps the highest maximum of each positive lobe (the key maxima), refines the clear ones by
    parabolic interpolation and picks the first whose clarity comes close to the best one.
    That first-good-enough choice is what keeps the detector from jumping an octave down.

    The parabola through three lags is coarse where the period is short: a few lags per period make
    the NSDF's peak anything but parabolic, and a tenth of a lag is already several cents. So the
    chosen period is refined once more: the NSDF of a tapered window is computed at the lags around
    it, interpolated between them with a windowed sinc (the NSDF of a band-limited signal is itself
    band-limited in its lag) and its maximum searched for. The taper keeps the window's edges, where
    a note starts or the samples before it are missing, from pulling the peak aside. The input must
    carry nothing above about 0.36 of its rate for that interpolation to be exact; the tuner low-passes
    what it hands over.

    Only key maxima whose lag fits twice into the window, and a little more, are candidates: with less,
    the overlap that confirms a period is a fraction of it and the note's onset decides the result.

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
    /** Lags on either side of the chosen one that the refinement interpolates between. */
    static constexpr int refinementReach = 12;

    explicit PitchMPM (int windowSize = 2048, float sampleRate = 44100.0f);

    /** Reads windowSize samples and returns the detected frequency in Hz, or noPitch. */
    float getPitch (const float* samples);

    /** The same over the first numSamples samples (at most windowSize): a shorter window, for
        callers that do not have a whole one yet. */
    float getPitch (const float* samples, int numSamples);

    void setSampleRate (float newSampleRate) noexcept     { sampleRate = newSampleRate; }
    float getSampleRate() const noexcept                  { return sampleRate; }
    int getWindowSize() const noexcept                    { return windowSize; }

    /** The NSDF of the latest analysis, one value per lag (lags past a shorter window keep older values). */
    const std::vector<float>& getNsdf() const noexcept    { return nsdf; }

    /** Periods (in samples) and clarities of the candidates of the latest analysis, in lag order; the
        periods as the parabolas put them, before the chosen one is refined. Key maxima too long for the
        window are not among them. */
    const std::vector<float>& getCandidatePeriods() const noexcept    { return candidatePeriods; }
    const std::vector<float>& getCandidateClarities() const noexcept  { return candidateClarities; }

    /** The period the latest analysis reported, in samples, after its refinement; 0 when none. */
    double getRefinedPeriod() const noexcept                          { return refinedPeriod; }

    /** Picks the period from candidates; exposed so the choice rule can be checked on its own. */
    static int chooseCandidate (const std::vector<float>& clarities, float highestClarity);

    int windowSize;
    float sampleRate;

private:
    void computeNsdf (const float* samples, int n);
    void peakPicking (int n);
    void interpolate (int lag);
    double refinePeriod (const float* samples, int n, int lag, double parabolicPeriod);

    float turningPointX = 0.0f;
    float turningPointY = 0.0f;
    double refinedPeriod = 0.0;

    std::vector<float> nsdf;
    std::vector<int> keyMaximumLags;
    std::vector<float> candidatePeriods;
    std::vector<float> candidateClarities;
    std::vector<int> candidateLags;
    std::vector<double> taper;
};
