/*
 * Drives the editor's burger menu and what it opens, then checks what the player would see: row
 * order and geometry, the message popup, the settings and about windows, the gate popup and its
 * meter. A test builds a processor, then an editor on it, sets a size, calls a button's onClick
 * directly and reads back visibility, guiMode and bounds. A recording launcher takes the place of
 * the desktop opener, so pages and manuals end up as command lists. Triggered clicks and changes
 * made on other threads arrive through the message queue, so pumpMessages has to run before their
 * effects are read.
 */
#include <gtest/gtest.h>

#include <thread>

#include "EditorTestHelpers.h"
#include "modules/QV_core/editor/MakerLinks.h"
#include "modules/QV_core/platform/SafeOpener.h"
#include "modules/QV_core/settings/SettingsManager.h"

using namespace editortest;

namespace
{
/** Records what would have been handed to xdg-open, and launches nothing. */
struct RecordingLauncher
{
    // The callback captures this, so the object has to stay where it was built while the callback
    // is installed. A command is recorded before the answer is given, so an attempt that is told
    // it failed still adds an entry.
    RecordingLauncher()
    {
        QV_Core::SafeOpener::setLauncher ([this] (const juce::StringArray& command) {
            commands.push_back (command);
            return opens;
        });
    }
    // Clears the callback before the vector it writes to goes away: a destructor's body runs ahead
    // of the destruction of the members.
    ~RecordingLauncher() { QV_Core::SafeOpener::setLauncher ({}); }

    std::vector<juce::StringArray> commands;
    // The answer handed back to the opener. Setting it to false plays a desktop on which no
    // program could be started.
    bool opens = true;
};

// Labels in the order getButtons returns the rows, so a single comparison covers both which rows
// exist and how they are sorted.
std::vector<juce::String> rowTexts (QVBurgerDropDownMenu& menu)
{
    std::vector<juce::String> texts;
    for (auto* row : menu.getButtons())
        texts.push_back (row->label);
    return texts;
}

} // namespace

//==============================================================================
TEST (BurgerMenu, RowsOrderAndHeightFollowTheGateSetting)
{
    // The gate flag goes into the editor's options and decides whether a "Gate" row exists. The
    // geometry below is computed from the number of expected rows, so a new row needs its label
    // here and nothing else.
    struct Case
    {
        bool gate;
        std::vector<juce::String> rows;
    };
    for (const auto& c : { Case { true, { "Settings", "Gate", "User Manual", "About", "See Our Products" } },
                           Case { false, { "Settings", "User Manual", "About", "See Our Products" } } })
    {
        ProcessorUnderTest plugin (false);
        TestEditor editor (*plugin.processor, { c.gate });
        editor.setSize (1215, 870);
        // Stops here if the editor did not take the size, because the expected numbers below are
        // worked out from 1215 x 870.
        ASSERT_EQ (editor.getWidth(), 1215);
        editor.showBurgerDropDownMenu();

        auto& menu = editor.burgerMenu;
        EXPECT_EQ (rowTexts (menu), c.rows);
        const auto n = (float) c.rows.size();
        // The width follows the editor's height: 0.34336 x 870 is 298.72. The menu's height
        // follows that width with one row's worth to spare, so five rows give 6 x 0.17 x 298.72 =
        // 304.70 and four give 253.91.
        const float menuWidth = 0.34336f * 870.0f;
        EXPECT_NEAR (menu.floatBounds.getWidth(), menuWidth, 0.01f);
        EXPECT_NEAR (menu.floatBounds.getHeight(), (n + 1.0f) * 0.17f * menuWidth, 0.01f);
        // A component sits on whole pixels and floatBounds holds the exact rectangle inside it, so
        // the two are added to get a position in the editor. The top is expected at 43.5, and the
        // right edge 8.7 (0.01 x 870) from the editor's side.
        EXPECT_NEAR ((float) menu.getY() + menu.floatBounds.getY(), 0.05f * 870.0f, 0.01f);
        EXPECT_NEAR ((float) menu.getX() + menu.floatBounds.getRight(), 1215.0f - 8.7f, 0.01f);

        // Rows share the body between the margins; only the outer rows round their outer corners.
        const auto rows = menu.getButtons();
        // The margins take 4 % of the height. With five rows that leaves 292.51, or 58.50 a row;
        // with four it leaves 243.75, or 60.94 a row.
        const float inner = menu.floatBounds.getHeight() * 0.96f;
        for (size_t i = 0; i < rows.size(); ++i)
        {
            EXPECT_NEAR (rows[i]->floatBounds.getHeight(), inner / n, 0.01f);
            EXPECT_EQ (rows[i]->roundTopCorners, i == 0);
            EXPECT_EQ (rows[i]->roundBottomCorners, i + 1 == rows.size());
            // Compared by address, so the icon is tied to the product row itself and not to its
            // position, which shifts when the gate row is absent.
            EXPECT_EQ (rows[i]->showIcon, rows[i] == &menu.seeOurProductsButton);
        }
        EXPECT_TRUE (menu.seeOurProductsButton.icon.isValid());
    }
}

