/*
 * Checks the two recording rows of the settings page: the folder row, which stores and shows where
 * recordings go, and the format row with its hint. Page and tests meet in store(): constructing a
 * page or choosing a folder writes REC_FOLDER_DIR there, and the tests read it back beside the
 * row's label. A RecordingManager reading the same store then confirms that recordings would go to
 * that folder. One test replaces PATH to make JUCE draw its own chooser and works that window as a
 * user would.
 */
#include "SettingsPageTestSupport.h"

#include "modules/QV_core/editor/RecordingSettingsRows.h"
#include "modules/QV_core/practice/RecordingManager.h"
#include "modules/QV_core/processor/QVIdentifiers.h"
#include "common/ScratchSpace.h"
#include "ui/UiTestHelpers.h"

#include <cstdlib>
#include "common/WaitFor.h"
#include "common/Screen.h"

using namespace settingstest;

namespace
{
// Finds the row by its caption, so the page must have a "Save to:" row of this type. The reference
// is good for as long as the page lives.
QVLocationSelectorComponent& folderRow (QVSettingsComponent& page)
{
    return *dynamic_cast<QVLocationSelectorComponent*> (page.getRecordingSection()->findSetting ("Save to:"));
}

// Searches depth first, testing each child before what lies inside it; the parent itself is not
// tested. Without a matches function the first component of the type is taken, and null means that
// there is none.
template <typename ComponentType>
ComponentType* findInside (juce::Component& parent, std::function<bool (ComponentType&)> matches = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<ComponentType*> (child); found != nullptr && (! matches || matches (*found)))
            return found;
        if (auto* deeper = findInside<ComponentType> (*child, matches))
            return deeper;
    }
    return nullptr;
}

// Looks through the top-level windows alone, so a chooser embedded in another component is not
// found. The test also uses the null result to see that the window has closed.
juce::FileChooserDialogBox* openChooserWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
            return box;
    return nullptr;
}
} // namespace

TEST (RecordingFolderRow, FirstRunCreatesAndStoresTheDefaultFolder)
{
    const auto folder = RecordingManager::getDefaultRecordingFolder();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // An ASSERT because the folder's parent is deleted next: if the default does not lie under the
    // home directory, the test ends before anything is removed.
    ASSERT_TRUE (folder.isAChildOf (home)) << "never the real home: " << home.getFullPathName();
    EXPECT_EQ (folder.getFileName(), "_Riff ideas");
    EXPECT_EQ (folder.getParentDirectory().getFileName(), "Tessik Audio");

    folder.getParentDirectory().deleteRecursively();
    // With both the folder and the key gone, the next page meets the state of a first run.
    store().removeSetting (REC_FOLDER_DIR);

    {
        QVSettingsComponent page (true, true);
        EXPECT_TRUE (folder.isDirectory());
        EXPECT_EQ (store().getStringSettingFor (REC_FOLDER_DIR), folder.getFullPathName());
        EXPECT_EQ (folderRow (page).directoryLabel.getText(), folder.getFullPathName()) << "shown as stored";
    }

    // An emptied value is replaced at the next construction; a stored folder is kept and shown as stored.
    store().setStringSetting (REC_FOLDER_DIR, "");
    {
        QVSettingsComponent page (true, true);
        EXPECT_EQ (store().getStringSettingFor (REC_FOLDER_DIR), folder.getFullPathName());
    }
    // Nothing here creates this folder, so the stored text has to be kept as it is and not
    // replaced by the default.
    store().setStringSetting (REC_FOLDER_DIR, "/media/Riffs");
    {
        QVSettingsComponent page (true, true);
        EXPECT_EQ (store().getStringSettingFor (REC_FOLDER_DIR), "/media/Riffs");
        EXPECT_EQ (folderRow (page).directoryLabel.getText(), "/media/Riffs");
    }
}

