/*
 * Checks that a listener attached to a ValueTree runs only the function mapped to the changed
 * property, passes it the new value, and stops once destroyed.
 */
#include "modules/QV_core/ui/GuiStateListener.h"

#include <gtest/gtest.h>

TEST (GuiStateListener, CallsOnlyMappedPropertiesWithTheNewValue)
{
    juce::ValueTree tree ("GuiState");
    // Outlives the listener, because the mapped lambda pushes into it by reference.
    std::vector<juce::var> seen;
    GuiStateListener::UpdateFunctions functions { { "mapped", [&] (const juce::var& v) { seen.push_back (v); } } };

    {
        GuiStateListener listener (tree, functions);
        tree.setProperty ("mapped", 3, nullptr);
        tree.setProperty ("other", 4, nullptr);
        tree.setProperty ("mapped", 3, nullptr); // unchanged: the tree notifies nobody
        tree.setProperty ("mapped", 5, nullptr);
    }

    tree.setProperty ("mapped", 6, nullptr); // the listener is gone
    ASSERT_EQ (seen.size(), 2u);
    EXPECT_EQ ((int) seen[0], 3);
    EXPECT_EQ ((int) seen[1], 5);
}
