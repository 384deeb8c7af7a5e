#include <gtest/gtest.h>

#include "EditorTestHelpers.h"
#include "modules/QV_core/processor/HostRules.h"
#include "common/Screen.h"

using namespace editortest;

namespace
{
using Size = juce::Point<int>;

Size sizeOf (const juce::Component& c)
{
    return { c.getWidth(), c.getHeight() };
}

struct EditorSize : testing::Test
{
    ProcessorUnderTest plugin { false };
};
} // namespace

TEST_F (EditorSize, SupportedSizesAreTheWholeMultiplesOfTheReducedCanvas)
{
    TestEditor editor (*plugin.processor);

    const auto sizes = editor.getProportionalSizes (486, 4860);
    ASSERT_EQ (sizes.size(), 55);
    EXPECT_EQ (sizes.getFirst(), Size (486, 348));
    EXPECT_EQ (sizes.getLast(), Size (4860, 3480));
    for (int i = 0; i < sizes.size(); ++i)
        EXPECT_EQ (sizes[i], Size (81 * (i + 6), 58 * (i + 6)));

    EXPECT_TRUE (editor.getProportionalSizes (2430, 1740).isEmpty());
    EXPECT_EQ (qv::proportionalSizes (7, 5, 1, 20).size(), 2); // coprime sides: unit is the canvas itself
}

TEST_F (EditorSize, AnEmptySizeListSetsTheEditorToNothing)
{
    TestEditor editor (*plugin.processor);
    editor.supportedSizes = editor.getProportionalSizes (2430, 1740);
    editor.setSize (1000, 716);
    EXPECT_EQ (sizeOf (editor), Size (0, 0));
}

TEST_F (EditorSize, RequestedWidthsSnapToTheNearestSize)
{
    struct Case
    {
        int requested;
        Size expected;
    };
    const Case cases[] = {
        { 530, { 567, 406 } },   // nearer to 567 than to 486
        { 525, { 486, 348 } },   // nearer to 486
        { 486, { 486, 348 } },   // exact
        { 100, { 486, 348 } },   // below the range
        { 6000, { 4860, 3480 } } // above the range
    };

    // A screen large enough that it never limits.
    TestEditor editor (*plugin.processor, { .display = fixedDisplay (8000, 8000) });
    for (const auto& c : cases)
    {
        editor.setSize (c.requested, 300);
        EXPECT_EQ (sizeOf (editor), c.expected) << c.requested;
        // Every listed height is the canvas ratio of its width, also after the float product is truncated.
        EXPECT_EQ (editor.getHeight() * 81, editor.getWidth() * 58) << c.requested;
    }
}

TEST_F (EditorSize, ATieBetweenTwoSizesGoesToTheSmaller)
{
    TestEditor editor (*plugin.processor);
    editor.supportedSizes.removeFirstMatchingValue ({ 891, 638 });
    editor.setSize (891, 638);
    EXPECT_EQ (sizeOf (editor), Size (810, 580));
}

TEST_F (EditorSize, TheScreenLimitsBothSides)
{
    struct Case
    {
        int displayWidth, displayHeight, requested;
        Size expected;
    };
    const Case cases[] = {
        { 2560, 1000, 2000, { 1296, 928 } },  // 900 high allows 1256.9 wide, nearest 1296 (may exceed 900 by half a step)
        { 2560, 1934, 2430, { 2430, 1740 } }, // the full canvas needs 1934 pixels
        { 2560, 1800, 2430, { 2268, 1624 } }, // 1620 high allows 2262.4 wide
        { 2560, 768, 2430, { 972, 696 } },    // 691.2 high allows 965.3 wide
        { 1280, 1024, 4000, { 1215, 870 } },  // 921.6 high allows 1287, nearest 1296: wider than the screen
        { 2560, 2048, 4000, { 2511, 1798 } }, // 1843.2 high allows 2574, nearest 2592: wider than the screen
        { 1000, 2000, 2430, { 972, 696 } },   // a screen turned on its side
        { 1296, 1040, 2000, { 1296, 928 } },  // the nearest size is exactly as wide as the screen: it fits
        { 400, 300, 2000, { 486, 348 } },     // even the smallest size is taller than the screen: that one
    };
    for (const auto& c : cases)
    {
        TestEditor editor (*plugin.processor, { .display = fixedDisplay (c.displayWidth, c.displayHeight) });
        editor.setSize (c.requested, 100);
        EXPECT_EQ (sizeOf (editor), c.expected) << c.displayWidth << " x " << c.displayHeight;
    }
}

TEST_F (EditorSize, WithoutAScreenThereIsNoScreenLimit)
{
    TestEditor editor (*plugin.processor, { .display = [] (juce::Rectangle<int>) { return std::optional<qv::DisplayDetails>(); } });
    editor.setSize (6000, 100);
    EXPECT_EQ (sizeOf (editor), Size (4860, 3480));

    // Nor a display update.
    for (int i = 0; i < 30; ++i)
        editor.displayDetailsTimerCallback();
    EXPECT_EQ (editor.retinaPushes, 0);
    EXPECT_EQ (editor.lastDisplaySize, Size (0, 0));
}

