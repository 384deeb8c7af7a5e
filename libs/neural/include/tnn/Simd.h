#pragma once

// Thin value wrappers over the x86 vector registers used by the network kernels.
// F4 (SSE2, four lanes) is the baseline and is always available. F8 (AVX2 + FMA, eight lanes)
// only exists in translation units compiled with -mavx2 -mfma, F16 (AVX-512, sixteen lanes) only
// in those compiled for AVX-512 F, VL and DQ as well; code that uses them is reached through
// run-time dispatch (see Dispatch.h).
//
// Activation providers are written once as templates on these types, so every path evaluates
// exactly the same sequence of single-precision operations.

#include <cstdint>
#include <emmintrin.h>
#include <xmmintrin.h>

#if defined(__AVX2__) && defined(__FMA__)
 #include <immintrin.h>
 #define TNN_HAVE_F8 1
#endif

#if TNN_HAVE_F8 && defined(__AVX512F__) && defined(__AVX512VL__) && defined(__AVX512DQ__)
 #define TNN_HAVE_F16 1
#endif

// The inline namespace keeps the code generated in each instruction set's translation unit apart
// from the others: without it the linker could pick an AVX-encoded copy of an inline helper for
// the baseline path.
#if TNN_HAVE_F16
 #define TNN_ISA_NAMESPACE isa_avx512
#elif TNN_HAVE_F8
 #define TNN_ISA_NAMESPACE isa_avx2
#else
 #define TNN_ISA_NAMESPACE isa_base
#endif