// At 486 x 348 the width rule gives 0.34336 x 348 = 119.49, and the menu is expected at 180
// instead. The bottom edge still comes from the unclamped width: 17.4 + 6 x 0.17 x 119.49 =
// 139.28. The extra height therefore grows upwards, and the top ends above its usual 17.4.
TEST (BurgerMenu, TheSmallestEditorClampsTheWidthAndKeepsTheBottomEdge)
{
    ProcessorUnderTest plugin (false);
    TestEditor editor (*plugin.processor);
    editor.setSize (486, 348);
    // Both the clamp and the expected bottom edge depend on this height, so a different one would
    // make the numbers below meaningless.
    ASSERT_EQ (editor.getHeight(), 348);
    editor.showBurgerDropDownMenu();

    const auto& menu = editor.burgerMenu;
    const float unclamped = 0.34336f * 348.0f;
    EXPECT_NEAR (menu.floatBounds.getWidth(), 180.0f, 0.01f);
    const float bottom = (float) menu.getY() + menu.floatBounds.getBottom();
    EXPECT_NEAR (bottom, 0.05f * 348.0f + 6.0f * 0.17f * unclamped, 0.01f);
    EXPECT_LT ((float) menu.getY() + menu.floatBounds.getY(), 0.05f * 348.0f);
}

// Title and help text of the settings row depend on the wrapper, filled in the standalone and
// empty in a plugin, while the other rows carry the same texts in both. The menu is read without
// being opened, so the texts have to be in place once the editor is constructed.
TEST (BurgerMenu, AccessibleTextsLeaveThePluginsSettingsEntryBare)
{
    for (const bool standalone : { false, true })
    {
        ProcessorUnderTest host (standalone);
        TestEditor editor (*host.processor);
        auto& menu = editor.burgerMenu;
        EXPECT_EQ (menu.settingsButton.getTitle(), standalone ? "Settings" : "");
        EXPECT_EQ (menu.settingsButton.getHelpText(), standalone ? "Adjust general audio settings" : "");
        EXPECT_EQ (menu.gateButton.getTitle(), "Gate Settings");
        EXPECT_EQ (menu.aboutButton.getHelpText(), "Genereal plugin information");
        EXPECT_EQ (menu.userManualButton.getDescription(), "Open user manual");
        EXPECT_EQ (menu.seeOurProductsButton.getTitle(), "See our products");
        EXPECT_TRUE (menu.settingsButton.getName().isEmpty());
    }
}

