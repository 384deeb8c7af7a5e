#include "PluginHostFixture.h"
#include "common/SavedState.h"

using namespace hosttest;
using tessiktest::saveState;

namespace
{
std::vector<float> hostedValues (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;
    for (auto* parameter : instance.getParameters())
        values.push_back (parameter->getValue());
    return values;
}
} // namespace

// What a DAW does when it saves a project and opens it again: the state through the VST3 wrapper,
// restored into a new instance, gives the same parameter values and is saved back byte for byte.
TEST (HostedState, ProjectComesBackAsItWasSaved)
{
    auto original = createInstance();
    ASSERT_NE (original, nullptr);

    juce::Random random (1216);
    auto& parameters = original->getParameters();
    for (auto* parameter : parameters)
    {
        if (parameter->getName (100) == "Power")
            continue;

        const auto steps = parameter->getNumSteps();
        auto value = random.nextFloat();
        if (steps > 1 && steps < 100)
            value = (float) random.nextInt (steps) / (float) (steps - 1);

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (value);
        parameter->endChangeGesture();
    }

    EXPECT_FALSE (std::isnan (processBlocks (*original, 2, 512, 4, [] (auto& buffer, int) {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, 0.2f * std::sin ((float) i * 0.05f));
    })));

    const auto saved = saveState (*original);
    ASSERT_GT (saved.getSize(), 0u);

    auto reopened = createInstance();
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (saved.getData(), (int) saved.getSize());

    // What the host set, snapped by the plug-in to each parameter's steps.
    const auto requested = hostedValues (*original);
    const auto actual = hostedValues (*reopened);
    ASSERT_EQ (actual.size(), requested.size());
    for (size_t i = 0; i < requested.size(); ++i)
        EXPECT_NEAR (actual[i], requested[i], 0.01f) << parameters[(int) i]->getName (100);

    // Exactly the values the saving instance holds, as it reports them once the host reloads it.
    original->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (hostedValues (*original), actual);

    EXPECT_EQ (saveState (*reopened), saved);

    EXPECT_FALSE (std::isnan (processBlocks (*reopened, 2, 512, 4, [] (auto& buffer, int) {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, 0.2f * std::sin ((float) i * 0.05f));
    })));
}

// A project file damaged on disk: the plug-in keeps its settings and goes on processing.
TEST (HostedState, DamagedProjectDataIsIgnored)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    const auto before = saveState (*instance);
    const auto valuesBefore = hostedValues (*instance);

    juce::MemoryBlock damaged (before);
    juce::Random random (7);
    for (size_t i = 8; i < damaged.getSize(); i += 7)
        damaged[i] = (char) random.nextInt (256);

    instance->setStateInformation (damaged.getData(), (int) damaged.getSize());
    EXPECT_EQ (hostedValues (*instance), valuesBefore);
    EXPECT_FALSE (std::isnan (processBlocks (*instance, 2, 512, 2, [] (auto& buffer, int) {
        buffer.clear();
        buffer.setSample (0, 0, 0.5f);
    })));
}