namespace tnn::simd
{
inline namespace TNN_ISA_NAMESPACE
{

struct I4
{
    __m128i v;
};

struct F4
{
    static constexpr int size = 4;
    using Int = I4;

    __m128 v;

    F4() noexcept = default;
    F4 (__m128 x) noexcept : v (x) {}
    F4 (float x) noexcept : v (_mm_set1_ps (x)) {}

    static F4 load (const float* p) noexcept { return _mm_loadu_ps (p); }
    void store (float* p) const noexcept { _mm_storeu_ps (p, v); }
};

inline F4 operator+ (F4 a, F4 b) noexcept { return _mm_add_ps (a.v, b.v); }
inline F4 operator- (F4 a, F4 b) noexcept { return _mm_sub_ps (a.v, b.v); }
inline F4 operator* (F4 a, F4 b) noexcept { return _mm_mul_ps (a.v, b.v); }
inline F4 operator/ (F4 a, F4 b) noexcept { return _mm_div_ps (a.v, b.v); }
inline F4 operator- (F4 a) noexcept { return _mm_xor_ps (a.v, _mm_set1_ps (-0.0f)); }

/** a * b + c; the baseline has no fused instruction, so this rounds twice. */
inline F4 mulAdd (F4 a, F4 b, F4 c) noexcept { return _mm_add_ps (_mm_mul_ps (a.v, b.v), c.v); }

/** Lane-wise maximum; a NaN in x yields lo, so a clamp also clears NaNs. */
inline F4 maxOf (F4 x, F4 lo) noexcept { return _mm_max_ps (x.v, lo.v); }
/** Lane-wise minimum; a NaN in x yields hi. */
inline F4 minOf (F4 x, F4 hi) noexcept { return _mm_min_ps (x.v, hi.v); }

/** The processor's approximate reciprocal square root (relative error at most 1.5 * 2^-12). */
inline F4 rsqrtApprox (F4 x) noexcept { return _mm_rsqrt_ps (x.v); }

inline I4 truncateToInt (F4 x) noexcept { return { _mm_cvttps_epi32 (x.v) }; }
inline F4 toFloat (I4 x) noexcept { return _mm_cvtepi32_ps (x.v); }
/** All-ones lanes (integer -1) where a < b, zero elsewhere. */
inline I4 lessThanMask (F4 a, F4 b) noexcept { return { _mm_castps_si128 (_mm_cmplt_ps (a.v, b.v)) }; }
inline I4 bitsOf (F4 x) noexcept { return { _mm_castps_si128 (x.v) }; }
inline F4 floatFromBits (I4 x) noexcept { return _mm_castsi128_ps (x.v); }
inline I4 operator+ (I4 a, I4 b) noexcept { return { _mm_add_epi32 (a.v, b.v) }; }
template <int shift>
inline I4 shiftLeft (I4 a) noexcept { return { _mm_slli_epi32 (a.v, shift) }; }

inline float horizontalSum (F4 x) noexcept
{
    auto hi = _mm_movehl_ps (x.v, x.v);
    auto s = _mm_add_ps (x.v, hi);
    s = _mm_add_ss (s, _mm_shuffle_ps (s, s, 1));
    return _mm_cvtss_f32 (s);
}

/** Four consecutive values, to be spread one at a time over all lanes by quadLane: one load for
    every four broadcasts (the step is bound by its loads, and a broadcast from memory is one). */
template <typename V>
V loadQuad (const float* p) noexcept;

template <>
inline F4 loadQuad<F4> (const float* p) noexcept { return _mm_loadu_ps (p); }
template <int q>
inline F4 quadLane (F4 quad) noexcept { return _mm_shuffle_ps (quad.v, quad.v, q * 0x55); }

#if TNN_HAVE_F8
struct I8
{
    __m256i v;
};

struct F8
{
    static constexpr int size = 8;
    using Int = I8;

    __m256 v;

    F8() noexcept = default;
    F8 (__m256 x) noexcept : v (x) {}
    F8 (float x) noexcept : v (_mm256_set1_ps (x)) {}

    static F8 load (const float* p) noexcept { return _mm256_loadu_ps (p); }
    void store (float* p) const noexcept { _mm256_storeu_ps (p, v); }
};

inline F8 operator+ (F8 a, F8 b) noexcept { return _mm256_add_ps (a.v, b.v); }
inline F8 operator- (F8 a, F8 b) noexcept { return _mm256_sub_ps (a.v, b.v); }
inline F8 operator* (F8 a, F8 b) noexcept { return _mm256_mul_ps (a.v, b.v); }
inline F8 operator/ (F8 a, F8 b) noexcept { return _mm256_div_ps (a.v, b.v); }
inline F8 operator- (F8 a) noexcept { return _mm256_xor_ps (a.v, _mm256_set1_ps (-0.0f)); }

/** a * b + c with one rounding. */
inline F8 mulAdd (F8 a, F8 b, F8 c) noexcept { return _mm256_fmadd_ps (a.v, b.v, c.v); }
inline F8 maxOf (F8 x, F8 lo) noexcept { return _mm256_max_ps (x.v, lo.v); }
inline F8 minOf (F8 x, F8 hi) noexcept { return _mm256_min_ps (x.v, hi.v); }
inline F8 rsqrtApprox (F8 x) noexcept { return _mm256_rsqrt_ps (x.v); }
inline I8 truncateToInt (F8 x) noexcept { return { _mm256_cvttps_epi32 (x.v) }; }
inline F8 toFloat (I8 x) noexcept { return _mm256_cvtepi32_ps (x.v); }
inline I8 lessThanMask (F8 a, F8 b) noexcept { return { _mm256_castps_si256 (_mm256_cmp_ps (a.v, b.v, _CMP_LT_OQ)) }; }
inline I8 bitsOf (F8 x) noexcept { return { _mm256_castps_si256 (x.v) }; }
inline F8 floatFromBits (I8 x) noexcept { return _mm256_castsi256_ps (x.v); }
inline I8 operator+ (I8 a, I8 b) noexcept { return { _mm256_add_epi32 (a.v, b.v) }; }
template <int shift>
inline I8 shiftLeft (I8 a) noexcept { return { _mm256_slli_epi32 (a.v, shift) }; }

inline float horizontalSum (F8 x) noexcept
{
    return horizontalSum (F4 (_mm_add_ps (_mm256_castps256_ps128 (x.v), _mm256_extractf128_ps (x.v, 1))));
}

/** The four values in every 128-bit lane; quadLane then shuffles within the lanes only. */
template <>
inline F8 loadQuad<F8> (const float* p) noexcept { return _mm256_broadcast_ps (reinterpret_cast<const __m128*> (p)); }
template <int q>
inline F8 quadLane (F8 quad) noexcept { return _mm256_permute_ps (quad.v, q * 0x55); }
#endif

#if TNN_HAVE_F16
struct I16
{
    __m512i v;
};

struct F16
{
    static constexpr int size = 16;
    using Int = I16;

    __m512 v;

    F16() noexcept = default;
    F16 (__m512 x) noexcept : v (x) {}
    F16 (float x) noexcept : v (_mm512_set1_ps (x)) {}

    static F16 load (const float* p) noexcept { return _mm512_loadu_ps (p); }
    void store (float* p) const noexcept { _mm512_storeu_ps (p, v); }
};

inline F16 operator+ (F16 a, F16 b) noexcept { return _mm512_add_ps (a.v, b.v); }
inline F16 operator- (F16 a, F16 b) noexcept { return _mm512_sub_ps (a.v, b.v); }
inline F16 operator* (F16 a, F16 b) noexcept { return _mm512_mul_ps (a.v, b.v); }
inline F16 operator/ (F16 a, F16 b) noexcept { return _mm512_div_ps (a.v, b.v); }
inline F16 operator- (F16 a) noexcept { return _mm512_xor_ps (a.v, _mm512_set1_ps (-0.0f)); }

inline F16 mulAdd (F16 a, F16 b, F16 c) noexcept { return _mm512_fmadd_ps (a.v, b.v, c.v); }
inline F16 maxOf (F16 x, F16 lo) noexcept { return _mm512_max_ps (x.v, lo.v); }
inline F16 minOf (F16 x, F16 hi) noexcept { return _mm512_min_ps (x.v, hi.v); }

/** The same estimate as the eight-lane path, one half at a time: AVX-512's own estimate
    (vrsqrt14ps) is a different approximation, and every path must give the same bits. */
inline F16 rsqrtApprox (F16 x) noexcept
{
    const __m256 lo = _mm256_rsqrt_ps (_mm512_castps512_ps256 (x.v));
    const __m256 hi = _mm256_rsqrt_ps (_mm512_extractf32x8_ps (x.v, 1));
    return _mm512_insertf32x8 (_mm512_castps256_ps512 (lo), hi, 1);
}

inline I16 truncateToInt (F16 x) noexcept { return { _mm512_cvttps_epi32 (x.v) }; }
inline F16 toFloat (I16 x) noexcept { return _mm512_cvtepi32_ps (x.v); }
inline I16 lessThanMask (F16 a, F16 b) noexcept { return { _mm512_movm_epi32 (_mm512_cmp_ps_mask (a.v, b.v, _CMP_LT_OQ)) }; }
inline I16 bitsOf (F16 x) noexcept { return { _mm512_castps_si512 (x.v) }; }
inline F16 floatFromBits (I16 x) noexcept { return _mm512_castsi512_ps (x.v); }
inline I16 operator+ (I16 a, I16 b) noexcept { return { _mm512_add_epi32 (a.v, b.v) }; }
template <int shift>
inline I16 shiftLeft (I16 a) noexcept { return { _mm512_slli_epi32 (a.v, shift) }; }

template <>
inline F16 loadQuad<F16> (const float* p) noexcept { return _mm512_broadcast_f32x4 (_mm_loadu_ps (p)); }
template <int q>
inline F16 quadLane (F16 quad) noexcept { return _mm512_permute_ps (quad.v, q * 0x55); }
#endif

/** N vectors handled as one value: every operation is applied to all N before the next one
    starts. A provider evaluated on a Pack interleaves N independent chains of its formula in
    program order, so the processor finds independent work within its reorder window instead
    of waiting on one long chain at a time; each lane gets exactly the single-vector result. */
template <typename V, int N>
struct PackInt
{
    typename V::Int v[(size_t) N];
};

template <typename V, int N>
struct Pack
{
    static constexpr int size = V::size * N;
    using Int = PackInt<V, N>;

    V v[(size_t) N];

    Pack() noexcept = default;
    Pack (float x) noexcept
    {
        const V s (x);
#pragma GCC unroll 16
        for (int i = 0; i < N; ++i)
            v[i] = s;
    }

    static Pack load (const float* p) noexcept
    {
        Pack r;
#pragma GCC unroll 16
        for (int i = 0; i < N; ++i)
            r.v[i] = V::load (p + i * V::size);
        return r;
    }

    void store (float* p) const noexcept
    {
#pragma GCC unroll 16
        for (int i = 0; i < N; ++i)
            v[i].store (p + i * V::size);
    }
};

#define TNN_PACK_UNARY(Result, Arg, name, expr)                                 \
    template <typename V, int N>                                                \
    inline Result<V, N> name (const Arg<V, N>& a) noexcept                      \
    {                                                                           \
        Result<V, N> r;                                                         \
        _Pragma ("GCC unroll 16") for (int i = 0; i < N; ++i) r.v[i] = expr;    \
        return r;                                                               \
    }
#define TNN_PACK_BINARY(Result, Arg, name, expr)                                          \
    template <typename V, int N>                                                          \
    inline Result<V, N> name (const Arg<V, N>& a, const Arg<V, N>& b) noexcept            \
    {                                                                                     \
        Result<V, N> r;                                                                   \
        _Pragma ("GCC unroll 16") for (int i = 0; i < N; ++i) r.v[i] = expr;              \
        return r;                                                                         \
    }

TNN_PACK_BINARY (Pack, Pack, operator+, a.v[i] + b.v[i])
TNN_PACK_BINARY (Pack, Pack, operator-, a.v[i] - b.v[i])
TNN_PACK_BINARY (Pack, Pack, operator*, a.v[i] * b.v[i])
TNN_PACK_BINARY (Pack, Pack, operator/, a.v[i] / b.v[i])
TNN_PACK_BINARY (Pack, Pack, maxOf, maxOf (a.v[i], b.v[i]))
TNN_PACK_BINARY (Pack, Pack, minOf, minOf (a.v[i], b.v[i]))
TNN_PACK_BINARY (PackInt, Pack, lessThanMask, lessThanMask (a.v[i], b.v[i]))
TNN_PACK_BINARY (PackInt, PackInt, operator+, a.v[i] + b.v[i])
TNN_PACK_UNARY (Pack, Pack, operator-, -a.v[i])
TNN_PACK_UNARY (Pack, Pack, rsqrtApprox, rsqrtApprox (a.v[i]))
TNN_PACK_UNARY (PackInt, Pack, truncateToInt, truncateToInt (a.v[i]))
TNN_PACK_UNARY (PackInt, Pack, bitsOf, bitsOf (a.v[i]))
TNN_PACK_UNARY (Pack, PackInt, toFloat, toFloat (a.v[i]))
TNN_PACK_UNARY (Pack, PackInt, floatFromBits, floatFromBits (a.v[i]))
#undef TNN_PACK_UNARY
#undef TNN_PACK_BINARY

template <int shift, typename V, int N>
inline PackInt<V, N> shiftLeft (const PackInt<V, N>& a) noexcept
{
    PackInt<V, N> r;
#pragma GCC unroll 16
    for (int i = 0; i < N; ++i)
        r.v[i] = shiftLeft<shift> (a.v[i]);
    return r;
}

} // namespace TNN_ISA_NAMESPACE
} // namespace tnn::simd