//==============================================================================
namespace
{
// What the editor says in its message popup, or nothing when the popup is closed.
struct MenuMessage
{
    // Both are empty when the popup is closed, so a default MenuMessage compares equal to "nothing
    // is said".
    juce::String message, detail;
    bool operator== (const MenuMessage& other) const { return message == other.message && detail == other.detail; }
};

// Lets a failed comparison print the two texts. It sits in the same namespace as MenuMessage
// because gtest finds it by argument-dependent lookup.
std::ostream& operator<< (std::ostream& out, const MenuMessage& m)
{
    return out << "\"" << m.message << "\" / \"" << m.detail << "\"";
}

// Checks visibility first: the labels may still hold the text of an earlier message after the
// popup has closed, and that must not count as being said now.
MenuMessage menuMessageOf (TestEditor& editor)
{
    if (! editor.menuMessagePopup.isVisible())
        return {};
    return { editor.menuMessagePopup.messageLabel.getText(), editor.menuMessagePopup.detailLabel.getText() };
}

// OK closes the message, the veil goes with it, and nothing else is left open.
void closeMenuMessage (TestEditor& editor)
{
    // triggerClick posts the click to the message queue, unlike the direct onClick calls
    // elsewhere, so the popup closes only once messages are pumped.
    editor.menuMessagePopup.okButton.triggerClick();
    pumpMessages();
    EXPECT_FALSE (editor.menuMessagePopup.isVisible());
    EXPECT_FALSE (editor.veil.isVisible());
    EXPECT_EQ (editor.guiMode, 0);
}
} // namespace

// "See Our Products" opens the product page, or says in a line why it cannot: a build without the maker's
// address, or an address the opener refuses. It did nothing and said nothing. The news counts as seen either way.
TEST (MenuActions, TheProductPageOpensOrSaysWhyNotAndMarksTheNewsSeen)
{
    // Removes what an earlier test or run may have stored, so that the 1 expected below can only
    // come from this click.
    SettingsManager::getInstance()->removeSetting ("last_store_version_checked");
    ProcessorUnderTest plugin (false);
    TestEditor editor (*plugin.processor);
    editor.setSize (972, 696);
    std::vector<bool> dots;
    // Collects the calls in order, which makes the number of times the dots were switched off
    // checkable as well as their last state.
    editor.websiteNewsManager->setNotificationDotsVisible = [&dots] (bool visible) { dots.push_back (visible); };
    RecordingLauncher launcher;

    // Built without a website: nothing opens, the message says so, the news still counts as seen (1 before any fetch).
    editor.websiteAddress = {};
    editor.showBurgerDropDownMenu();
    editor.burgerMenu.seeOurProductsButton.onClick();
    EXPECT_FALSE (editor.burgerMenu.isVisible());
    EXPECT_TRUE (launcher.commands.empty());
    // The outer parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma inside them would split the macro's arguments.
    EXPECT_EQ (menuMessageOf (editor), (MenuMessage { MenuTexts::noProductPage, MenuTexts::noProductPageWhy }));
    EXPECT_TRUE (editor.veil.isVisible());
    EXPECT_EQ (editor.guiMode, TessikEditorBase::menuMessageOpen);
    EXPECT_EQ (dots, std::vector<bool> { false });
    EXPECT_EQ (SettingsManager::getInstance()->getIntSettingFor ("last_store_version_checked"), 1);
    closeMenuMessage (editor);

    editor.websiteAddress = "https://example.com/products";
    // Plays a fetch that found version 8. The click is then expected to store 8, where the earlier
    // click, made without any fetch, stored 1.
    editor.websiteNewsManager->storeVersion = 8;
    editor.burgerMenu.seeOurProductsButton.onClick();
    // The tracking query is appended to the configured address with a question mark, so the
    // address itself is given without one.
    const juce::String page ("https://example.com/products?utm_source=App&utm_medium=menu&utm_campaign=seeOurProducts&utm_id=TonedialRZT450Gnarler");
    ASSERT_EQ (launcher.commands.size(), 1u);
    // Program and address are separate elements of the command, and the address has to arrive as
    // one piece with its query whole.
    EXPECT_EQ (launcher.commands[0], juce::StringArray (juce::String ("xdg-open"), page));
    EXPECT_EQ (menuMessageOf (editor), MenuMessage {}) << "the page opened: nothing to say";
    EXPECT_EQ (dots, (std::vector<bool> { false, false }));
    EXPECT_EQ (SettingsManager::getInstance()->getIntSettingFor ("last_store_version_checked"), 8);

    // No browser could be started.
    launcher.opens = false;
    editor.burgerMenu.seeOurProductsButton.onClick();
    // The count goes from 1 to 2 although nothing opened, because the launcher records the attempt
    // before refusing it. The message carries the full page address, query included, so the player
    // can still use it.
    EXPECT_EQ (launcher.commands.size(), 2u);
    EXPECT_EQ (menuMessageOf (editor), (MenuMessage { MenuTexts::productPageNotOpened, page }));
    closeMenuMessage (editor);

    // A website that is not a web address is refused by the opener, and the message says which address.
    launcher.opens = true;
    editor.websiteAddress = "file:///etc";
    editor.burgerMenu.seeOurProductsButton.onClick();
    // Still 2: this address is turned down before the launcher is asked, whereas the failed start
    // above did reach it. Both cases show the same message line.
    EXPECT_EQ (launcher.commands.size(), 2u);
    EXPECT_EQ (menuMessageOf (editor).message, MenuTexts::productPageNotOpened);
    EXPECT_TRUE (menuMessageOf (editor).detail.startsWith ("file:///etc?utm_source=App"));
    closeMenuMessage (editor);
}