TEST (RecordingFolderRow, AChosenFolderIsStoredAndShownAsChosen)
{
    QVSettingsComponent page (true, true);
    auto& row = folderRow (page);
    const auto chosen = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("My Riffs");

    // An empty URL stands for a cancelled dialog. The whole stored text is compared, so no other
    // setting may change either.
    const auto before = storedText();
    row.folderChosen (juce::URL()); // cancelled
    EXPECT_EQ (storedText(), before);
    EXPECT_EQ (row.directoryLabel.getText(), store().getStringSettingFor (REC_FOLDER_DIR));

    // The space in "My Riffs" is escaped in the URL, so the row has to turn it back into a file
    // path before storing it.
    row.folderChosen (juce::URL (chosen));
    EXPECT_EQ (store().getStringSettingFor (REC_FOLDER_DIR), chosen.getFullPathName());
    // Mixed case on purpose: a label in capitals would name another folder on a case-sensitive file system.
    EXPECT_EQ (row.directoryLabel.getText(), chosen.getFullPathName());

    // The recording manager saves into what the row stored.
    RecordingManager manager;
    manager.readSettingsFrom (store());
    EXPECT_EQ (manager.getRecordingFolder(), chosen);
}

// Debian's default desktop has neither zenity nor kdialog, so JUCE draws a chooser of its own. It is a window
// of its own (not a strip inside the row), of a size to use, and the folder picked in it is stored as it is
// named, a space at its end included.
TEST (RecordingFolderRow, WithoutANativeDialogTheChooserIsAWindowInWhichAFolderIsPicked)
{
    TESSIK_SKIP_WITHOUT_SCREEN();
    // A PATH on which JUCE's question ("which zenity", "which kdialog") finds neither.
    scratch::Folder bin ("path-");
    // JUCE runs "which" through PATH as well, so the otherwise empty folder needs a link to it for
    // the question to be answered at all.
    ASSERT_TRUE (juce::File ("/usr/bin/which").createSymbolicLink (bin.folder.getChildFile ("which"), true));
    setenv ("PATH", bin.folder.getFullPathName().toRawUTF8(), 1);
    // With a native dialog the click below would start another program and there would be no JUCE
    // window to examine, so the test stops here.
    ASSERT_FALSE (juce::FileChooser::isPlatformDialogAvailable()) << "zenity or kdialog is still found";

    scratch::Folder takes ("takes-");
    const auto target = takes.folder.getChildFile ("Riff takes ");
    ASSERT_TRUE (target.createDirectory().wasOk());

    // The settings page in a window of the size the editor gives it.
    QVSettingsComponent page (true, true);
    page.setBoundsFloat (0.0f, 0.0f, 1000.0f, 900.0f);
    // Puts the page on the desktop as a window, so that it is showing when its button is clicked.
    page.addToDesktop (0);
    page.setVisible (true);
    auto& row = folderRow (page);

    click (row.pickerButton);
    auto* chooser = openChooserWindow();
    ASSERT_NE (chooser, nullptr) << "the chooser is no window of its own";
    EXPECT_EQ (chooser->getParentComponent(), nullptr);
    EXPECT_TRUE (chooser->isVisible());
    EXPECT_TRUE (chooser->isCurrentlyModal());
    EXPECT_GE (chooser->getWidth(), 500);
    EXPECT_GE (chooser->getHeight(), 400);
    // userArea leaves out taskbars and panels, so the chooser must fit into the part of the screen
    // that is free.
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_TRUE (screen.contains (chooser->getScreenBounds())) << chooser->getScreenBounds().toString();

    // The player goes into the folder and chooses it.
    auto* browser = findInside<juce::FileBrowserComponent> (*chooser);
    ASSERT_NE (browser, nullptr);
    // Going into the folder is enough: with nothing selected inside it, the folder being shown is
    // the one that gets chosen.
    browser->setRoot (target);
    // Lets pending messages run, so the browser has caught up with its new root before the picture
    // and the click.
    testwait::pumpAndDrain (200);
    uitest::keepPicture (chooser->createComponentSnapshot (chooser->getLocalBounds()), "recording_folder_chooser");

    // Found by the browser's own action verb, so the test does not depend on how JUCE words the
    // button.
    auto* choose = findInside<juce::TextButton> (*chooser, [browser] (juce::TextButton& b) { return b.getButtonText() == browser->getActionVerb(); });
    ASSERT_NE (choose, nullptr) << "no " << browser->getActionVerb() << " button";
    click (*choose);
    // The result comes back through the message loop, so the window and the store are checked
    // after it has run.
    testwait::pumpAndDrain (100);

    EXPECT_EQ (openChooserWindow(), nullptr) << "the chooser closes";
    EXPECT_EQ (store().getStringSettingFor (REC_FOLDER_DIR), target.getFullPathName());
    EXPECT_EQ (row.directoryLabel.getText(), target.getFullPathName());

    RecordingManager manager;
    manager.readSettingsFrom (store());
    EXPECT_EQ (manager.getRecordingFolder(), target) << "saved into the folder picked, its name as it is";
    page.removeFromDesktop();
}

