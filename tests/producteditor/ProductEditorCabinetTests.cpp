/*
 * Checks the cabinet selection controls without putting a window on the desktop. Simple components
 * are built alone, given a size and then either measured or drawn into an image whose pixels are
 * compared with the colours of known drawings. Tests of the whole selection path set the state of
 * a ProcessorUnderTest first and build a ProductFaceEditor on it, then read the button value, the
 * toggle states and the ids of the drop-down entries. The drop-down tests also cover who owns and
 * sizes a hosted component, and how a folder of impulse responses becomes a list of names.
 */
#include <gtest/gtest.h>

#include "CabinetTestHelpers.h"

using namespace producteditortest;

namespace
{
using Menu = CabIRDropDownMenu<ToneDialComponentNames, TonedialColors>;
using Wrapper = PresetButtonComponentWrapper<TonedialColors>;

/** The component drawn alone at its float size. */
juce::Image drawAlone (juce::Component& component) { return component.createComponentSnapshot (component.getLocalBounds(), false, 1.0f); }

/** The bounding box of the pixels of one colour, within a small tolerance per channel. */
juce::Rectangle<int> areaOfColour (const juce::Image& image, juce::Colour colour)
{
    // The box starts inside out, so the first matching pixel sets all four edges. A right edge
    // still at -1 after the scan means that nothing matched.
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (closeColours (image.getPixelAt (x, y), colour, 3))
            {
                left = std::min (left, x);
                top = std::min (top, y);
                right = std::max (right, x);
                bottom = std::max (bottom, y);
            }
    // The far edges are exclusive, hence the + 1: a single match at (5, 7) gives left 5, top 7,
    // right 6, bottom 8, a box of 1 x 1. No match gives an empty rectangle.
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}
} // namespace

TEST (CabinetButton, DrawsTheIconOfItsValueAndHover)
{
    CabMenuButton button;
    button.setBoundsFloat (0.0f, 0.0f, 88.0f, 82.0f);
    struct Case
    {
        int value;
        bool hovered;
        const char* icon;
    };
    // The value is not the cabinet's number: 1 is the off icon and 2 the impulse response, so the
    // second and third cabinets are 3 and 4. Values outside 0 to 4, here 5 and -1, fall back to
    // the first cabinet's icon.
    for (const auto& c : { Case { 0, false, "CAB_1_svg" }, Case { 0, true, "CAB_1_hover_svg" }, Case { 1, false, "CAB_off_svg" },
                           Case { 1, true, "CAB_off_hover_svg" }, Case { 2, false, "CAB_IR_svg" }, Case { 2, true, "CAB_IR_hover_svg" },
                           Case { 3, false, "CAB_2_svg" }, Case { 3, true, "CAB_2_hover_svg" }, Case { 4, false, "CAB_3_svg" },
                           Case { 4, true, "CAB_3_hover_svg" }, Case { 5, true, "CAB_1_svg" }, Case { -1, false, "CAB_1_svg" } })
    {
        button.cabValue = c.value;
        button.isHovered = c.hovered;
        // (44, 41) is the centre of the 88 x 82 button. The comparison is exact, so the icon must
        // cover that pixel with its full colour.
        EXPECT_EQ (drawAlone (button).getPixelAt (44, 41), colourOfDrawing (c.icon)) << c.value << (c.hovered ? " hovered" : "");
    }
}

TEST (CabinetButton, FourWithTwoCabinetsTurnsEveryEntryOffButKeepsTheIcon)
{
    ProcessorUnderTest plugin;
    auto config = tonedial::productEditorConfig();
    config.numCabs = 2;
    ProductFaceEditor editor (*plugin, config);
    ASSERT_EQ (editor.cabMenu.cab3Button, nullptr);

    // The processor can hold the third cabinet although this face offers two. The button then
    // shows value 4, while the menu has no entry to tick and must not leave an earlier one ticked.
    plugin.processor->setCabIrValue (tonedial::thirdCabinet);
    editor.updateIrButtonIcon();
    for (auto* entry : editor.cabMenu.entries())
        EXPECT_FALSE (entry->getToggleState()) << entry->getName();
    EXPECT_EQ (editor.cabMenuButton.cabValue, 4);

    // A value that has an entry again ticks it, so the state with nothing ticked is not permanent.
    plugin.processor->setCabIrValue (tonedial::secondCabinet);
    editor.updateIrButtonIcon();
    EXPECT_TRUE (editor.cabMenu.cab2Button->getToggleState());
}

