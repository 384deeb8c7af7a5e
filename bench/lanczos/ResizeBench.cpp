// Cost of scaling one full design-canvas picture (2430 x 1740, ARGB) to the editor's usual sizes,
// for an opaque picture and for one that is transparent but for a knob-sized patch.

#include "tlanczos/Resize.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace
{
constexpr int canvasWidth = 2430, canvasHeight = 1740;

// Pixels not written stay zero in all four bytes, hence fully transparent; the fixed seed gives
// the same noise on every run.
std::vector<std::uint8_t> canvas (bool opaque)
{
    std::vector<std::uint8_t> pixels ((size_t) canvasWidth * canvasHeight * 4, 0);
    std::mt19937 rng (7);
    for (int y = 0; y < canvasHeight; ++y)
        for (int x = 0; x < canvasWidth; ++x)
        {
            // Leaves a patch of 590 x 550 pixels (x 900 to 1489, y 600 to 1149), about 7.7 % of
            // the canvas.
            if (! opaque && (x < 900 || x >= 1490 || y < 600 || y >= 1150))
                continue;
            auto* px = pixels.data() + ((size_t) y * canvasWidth + (size_t) x) * 4;
            px[3] = 255;
            for (int c = 0; c < 3; ++c)
                px[c] = (std::uint8_t) (rng() & 0xff);
        }
    return pixels;
}

void BM_ResizeCanvas (benchmark::State& state)
{
    const int width = (int) state.range (0), height = (int) state.range (1);
    const auto source = canvas (state.range (2) != 0);
    std::vector<std::uint8_t> out ((size_t) width * height * 4);

    for (auto _ : state)
    {
        tlanczos::resize ({ source.data(), canvasWidth, canvasHeight, canvasWidth * 4 },
                          { out.data(), width, height, width * 4 }, {});
        benchmark::DoNotOptimize (out.data());
        // Together with the escaped pointer above, this makes the compiler treat the output bytes
        // as read, so it cannot drop the writes.
        benchmark::ClobberMemory();
    }
}
} // namespace

// 810 x 580 is exactly a third of the canvas and 972 x 696 exactly 0.4 of it, so both keep its
// aspect ratio.
BENCHMARK (BM_ResizeCanvas)
    ->ArgNames ({ "width", "height", "opaque" })
    ->Args ({ 810, 580, 1 })
    ->Args ({ 972, 696, 1 })
    ->Args ({ 810, 580, 0 })
    ->Args ({ 972, 696, 0 })
    ->Unit (benchmark::kMillisecond);
