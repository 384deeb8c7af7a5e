/*
 * Checks the sigmoid and tanh approximations of two maths providers on the instruction paths this
 * processor can run. Values go through the dispatching apply functions by way of Evaluator, and
 * the results are held against the exact functions, against plain scalar versions of the same
 * formulas, and against the other paths. The typed suite repeats each test for both providers,
 * with error limits supplied per provider. A last test skips the dispatcher and compares packs of
 * vectors with single vectors.
 */
#include "tnn/Dispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
using tnn::Isa;

// A path the processor lacks is left out without a message, so the loops below cover less on older
// machines and still pass.
std::vector<Isa> availablePaths()
{
    std::vector<Isa> paths;
    for (auto isa : { Isa::baseline, Isa::avx2, Isa::avx512 })
        if (tnn::isaAvailable (isa))
            paths.push_back (isa);
    return paths;
}

template <typename Provider>
struct Evaluator
{
    Isa isa;

    std::vector<float> sigmoid (const std::vector<float>& x) const
    {
        std::vector<float> y (x.size());
        // The result tells whether the requested path was run. EXPECT is needed because the
        // function returns a value.
        EXPECT_TRUE (tnn::applySigmoid<Provider> (isa, x.data(), y.data(), (int) x.size()));
        return y;
    }

    std::vector<float> tanh (const std::vector<float>& x) const
    {
        std::vector<float> y (x.size());
        EXPECT_TRUE (tnn::applyTanh<Provider> (isa, x.data(), y.data(), (int) x.size()));
        return y;
    }

    // The braces build a vector holding the one value x; parentheses would take x as a length. A
    // count of 1 is also less than a full vector on any path.
    float sigmoid (float x) const { return sigmoid (std::vector<float> { x })[0]; }
    float tanh (float x) const { return tanh (std::vector<float> { x })[0]; }
};

/** Accuracy figures that the two providers are designed to: the largest deviation from the
    exact function over [-20, 20]. The tanh figure depends slightly on the processor's
    reciprocal-square-root estimate (about 9e-7 to 1.03e-6 for the 48-unit provider). */
struct ProviderLimits
{
    const char* name;
    double sigmoidError;
    double tanhError;
};

// Both ends are included, so count must be at least 2 or the division is by zero. For example, -20
// to 20 with 400001 points gives steps of 0.0001.
std::vector<float> sweep (float lo, float hi, int count)
{
    std::vector<float> x ((size_t) count);
    for (int i = 0; i < count; ++i)
        x[(size_t) i] = lo + (hi - lo) * (float) i / (float) (count - 1);
    return x;
}

// A straight scalar transcription of the sigmoid formula, with the power of two built from its
// bit pattern; the providers must reproduce it bit for bit inside the unguarded range.
template <typename PolyFn>
float scalarSigmoid (float x, PolyFn p)
{
    // 1.442695 is log2(e), so e^-x becomes 2^t, later split into 2^k times 2^f. The lower clamp
    // keeps k at -127 or above; below that the exponent bits would go negative.
    const float t = std::max (-126.0f, (-x) * 1.442695f);
    // The cast truncates towards zero, so 1 is taken off for negative t. A whole negative t is
    // thus split as t = -1, k = -2, f = 1, not as f = 0, which means p must also hold at f = 1.
    int k = (int) t;
    if (t < 0.0f)
        k -= 1;
    const float f = t - (float) k;
    // 0x3f800000 is 1.0f and each step of 2^23 raises the exponent by one, so k = 1 gives 2.0f and
    // k = -127 gives 0. Multiplication is used because k can be negative.
    const int32_t bits = 0x3f800000 + k * (1 << 23);
    float twoToK;
    // Copying the bytes is the well-defined way to read an integer's bits as a float.
    std::memcpy (&twoToK, &bits, sizeof (float));
    return 1.0f / (1.0f + p (f) * twoToK);
}

template <typename Provider>
class ActivationProviderTest : public ::testing::Test
{
protected:
    // There is no general definition, so a provider added to the list below needs its own
    // specialisation or the tests will not link.
    static ProviderLimits limits();
};

template <>
ProviderLimits ActivationProviderTest<tnn::LSTMMathsProvider>::limits() { return { "48-unit", 1.0e-7, 1.1e-6 }; }
template <>
ProviderLimits ActivationProviderTest<tnn::LSTMPerformanceModeMathsProvider>::limits() { return { "32-unit", 1.0e-6, 2.3e-4 }; }

using Providers = ::testing::Types<tnn::LSTMMathsProvider, tnn::LSTMPerformanceModeMathsProvider>;
TYPED_TEST_SUITE (ActivationProviderTest, Providers);

TYPED_TEST (ActivationProviderTest, FixedPointsAreExact)
{
    for (auto isa : availablePaths())
    {
        SCOPED_TRACE (tnn::isaName (isa));
        const Evaluator<TypeParam> eval { isa };
        // At 0 both k and f are 0, so the result is 1 / (1 + p(0)), which is exactly 0.5 when p(0)
        // is exactly 1.
        EXPECT_EQ (eval.sigmoid (0.0f), 0.5f);
        EXPECT_EQ (eval.tanh (0.0f), 0.0f);
        // ln 2 in single precision: t = -1 exactly, k = -2, f = 1, p(1) = 2.
        EXPECT_EQ (eval.sigmoid (0.6931472f), (float) (2.0 / 3.0));
    }
}