TEST (CabinetMenu, ThreeCabinetRowsAndTheLoadEntry)
{
    Menu menu (3);
    menu.setBoundsFloat (0.0f, 0.0f, 899.0f, 383.0f);
    // 383 / 4 x 0.98 = 93.835 and 0.007 x 383 = 2.681 (93.8 and 2.68 as rounded figures).
    EXPECT_NEAR (menu.rowHeight, 93.835f, 1e-3f);
    EXPECT_NEAR (menu.rowGap, 2.681f, 1e-3f);
    // The load entry is the fourth row, below three rows and three gaps: 1 + 281.505 + 8.043 =
    // 290.548.
    EXPECT_NEAR (placedRect (menu.loadIrButton, menu.loadIrButton).getY(), 1.0f + 3.0f * 93.835f + 3.0f * 2.681f, 1e-2f);
    EXPECT_NEAR (placedRect (*menu.cab2Button, *menu.cab2Button).getY(), 1.0f + 93.835f + 2.681f, 1e-2f);
    for (auto* entry : { menu.cab1Button.get(), menu.cab2Button.get(), menu.cab3Button.get(), &menu.loadIrButton })
    {
        EXPECT_NEAR (entry->floatBounds.getWidth(), 429.96f, 1e-2f) << entry->getName();
        EXPECT_EQ (entry->getParentComponent(), &menu);
        // JUCE applies a radio group among the children of one parent, so the shared id works here
        // because all four entries sit directly in the menu.
        EXPECT_EQ (entry->getRadioGroupId(), 666);
    }
    // With no parent in common, the menu's radio group cannot switch this entry; its toggle state
    // has to be handled apart from the others.
    EXPECT_EQ (menu.noCabButton.getParentComponent(), nullptr) << "the drop-down hosts it";
    EXPECT_EQ (menu.cab1Button->getButtonText(), "Modern Cab");
    EXPECT_EQ (menu.cab3Button->getName(), "Lead Cab");
    // The name and the caption are separate strings that differ in case, so a search by component
    // name needs "No Cab".
    EXPECT_EQ (menu.noCabButton.getName(), "No Cab");
    EXPECT_EQ (menu.noCabButton.caption, "No cab");
    EXPECT_EQ (menu.loadIrButton.getHelpText(), "Load custom ir file from disk");
}

TEST (CabinetMenu, OneCabinetHasTwoFullRowsOneSeparatorAndItsOwnLogoPlace)
{
    Menu menu (1);
    ASSERT_NE (menu.technologyLogo, nullptr);
    menu.setBoundsFloat (0.0f, 0.0f, 899.0f, 383.0f);
    EXPECT_EQ (menu.cab2Button, nullptr);
    // With one cabinet the height is split in two, 383 / 2 = 191.5, without the 0.98 factor of the
    // three-cabinet layout. The gap is still 0.007 of the height.
    EXPECT_NEAR (menu.rowHeight, 191.5f, 1e-3f);
    EXPECT_NEAR (placedRect (menu.loadIrButton, menu.loadIrButton).getY(), 1.0f + 191.5f + 0.007f * 383.0f, 1e-2f);

    // The entries are coloured over: the menu's own drawing shows in the gaps and on the right.
    menu.cab1Button->setVisible (false);
    menu.loadIrButton.setVisible (false);
    const auto image = drawAlone (menu);
    const juce::Colour separator (0xFF414141);
    const auto separators = areaOfColour (image, separator);
    EXPECT_NEAR (separators.getY(), 1 + 191.5, 1.0) << "one bar in the one gap";
    // The area is the bounding box of every separator pixel, so a second bar elsewhere would
    // stretch it far beyond 4 pixels. The small height is what proves there is one bar.
    EXPECT_LE (separators.getHeight(), 4);
    // The bar is inset by a tenth of the entries' width on each side: 0.1 x 429.96 = 43.0 and 0.8
    // x 429.96 = 344.0.
    EXPECT_NEAR (separators.getX(), 43.0, 1.0);
    EXPECT_NEAR (separators.getWidth(), 344.0, 2.0);

    // Logo box: side 1.0 x row, height line 0.8 of it, left edge 1.2 x the entries' width.
    const auto bw = 429.96f, side = 191.5f;
    // Worked through: 899 - 429.96 - 191.5 = 277.54, times 0.72 gives a logo about 199.8 wide and,
    // by its aspect ratio, 74.0 high. Its corner is expected near (516, 153).
    const auto lw = (899.0f - bw - side) * 0.9f * 0.8f;
    const auto logo = areaOfColour (image, colourOfDrawing ("Ostrel_technology_logo_svg"));
    EXPECT_NEAR (logo.getX(), 1.2f * bw, 1.5f);
    EXPECT_NEAR (logo.getY(), 0.8f * side, 1.5f);
    EXPECT_NEAR (logo.getWidth(), lw, 2.0f);
    EXPECT_NEAR (logo.getHeight(), 0.37055838f * lw, 2.0f);

    // After "No cab" was chosen in the menu the logo is drawn faintly.
    menu.cabValue = tonedial::noCabinet;
    const auto faint = drawAlone (menu).getPixelAt (logo.getCentreX(), logo.getCentreY());
    // A tenth of the logo's colour over the menu background. The sample point comes from the
    // full-strength drawing above, because the faint logo could not be found by its own colour.
    const auto expected = juce::Colour (0xFF27282B).interpolatedWith (colourOfDrawing ("Ostrel_technology_logo_svg"), 0.1f);
    EXPECT_TRUE (closeColours (faint, expected, 3)) << faint.toString() << " " << expected.toString();
}