// "User Manual" opens the installed PDF, or says that none is installed and where it is looked for. It did
// nothing and said nothing.
TEST (MenuActions, TheManualOpensWhenInstalledAndOtherwiseSaysWhereItIsLookedFor)
{
    ProcessorUnderTest plugin (false);
    TestEditor editor (*plugin.processor);
    editor.setSize (972, 696);
    RecordingLauncher launcher;

    const auto manual = SettingsManager::getUserManualFile();
    // The manual's place is the one the application itself uses, so a file left there would turn
    // the first half of the test into the "installed" case.
    manual.deleteFile();
    editor.showBurgerDropDownMenu();
    editor.burgerMenu.userManualButton.onClick();
    EXPECT_FALSE (editor.burgerMenu.isVisible());
    EXPECT_TRUE (launcher.commands.empty());
    // The detail line is the full path, so the player can see where a manual would have to be put.
    EXPECT_EQ (menuMessageOf (editor), (MenuMessage { MenuTexts::noManual, manual.getFullPathName() }));
    EXPECT_EQ (editor.guiMode, TessikEditorBase::menuMessageOpen);
    EXPECT_TRUE (editor.veil.isVisible());

    // A click on the veil closes the message too.
    editor.onVeilClicked();
    EXPECT_FALSE (editor.menuMessagePopup.isVisible());
    EXPECT_FALSE (editor.veil.isVisible());
    EXPECT_EQ (editor.guiMode, 0);

    // The folder may not exist yet, and replaceWithText needs it. The content is a bare header,
    // enough for a check that the file exists, since no viewer is started here.
    ASSERT_TRUE (manual.getParentDirectory().createDirectory());
    ASSERT_TRUE (manual.replaceWithText ("%PDF-1.4"));
    editor.burgerMenu.userManualButton.onClick();
    ASSERT_EQ (launcher.commands.size(), 1u);
    EXPECT_EQ (launcher.commands[0], juce::StringArray (juce::String ("xdg-open"), manual.getFullPathName()));
    // The manual is expected beside the settings file, so moving one without the other fails here.
    EXPECT_EQ (manual.getParentDirectory(), SettingsManager::getDefaultSettingsFile().getParentDirectory());
    EXPECT_EQ (menuMessageOf (editor), MenuMessage {}) << "the manual opened: nothing to say";

    // Installed, but no viewer could be started.
    launcher.opens = false;
    editor.burgerMenu.userManualButton.onClick();
    EXPECT_EQ (menuMessageOf (editor), (MenuMessage { MenuTexts::manualNotOpened, manual.getFullPathName() }));
    closeMenuMessage (editor);
    // Leaves no manual behind, as other tests count on the "not installed" message.
    manual.deleteFile();
}

