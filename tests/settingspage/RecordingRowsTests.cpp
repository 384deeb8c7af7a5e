#include "SettingsPageTestSupport.h"

#include "modules/QV_core/editor/RecordingSettingsRows.h"
#include "modules/QV_core/practice/RecordingManager.h"
#include "modules/QV_core/processor/QVIdentifiers.h"
#include "ui/UiTestHelpers.h"

using namespace settingstest;

namespace
{
QVLocationSelectorComponent& folderRow (QVSettingsComponent& page)
{
    return *dynamic_cast<QVLocationSelectorComponent*> (page.getRecordingSection()->findSetting ("Save to:"));
}
} // namespace

TEST (RecordingFolderRow, FirstRunCreatesAndStoresTheDefaultFolder)
{
    const auto folder = RecordingManager::getDefaultRecordingFolder();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    ASSERT_TRUE (folder.isAChildOf (home)) << "never the real home: " << home.getFullPathName();
    EXPECT_EQ (folder.getFileName(), "_Riff ideas");
    EXPECT_EQ (folder.getParentDirectory().getFileName(), "Tessik Audio");

    folder.getParentDirectory().deleteRecursively();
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
    store().setStringSetting (REC_FOLDER_DIR, "/media/Riffs");
    {
        QVSettingsComponent page (true, true);
        EXPECT_EQ (store().getStringSettingFor (REC_FOLDER_DIR), "/media/Riffs");
        EXPECT_EQ (folderRow (page).directoryLabel.getText(), "/media/Riffs");
    }
}

TEST (RecordingFolderRow, AChosenFolderIsStoredAsChosenAndShownUpperCased)
{
    QVSettingsComponent page (true, true);
    auto& row = folderRow (page);
    const auto chosen = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("My Riffs");

    const auto before = storedText();
    row.folderChosen (juce::URL()); // cancelled
    EXPECT_EQ (storedText(), before);
    EXPECT_EQ (row.directoryLabel.getText(), store().getStringSettingFor (REC_FOLDER_DIR));

    row.folderChosen (juce::URL (chosen));
    EXPECT_EQ (store().getStringSettingFor (REC_FOLDER_DIR), chosen.getFullPathName());
    EXPECT_EQ (row.directoryLabel.getText(), chosen.getFullPathName().toUpperCase());

    // The recording manager saves into what the row stored.
    RecordingManager manager;
    manager.readSettingsFrom (store());
    EXPECT_EQ (manager.getRecordingFolder(), chosen);
}

TEST (RecordingFormatRow, TheHintFollowsTheRowHeightAndTheIcon)
{
    QVSettingsComponent page (true, true);
    page.setBoundsFloat (0.0f, 0.0f, 1000.0f, 900.0f);
    auto& format = *dynamic_cast<QVFormatToggleSettingsComponent*> (page.getRecordingSection()->findSetting ("Format:"));
    format.setBoundsFloat (0.0f, 300.0f, 880.0f, 45.0f);

    EXPECT_FLOAT_EQ (format.infoIcon.floatBounds.getWidth(), 22.5f);
    EXPECT_FLOAT_EQ (format.infoIcon.floatBounds.getHeight(), 22.5f);
    EXPECT_NEAR ((float) format.infoIcon.getX() + format.infoIcon.floatBounds.getRight(), (float) format.secondChoiceLabel.getRight(), 1e-3f)
        << "over the end of the label's box";

    auto& hint = format.hintLabel;
    EXPECT_EQ (hint.getParentComponent(), &page);
    EXPECT_NEAR (hint.floatBounds.getWidth(), 380.7f, 1e-3f);
    EXPECT_NEAR (hint.floatBounds.getHeight(), 74.025f, 1e-3f);
    EXPECT_NEAR (hint.getFont().getHeight(), 20.0925f, 1e-3f);
    const auto rowOnPage = format.getScreenPosition() - page.getScreenPosition();
    EXPECT_EQ (hint.getX(), rowOnPage.x + format.infoIcon.getRight());
    EXPECT_NEAR ((float) hint.getY(), (float) rowOnPage.y + 22.5f - 0.8f * 74.025f, 1.0f);

    EXPECT_FALSE (hint.isVisible());
    bool clicksSelf = true, clicksChildren = true;
    hint.getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf || clicksChildren);
    const auto at = juce::Point<float> (5.0f, 5.0f);
    format.infoIcon.mouseEnter (uitest::mouseEventOn (format.infoIcon, at, {}, at));
    EXPECT_TRUE (hint.isVisible());
    EXPECT_NE (page.getComponentAt (hint.getBounds().getCentre()), &hint) << "clicks go through the hint";
    format.infoIcon.mouseExit (uitest::mouseEventOn (format.infoIcon, at, {}, at));
    EXPECT_FALSE (hint.isVisible());
}