TEST (CabinetMenu, OnlyTheNoCabEntryHighlightsItsWholeWidth)
{
    Menu menu (3);
    menu.setBoundsFloat (0.0f, 0.0f, 899.0f, 383.0f);
    // The menu does not parent this entry, so the test gives it bounds itself before reading its
    // highlight.
    menu.noCabButton.setBoundsFloat (0.0f, 0.0f, 429.96f, 93.8f);
    for (auto* entry : { menu.cab1Button.get(), &menu.noCabButton })
    {
        const auto highlight = entry->highlightPath.getBounds();
        EXPECT_NEAR (highlight.getWidth(), entry == &menu.noCabButton ? 429.96f : 0.9f * 429.96f, 0.01f);
    }
}

TEST (CabinetDropDown, ItemsAreSizedAgainstTheEditor)
{
    Menu menu (3);
    CustomIrDropdownItem<TonedialColors> row ("CUSTOM IR");
    WendrelMicSelectorCombobox<TonedialColors> box ("IRs");
    int editorWidth = 0;
    // Captured by reference, so each case below changes the width that the box reports to the
    // wrappers.
    box.getParentWidth = [&editorWidth] { return editorWidth; };
    box.getNumCabs = [] { return 3; };

    struct Case
    {
        int editorWidth, width, menuHeight, noCabHeight, rowHeight;
    };
    // Scaling 899 by 486 / 2430 would give about 180, but the narrow editor still gets 300. The
    // heights follow the item width rather than the editor: 383 x 300 / 899 = 127.8, expected as
    // 127.
    for (const auto& c : { Case { 2430, 899, 383, 95, 65 }, Case { 486, 300, 127, 31, 21 } })
    {
        editorWidth = c.editorWidth;
        for (auto [content, height] : { std::pair<juce::Component*, int> { &menu, c.menuHeight }, { &menu.noCabButton, c.noCabHeight },
                                        { &row, c.rowHeight } })
        {
            Wrapper wrapper (*content, box, false, 0.1f, box.getParentWidth, box.getNumCabs);
            int w = 0, h = 0;
            wrapper.getIdealSize (w, h);
            EXPECT_EQ (w, c.width) << c.editorWidth;
            EXPECT_EQ (h, height) << c.editorWidth << " " << content->getName();
        }
    }
}