// The message with the manual's path, at the smallest, the app's and the largest window: the line and the
// path whole, in letters at least 8 pixels high, above the OK button. Written as
// build/menu_message_<width>.png.
TEST (MenuActions, TheMessageAndItsPathReadAtEverySize)
{
    ProcessorUnderTest plugin (false);
    TestEditor editor (*plugin.processor);
    RecordingLauncher launcher;
    const auto manual = SettingsManager::getUserManualFile();
    // A missing manual is the way to get a message whose detail is a long path, which is the text
    // most likely not to fit.
    manual.deleteFile();

    for (const int width : { 486, 972, 2430 })
    {
        // Multiplied before dividing, since 58 / 81 alone is 0 in whole numbers. The three widths
        // are multiples of 81, so the heights come out exact: 348, 696 and 1740.
        editor.setSize (width, width * 58 / 81);
        editor.burgerMenu.userManualButton.onClick();
        auto& popup = editor.menuMessagePopup;
        ASSERT_TRUE (popup.isVisible());

        const auto detailFont = popup.detailLabel.getFont();
        EXPECT_GE (detailFont.getHeight(), 8.0f) << width;
        // The path fits the detail's lines whole: no ellipsis.
        juce::GlyphArrangement laidOut;
        // Lays the text out again with the label's own font and size. The last argument forbids
        // squeezing the letters, and the line count is how many whole lines fit the label's
        // height, so a path that does not fit would come out shortened.
        laidOut.addFittedText (detailFont, popup.detailLabel.getText(), 0.0f, 0.0f, (float) popup.detailLabel.getWidth(),
                               (float) popup.detailLabel.getHeight(), juce::Justification::centred,
                               (int) ((float) popup.detailLabel.getHeight() / detailFont.getHeight()), 1.0f);
        juce::String shown;
        for (const auto& glyph : laidOut)
            shown << juce::String::charToString (glyph.getCharacter());
        // Spaces are dropped on both sides because line breaking may swallow one. A shortened path
        // would still differ, by its dots and its missing characters.
        EXPECT_EQ (shown.removeCharacters (" "), manual.getFullPathName().removeCharacters (" ")) << width;
        EXPECT_LE (popup.detailLabel.getBottom(), popup.okButton.getY()) << width;
        EXPECT_GE (popup.messageLabel.getFont().getHeight(), 8.0f) << width;

        writeSnapshot (editor, "menu_message_" + juce::String (width) + ".png");
        // The popup has to be closed before the next size, so that the next click lays it out
        // afresh instead of finding it open.
        popup.okButton.triggerClick();
        pumpMessages();
    }
}

// The same row leads to two windows: the standalone shows its audio settings (guiMode 2), a plugin
// its preferences (guiMode 4). Checking the whole of guiMode, and not one bit, also shows that the
// menu leaves no bit of its own set.
TEST (MenuActions, SettingsOpensTheWindowOfTheWrapper)
{
    for (const bool standalone : { false, true })
    {
        ProcessorUnderTest host (standalone);
        TestEditor editor (*host.processor);
        editor.setSize (972, 696);
        editor.showBurgerDropDownMenu();
        editor.burgerMenu.settingsButton.onClick();
        EXPECT_FALSE (editor.burgerMenu.isVisible());
        EXPECT_EQ (editor.standaloneSettingsWindow.isVisible(), standalone);
        EXPECT_EQ (editor.preferencesWindow.isVisible(), ! standalone);
        EXPECT_EQ (editor.guiMode, standalone ? 2 : 4);
    }
}

