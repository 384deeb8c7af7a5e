#include "tlanczos/Resize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tlanczos
{
int scaledSize (int size, double scale) noexcept
{
    const double scaled = (double) size * scale;
    if (! (scaled >= 1.0)) // also NaN
        return 1;
    if (scaled >= 2147483647.0)
        return 2147483647;
    return (int) scaled;
}

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double lobes = 3.0;

double lanczos3 (double x) noexcept
{
    x = std::abs (x);
    if (x < 1.0e-9)
        return 1.0;
    if (x >= lobes)
        return 0.0;
    const double px = pi * x;
    return lobes * std::sin (px) * std::sin (px / lobes) / (px * px);
}

/** The weights of one axis: output sample i reads `count[i]` consecutive source samples from
    `first[i]`, with the weights at `weights[i * stride ...]`. Taps beyond the border are folded
    onto the border sample (clamped edges). */
struct AxisTaps
{
    std::vector<int> first, count;
    std::vector<float> weights;
    int stride = 0;

    AxisTaps (int sourceSize, int outputSize)
    {
        const double scale = (double) outputSize / (double) sourceSize;
        const double stretch = std::min (1.0, scale); // kernel widens by 1 / scale when shrinking
        const double support = lobes / stretch;
        stride = (int) std::ceil (2.0 * support) + 2;

        first.resize ((size_t) outputSize);
        count.resize ((size_t) outputSize);
        weights.assign ((size_t) outputSize * (size_t) stride, 0.0f);
        std::vector<double> folded ((size_t) stride);

        for (int i = 0; i < outputSize; ++i)
        {
            const double centre = ((double) i + 0.5) / scale - 0.5;
            const int lo = (int) std::floor (centre - support) + 1;
            const int hi = (int) std::ceil (centre + support) - 1;
            const int start = std::clamp (lo, 0, sourceSize - 1);
            const int end = std::clamp (hi, 0, sourceSize - 1);
            std::fill (folded.begin(), folded.end(), 0.0);

            double sum = 0.0;
            for (int j = lo; j <= hi; ++j)
            {
                const double w = lanczos3 (((double) j - centre) * stretch);
                folded[(size_t) (std::clamp (j, 0, sourceSize - 1) - start)] += w;
                sum += w;
            }

            first[(size_t) i] = start;
            count[(size_t) i] = end - start + 1;
            for (int t = 0; t <= end - start; ++t)
                weights[(size_t) (i * stride + t)] = (float) (folded[(size_t) t] / sum);
        }
    }

    /** Narrows output i's taps to source samples in [from, to); false when none is left. */
    bool restrict (int i, int from, int to, int& start, int& end) const noexcept
    {
        start = std::max (first[(size_t) i], from);
        end = std::min (first[(size_t) i] + count[(size_t) i], to);
        return start < end;
    }
};

/** The smallest rectangle [x0, x1) x [y0, y1) outside which every byte is zero; empty when the
    whole picture is. */
struct Extent
{
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool isEmpty() const noexcept { return x0 >= x1 || y0 >= y1; }
};

/** Index of the first non-zero byte, or size when there is none; eight bytes at a time, since
    transparent margins make up most of some pictures. */
int firstNonZero (const std::uint8_t* bytes, int size) noexcept
{
    int i = 0;
    for (; i + 8 <= size; i += 8)
    {
        std::uint64_t word;
        std::memcpy (&word, bytes + i, sizeof (word));
        if (word != 0)
            break;
    }
    while (i < size && bytes[i] == 0)
        ++i;
    return i;
}

Extent findContent (const ConstPicture& source, int channels)
{
    Extent e { source.width, 0, source.height, 0 };
    const int rowBytes = source.width * channels;

    for (int y = 0; y < source.height; ++y)
    {
        const auto* row = source.data + (std::ptrdiff_t) y * source.lineStride;
        const int firstByte = firstNonZero (row, rowBytes);
        if (firstByte == rowBytes)
            continue;
        int lastByte = rowBytes - 1;
        while (row[lastByte] == 0)
            --lastByte;
        e.x0 = std::min (e.x0, firstByte / channels);
        e.x1 = std::max (e.x1, lastByte / channels + 1);
        e.y0 = std::min (e.y0, y);
        e.y1 = y + 1;
    }
    return e;
}

/** Nearest level, limited to 0..255 (the kernel's lobes overshoot at sharp edges). */
uint8_t toLevel (float v) noexcept
{
    if (! (v > 0.0f))
        return 0;
    return v >= 254.5f ? (uint8_t) 255 : (uint8_t) (v + 0.5f);
}

/** The whole job: the source standing at (sourceX, sourceY) of a canvas of zeros, the canvas resized to the
    output size, and the output window [windowX, windowX + destination.width) x [windowY, ...) written into
    destination. A plain resize is the job whose canvas is the source and whose window is the whole output. */
struct Job
{
    ConstPicture source;
    int sourceX = 0, sourceY = 0, canvasWidth = 0, canvasHeight = 0;
    int outputWidth = 0, outputHeight = 0;
};

/** The source's non-zero extent in canvas coordinates. */
Extent contentOnCanvas (const Job& job, int channels)
{
    auto e = findContent (job.source, channels);
    if (e.isEmpty())
        return e;
    // Beyond the canvas nothing is filtered: a picture reaching past its canvas is cut there.
    e.x0 = std::max (e.x0 + job.sourceX, 0);
    e.x1 = std::min (e.x1 + job.sourceX, job.canvasWidth);
    e.y0 = std::max (e.y0 + job.sourceY, 0);
    e.y1 = std::min (e.y1 + job.sourceY, job.canvasHeight);
    return e;
}

/** The output samples [start, end) of one axis whose taps reach [from, to). */
std::pair<int, int> reach (const AxisTaps& taps, int outputSize, int from, int to)
{
    int start = outputSize, end = 0;
    for (int i = 0; i < outputSize; ++i)
    {
        int s, e;
        if (taps.restrict (i, from, to, s, e))
        {
            start = std::min (start, i);
            end = i + 1;
        }
    }
    return { start, end };
}

template <int C>
void resizeWith (const Job& job, const Picture& destination, int windowX, int windowY, int alphaIndex)
{
    const int outW = destination.width, outH = destination.height;
    for (int y = 0; y < outH; ++y)
        std::fill_n (destination.data + (std::ptrdiff_t) y * destination.lineStride, (size_t) outW * C, (uint8_t) 0);

    const auto content = contentOnCanvas (job, C);
    if (content.isEmpty())
        return;

    const AxisTaps across (job.canvasWidth, job.outputWidth), down (job.canvasHeight, job.outputHeight);

    // Only output columns that can see any content are filtered; the rest stay transparent.
    auto [colStart, colEnd] = reach (across, job.outputWidth, content.x0, content.x1);
    colStart = std::max (colStart, windowX);
    colEnd = std::min (colEnd, windowX + outW);
    if (colStart >= colEnd)
        return;

    // Down first, straight from the 8-bit rows, into one float row of the content's width; then across
    // that row into the output. Shrinking, the first pass does most of the work, on contiguous data.
    const int contentWidth = content.x1 - content.x0;
    std::vector<float> column ((size_t) contentWidth * C);

    for (int y = std::max (0, windowY); y < std::min (job.outputHeight, windowY + outH); ++y)
    {
        int s, e;
        if (! down.restrict (y, content.y0, content.y1, s, e))
            continue;

        std::fill (column.begin(), column.end(), 0.0f);
        const float* w = down.weights.data() + (size_t) y * (size_t) down.stride + (s - down.first[(size_t) y]);
        for (int t = 0; t < e - s; ++t)
        {
            const float wt = w[t];
            const auto* in = job.source.data + (std::ptrdiff_t) (s + t - job.sourceY) * job.source.lineStride
                             + (std::ptrdiff_t) (content.x0 - job.sourceX) * C;
            float* acc = column.data();
            for (size_t k = 0; k < column.size(); ++k)
                acc[k] += wt * (float) in[k];
        }

        auto* out = destination.data + (std::ptrdiff_t) (y - windowY) * destination.lineStride;
        for (int x = colStart; x < colEnd; ++x)
        {
            float acc[C] = {};
            if (across.restrict (x, content.x0, content.x1, s, e))
            {
                const float* wx = across.weights.data() + (size_t) x * (size_t) across.stride + (s - across.first[(size_t) x]);
                const float* px = column.data() + (size_t) (s - content.x0) * C;
                for (int t = 0; t < e - s; ++t)
                    for (int c = 0; c < C; ++c)
                        acc[c] += wx[t] * px[t * C + c];
            }
            // Where alpha rings above full, the colours ring by the same factor: limiting alpha alone would
            // brighten the colour it covers, a light seam along every opaque edge that meets transparency.
            if (alphaIndex >= 0 && acc[alphaIndex] > 255.0f)
            {
                const float toFull = 255.0f / acc[alphaIndex];
                for (int c = 0; c < C; ++c)
                    acc[c] *= toFull;
            }
            auto* pixel = out + (std::ptrdiff_t) (x - windowX) * C;
            for (int c = 0; c < C; ++c)
                pixel[c] = toLevel (acc[c]);
            if (alphaIndex >= 0)
                for (int c = 0; c < C; ++c)
                    pixel[c] = std::min (pixel[c], pixel[alphaIndex]);
        }
    }
}

void run (const Job& job, const Picture& destination, int windowX, int windowY, Layout layout)
{
    if (job.source.data == nullptr || destination.data == nullptr || job.source.width < 1 || job.source.height < 1
        || job.canvasWidth < 1 || job.canvasHeight < 1 || job.outputWidth < 1 || job.outputHeight < 1 || destination.width < 1
        || destination.height < 1)
        return;

    const int alpha = layout.alphaIndex < layout.channels ? layout.alphaIndex : -1;
    switch (layout.channels)
    {
        case 1: resizeWith<1> (job, destination, windowX, windowY, -1); break;
        case 2: resizeWith<2> (job, destination, windowX, windowY, alpha); break;
        case 3: resizeWith<3> (job, destination, windowX, windowY, alpha); break;
        case 4: resizeWith<4> (job, destination, windowX, windowY, alpha); break;
        default: break;
    }
}

Job jobFor (const PlacedPicture& source, int outputWidth, int outputHeight)
{
    return { source.picture, source.x, source.y, source.canvasWidth, source.canvasHeight, outputWidth, outputHeight };
}
} // namespace