TEST_F (EditorSize, InAbletonLiveTheWidthFollowsTheFrameHeight)
{
    TestEditor editor (*plugin.processor);
    editor.isAbletonLive = true;
    juce::Component frame;
    frame.setSize (2000, 500);
    frame.addAndMakeVisible (editor);

    editor.setSize (977, 700); // 500 / 0.716049 = 698.3 wide, snapped
    EXPECT_EQ (sizeOf (editor), Size (729, 522));

    // Elsewhere the frame does not matter.
    editor.isAbletonLive = false;
    editor.setSize (977, 700);
    EXPECT_EQ (sizeOf (editor), Size (972, 696));
    frame.removeChildComponent (&editor);
}

TEST_F (EditorSize, AHostResizeSettlesInOneNestedPass)
{
    TestEditor editor (*plugin.processor);
    editor.setSize (972, 696);
    editor.placeCount = 0;

    // A host drags the frame through sizes that are not on the list.
    for (const int width : { 1000, 1013, 1090, 1100 })
    {
        editor.placeCount = 0;
        editor.setSize (width, (int) (width * 0.716f));
        EXPECT_EQ (editor.getWidth() % 81, 0) << width;
        EXPECT_EQ (editor.placeCount, 2) << width; // the nested pass and the outer one, no more
    }

    editor.placeCount = 0;
    editor.setSize (1053, 754); // on the list: one pass
    EXPECT_EQ (editor.placeCount, 1);
}

TEST_F (EditorSize, TheDisplayIsPolledOnEveryFifteenthCall)
{
    // A display that looks different at every look, so that every poll acts.
    int looks = 0;
    TestEditor editor (*plugin.processor, { .display = [&] (juce::Rectangle<int>) {
                                               ++looks;
                                               return std::optional<qv::DisplayDetails> ({ { 0, 0, 2560, 2000 + looks }, 1.0 });
                                           } });
    editor.setSize (972, 696);
    for (int call = 1; call <= 45; ++call)
    {
        editor.displayDetailsTimerCallback();
        EXPECT_EQ (editor.retinaPushes, call / 15) << call;
    }
}

TEST_F (EditorSize, OnlyAChangedPhysicalSizeActs)
{
    std::optional<qv::DisplayDetails> display = qv::DisplayDetails { { 0, 0, 2560, 1440 }, 1.0 };
    TestEditor editor (*plugin.processor, { .display = [&] (juce::Rectangle<int>) { return display; } });
    editor.setSize (972, 696);

    editor.getDisplayDetailsUpdate();
    EXPECT_EQ (editor.lastDisplaySize, Size (2560, 1440));
    EXPECT_FALSE (editor.isRetina);
    EXPECT_EQ (editor.retinaPushes, 1);
    ASSERT_EQ (editor.scalePushes.size(), 1u);
    EXPECT_DOUBLE_EQ (editor.scalePushes[0], 972.0 / 2430.0);

    editor.getDisplayDetailsUpdate();
    EXPECT_EQ (editor.retinaPushes, 1);

    // Another display of the same physical size: nothing to do.
    display = qv::DisplayDetails { { 0, 0, 1280, 720 }, 2.0 };
    editor.getDisplayDetailsUpdate();
    EXPECT_EQ (editor.retinaPushes, 1);
    EXPECT_FALSE (editor.isRetina);

    // A retina display of another size: marked, and no scale pushed.
    display = qv::DisplayDetails { { 0, 0, 1440, 900 }, 2.0 };
    const auto placedBefore = editor.placeCount;
    editor.getDisplayDetailsUpdate();
    EXPECT_TRUE (editor.isRetina);
    EXPECT_EQ (editor.lastDisplaySize, Size (2880, 1800));
    EXPECT_EQ (editor.retinaPushes, 2);
    EXPECT_EQ (editor.scalePushes.size(), 1u);
    EXPECT_GT (editor.placeCount, placedBefore); // and laid out again
}

TEST (EditorDisplay, TheDesktopAnswersForItsOwnScreen)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    const auto* main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto found = qv::findDesktopDisplay (main->userArea.withSizeKeepingCentre (100, 100));
    ASSERT_TRUE (found.has_value());
    EXPECT_EQ (found->userArea, main->userArea);
    EXPECT_EQ (found->scale, main->scale);
}

TEST (HostRules, AbletonLiveIsEveryLiveVersion)
{
    using Host = juce::PluginHostType::HostType;
    for (const auto host : { Host::AbletonLive6, Host::AbletonLive7, Host::AbletonLive8, Host::AbletonLive9, Host::AbletonLive10,
                             Host::AbletonLive11, Host::AbletonLiveGeneric })
        EXPECT_TRUE (qv::HostRules::isAbletonLive (host)) << (int) host;
    for (const auto host : { Host::UnknownHost, Host::Reaper, Host::BitwigStudio, Host::AppleLogic, Host::SteinbergCubase10 })
        EXPECT_FALSE (qv::HostRules::isAbletonLive (host)) << (int) host;
}
