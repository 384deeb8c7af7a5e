#pragma once

#include <JuceHeader.h>

#include <functional>
#include <initializer_list>
#include <vector>

#include "ProductEditorTestHelpers.h"
#include "common/ScratchSpace.h"

namespace producteditortest
{
/** Whether two colours differ by at most `tolerance` in each channel. */
bool closeColours (juce::Colour a, juce::Colour b, int tolerance = 1);

/** The flat colour of one of the test art's drawings. */
juce::Colour colourOfDrawing (const char* name);

/** Short WAV files (0.1 s) written into a folder. */
struct IrFolder
{
    IrFolder (const juce::File& folder, std::initializer_list<const char*> names, double seconds = 0.1);
    juce::File operator[] (const char* name) const { return folder.getChildFile (name); }

    juce::File folder;
};

/** A file chooser that answers at once with `pick` (no file: the user cancelled) and keeps where it was
    asked to start. */
struct FakeIrFileChooser : tonedial::IrFileChooser
{
    void choose (juce::Component&, const juce::File& start, std::function<void (const juce::File&)> onResult) override;

    juce::File pick;
    std::vector<juce::File> starts;
};

/** Installs a fake chooser in the editor and returns it. */
FakeIrFileChooser& useFakeChooser (ToneDialEditorBaseType& editor);

/** One top-level item of a popup: its id, text (or title) and, for a sub-menu, "id text" of each entry. */
struct MenuItemSummary
{
    int id;
    juce::String text;
    juce::StringArray subItems;
};

std::vector<MenuItemSummary> menuItems (const juce::PopupMenu& menu);
} // namespace producteditortest