// 87.34 * 1.442695 is about 126.005, so t is clamped to -126. That gives k = -127, whose bit
// pattern is 0.0f, and 1 / (1 + 0) is exactly 1.
TYPED_TEST (ActivationProviderTest, SigmoidSaturatesToExactlyOneFrom87_34)
{
    const std::vector<float> x { 87.34f, 87.5f, 88.0f, 100.0f, 1.0e6f, 3.0e38f, std::numeric_limits<float>::infinity() };
    for (auto isa : availablePaths())
    {
        SCOPED_TRACE (tnn::isaName (isa));
        for (auto y : Evaluator<TypeParam> { isa }.sigmoid (x))
            EXPECT_EQ (y, 1.0f);
    }
}

// Negating a float flips just its sign bit, so the mirrored inputs are exact and the results can
// be compared without a tolerance.
TYPED_TEST (ActivationProviderTest, TanhIsExactlyOdd)
{
    const auto x = sweep (-30.0f, 30.0f, 6001);
    std::vector<float> negX (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        negX[i] = -x[i];

    for (auto isa : availablePaths())
    {
        SCOPED_TRACE (tnn::isaName (isa));
        const Evaluator<TypeParam> eval { isa };
        const auto pos = eval.tanh (x);
        const auto neg = eval.tanh (negX);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ (neg[i], -pos[i]) << "x = " << x[i];
    }
}

TYPED_TEST (ActivationProviderTest, DeviationFromExactFunctionsWithinDesign)
{
    const auto x = sweep (-20.0f, 20.0f, 400001);
    // In a typed test the fixture is a dependent type, so its static members have to be reached
    // through TestFixture.
    const auto lim = TestFixture::limits();

    for (auto isa : availablePaths())
    {
        SCOPED_TRACE (std::string (lim.name) + " " + tnn::isaName (isa));
        const Evaluator<TypeParam> eval { isa };
        const auto s = eval.sigmoid (x);
        const auto t = eval.tanh (x);

        double worstSigmoid = 0.0, worstTanh = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            // The reference is computed in double, which keeps its own rounding far below the
            // limits being tested.
            worstSigmoid = std::max (worstSigmoid, std::abs (s[i] - 1.0 / (1.0 + std::exp (-(double) x[i]))));
            worstTanh = std::max (worstTanh, std::abs (t[i] - std::tanh ((double) x[i])));
        }

        EXPECT_LE (worstSigmoid, lim.sigmoidError);
        EXPECT_LE (worstTanh, lim.tanhError);
    }
}

// The polynomial is taken from the provider itself, so a mismatch points to the splitting into k
// and f or to the final division. The sweep stops at 88 because from about -88.72 downwards k
// would reach 128, too large for a float exponent.
TYPED_TEST (ActivationProviderTest, SigmoidMatchesItsFormulaBitForBit)
{
    const auto x = sweep (-88.0f, 88.0f, 200001);
    auto p = [] (float f) { return TypeParam::template powerOfTwoFraction<float> (f); };

    for (auto isa : availablePaths())
    {
        SCOPED_TRACE (tnn::isaName (isa));
        const auto s = Evaluator<TypeParam> { isa }.sigmoid (x);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ (s[i], scalarSigmoid (x[i], p)) << "x = " << x[i];
    }
}

// Uses tanh = sinh / sqrt(1 + sinh^2), with P as the provider's approximation of sinh. A small
// tolerance is needed because the provider works from an estimate of the reciprocal square root.
TYPED_TEST (ActivationProviderTest, TanhMatchesItsFormulaWithinRounding)
{
    const auto x = sweep (-100.0f, 100.0f, 20001);
    for (auto isa : availablePaths())
    {
        SCOPED_TRACE (tnn::isaName (isa));
        const auto t = Evaluator<TypeParam> { isa }.tanh (x);
        for (size_t i = 0; i < x.size(); ++i)
        {
            const float P = TypeParam::template sinhApprox<float> (x[i]);
            // Widening to double before squaring avoids overflow, which in float would start at a
            // P of about 1.8e19.
            const double expected = P / std::sqrt (1.0 + (double) P * P);
            ASSERT_NEAR (t[i], expected, 3.0e-7) << "x = " << x[i];
        }
    }
}