TEST (CabinetDropDown, AWrapperCentresItsContentAndTheRowPicksItsItem)
{
    Menu menu (3);
    CustomIrDropdownItem<TonedialColors> row ("CUSTOM IR");
    WendrelMicSelectorCombobox<TonedialColors> box ("IRs");
    {
        Wrapper wrapper (row, box, false, 0.1f, box.getParentWidth, box.getNumCabs);
        wrapper.setBounds (0, 0, 899, 65);
        EXPECT_EQ (row.getParentComponent(), &wrapper);
        // The half pixels come from the odd sizes: the whole-number centre of 899 x 65 is (449,
        // 32), and taking away 449.5 and 32.5 leaves -0.5 on both axes.
        EXPECT_EQ (placedRect (row, row), juce::Rectangle<float> (-0.5f, -0.5f, 899.0f, 65.0f));
        // A button moved off the left edge shows that sizing the wrapper also laid out the row's
        // own children.
        EXPECT_NE (row.previousButton.getX(), 0);

        // A newer item takes the row over with its callback; the older one leaves that callback alone.
        {
            Wrapper newer (row, box, false, 0.1f, box.getParentWidth, box.getNumCabs);
            EXPECT_EQ (row.getParentComponent(), &newer);
        }
    }
    EXPECT_EQ (row.getParentComponent(), nullptr);
    row.onCustomIrClicked(); // the last item is gone: nothing left to trigger

    // The content may go first.
    auto early = std::make_unique<CustomIrDropdownItem<TonedialColors>> ("CUSTOM IR");
    Wrapper wrapper (*early, box, false, 0.1f, box.getParentWidth, box.getNumCabs);
    // The wrapper refers to its content without owning it. Both resized() and the wrapper's
    // destructor at the end of the test run after the row is gone and must cope with that.
    early.reset();
    wrapper.resized();
}

TEST (CabinetDropDown, TheRowShortensLongNamesAndLeavesAfterAnArrowPressOnce)
{
    // 26 + 10 + 20 + 4 = 60 characters, the longest name tested that stays whole.
    const auto name60 = juce::String::repeatedString ("a", 26) + "0123456789" + juce::String::repeatedString ("z", 20) + ".wav";
    ASSERT_EQ (name60.length(), 60);
    EXPECT_EQ (tonedial::shortenedIrName (name60), name60);
    const auto name61 = "b" + name60;
    // One character more shortens the name to its first 9 characters, three dots and its last 9,
    // so 21 in all and with the extension kept.
    EXPECT_EQ (tonedial::shortenedIrName (name61), "baaaaaaaa...zzzzz.wav");
    EXPECT_EQ (tonedial::shortenedIrName (name61).length(), 21);

    CustomIrDropdownItem<TonedialColors> row ("CUSTOM IR");
    row.setBounds (0, 0, 300, 21);
    int leaves = 0, clicks = 0;
    row.onLeaveAfterPrevNext = [&leaves] { ++leaves; };
    row.onCustomIrClicked = [&clicks] { ++clicks; };
    // The handlers are called directly with a made-up event; its event component tells the row
    // which of its parts was pressed or left.
    const auto event = [] (juce::Component& c) {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {}, now, 1, false);
    };
    row.mouseExit (event (row.nextButton));
    EXPECT_EQ (leaves, 0) << "moving without a press";
    // The press arms the callback and the first exit uses it up, so the second exit, from the row
    // itself, adds nothing.
    row.mouseDown (event (row.nextButton));
    row.mouseExit (event (row.nextButton));
    row.mouseExit (event (row));
    EXPECT_EQ (leaves, 1);
    row.mouseDown (event (row.customIrButton));
    row.mouseDown (event (row));
    EXPECT_EQ (clicks, 1);
}

TEST (CabinetDropDown, FolderScanMatchesTheExtensionInAnyCaseAndStops)
{
    scratch::Folder temp;
    for (const auto* name : { "b.wav", "A.WAV", "c.wav", "y.Wav", "notes.txt", ".hidden.wav" })
        temp.folder.getChildFile (name).replaceWithText ("x");
    // A directory with a matching name must not be listed, while the hidden file is.
    temp.folder.getChildFile ("sub.wav").createDirectory();

    EXPECT_EQ (tonedial::listImpulseResponseFiles (temp.folder), juce::StringArray ({ ".hidden.wav", "A.WAV", "b.wav", "c.wav", "y.Wav" }));
    // Only the upper bound is asserted, not which names are returned when the scan stops early.
    EXPECT_LE (tonedial::listImpulseResponseFiles (temp.folder, 2).size(), 2) << "a huge folder is not read to its end";
    EXPECT_TRUE (tonedial::listImpulseResponseFiles (temp.folder.getChildFile ("missing")).isEmpty());
}