TEST (RecordingFormatRow, TheHintFollowsTheRowHeightAndTheIcon)
{
    QVSettingsComponent page (true, true);
    page.setBoundsFloat (0.0f, 0.0f, 1000.0f, 900.0f);
    auto& format = *dynamic_cast<QVFormatToggleSettingsComponent*> (page.getRecordingSection()->findSetting ("Format:"));
    // The sizes below follow from this row height of 45: the icon is half of it, 22.5 each way.
    format.setBoundsFloat (0.0f, 300.0f, 880.0f, 45.0f);

    EXPECT_FLOAT_EQ (format.infoIcon.floatBounds.getWidth(), 22.5f);
    EXPECT_FLOAT_EQ (format.infoIcon.floatBounds.getHeight(), 22.5f);
    // The icon's whole-pixel position plus its fractional right edge must meet the right edge of
    // the label.
    EXPECT_NEAR ((float) format.infoIcon.getX() + format.infoIcon.floatBounds.getRight(), (float) format.secondChoiceLabel.getRight(), 1e-3f)
        << "over the end of the label's box";

    auto& hint = format.hintLabel;
    // The hint belongs to the page and not to the row, because JUCE clips children to their parent
    // and the hint is about 74 high on a row of 45.
    EXPECT_EQ (hint.getParentComponent(), &page);
    // All three sizes scale with the row: 45 x 8.46 = 380.7 wide, 45 x 1.645 = 74.025 high, and a
    // font of 45 x 0.4465 = 20.0925.
    EXPECT_NEAR (hint.floatBounds.getWidth(), 380.7f, 1e-3f);
    EXPECT_NEAR (hint.floatBounds.getHeight(), 74.025f, 1e-3f);
    EXPECT_NEAR (hint.getFont().getHeight(), 20.0925f, 1e-3f);
    // The row is not placed directly on the page, so the screen positions of both give its offset
    // in the page's coordinates.
    const auto rowOnPage = format.getScreenPosition() - page.getScreenPosition();
    EXPECT_EQ (hint.getX(), rowOnPage.x + format.infoIcon.getRight());
    // Four fifths of the hint lie above the row's middle: 22.5 - 59.22 puts its top about 36.7
    // above the row's. The tolerance of 1 allows for the whole-pixel position.
    EXPECT_NEAR ((float) hint.getY(), (float) rowOnPage.y + 22.5f - 0.8f * 74.025f, 1.0f);

    EXPECT_FALSE (hint.isVisible());
    // Both start as true so that the check fails unless the call really sets them to false.
    bool clicksSelf = true, clicksChildren = true;
    hint.getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf || clicksChildren);
    const auto at = juce::Point<float> (5.0f, 5.0f);
    format.infoIcon.mouseEnter (uitest::mouseEventOn (format.infoIcon, at, {}, at));
    EXPECT_TRUE (hint.isVisible());
    // The hint is visible at this point and its bounds are in the page's coordinates, so it would
    // be the component found at its centre if it took clicks.
    EXPECT_NE (page.getComponentAt (hint.getBounds().getCentre()), &hint) << "clicks go through the hint";
    format.infoIcon.mouseExit (uitest::mouseEventOn (format.infoIcon, at, {}, at));
    EXPECT_FALSE (hint.isVisible());
}
