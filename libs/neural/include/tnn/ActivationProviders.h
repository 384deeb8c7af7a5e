#pragma once

// Fast activation functions for the amplifier and cabinet networks.
//
// Both providers evaluate their polynomials in single precision, in exactly the bracketing
// written below, with separate multiplies and adds (no fused operations), so that every
// instruction-set path returns the same values.
//
// sigmoid(x) = 1 / (1 + E), E ~ e^-x = 2^t, t = max(-126, -x * log2(e)); t splits into
//   k = trunc(t) (minus 1 for t < 0) and f = t - k in [0, 1]; 2^f is a polynomial, and the
//   product with 2^k is made by adding k to its exponent bits.
// tanh(x) = P / sqrt(1 + P^2), P an odd polynomial approximating sinh(x); the reciprocal
//   square root is the processor's estimate refined by one Newton-Raphson step.
//
// Guard: the arguments are clamped before the formulas so that no input, not even a NaN,
// yields anything but a sigmoid value in [0, 1] or a tanh value near [-1, 1]. Without it, x
// below about -89.4 builds a power of two outside the float range (the sigmoid turns into 1 or
// NaN) and 1 + P^2 overflows for large |x| (tanh becomes NaN); a NaN would then live in the
// recurrent state until the next reset. Inside the clamp limits the formulas are untouched.

#include "tnn/Simd.h"

namespace tnn
{
namespace detail
{
    /** Lowest sigmoid argument whose 2^k still has a valid float exponent (k <= 127). */
    inline constexpr float sigmoidArgumentFloor = -88.72f;

    template <typename Provider, typename V>
    inline V expNegViaPowerOfTwo (V x) noexcept
    {
        using namespace simd;
        // (-a) * b and a * (-b) are the same product; the negated constant saves an operation.
        const V t = maxOf (maxOf (x, V (sigmoidArgumentFloor)) * V (-1.442695f), V (-126.0f));
        const auto k = truncateToInt (t) + lessThanMask (t, V (0.0f));
        const V f = t - toFloat (k);
        // p(f) * 2^k, by adding k to the exponent of p(f) instead of multiplying: p(f) lies in
        // [1, 2), or is exactly 2 at f = 1 (the only case with k = -127), and k <= 127 with
        // f < 1, so the product is always a normal number, which a multiplication would give
        // exactly too; the sum has the same bits.
        return floatFromBits (bitsOf (Provider::template powerOfTwoFraction<V> (f)) + shiftLeft<23> (k));
    }

    template <typename V>
    inline V tanhFromSinhApprox (V P) noexcept
    {
        using namespace simd;
        const V q = V (1.0f) + P * P;
        const V r0 = rsqrtApprox (q);
        const V r = (V (0.5f) * r0) * (V (3.0f) - (q * r0) * r0);
        return P * r;
    }
} // namespace detail

/** Activation provider of the 48-unit amplifier network (and the cabinet-dynamics tanh). */
struct LSTMMathsProvider
{
    /** |x| beyond this gives a tanh of +-1 within rounding; 1 + P^2 stays finite up to about 557. */
    static constexpr float tanhArgumentLimit = 500.0f;

    template <typename V>
    static V powerOfTwoFraction (V f) noexcept
    {
        const V f2 = f * f;
        return V (1.0f)
               + f * ((V (0.693147f) + V (0.24022979f) * f)
                      + f2 * ((V (0.05548331f) + V (0.009679117f) * f)
                              + f2 * (V (0.0012435939f) + V (0.00021718781f) * f)));
    }

    /** The coefficients of s, s^2, s^3 and s^4 in sinhApprox (x) = x * (1 + c1 s + ... + c4 s^4), s = x^2. */
    static constexpr float sinhCoefficients[4] = { 0.16665888f, 0.008347773f, 0.00019221811f, 3.5480862e-6f };

    template <typename V>
    static V sinhApprox (V x) noexcept
    {
        const auto* c = sinhCoefficients;
        const V s = x * x;
        return x * (V (1.0f) + s * (V (c[0]) + s * (V (c[1]) + s * (V (c[2]) + s * V (c[3])))));
    }

    template <typename V>
    static V sigmoid (V x) noexcept
    {
        return V (1.0f) / (V (1.0f) + detail::expNegViaPowerOfTwo<LSTMMathsProvider> (x));
    }

    template <typename V>
    static V tanh (V x) noexcept
    {
        using namespace simd;
        x = minOf (maxOf (x, V (-tanhArgumentLimit)), V (tanhArgumentLimit));
        return detail::tanhFromSinhApprox (sinhApprox (x));
    }
};

/** Cheaper provider paired with the 32-unit amplifier network. */
struct LSTMPerformanceModeMathsProvider
{
    /** 1 + P^2 stays finite up to about 18,000. */
    static constexpr float tanhArgumentLimit = 16000.0f;

    template <typename V>
    static V powerOfTwoFraction (V f) noexcept
    {
        const V f2 = f * f;
        return V (1.0f) + f * ((V (0.69303215f) + V (0.24137975f) * f) + f2 * (V (0.0520324f) + V (0.013555724f) * f));
    }

    template <typename V>
    static V sinhApprox (V x) noexcept
    {
        const V s = x * x;
        return x * (V (1.0f) + s * (V (0.16532698f) + s * V (0.009702402f)));
    }

    template <typename V>
    static V sigmoid (V x) noexcept
    {
        return V (1.0f) / (V (1.0f) + detail::expNegViaPowerOfTwo<LSTMPerformanceModeMathsProvider> (x));
    }

    template <typename V>
    static V tanh (V x) noexcept
    {
        using namespace simd;
        x = minOf (maxOf (x, V (-tanhArgumentLimit)), V (tanhArgumentLimit));
        return detail::tanhFromSinhApprox (sinhApprox (x));
    }
};

} // namespace tnn
