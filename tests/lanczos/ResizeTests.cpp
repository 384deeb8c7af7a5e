#include "tlanczos/Resize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace
{
using tlanczos::Layout;

/** A picture in its own storage, rows padded to show that strides are honoured. */
struct Pixels
{
    int width, height, channels, lineStride;
    std::vector<std::uint8_t> bytes;

    Pixels (int w, int h, int c, int padding = 3)
        : width (w), height (h), channels (c), lineStride (w * c + padding), bytes ((size_t) (lineStride * h), 0)
    {
    }

    std::uint8_t* at (int x, int y) { return bytes.data() + y * lineStride + x * channels; }
    const std::uint8_t* at (int x, int y) const { return bytes.data() + y * lineStride + x * channels; }

    tlanczos::ConstPicture constView() const { return { bytes.data(), width, height, lineStride }; }
    tlanczos::Picture view() { return { bytes.data(), width, height, lineStride }; }
};

Pixels resized (const Pixels& source, int w, int h, Layout layout)
{
    Pixels out (w, h, source.channels);
    tlanczos::resize (source.constView(), out.view(), layout);
    return out;
}

constexpr double pi = 3.14159265358979323846;

double kernel (double x)
{
    x = std::abs (x);
    if (x == 0.0)
        return 1.0;
    return x < 3.0 ? 3.0 * std::sin (pi * x) * std::sin (pi * x / 3.0) / (pi * pi * x * x) : 0.0;
}

/** Normalised weight of every source sample (edges clamped) for output sample i of one axis. */
std::vector<double> directWeights (int sourceSize, int outputSize, int i)
{
    const double scale = (double) outputSize / sourceSize;
    const double stretch = std::min (1.0, scale);
    const double centre = (i + 0.5) / scale - 0.5;
    std::vector<double> w ((size_t) sourceSize, 0.0);
    double sum = 0.0;
    for (int j = (int) std::floor (centre - 3.0 / stretch) - 1; j <= (int) std::ceil (centre + 3.0 / stretch) + 1; ++j)
    {
        const double k = kernel ((j - centre) * stretch);
        w[(size_t) std::clamp (j, 0, sourceSize - 1)] += k;
        sum += k;
    }
    for (auto& v : w)
        v /= sum;
    return w;
}

/** The filter written out as a full two-dimensional sum in double precision. */
Pixels directResize (const Pixels& source, int w, int h, Layout layout)
{
    Pixels out (w, h, source.channels);
    for (int y = 0; y < h; ++y)
    {
        const auto wy = directWeights (source.height, h, y);
        for (int x = 0; x < w; ++x)
        {
            const auto wx = directWeights (source.width, w, x);
            std::vector<double> v ((size_t) source.channels, 0.0);
            for (int c = 0; c < source.channels; ++c)
                for (int sy = 0; sy < source.height; ++sy)
                    for (int sx = 0; sx < source.width; ++sx)
                        v[(size_t) c] += wy[(size_t) sy] * wx[(size_t) sx] * source.at (sx, sy)[c];
            const auto alpha = layout.alphaIndex >= 0 ? v[(size_t) layout.alphaIndex] : 0.0;
            for (int c = 0; c < source.channels; ++c)
            {
                const auto level = alpha > 255.0 ? v[(size_t) c] * 255.0 / alpha : v[(size_t) c];
                out.at (x, y)[c] = (std::uint8_t) std::clamp ((int) std::lround (level), 0, 255);
            }
            if (layout.alphaIndex >= 0)
                for (int c = 0; c < source.channels; ++c)
                    out.at (x, y)[c] = std::min (out.at (x, y)[c], out.at (x, y)[layout.alphaIndex]);
        }
    }
    return out;
}

/** Random premultiplied pixels, with a transparent margin round a busy middle when asked. */
Pixels randomPicture (int w, int h, int channels, int alphaIndex, int margin, unsigned seed)
{
    Pixels p (w, h, channels);
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> level (0, 255);
    for (int y = margin; y < h - margin; ++y)
        for (int x = margin; x < w - margin; ++x)
        {
            auto* px = p.at (x, y);
            const int alpha = alphaIndex >= 0 ? level (rng) : 255;
            for (int c = 0; c < channels; ++c)
                px[c] = (std::uint8_t) (c == alphaIndex ? alpha : level (rng) * alpha / 255);
        }
    return p;
}

int largestDifference (const Pixels& a, const Pixels& b)
{
    int worst = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width * a.channels; ++x)
            worst = std::max (worst, std::abs ((int) a.at (0, y)[x] - (int) b.at (0, y)[x]));
    return worst;
}
} // namespace