TEST (CabinetDropDown, TheFolderEntriesAndTheirIds)
{
    scratch::Folder temp;
    IrFolder folder (temp.folder, { "b.wav", "A.WAV", "c.wav", "y.Wav" });
    temp.folder.getChildFile ("notes.txt").replaceWithText ("x");

    ProcessorUnderTest plugin;
    // The path has to be set before the editor is built, since the selection is checked as it
    // stands right after construction.
    ASSERT_TRUE (plugin.processor->setCustomIRPath (folder["b.wav"].getFullPathName()));
    ProductFaceEditor editor (*plugin);

    EXPECT_EQ (editor.irFileNames, juce::StringArray ({ "A.WAV", "b.wav", "c.wav", "y.Wav" }));
    // Ids 1 to 3 belong to the cabinet menu, the custom row and "No cab"; files count from 4 in
    // list order, so b.wav at index 1 is 5.
    EXPECT_EQ (editor.getSubmenuIdForIR(), 5);
    EXPECT_EQ (editor.irComboBox.getSelectedId(), 5) << "the loaded custom file is selected at start";
    EXPECT_TRUE (editor.customIrItem.customIrButton.getToggleState());
    EXPECT_TRUE (editor.cabMenu.loadIrButton.getToggleState());

    const auto items = menuItems (*editor.irComboBox.getRootMenu());
    ASSERT_EQ (items.size(), 5u);
    EXPECT_EQ (items[0].id, 1);
    EXPECT_EQ (items[1].id, 2);
    EXPECT_EQ (items[2].text, temp.folder.getFileName());
    // Each string is the entry's id and name, with a star on the loaded file.
    EXPECT_EQ (items[2].subItems, juce::StringArray ({ "4 A.WAV", "5 b.wav*", "6 c.wav", "7 y.Wav" }));
    EXPECT_EQ (items[3].text, "SEPARATOR");
    EXPECT_EQ (items[4].id, 3);

    editor.irFileNames = { "a.wav", "x.wav" };
    // The loaded b.wav is missing from this list, and the result fits a not-found index of -1
    // added to 4. An empty list gives -1 instead.
    EXPECT_EQ (editor.getSubmenuIdForIR(), 3);
    editor.irFileNames.clear();
    EXPECT_EQ (editor.getSubmenuIdForIR(), -1);
}

TEST (CabinetDropDown, WithoutACustomFileOnlyTheMenuAndNoCab)
{
    ProcessorUnderTest plugin;
    ProductFaceEditor editor (*plugin);
    const auto items = menuItems (*editor.irComboBox.getRootMenu());
    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[0].id, 1);
    EXPECT_EQ (items[1].text, "SEPARATOR");
    // Ids are fixed rather than positions: "No cab" stays 3 although the row with id 2 is absent.
    EXPECT_EQ (items[2].id, 3);
    EXPECT_FALSE (editor.micSelectorLookAndFeel.isCustomIrActive());
    EXPECT_TRUE (editor.cabMenu.cab1Button->getToggleState());
}

TEST (CabinetDropDown, AVanishedFileLeavesTheRowDisabledAndNoFolder)
{
    scratch::Folder temp;
    IrFolder folder (temp.folder, { "a.wav", "b.wav" });
    ProcessorUnderTest plugin;
    ASSERT_TRUE (plugin.processor->setCustomIRPath (folder["a.wav"].getFullPathName()));
    // Deleted after the processor accepted it and before the editor exists, so the editor starts
    // with a path whose file is gone.
    folder["a.wav"].deleteFile();

    ProductFaceEditor editor (*plugin);
    EXPECT_FALSE (editor.customIrFileExists);
    EXPECT_FALSE (editor.customIrItem.isEnabled());
    EXPECT_EQ (editor.customIrItem.customIrButton.getButtonText(), "a.wav");
    const auto items = menuItems (*editor.irComboBox.getRootMenu());
    // The cabinet menu, the row, the separator and "No cab". The folder entry is left out even
    // though b.wav still exists there.
    ASSERT_EQ (items.size(), 4u);
    EXPECT_EQ (items[1].id, 2);
    EXPECT_EQ (items[2].text, "SEPARATOR");
}