// A host may change the channel count from a thread of its own, while components may be touched on
// the message thread only. The page therefore has to stay as it was after the host's thread has
// ended, and follow when messages are pumped.
TEST (MenuActions, AChannelChangeFromTheHostsThreadRefreshesThePageOnTheMessageThread)
{
    ProcessorUnderTest plugin (false);
    TestEditor editor (*plugin.processor);
    editor.setSize (972, 696);
    editor.openPreferencesWindow();
    auto& page = editor.preferencesWindow.preferencesComponent->settingsComponent;
    // Sets a known starting value, so that the check after join can tell "not refreshed yet" from
    // "refreshed".
    page.setIsStereoAvailable (false);

    // A ValueTree reports a property only when its value changes, so the number written has to
    // differ from the one it holds. The number itself is not what the page is compared with: the
    // last line asks the processor for its real channel count.
    std::thread host ([&] { plugin.processor->guiState.setProperty (TessikProcessorBase::numInputChannelsId, 7, nullptr); });
    host.join();
    EXPECT_FALSE (page.isStereoAvailable); // nothing ran on the host's thread
    pumpMessages();
    EXPECT_EQ (page.isStereoAvailable, plugin.processor->getTotalNumInputChannels() >= 2);
}

// Writes the open menu with the notification dot switched on by hand, then samples one pixel of
// the body, at mid width and half way down the settings row.
TEST (MenuActions, SnapshotOfTheOpenMenu)
{
    ProcessorUnderTest plugin (false);
    TestEditor editor (*plugin.processor);
    editor.setSize (1215, 870);
    editor.showBurgerDropDownMenu();
    editor.burgerMenu.seeOurProductsButton.showNotificationDot = true;
    writeSnapshot (editor.burgerMenu, "burger_menu.png");

    // The body is the menu's dark grey; the separator between rows is lighter.
    const auto image = editor.burgerMenu.createComponentSnapshot (editor.burgerMenu.getLocalBounds());
    const int x = image.getWidth() / 2;
    const int rowHeight = editor.burgerMenu.settingsButton.getHeight();
    EXPECT_EQ (image.getPixelAt (x, editor.burgerMenu.settingsButton.getY() + rowHeight / 2).getRed(), 0x27);
}

//==============================================================================
TEST (AboutWindow, VersionLineTakesTheCpuMakersWord)
{
    // The first word of the processor's name goes into the bracket, cut before an "(R)" mark. A
    // name that begins with the mark leaves an empty word, which is why that line keeps a space
    // right after its bracket.
    struct Case
    {
        const char* cpu;
        const char* line;
    };
    for (const auto& c : { Case { "Intel(R) Core(TM) i7", "1.0.204 (Intel x64), Linux" },
                           Case { "(R) something", "1.0.204 ( x64), Linux" },
                           Case { "AMD Ryzen 7 5800X", "1.0.204 (AMD x64), Linux" },
                           Case { "Cortex", "1.0.204 (Cortex x64), Linux" } })
        EXPECT_EQ (QVAboutWindow::makeVersionLine (c.cpu, "Linux"), c.line) << c.cpu;
}