void resize (ConstPicture source, Picture destination, Layout layout)
{
    run ({ source, 0, 0, source.width, source.height, destination.width, destination.height }, destination, 0, 0, layout);
}

Area footprint (const PlacedPicture& source, int outputWidth, int outputHeight, Layout layout)
{
    const auto job = jobFor (source, outputWidth, outputHeight);
    if (job.source.data == nullptr || job.source.width < 1 || job.source.height < 1 || job.canvasWidth < 1 || job.canvasHeight < 1
        || outputWidth < 1 || outputHeight < 1 || layout.channels < 1 || layout.channels > 4)
        return {};
    const auto content = contentOnCanvas (job, layout.channels);
    if (content.isEmpty())
        return {};
    const auto [x0, x1] = reach (AxisTaps (job.canvasWidth, outputWidth), outputWidth, content.x0, content.x1);
    const auto [y0, y1] = reach (AxisTaps (job.canvasHeight, outputHeight), outputHeight, content.y0, content.y1);
    if (x0 >= x1 || y0 >= y1)
        return {};
    return { x0, y0, x1 - x0, y1 - y0 };
}

void resizeArea (const PlacedPicture& source, int outputWidth, int outputHeight, Picture destination, int x, int y, Layout layout)
{
    run (jobFor (source, outputWidth, outputHeight), destination, x, y, layout);
}
} // namespace tlanczos
