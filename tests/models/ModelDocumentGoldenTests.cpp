// The shipped model documents against the golden vectors the training tool wrote beside them
// (tools/ampmodels/golden.py): each document must load into the network of its hidden size,
// have exactly that size's shapes, and reproduce the training framework's output through our
// own layers and fast activations.

#include "tnn/ModelJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using json = nlohmann::json;
namespace fs = std::filesystem;

const fs::path documentDir = fs::path (TESSIK_SOURCE_DIR) / "resources" / "models";
const fs::path goldenDir = fs::path (TESSIK_TEST_DATA_DIR) / "models";

// A file that cannot be opened gives an empty string and no error, which is why callers check for
// empty text or for the file's existence. Binary mode keeps the bytes unchanged.
std::string readText (const fs::path& path)
{
    std::ifstream in (path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// json::parse throws on empty or malformed text, and GoogleTest reports that as a failure of the
// running test.
json readJson (const fs::path& path)
{
    return json::parse (readText (path));
}

std::vector<float> floats (const json& j)
{
    return j.get<std::vector<float>>();
}

// The hidden size is a template argument, so each size is a type of its own and has to be chosen
// at compile time.
template <int H, typename Provider>
using AmpModel = tnn::ConditionedLstmModel<H, Provider>;

using CabDynModel = tnn::ModelT<float, 2, 1,
                                tnn::DenseT<float, 2, 16>,
                                tnn::TanhActivationT<float, 16, tnn::LSTMMathsProvider>,
                                tnn::DenseT<float, 16, 16>,
                                tnn::TanhActivationT<float, 16, tnn::LSTMMathsProvider>,
                                tnn::DenseT<float, 16, 1>>;

struct AmpDocument
{
    const char* label;
    const char* fileName;
    int hiddenSize;
    // An upper limit for the tolerance that the golden file states for itself, so regenerating
    // that file cannot quietly loosen the test.
    double maxTolerance; // against PyTorch's output: the 32-unit activations are coarser (tanh within 2.2e-4)
};

const AmpDocument ampDocuments[] = {
    { "NoPedal48", "Gnarler_NoPedal_lemonjazz103epoch_299esr_0_0144bug_0_00248.json", 48, 1.0e-4 },
    { "NoPedal32", "Gnarler_NoPedal_devoteddew109_size32epoch_444esr_0_0152bug_0_0046_size32.json", 32, 5.0e-3 },
    { "Pedal808_48", "Gnarler_808Pedal_vaguewater67epoch_814esr_0_0114bug_0_00624.json", 48, 1.0e-4 },
    { "Pedal808_32", "Gnarler_808Pedal_royalblaze87_size32epoch_862esr_0_0121bug_0_00658_size32.json", 32, 5.0e-3 },
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AmpDocument. Without it a failure would print the raw bytes of the struct.
void PrintTo (const AmpDocument& d, std::ostream* os)
{
    *os << d.fileName;
}

const char* const cabDynDocument = "Cab1960Vintage_best_data_2x16.json";

// Only the last extension is replaced: "x.json" becomes "x.golden.json".
fs::path goldenFor (const std::string& documentName)
{
    return goldenDir / (fs::path (documentName).stem().string() + ".golden.json");
}

// Checks a nested array of rows by cols; cols == 0 means a flat list of numbers, as used for the
// biases. A failed ASSERT leaves only this function, so the caller goes on to its next check.
void expectShape (const json& tensor, size_t rows, size_t cols, const std::string& name)
{
    ASSERT_TRUE (tensor.is_array()) << name;
    ASSERT_EQ (tensor.size(), rows) << name;
    for (const auto& row : tensor)
    {
        if (cols == 0)
            ASSERT_TRUE (row.is_number()) << name;
        else
            ASSERT_TRUE (row.is_array() && row.size() == cols) << name;
    }
}

// Runs in stages: files present, shapes right, weights loaded, output compared. The first ASSERT
// that fails in this body ends it, so later stages can rely on the earlier ones.
template <int H, typename Provider>
void checkAmpDocument (const AmpDocument& d)
{
    const auto text = readText (documentDir / d.fileName);
    ASSERT_FALSE (text.empty()) << d.fileName << " is missing";
    ASSERT_TRUE (fs::exists (goldenFor (d.fileName))) << d.fileName << " has no golden vector";
    const auto doc = json::parse (text);

    ASSERT_EQ (doc.at ("model_data").at ("hidden_size").get<int>(), H);
    ASSERT_EQ (doc.at ("model_data").at ("input_size").get<int>(), 2);
    const auto& sd = doc.at ("state_dict");
    // PyTorch stacks the weights of the four LSTM parts in one tensor, hence 4 * H rows: for H =
    // 48 that is 192 by 2 for the input and 192 by 48 for the recurrent weights.
    expectShape (sd.at ("rec.weight_ih_l0"), 4 * H, 2, "rec.weight_ih_l0");
    expectShape (sd.at ("rec.weight_hh_l0"), 4 * H, H, "rec.weight_hh_l0");
    expectShape (sd.at ("rec.bias_ih_l0"), 4 * H, 0, "rec.bias_ih_l0");
    expectShape (sd.at ("rec.bias_hh_l0"), 4 * H, 0, "rec.bias_hh_l0");
    expectShape (sd.at ("lin.weight"), 1, H, "lin.weight");
    expectShape (sd.at ("lin.bias"), 1, 0, "lin.bias");

    auto model = std::make_unique<AmpModel<H, Provider>>();
    std::string error;
    ASSERT_TRUE (tnn::loadLstmStateDict (*model, text, &error)) << d.fileName << ": " << error;
    ASSERT_TRUE (model->template get<0>().prepare (1));
    // The network carries its state from sample to sample, so it has to be reset before the run,
    // and the samples must be fed in order.
    model->reset();

    const auto golden = readJson (goldenFor (d.fileName));
    ASSERT_EQ (golden.at ("document").get<std::string>(), d.fileName);
    ASSERT_EQ (golden.at ("hidden_size").get<int>(), H);
    const auto input = floats (golden.at ("input"));
    const auto gain = floats (golden.at ("input_gain"));
    const auto condition = floats (golden.at ("condition"));
    const auto expected = floats (golden.at ("output"));
    const auto expectedFast = floats (golden.at ("output_fast_activations"));
    const double tolerance = golden.at ("tolerance").get<double>();
    const double fastTolerance = golden.at ("fast_activation_tolerance").get<double>();
    ASSERT_LE (tolerance, d.maxTolerance) << "the golden file allows more than this size may deviate";
    ASSERT_LE (fastTolerance, 1.0e-4);
    ASSERT_GE (input.size(), 1000u);
    // The loop below indexes all five vectors with one counter, so equal lengths are a
    // precondition.
    ASSERT_EQ (gain.size(), input.size());
    ASSERT_EQ (condition.size(), input.size());
    ASSERT_EQ (expected.size(), input.size());
    ASSERT_EQ (expectedFast.size(), input.size());

    // Against the same network evaluated with the fast activations in numpy: a tight match shows
    // every weight is where it belongs and the activations follow their formulas. Against the
    // training framework's exact activations: the accuracy the product actually gets.
    double worst = 0.0, worstFast = 0.0;
    size_t worstIndex = 0, worstFastIndex = 0;
    for (size_t n = 0; n < input.size(); ++n)
    {
        // The gain applies to the audio sample only; the condition goes in unscaled as the second
        // input.
        const float in[2] = { input[n] * gain[n], condition[n] };
        const auto y = (double) model->forward (in);
        const double diff = std::abs (y - (double) expected[n]);
        const double diffFast = std::abs (y - (double) expectedFast[n]);
        if (! (diff <= worst)) // also catches NaN
        {
            worst = diff;
            worstIndex = n;
        }
        if (! (diffFast <= worstFast))
        {
            worstFast = diffFast;
            worstFastIndex = n;
        }
    }
    // EXPECT rather than ASSERT, so both deviations are reported. If only the second check fails,
    // the weights are in place and the difference comes from the activations.
    EXPECT_LE (worstFast, fastTolerance) << d.fileName << " deviates most at sample " << worstFastIndex;
    EXPECT_LE (worst, tolerance) << d.fileName << " deviates most at sample " << worstIndex;
}

class AmpDocumentTest : public ::testing::TestWithParam<AmpDocument>
{
};

TEST_P (AmpDocumentTest, LoadsWithTheShapesOfItsSizeAndMatchesItsGoldenVector)
{
    const auto& d = GetParam();
    // Turns the size known at run time into a compile-time one, together with its maths provider.
    // A document of another size would take the second branch and fail there on the hidden_size
    // check.
    if (d.hiddenSize == 48)
        checkAmpDocument<48, tnn::LSTMMathsProvider> (d);
    else
        checkAmpDocument<32, tnn::LSTMPerformanceModeMathsProvider> (d);
}

// Uses the label because GoogleTest allows only letters, digits and underscores in these names,
// and the file names contain dots.
INSTANTIATE_TEST_SUITE_P (ShippedAmpModels, AmpDocumentTest, ::testing::ValuesIn (ampDocuments),
                          [] (const auto& info) { return std::string (info.param.label); });

/** The cabinet-dynamics channel loop: the network gives the state increment at 96 kHz, scaled by
    96000 / rate, then a one-pole low-pass at 0.42 of the rate smooths the new state. */
std::vector<float> runCabDynamics (CabDynModel& model, const std::vector<float>& input, double sampleRate, float amount)
{
    // At 48 kHz this is 2: each sample covers twice the time, so the increment counts double.
    const auto rateRatio = (float) (96000.0 / sampleRate);
    const auto fsf = (float) sampleRate;
    const float wc = 0.42f * fsf * 6.2831855f;
    // wc / (2 * fsf) is 0.42 * pi at any rate, so t is about 3.895 and the filter has the same
    // coefficients everywhere: g about 0.796 and a1 about 0.591. The gain for a constant signal is
    // (b0 + b1) / (1 + a1) = 1, so the filter does not shift a steady state.
    const float t = std::tan (wc / (2.0f * fsf));
    const float k = wc / t;
    const float g = 1.0f / (k / wc + 1.0f);
    const float b0 = g, b1 = g, a1 = (1.0f - k / wc) * g;

    // Both memories start at zero on each call, so runs do not affect one another.
    float state = 0.0f, z1 = 0.0f;
    std::vector<float> out;
    out.reserve (input.size());
    for (float x : input)
    {
        const float in[2] = { x, state };
        const float y = state + model.forward (in) * rateRatio;
        const float v = b0 * y + z1;
        z1 = b1 * y - a1 * v;
        // The smoothed value, not the raw y, is what the network sees as its state at the next
        // sample.
        state = v;
        // Blends dry and processed signal: amount 0 returns x, amount 1 returns v. With x = 0.5, v
        // = 0.3 and amount 0.5 the result is 0.4.
        out.push_back ((v - x) * amount + x);
    }
    return out;
}

TEST (CabDynamicsDocument, LoadsAndMatchesItsGoldenVectorsAtSeveralRates)
{
    ASSERT_TRUE (fs::exists (goldenFor (cabDynDocument)));
    auto model = std::make_unique<CabDynModel>();
    std::string error;
    ASSERT_TRUE (tnn::loadNetworkDocument (*model, readText (documentDir / cabDynDocument), &error)) << error;

    const auto golden = readJson (goldenFor (cabDynDocument));
    const double tolerance = golden.at ("tolerance").get<double>();
    ASSERT_LE (tolerance, 1.0e-4);

    const auto& pairs = golden.at ("network_input");
    const auto expected = floats (golden.at ("network_output"));
    ASSERT_EQ (pairs.size(), expected.size());
    // First the bare network, pair by pair. It has only dense and tanh layers and keeps no state,
    // so a failure here points to the weights and not to the loop around them.
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        const float in[2] = { pairs[i][0].get<float>(), pairs[i][1].get<float>() };
        EXPECT_NEAR (model->forward (in), expected[i], tolerance) << "pair " << i;
    }

    const auto& runs = golden.at ("runs");
    ASSERT_GE (runs.size(), 2u);
    for (const auto& r : runs)
    {
        const auto input = floats (r.at ("input"));
        const auto want = floats (r.at ("output"));
        ASSERT_EQ (input.size(), want.size());
        const auto got = runCabDynamics (*model, input, r.at ("sample_rate").get<double>(), r.at ("amount").get<float>());
        // A non-finite sample is turned into 1.0e9 before the comparison, because std::max (worst,
        // NaN) would return worst and hide it.
        double worst = 0.0;
        for (size_t n = 0; n < got.size(); ++n)
            worst = std::max (worst, std::isfinite (got[n]) ? (double) std::abs (got[n] - want[n]) : 1.0e9);
        EXPECT_LE (worst, tolerance) << "at " << r.at ("sample_rate").get<double>() << " Hz";
    }
}

// Compares the list in this test with the folder in both directions: a document not listed here
// fails by name, and a listed one that is absent makes the count too small.
TEST (ShippedModelDocuments, EveryDocumentHasAGoldenVector)
{
    std::set<std::string> known { cabDynDocument };
    for (const auto& d : ampDocuments)
        known.insert (d.fileName);

    size_t count = 0;
    for (const auto& entry : fs::directory_iterator (documentDir))
    {
        if (entry.path().extension() != ".json")
            continue;
        ++count;
        const auto name = entry.path().filename().string();
        EXPECT_TRUE (known.count (name) == 1) << name << " is shipped but not covered here";
        EXPECT_TRUE (fs::exists (goldenFor (name))) << name << " has no golden vector";
    }
    EXPECT_EQ (count, known.size());
}
} // namespace