// Checks the texts, then the placement relative to the window's height, then the link without and
// with a website, and ends with a picture of the window over the veil.
TEST (AboutWindow, TextsLinkAndLayout)
{
    ProcessorUnderTest plugin (false);
    TestEditor editor (*plugin.processor);
    editor.setSize (1215, 870);
    RecordingLauncher launcher;
    auto& about = editor.aboutWindow;

    // The bytes are marked as UTF-8 explicitly, because a juce::String built from a plain char
    // pointer expects ASCII.
    EXPECT_EQ (about.noticeLabel.getText(), juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 ")) + qv::MakerLinks::buildYear() + " Tessik Audio");
    EXPECT_TRUE (about.trademarkLabel.getText().startsWith ("VST is a trademark of Steinberg"));
    EXPECT_TRUE (about.versionLabel.getText().contains (juce::SystemStats::getOperatingSystemName()));

    editor.burgerMenu.aboutButton.onClick();
    // Read after the click, since opening the window is what lays it out. Font size and the link's
    // position are fractions of this height and not of the editor's.
    const float h = about.floatBounds.getHeight();
    EXPECT_NEAR (about.versionLabel.getFont().getHeight(), 0.049f * h, 0.01f);
    EXPECT_NEAR ((float) about.linkButton.getY() + about.linkButton.floatBounds.getCentreY(), about.floatBounds.getY() + 0.74f * h, 0.01f);

    // Without a website the link opens nothing; with one it opens its own campaign, and the window stays.
    about.linkButton.onClick();
    EXPECT_TRUE (launcher.commands.empty());
    about.websiteAddress = "https://example.com";
    about.linkButton.onClick();
    ASSERT_EQ (launcher.commands.size(), 1u);
    // Element 0 is the program, element 1 the address. The campaign differs from the one the menu
    // row sends, so visits from the two places can be told apart.
    EXPECT_EQ (launcher.commands[0][1], "https://example.com?utm_source=App&utm_medium=licensing&utm_campaign=about&utm_id=TonedialRZT450Gnarler");
    EXPECT_TRUE (about.isVisible());

    about.titleLabel.setText ("Tonedial - RZT 450 Gnarler", juce::dontSendNotification);
    about.linkButton.text = "example.com";
    // The order matters: the veil first, then the window, or the veil would be drawn over the
    // window in the picture.
    editor.veil.toFront (false);
    about.toFront (false);
    writeSnapshot (editor, "about_window.png");
}

//==============================================================================
namespace
{
// Members are built in the order they are declared, so the processor comes before its editor and
// both before the references into them. Moving a reference up would bind it to something not yet
// constructed.
struct GatePopup : testing::Test
{
    ProcessorUnderTest plugin { false };
    TestEditor editor { *plugin.processor };
    QVGateSettingsComponent& gate = *editor.gateSettingsWindow.gateSettingsComponent;
    juce::RangedAudioParameter& enable = *plugin.processor->parameters.getParameter ("Gate-Enable");
    juce::RangedAudioParameter& threshold = *plugin.processor->parameters.getParameter ("Gate-Threshold");

    void SetUp() override { editor.setSize (1215, 870); }
};
} // namespace

// Follows one change in both directions: the parameter moves the tick boxes without a click being
// reported, and a tick box moves the parameter. The threshold slider, its label and the meter
// follow the switch either way.
TEST_F (GatePopup, AutomationSwitchingTheGateOffTicksOffQuietlyAndGreysTheThreshold)
{
    enable.setValueNotifyingHost (1.0f);
    // The popup's controls learn of the parameter through the message queue, so without this the
    // gate might still look switched off when the window opens.
    pumpMessages();
    editor.burgerMenu.gateButton.onClick();
    ASSERT_TRUE (gate.onTickBox.getToggleState());
    EXPECT_TRUE (gate.thresholdSlider.isEnabled());
    EXPECT_TRUE (gate.levelMeter.isActive);

    int offClicks = 0;
    // Counts clicks on "Off". A tick made by automation must not look like one by the player, so
    // the count has to stay at 0 while the box itself becomes ticked.
    gate.offTickBox.onClick = [&offClicks] { ++offClicks; };
    std::thread automation ([this] { enable.setValueNotifyingHost (0.0f); });
    automation.join();
    pumpMessages();

    EXPECT_FALSE (gate.onTickBox.getToggleState());
    EXPECT_TRUE (gate.offTickBox.getToggleState());
    EXPECT_EQ (offClicks, 0);
    EXPECT_FALSE (gate.thresholdSlider.isEnabled());
    EXPECT_FALSE (gate.levelMeter.isActive);
    EXPECT_EQ (gate.thresholdLabel.findColour (juce::Label::textColourId), juce::Colour (0xFF646464));
    EXPECT_EQ (enable.getValue(), 0.0f);

    // Ticking "On" again reaches the parameter through the attachment.
    gate.onTickBox.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (enable.getValue(), 1.0f);
    EXPECT_FALSE (gate.offTickBox.getToggleState());
    EXPECT_EQ (gate.thresholdLabel.findColour (juce::Label::textColourId), juce::Colour (0xFFC8C8C8));
}

// Moves the threshold away from its default, clicks the dot and expects the default back, then
// checks when and where the dot's tooltip appears.
TEST_F (GatePopup, TheResetDotRestoresTheDefaultThreshold)
{
    enable.setValueNotifyingHost (1.0f);
    editor.burgerMenu.gateButton.onClick();
    threshold.setValueNotifyingHost (0.9f);
    pumpMessages();
    // If 0.9 happened to be the default, the reset would have nothing to do and the test would
    // prove nothing.
    ASSERT_NE (threshold.getValue(), threshold.getDefaultValue());

    gate.resetButton.onClick();
    pumpMessages();
    // These are normalised values from 0 to 1, compared with a small tolerance because a
    // conversion to the parameter's own range and back may cost the last digits.
    EXPECT_NEAR (threshold.getValue(), threshold.getDefaultValue(), 1.0e-6f);

    // The tooltip shows only while the mouse is over the dot.
    EXPECT_FALSE (gate.resetTooltip.isVisible());
    // The event is made by hand because no real pointer moves in the test. The call goes straight
    // to mouseEnter, which is where the tooltip is shown.
    gate.resetButton.mouseEnter (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                   &gate.resetButton, &gate.resetButton, juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_TRUE (gate.resetTooltip.isVisible());
    // The tooltip has to end left of the dot's centre, so it does not cover the place being
    // pointed at.
    EXPECT_LT (gate.resetTooltip.getRight(), gate.resetButton.getX() + gate.resetButton.getWidth() / 2);
}

// The expected fractions fit 0.96 x (1 + dB / 60), cut off at 0. Level 1 is 0 dB and gives 0.96;
// 0.1 is -20 dB and gives 0.96 x 40 / 60 = 0.64; 0.001 is -60 dB and gives 0. Anything quieter
// stays at 0, and so does level 0, whose decibel value would be minus infinity.
TEST (GateMeter, TheBarFillsTheTrackByTheLevelInDecibels)
{
    struct Case
    {
        float level, fraction;
    };
    for (const auto& c : { Case { 1.0f, 0.96f }, Case { 1.0e-3f, 0.0f }, Case { 1.0e-4f, 0.0f }, Case { 0.0f, 0.0f }, Case { 0.1f, 0.64f } })
        EXPECT_NEAR (qv::meterFraction (c.level), c.fraction, 1.0e-5f) << c.level;

    // Drawn: the dark bar covers the light track up to 0.96 of it at level 1.
    QVGateLevelMeter meter (true);
    meter.setBounds (0, 0, 500, 20);
    meter.setBoundsFloat (0.0f, 0.0f, 500.0f, 20.0f);
    meter.meterLevel = 1.0f;
    const auto image = meter.createComponentSnapshot (meter.getLocalBounds());
    // The track is 500 - 20 - 26 = 454 pixels long, and at level 1 the bar reaches 0.96 x 454 =
    // 435.8. The sample at 227 therefore lies on the bar and the one at 449 on the bare track.
    const float track = 500.0f - 0.04f * 500.0f - 1.3f * 0.04f * 500.0f;
    EXPECT_EQ (image.getPixelAt ((int) (0.5f * track), 10).getRed(), 0x37);
    EXPECT_EQ (image.getPixelAt ((int) (0.99f * track), 10).getRed(), 0xA9);
    // A switched-off meter is expected in another shade at the very point where the bar was
    // sampled, although its level is still 1.
    meter.isActive = false;
    const auto idle = meter.createComponentSnapshot (meter.getLocalBounds());
    EXPECT_EQ (idle.getPixelAt ((int) (0.5f * track), 10).getRed(), 0x2A);
}

TEST_F (GatePopup, Snapshot)
{
    enable.setValueNotifyingHost (1.0f);
    pumpMessages();
    editor.burgerMenu.gateButton.onClick();
    // A level of 0.1 fills the bar to 0.64, so the picture shows both the bar and the empty track.
    gate.levelMeter.meterLevel = 0.1f;
    editor.veil.toFront (false);
    editor.gateSettingsWindow.toFront (false);
    writeSnapshot (editor.gateSettingsWindow, "gate_popup.png");
}