TEST (LanczosResize, MatchesTheDirectFilterWithinOneLevel)
{
    struct Case
    {
        int srcW, srcH, outW, outH, channels, alphaIndex, margin;
    };
    const Case cases[] = {
        { 40, 30, 13, 10, 4, 3, 0 },   // a third, as on the smallest usual editor
        { 45, 29, 18, 11, 4, 3, 0 },   // 0.4, uneven
        { 37, 23, 37, 23, 4, 3, 0 },   // scale 1
        { 17, 13, 29, 22, 4, 3, 0 },   // enlarging
        { 48, 40, 19, 16, 4, 3, 12 },  // transparent margins round the content
        { 30, 20, 11, 7, 3, -1, 0 },   // RGB
        { 30, 20, 12, 35, 1, -1, 4 },  // single channel, shrunk one way and grown the other
        { 9, 7, 1, 1, 4, 3, 0 },       // down to one pixel
    };

    unsigned seed = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.srcW << "x" << c.srcH << " -> " << c.outW << "x" << c.outH << ", "
                                         << c.channels << " channels, margin " << c.margin);
        const Layout layout { c.channels, c.alphaIndex };
        const auto source = randomPicture (c.srcW, c.srcH, c.channels, c.alphaIndex, c.margin, seed++);
        EXPECT_LE (largestDifference (resized (source, c.outW, c.outH, layout), directResize (source, c.outW, c.outH, layout)), 1);
    }
}

TEST (LanczosResize, AFlatPictureStaysFlatToTheEdges)
{
    Pixels flat (50, 31, 4);
    for (int y = 0; y < flat.height; ++y)
        for (int x = 0; x < flat.width; ++x)
            std::copy_n (std::array<std::uint8_t, 4> { 20, 90, 160, 200 }.data(), 4, flat.at (x, y));

    for (auto [w, h] : { std::pair { 17, 11 }, std::pair { 50, 31 }, std::pair { 83, 64 }, std::pair { 1, 1 } })
    {
        const auto out = resized (flat, w, h, {});
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ (std::vector<int> (out.at (x, y), out.at (x, y) + 4), (std::vector<int> { 20, 90, 160, 200 }))
                    << w << "x" << h << " at " << x << ", " << y;
    }
}

TEST (LanczosResize, ARedSquareOnTransparencyGetsNoDarkFringe)
{
    // Byte order as JUCE keeps ARGB on little-endian machines: blue, green, red, alpha.
    Pixels square (60, 60, 4);
    for (int y = 20; y < 40; ++y)
        for (int x = 20; x < 40; ++x)
            square.at (x, y)[2] = square.at (x, y)[3] = 255;

    for (int size : { 23, 24, 97 })
    {
        const auto out = resized (square, size, size, {});
        int partlyCovered = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const auto* px = out.at (x, y);
                EXPECT_EQ (px[0], 0);
                EXPECT_EQ (px[1], 0);
                // Premultiplied red equal to alpha is full red, whatever the coverage.
                EXPECT_GE (px[2] + 1, px[3]) << size << " at " << x << ", " << y;
                EXPECT_LE (px[2], px[3]);
                partlyCovered += px[3] > 0 && px[3] < 255;
            }
        EXPECT_GT (partlyCovered, 0) << "the edge is filtered, not cut";
    }
}

TEST (LanczosResize, OvershootAtSharpEdgesIsClamped)
{
    // A white bar on black: the kernel's lobes ring above 255 inside the bar and below 0 outside.
    Pixels bars (24, 4, 3);
    for (int y = 0; y < 4; ++y)
        for (int x = 8; x < 16; ++x)
            std::fill_n (bars.at (x, y), 3, (std::uint8_t) 255);

    const auto out = resized (bars, 60, 4, { 3, -1 });
    bool sawFull = false, sawZeroNearEdge = false;
    for (int x = 0; x < 60; ++x)
    {
        const int v = out.at (x, 1)[0];
        sawFull |= v == 255;
        sawZeroNearEdge |= v == 0 && x > 14 && x < 20;
    }
    EXPECT_TRUE (sawFull);
    EXPECT_TRUE (sawZeroNearEdge) << "undershoot ends at 0, not wrapped to a bright level";
    EXPECT_EQ (largestDifference (out, directResize (bars, 60, 4, { 3, -1 })), 0);

    // With alpha the colours never exceed alpha, so they stay valid premultiplied values.
    auto random = randomPicture (21, 17, 4, 3, 0, 99);
    const auto grown = resized (random, 50, 41, {});
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 50; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_LE (grown.at (x, y)[c], grown.at (x, y)[3]);
}

TEST (LanczosResize, AnOpaqueEdgeOnTransparencyKeepsItsColour)
{
    // A mid-grey opaque block beside transparency, as a photo pasted on a transparent canvas: alpha rings
    // above full just inside the edge, and the colour must not brighten with it.
    Pixels block (90, 6, 4);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 69; ++x)
            std::copy_n (std::array<std::uint8_t, 4> { 176, 203, 213, 255 }.data(), 4, block.at (x, y));

    for (int w : { 30, 31, 37 })
    {
        const auto out = resized (block, w, 2, {});
        for (int x = 0; x < w; ++x)
        {
            const auto* px = out.at (x, 1);
            if (px[3] < 128)
                continue; // too little coverage for its colour to show
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR (px[c] * 255.0 / px[3], (double) block.at (0, 0)[c], 2.5) << w << " wide, at " << x << ", channel " << c;
        }
    }
}

