#pragma once

// Element-wise operations on sample arrays and buffer views. Plain loops the compiler
// vectorises; n of 0 or less does nothing.

#include "tdsp/Buffer.h"

namespace tdsp::vec
{
inline void copy (float* dst, const float* src, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i];
}

inline void fill (float* dst, float value, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dst[i] = value;
}

/** dst *= scalar */
inline void multiply (float* dst, float scalar, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dst[i] *= scalar;
}

/** dst = src * scalar */
inline void multiply (float* dst, const float* src, float scalar, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dst[i] = src[i] * scalar;
}

/** dst *= src */
inline void multiply (float* dst, const float* src, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dst[i] *= src[i];
}

/** dst = a * b */
inline void multiply (float* dst, const float* a, const float* b, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dst[i] = a[i] * b[i];
}

/** dst += src */
inline void add (float* dst, const float* src, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dst[i] += src[i];
}

/** dst = a + b */
inline void add (float* dst, const float* a, const float* b, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dst[i] = a[i] + b[i];
}

/** dst += scalar */
inline void add (float* dst, float scalar, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dst[i] += scalar;
}

/** dst = src^exponent for a whole exponent >= 0, by repeated squaring (x^15 takes 6 multiplies). */
inline void integerPower (float* dst, const float* src, int exponent, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        float base = src[i], result = 1.0f;
        for (int e = exponent; e > 0; e >>= 1)
        {
            if (e & 1)
                result *= base;
            base *= base;
        }
        dst[i] = result;
    }
}

/** Copies the overlapping channels and samples of src into dst. */
inline void copyBufferData (const BufferView<const float>& src, const BufferView<float>& dst) noexcept
{
    const int channels = std::min (src.getNumChannels(), dst.getNumChannels());
    const int samples = std::min (src.getNumSamples(), dst.getNumSamples());
    for (int ch = 0; ch < channels; ++ch)
        copy (dst.getWritePointer (ch), src.getReadPointer (ch), samples);
}

/** dst += src over the overlapping channels and samples. */
inline void addBufferData (const BufferView<const float>& src, const BufferView<float>& dst) noexcept
{
    const int channels = std::min (src.getNumChannels(), dst.getNumChannels());
    const int samples = std::min (src.getNumSamples(), dst.getNumSamples());
    for (int ch = 0; ch < channels; ++ch)
        add (dst.getWritePointer (ch), src.getReadPointer (ch), samples);
}

/** Multiplies every channel of the view by a gain. */
inline void applyGain (const BufferView<float>& buffer, float gain) noexcept
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        multiply (buffer.getWritePointer (ch), gain, buffer.getNumSamples());
}

/** Multiplies every channel of the view by per-sample gains. */
inline void applyGain (const BufferView<float>& buffer, const float* gains) noexcept
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        multiply (buffer.getWritePointer (ch), gains, buffer.getNumSamples());
}

} // namespace tdsp::vec
