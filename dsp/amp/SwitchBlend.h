#pragma once

// The amplifier's way from one sound (engine and model) to another at the model rate. A plain
// crossfade ticks, for three reasons. The sound coming in resumes from wherever its recurrent state
// stopped, so it first runs unheard on the live signal until that state follows the signal again.
// The models put out a DC level of their own (10 to 40 % of their peak, from their asymmetric
// clipping), different for each, and a blend that moves it is a step that the high-pass after the
// amplifier turns into a thump; so, while both run, the difference of their DC levels is measured,
// the incoming sound is blended in with its DC moved to the level heard, and that offset is then let
// go over two seconds, too slowly for anything after the amplifier to hear it. And the cabinet after
// the amplifier spreads every change over its impulse response, cutting the low end far more than
// the blend's own slope: blended over 10 ms, a pedal switch through a built-in cabinet still
// overshoots both sounds by 16 % of the peak on a 120 Hz tone, over 80 ms by less than 2 %.

#include <vector>

namespace qv
{
class SwitchBlend
{
public:
    // Model-rate samples (96 kHz).
    struct Timing
    {
        int warmUp = 480;     // 5 ms: the product's models settle on the live signal within about 4
        int measure = 3840;   // 40 ms: the DC difference, averaged over three periods of a low E
        int fade = 7680;      // 80 ms: the blend itself
        int release = 192000; // 2 s: the DC offset left after the blend goes back to 0
    };

    enum class Phase
    {
        idle,    // one sound, perhaps with an offset being released
        warming, // the incoming sound runs unheard; its DC difference is measured
        fading   // the output blends into the incoming sound
    };

    SwitchBlend();
    explicit SwitchBlend (const Timing& timing);

    /** Sizes the measuring window. Allocates. */
    void prepare();
    /** Back to one sound without offset. */
    void reset() noexcept;

    Phase getPhase() const noexcept { return phase; }
    const Timing& getTiming() const noexcept { return timing; }
    /** The offset subtracted from the sound heard (0 once released). */
    float getHeardOffset() const noexcept { return heardOffset; }

    /** A new incoming sound: warming and measuring start over. */
    void begin() noexcept;
    /** While warming: the incoming sound is dropped before any of it was heard. */
    void cancel() noexcept;
    /** While fading: heard and incoming sounds change places and the blend turns round where it
        stands; the caller swaps the two sounds too. */
    void reverse() noexcept;

    /** Without a switch: the sound heard, in place, less its offset. */
    void processHeard (float* y, int n) noexcept;

    /** During a switch: y holds the sound heard and incoming the sound coming in, both raw, for the
        same n samples. y receives the output. Returns true when the blend ended in this block: from
        then on the incoming sound is the one heard (the rest of y is it already). */
    bool process (float* y, const float* incoming, int n) noexcept;

private:
    void startRelease() noexcept;

    Timing timing;
    Phase phase = Phase::idle;
    int position = 0;
    std::vector<float> window; // weights of the DC measurement, summing to 1
    double measuredDifference = 0.0;
    float heardOffset = 0.0f, incomingOffset = 0.0f;
    float releaseFrom = 0.0f;
    int releaseLeft = 0;
};
} // namespace qv
