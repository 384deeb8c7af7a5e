#pragma once

#include <memory>

/**
    The signal processing of the delay: an analogue bucket-brigade delay pedal.

    Each channel runs through a clocked bucket-brigade line (65536 stages) whose clock follows a
    gliding delay time. What leaves a line is saturated, low-passed with a gliding cutoff and
    high-passed; that is both the echo and what the feedback sends back. The heard echoes pass one more
    fixed low-pass (stereo and ping-pong). Layouts: stereo (two independent lines), ping-pong (the two
    lines in series, with width and level offsets) and mono (one line, no fixed low-pass). An
    equal-power dry/wet mix and an input fade for layout changes complete it.

    Setters may be called from any thread: each stores one value that the processing picks up at its
    next block and ramps to. prepareToPlay, reset, process and processMono belong to the audio side and
    are never called concurrently with each other.

    Out-of-range settings are not passed through: a delay time or cutoff that is not finite or not
    above zero is ignored (the last valid value stays), mix, width and feedback are held to their
    ranges, filter frequencies are held below the Nyquist frequency, blocks longer than the prepared
    maximum are processed in pieces, and stereo processing on a line prepared for mono runs the mono
    layout on the left channel and copies it to the right.
*/
class MaxonDelayDSP
{
public:
    MaxonDelayDSP();
    ~MaxonDelayDSP();

    /** Allocates the lines and buffers. */
    void prepareToPlay (double sampleRate, int maximumBlockSize);
    /** Clears the lines and filter states and stops every ramp where it stands. */
    void reset();

    /** Stereo or ping-pong processing in place; output = mix of dry and wet. */
    void process (float* left, float* right, int numSamples);
    /** Mono processing in place. */
    void processMono (float* samples, int numSamples);

    void setDelayTimeMilliseconds (float milliseconds);
    void setCutoffFrequencyHz (float hz);
    void setStaticLowPassFrequencyHz (float hz);
    void setHighPassFrequencyHz (float hz);
    void setWidthAmount (float width);
    void setFeedbackAmount (float feedback);
    void setMixAmount (float mix);
    /** The requested layout; the change is applied through the input fade. */
    void setPingPongMode (bool shouldBePingPong);
    /** Offsets in dB; at or below -100 dB the gain is exactly 0. */
    void setDryGainOffsetDB (float dB);
    void setWetGainOffsetDB (float dB);
    void setPingPongOffsetDB (float dB);
    void setPingPongRightOffsetDB (float dB);
    /** Length of each half of the input fade; used from the next prepareToPlay. */
    void setFadeTimeSeconds (float seconds);
    /** Prepare one line instead of two (from the next prepareToPlay). */
    void setIsMonoMono (bool isMonoMono);
    /** In ping-pong, weight the summed input by the source-pan gain. */
    void setIsMonoStereo (bool isMonoStereo);
    /** p in 0..1: the gain 1 / (sqrt(p) + sqrt(1 - p)) restores a mono source panned by the
        equal-power law once left and right are summed. */
    void setSourcePanNormalised (float p);
    /** Fades the input out, clears the delay and fades back in. */
    void resetWithFade();
    bool getIsDoneFading() const;

    // Inspection, for tests and meters.
    float getCurrentDelaySamples() const;
    int getDelayGlideSamplesRemaining() const;
    float getFeedbackAmount() const;
    float getMixAmount() const;
    float getDryGain() const;
    float getPingPongGain() const;
    float getPingPongRightGain() const;
    float getSourcePanGain() const;
    float getCutoffFrequencyHz() const;
    float getStaticLowPassFrequencyHz() const;
    float getHighPassFrequencyHz() const;
    float getWidthAmount() const;
    float getDelayTimeMilliseconds() const;
    bool isPingPongActive() const;

    class Impl;

private:
    std::unique_ptr<Impl> impl;
};