// At -89, t is about 128.4 and no longer fits a float exponent, so these inputs rely on the
// providers' own guarding of the range.
TYPED_TEST (ActivationProviderTest, ArgumentsBeyondTheApproximationRangeStayValid)
{
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> x { -89.0f, -89.5f, -95.0f, -200.0f, -1.0e6f, -3.0e38f, -inf,
                                 556.0f, 557.0f, 600.0f, 2.0e4f, 1.0e30f, inf, -557.0f, -1.0e30f,
                                 std::numeric_limits<float>::quiet_NaN() };

    for (auto isa : availablePaths())
    {
        SCOPED_TRACE (tnn::isaName (isa));
        const Evaluator<TypeParam> eval { isa };
        const auto s = eval.sigmoid (x);
        const auto t = eval.tanh (x);
        for (size_t i = 0; i < x.size(); ++i)
        {
            // Comparisons with NaN are false, so this also requires an ordinary number in return
            // for the NaN input.
            EXPECT_TRUE (s[i] >= 0.0f && s[i] <= 1.0f) << "sigmoid(" << x[i] << ") = " << s[i];
            EXPECT_TRUE (std::abs (t[i]) <= 1.000001f) << "tanh(" << x[i] << ") = " << t[i];
            // NaN fails this condition too, so it is held to the range above but not to
            // saturation.
            if (std::abs (x[i]) >= 89.0f)
            {
                // Measures the distance to the nearer end, 0 or 1, so one limit serves both signs
                // of x.
                EXPECT_LT (s[i] < 0.5f ? s[i] : 1.0f - s[i], 1.0e-30f) << "sigmoid(" << x[i] << ")";
                EXPECT_NEAR (std::abs (t[i]), 1.0f, 1.0e-6f) << "tanh(" << x[i] << ")";
            }
        }
    }
}

TYPED_TEST (ActivationProviderTest, EveryPathGivesTheSameResults)
{
    if (! tnn::cpuHasAvx2Fma())
        GTEST_SKIP() << "no AVX2/FMA on this processor";

    // 80003 leaves a remainder of 3 for eight lanes and for sixteen.
    const auto x = sweep (-40.0f, 40.0f, 80003); // not a multiple of 8: exercises the tails
    const Evaluator<TypeParam> base { Isa::baseline }, avx { Isa::avx2 };
    const auto s0 = base.sigmoid (x), s1 = avx.sigmoid (x);
    const auto t0 = base.tanh (x), t1 = avx.tanh (x);
    for (size_t i = 0; i < x.size(); ++i)
    {
        // Fused multiply-add rounds once where separate operations round twice, so these two paths
        // may differ in the last bits and get a tolerance.
        ASSERT_NEAR (s0[i], s1[i], 1.0e-6f) << "x = " << x[i];
        ASSERT_NEAR (t0[i], t1[i], 1.0e-6f) << "x = " << x[i];
    }

    if (! tnn::cpuHasAvx512())
        return;

    // The sixteen-lane path promises the eight-lane path's bits, including the processor's
    // reciprocal-square-root estimate inside tanh.
    const Evaluator<TypeParam> wide { Isa::avx512 };
    // The bytes are compared, which is stricter than ==, since 0.0f and -0.0f would count as
    // different.
    EXPECT_EQ (0, std::memcmp (wide.sigmoid (x).data(), s1.data(), x.size() * sizeof (float)));
    EXPECT_EQ (0, std::memcmp (wide.tanh (x).data(), t1.data(), x.size() * sizeof (float)));
}
} // namespace

// The LSTM kernels evaluate the providers on packs of vectors (interleaved chains); every lane
// must come out exactly as it does from a single vector.
TYPED_TEST (ActivationProviderTest, PackedEvaluationEqualsSingleVectors)
{
    using tnn::simd::F4;
    using Pack = tnn::simd::Pack<F4, 3>;
    const float inf = std::numeric_limits<float>::infinity();
    auto x = sweep (-100.0f, 100.0f, 12000);
    x.insert (x.end(), { -inf, inf, std::numeric_limits<float>::quiet_NaN(), -3.0e38f, 0.6931472f, 0.0f, -0.0f, 87.34f, -89.0f, 557.0f, -1.0e-30f, 1.0e-30f });
    // A pack is three vectors of four lanes, so the length has to be a multiple of 12. The present
    // 12000 + 12 values already are; the padding matters once the list above changes.
    x.resize ((x.size() + 11) / 12 * 12, 0.25f);

    std::vector<float> packed (x.size()), single (x.size());
    for (int which = 0; which < 2; ++which)
    {
        for (size_t i = 0; i < x.size(); i += 12)
        {
            const auto p = Pack::load (x.data() + i);
            (which == 0 ? TypeParam::template sigmoid<Pack> (p) : TypeParam::template tanh<Pack> (p)).store (packed.data() + i);
            // The same 12 inputs are evaluated again as three separate vectors, landing at the
            // same positions in single.
            for (size_t j = 0; j < 12; j += 4)
            {
                const auto v = F4::load (x.data() + i + j);
                (which == 0 ? TypeParam::template sigmoid<F4> (v) : TypeParam::template tanh<F4> (v)).store (single.data() + i + j);
            }
        }
        // Comparing bytes lets two identical NaN results match, which == would reject, and tells
        // 0.0f from -0.0f.
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ (0, std::memcmp (&packed[i], &single[i], sizeof (float))) << (which == 0 ? "sigmoid(" : "tanh(") << x[i] << ")";
    }
}
