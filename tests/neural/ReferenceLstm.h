/*
 * Supplies random LSTM weights and a direct, unit-by-unit evaluation of them. One set of weights,
 * drawn from a seed, can go both into a model under test and into the reference, whose hidden and
 * cell states then advance by one sample per step.
 */
#pragma once

// Plain double-precision LSTM with exact sigmoid and tanh, the yardstick for the fast layers.

#include <cmath>
#include <random>
#include <vector>

namespace tnn_test
{
struct LstmWeights
{
    int in = 2, hidden = 0;
    std::vector<std::vector<float>> w;  // [input][4H], gate blocks i, f, g, o
    std::vector<std::vector<float>> u;  // [hidden][4H]
    std::vector<float> b;               // [4H]
    std::vector<float> dense;           // [H]
    float denseBias = 0.0f;

    // The order of the draws decides which value each weight gets from a seed, so reordering them
    // changes the data of seeded tests. Input and dense weights are spread three times wider,
    // within 0.9 at the default scale.
    static LstmWeights random (int hidden, unsigned seed, float scale = 0.3f)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> dist (-scale, scale);
        LstmWeights lw;
        lw.hidden = hidden;
        lw.w.assign (2, std::vector<float> (4 * hidden));
        lw.u.assign (hidden, std::vector<float> (4 * hidden));
        lw.b.resize (4 * hidden);
        lw.dense.resize (hidden);
        for (auto& row : lw.w) for (auto& v : row) v = dist (rng) * 3.0f;
        for (auto& row : lw.u) for (auto& v : row) v = dist (rng);
        for (auto& v : lw.b) v = dist (rng);
        for (auto& v : lw.dense) v = dist (rng) * 3.0f;
        lw.denseBias = dist (rng);
        return lw;
    }
};

struct ReferenceLstm
{
    // Copies the weights and starts with zero states; constructing a new object is the way to
    // start over.
    explicit ReferenceLstm (const LstmWeights& weights) : lw (weights), h (weights.hidden), c (weights.hidden) {}

    static double sigmoid (double x) { return 1.0 / (1.0 + std::exp (-x)); }

    double step (double x0, double x1)
    {
        const int H = lw.hidden;
        std::vector<double> z (4 * H);
        // All gate sums come first, because the loop below overwrites h. With 48 units, unit 5
        // finds its i, f, g and o sums at 5, 53, 101 and 149.
        for (int j = 0; j < 4 * H; ++j)
        {
            double s = lw.b[j] + lw.w[0][j] * x0 + lw.w[1][j] * x1;
            for (int k = 0; k < H; ++k)
                s += lw.u[k][j] * h[k];
            z[j] = s;
        }
        double y = lw.denseBias;
        for (int k = 0; k < H; ++k)
        {
            const double i = sigmoid (z[k]), f = sigmoid (z[k + H]), g = std::tanh (z[k + 2 * H]), o = sigmoid (z[k + 3 * H]);
            c[k] = f * c[k] + i * g;
            h[k] = o * std::tanh (c[k]);
            y += lw.dense[k] * h[k];
        }
        return y;
    }

    LstmWeights lw;
    std::vector<double> h, c;
};
} // namespace tnn_test