TEST (LanczosResize, AnAllTransparentPictureGivesAnAllTransparentOne)
{
    Pixels empty (30, 30, 4);
    Pixels out (10, 10, 4);
    std::fill (out.bytes.begin(), out.bytes.end(), (std::uint8_t) 77);
    tlanczos::resize (empty.constView(), out.view(), {});
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ (out.at (0, y)[x], 0);
}

TEST (LanczosResize, ScaledSidesTruncateAndNeverVanish)
{
    struct Case
    {
        int size;
        double scale;
        int expected;
    };
    const Case cases[] = {
        { 2430, 1.0 / 3.0, 810 }, { 1740, 1.0 / 3.0, 580 }, { 2430, 0.4, 972 }, { 1740, 0.4, 696 },
        { 588, 0.4, 235 },        { 99, 0.5, 49 },          { 3, 0.2, 1 },      { 4, 0.2, 1 },
        { 1, 0.2, 1 },            { 5, 0.2, 1 },            { 10, 0.2, 2 },     { 52, 1.0, 52 },
        { 7, 0.0, 1 },            { 7, -1.0, 1 },           { 100, 2.5, 250 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tlanczos::scaledSize (c.size, c.scale), c.expected) << c.size << " x " << c.scale;
}

// A lamp kept as its own pixels and where it stands on a transparent canvas resizes, region by region, to
// exactly the pixels the whole canvas would give: inside its footprint bit for bit, zero everywhere else.
// Cases: shrinking and enlarging, pictures touching the canvas's edges (clamped taps), a transparent margin
// inside the piece, opaque and alpha layouts.
TEST (LanczosResize, APlacedPictureResizesLikeItsWholeCanvas)
{
    struct Case
    {
        int canvasW, canvasH, pieceX, pieceY, pieceW, pieceH, outW, outH, channels, alphaIndex, margin;
    };
    const Case cases[] = {
        { 243, 174, 95, 61, 25, 23, 81, 58, 4, 3, 0 },     // a lamp at a third of the canvas
        { 243, 174, 95, 61, 25, 23, 97, 69, 4, 3, 2 },     // 0.4, with a transparent margin in the piece
        { 243, 174, 0, 35, 23, 124, 48, 34, 4, 3, 0 },     // touching the left edge, at 0.2
        { 243, 174, 220, 150, 23, 24, 81, 58, 4, 3, 0 },   // touching the right and bottom edges
        { 243, 174, 95, 61, 25, 23, 251, 179, 4, 3, 0 },   // enlarged a little
        { 243, 174, 100, 60, 40, 50, 243, 174, 4, 3, 0 },  // at scale 1
        { 243, 174, 101, 59, 37, 41, 162, 116, 3, -1, 1 }, // no alpha, at two thirds
    };
    for (const auto& c : cases)
    {
        const auto piece = randomPicture (c.pieceW, c.pieceH, c.channels, c.alphaIndex, c.margin, (unsigned) (c.pieceX * 7 + c.outW));
        Pixels canvas (c.canvasW, c.canvasH, c.channels);
        for (int y = 0; y < c.pieceH; ++y)
            std::copy_n (piece.at (0, y), c.pieceW * c.channels, canvas.at (c.pieceX, c.pieceY + y));
        const Layout layout { c.channels, c.alphaIndex };
        const auto whole = resized (canvas, c.outW, c.outH, layout);

        const tlanczos::PlacedPicture placed { piece.constView(), c.pieceX, c.pieceY, c.canvasW, c.canvasH };
        const auto area = tlanczos::footprint (placed, c.outW, c.outH, layout);
        ASSERT_FALSE (area.isEmpty());
        Pixels part (area.width, area.height, c.channels);
        tlanczos::resizeArea (placed, c.outW, c.outH, part.view(), area.x, area.y, layout);

        int mismatches = 0, outsideNonZero = 0;
        for (int y = 0; y < c.outH; ++y)
            for (int x = 0; x < c.outW; ++x)
                for (int ch = 0; ch < c.channels; ++ch)
                {
                    const bool inside = x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
                    if (! inside)
                        outsideNonZero += whole.at (x, y)[ch] != 0 ? 1 : 0;
                    else
                        mismatches += whole.at (x, y)[ch] != part.at (x - area.x, y - area.y)[ch] ? 1 : 0;
                }
        EXPECT_EQ (mismatches, 0) << c.pieceX << "," << c.pieceY << " to " << c.outW << " x " << c.outH;
        EXPECT_EQ (outsideNonZero, 0) << c.pieceX << "," << c.pieceY << " to " << c.outW << " x " << c.outH;
        EXPECT_LT (area.width * area.height, c.outW * c.outH) << "the footprint is the lamp's, not the canvas's";
    }

    // A piece of nothing but zeros leaves nothing to draw.
    Pixels empty (10, 10, 4);
    EXPECT_TRUE (tlanczos::footprint ({ empty.constView(), 5, 5, 100, 100 }, 40, 40, {}).isEmpty());
}
