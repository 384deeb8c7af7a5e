/*
 * Gives cabinet tests short WAV files on disk, a file chooser that answers at once, and plain
 * summaries of colours and popup menus that can be compared. A test installs the chooser in the
 * editor, sets its answer, triggers the control and then reads where the chooser was asked to
 * start.
 */
#include "CabinetTestHelpers.h"

#include "state/StateTestHelpers.h"

namespace producteditortest
{
bool closeColours (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

juce::Colour colourOfDrawing (const char* name)
{
    const auto drawing = qv::drawableFromResource (name);
    if (drawing == nullptr)
        return {};
    // Stretching ignores the drawing's proportions, so it fills all 8 by 8 pixels and (4, 4) lies
    // inside it.
    juce::Image image (juce::Image::ARGB, 8, 8, true);
    {
        // The inner scope destroys the Graphics before the pixel is read, so its drawing is
        // finished by then.
        juce::Graphics g (image);
        drawing->drawWithin (g, { 0.0f, 0.0f, 8.0f, 8.0f }, juce::RectanglePlacement::stretchToFit, 1.0f);
    }
    return image.getPixelAt (4, 4);
}

IrFolder::IrFolder (const juce::File& folderToUse, std::initializer_list<const char*> names, double seconds) : folder (folderToUse)
{
    for (const auto* name : names)
        statetest::writeWav (folder.getChildFile (name), 8000.0, 1, (juce::int64) (seconds * 8000.0));
}

void FakeIrFileChooser::choose (juce::Component&, const juce::File& start, std::function<void (const juce::File&)> onResult)
{
    starts.push_back (start);
    onResult (pick);
}

FakeIrFileChooser& useFakeChooser (ToneDialEditorBaseType& editor)
{
    auto chooser = std::make_unique<FakeIrFileChooser>();
    // Taken before the move. The chooser stays at the same heap address, so the reference holds
    // until the editor drops it.
    auto& fake = *chooser;
    editor.irFileChooser = std::move (chooser);
    return fake;
}

std::vector<MenuItemSummary> menuItems (const juce::PopupMenu& menu)
{
    std::vector<MenuItemSummary> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        MenuItemSummary summary { item.itemID, item.text, {} };
        if (item.subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
                summary.subItems.add (juce::String (sub.getItem().itemID) + " " + sub.getItem().text);
        items.push_back (summary);
    }
    return items;
}
} // namespace producteditortest
