/*
 * Checks the settings page, QVSettingsComponent, without a window around it: which sections and
 * rows its two constructor flags and later calls produce, how heights and columns are measured,
 * and which clicks reach the owner's callbacks or the settings store. Each test builds its own
 * page, but the store is one shared instance, so a value written by one test can still be there
 * for the next unless it is reset first. Clicks go through settingstest::click, which runs the
 * message loop, so their effect can be checked on the following line.
 */
#include "SettingsPageTestSupport.h"

#include "modules/QV_core/processor/QVIdentifiers.h"

using namespace settingstest;

// The first flag brings the Recording section and the second the DSP quality row; Input mode and
// Show values come from calls made afterwards. A section exists only while it has a row.
TEST (SettingsSections, FollowTheBuildFlagsAndTheStereoInput)
{
    {
        QVSettingsComponent plugin (false, true);
        EXPECT_EQ (sectionTitles (plugin), juce::StringArray ("Audio"));
        EXPECT_EQ (rowTitles (*plugin.getAudioSection()), juce::StringArray ("DSP quality:"));
        plugin.addShowValuePopupsSettingsOption();
        EXPECT_EQ (sectionTitles (plugin), juce::StringArray ("Audio", "Preferences"));
        EXPECT_EQ (plugin.getRecordingSection(), nullptr);
    }
    {
        QVSettingsComponent standalone (true, true);
        standalone.addShowValuePopupsSettingsOption();
        standalone.setIsStereoAvailable (true);
        // The repeated call must not add a second Input mode row, as the two-entry list below
        // shows.
        standalone.setIsStereoAvailable (true);
        // Recording is there from the constructor and Preferences is added afterwards, yet
        // Preferences comes first: the order of the sections does not follow the order of the
        // calls.
        EXPECT_EQ (sectionTitles (standalone), juce::StringArray ("Audio", "Preferences", "Recording"));
        EXPECT_EQ (rowTitles (*standalone.getAudioSection()), juce::StringArray ("DSP quality:", "Input mode:"));
        EXPECT_EQ (rowTitles (*standalone.getRecordingSection()), juce::StringArray ("Format:", "Save to:"));
        EXPECT_EQ (rowTitles (*standalone.getSettingsSection()), juce::StringArray ("Show values:"));
        standalone.addShowValuePopupsSettingsOption();
        EXPECT_EQ (standalone.getSettingsSection()->getNumRows(), 1);
    }
    {
        QVSettingsComponent neither (false, false);
        EXPECT_TRUE (neither.sections.isEmpty());
        neither.setIsStereoAvailable (true);
        EXPECT_EQ (rowTitles (*neither.getAudioSection()), juce::StringArray ("Input mode:"));
        // Input mode was the section's single row, so taking it away removes Audio altogether and
        // getAudioSection returns null again.
        neither.setIsStereoAvailable (false);
        EXPECT_EQ (neither.getAudioSection(), nullptr);
        // Without a section the refreshes have nothing to show and do nothing.
        neither.refreshMonoStereoButtons (true);
        neither.setLastQualityState (true);
    }
}

TEST (SettingsLayout, SectionHeightsAndTheTitleColumn)
{
    QVSettingsComponent page (true, true);
    page.addShowValuePopupsSettingsOption();
    page.setIsStereoAvailable (true);
    page.setBoundsFloat (0.0f, 0.0f, 1000.0f, 900.0f);

    // (50 x 2 + 18 + 70) x 0.95 at W = 1000, then one row each without the factor.
    const auto& sections = page.sections;
    EXPECT_NEAR (sections[0]->floatBounds.getHeight(), 178.6f, 1e-3f);
    EXPECT_NEAR (sections[0]->getY(), 25, 1);
    EXPECT_NEAR (sections[1]->floatBounds.getHeight(), 50.0f + 88.0f, 1e-3f);
    // Recording has two rows, Format and Save to, so 2 x 50 + 88 = 188; Preferences above has one,
    // 50 + 88 = 138.
    EXPECT_NEAR (sections[2]->floatBounds.getHeight(), 100.0f + 88.0f, 1e-3f);

    // "DSP quality:" and "Show values:" have as many characters; the first one found sizes the column.
    const juce::SharedResourcePointer<QVFonts> fonts;
    const auto font = (*fonts)[2].withHeight (30.0f);
    EXPECT_EQ (page.getLongestTitle(), "DSP quality:");
    // Guards the loop below: if both titles were equally wide, a column sized from the wrong one
    // would go unnoticed.
    EXPECT_NE (font.getStringWidthFloat ("DSP quality:"), font.getStringWidthFloat ("Show values:"));
    for (auto* section : sections)
    {
        EXPECT_FLOAT_EQ (section->titleWidth, font.getStringWidthFloat ("DSP quality:") + 5.0f);
        for (auto* row : section->settings)
            EXPECT_NEAR (row->titleLabel.floatBounds.getWidth(), section->titleWidth, 1e-3f) << row->getTitle();
    }

    // The first choices line up in one column wide enough for the widest of them ("High" has as many
    // characters as "Mono" and ".WAV" but is narrower); "Normal (low CPU)" is a second choice and does not count.
    EXPECT_EQ (page.getLongestOnText(), "High");
    // getLongestOnText counts characters and stays with the first text that has four, while the
    // column needs the largest drawn width, so the two can name different texts.
    const auto widestChoice = juce::jmax (font.getStringWidthFloat ("Mono"), font.getStringWidthFloat (".WAV"), font.getStringWidthFloat ("On"));
    EXPECT_GT (widestChoice, font.getStringWidthFloat ("High"));
    for (auto* section : sections)
        for (auto* row : section->settings)
            EXPECT_FLOAT_EQ (row->choiceWidth, widestChoice + 5.0f);
    const auto* quality = page.findToggleRow ("Audio", "DSP quality:");
    const auto* mode = page.findToggleRow ("Audio", "Input mode:");
    // The first choices of these rows differ in width, so equal x positions mean the second boxes
    // are placed from the shared column and not from each row's own text.
    EXPECT_EQ (quality->secondTickBox.getX(), mode->secondTickBox.getX());
}

TEST (SettingsRows, ReportTheChoiceOnceAndRefreshesWriteNothing)
{
    QVSettingsComponent page (true, true);
    page.addShowValuePopupsSettingsOption();
    page.setIsStereoAvailable (true);

    std::vector<bool> monoCalls, qualityCalls;
    page.setMonoStatus = [&] (bool mono) { monoCalls.push_back (mono); };
    page.setUltraQualityStatus = [&] (bool high) { qualityCalls.push_back (high); };

    // Taken after the page is built, because adding the Show values row can itself write the store
    // on a first run.
    const auto before = storedText();
    // The owner's state comes in through these two calls and only moves the ticks. If they called
    // back as well, the owner would get its own state returned as a user's choice.
    page.refreshMonoStereoButtons (true);
    page.setLastQualityState (false);
    EXPECT_TRUE (monoCalls.empty());
    EXPECT_TRUE (qualityCalls.empty());
    EXPECT_EQ (storedText(), before);

    auto& mode = *page.findToggleRow ("Audio", "Input mode:");
    EXPECT_TRUE (mode.firstTickBox.getToggleState());
    EXPECT_FALSE (mode.secondTickBox.getToggleState());

    click (mode.secondTickBox); // "Stereo" while "Mono" is ticked
    EXPECT_EQ (monoCalls, std::vector<bool> { false });
    EXPECT_TRUE (mode.secondTickBox.getToggleState());
    EXPECT_FALSE (mode.firstTickBox.getToggleState());
    click (mode.secondTickBox); // the ticked "Stereo" again
    EXPECT_EQ (monoCalls, std::vector<bool> { false });
    // The first click changes the choice and the second repeats it; both report true, so a
    // setMonoStatus handler has to accept a value it already has.
    click (mode.firstTickBox);
    click (mode.firstTickBox); // the ticked "Mono" reports again
    EXPECT_EQ (monoCalls, (std::vector<bool> { false, true, true }));

    page.setLastQualityState (true);
    EXPECT_TRUE (page.isHighQualityTicked());
    // High was ticked without a call, so the single false recorded below comes from this click on
    // the second box.
    click (page.findToggleRow ("Audio", "DSP quality:")->secondTickBox);
    EXPECT_EQ (qualityCalls, std::vector<bool> { false });
    EXPECT_FALSE (page.isHighQualityTicked());
    EXPECT_EQ (storedText(), before) << "mono and quality belong to the processor, not the store";
}

TEST (SettingsRows, ValuePopupsAndFormatWriteTheStore)
{
    // With the key removed the page sees a first run, and with the other one false Format starts
    // on .WAV. Without these lines the result could depend on what was left in the store.
    store().removeSetting (VALUE_POPUPS_OFF);
    store().setBoolSetting (REC_OGG_FORMAT, false);

    QVSettingsComponent page (true, true);
    std::vector<bool> shown;
    // Set before the row is added, because the first-run report is made inside
    // addShowValuePopupsSettingsOption and would be missed afterwards.
    page.setValuePopupsStatus = [&] (bool show) { shown.push_back (show); };
    page.addShowValuePopupsSettingsOption();

    // A first run stores "show" and starts on "On", telling the owner.
    EXPECT_TRUE (store().settingExists (VALUE_POPUPS_OFF));
    EXPECT_FALSE (store().getBoolSettingFor (VALUE_POPUPS_OFF));
    EXPECT_EQ (shown, std::vector<bool> { true });

    auto& values = *page.findToggleRow ("Preferences", "Show values:");
    EXPECT_EQ (values.firstChoiceLabel.getText(), "On");
    EXPECT_EQ (values.secondChoiceLabel.getText(), "Off");
    click (values.secondTickBox);
    // The stored key means off while the callback's argument means show, so they are opposites:
    // Off stores true and reports false.
    EXPECT_TRUE (store().getBoolSettingFor (VALUE_POPUPS_OFF));
    EXPECT_EQ (shown, (std::vector<bool> { true, false }));

    auto& format = *page.findToggleRow ("Recording", "Format:");
    EXPECT_TRUE (format.firstTickBox.getToggleState()) << ".WAV";
    click (format.secondTickBox);
    EXPECT_TRUE (store().getBoolSettingFor (REC_OGG_FORMAT));
    click (format.firstTickBox);
    EXPECT_FALSE (store().getBoolSettingFor (REC_OGG_FORMAT));

    // A later page starts from what is stored: "Off" ticked without telling anybody, ".OGG" ticked.
    click (format.secondTickBox);
    // The store now holds true for both keys, and this page takes its ticks from there, not from
    // the first page, which is still alive.
    QVSettingsComponent next (true, true);
    std::vector<bool> nextShown;
    next.setValuePopupsStatus = [&] (bool show) { nextShown.push_back (show); };
    next.addShowValuePopupsSettingsOption();
    EXPECT_TRUE (next.findToggleRow ("Preferences", "Show values:")->secondTickBox.getToggleState());
    EXPECT_TRUE (nextShown.empty());
    EXPECT_TRUE (next.findToggleRow ("Recording", "Format:")->secondTickBox.getToggleState());
    EXPECT_TRUE (store().getBoolSettingFor (VALUE_POPUPS_OFF));
}

TEST (SettingsRows, TickBoxesCarryTheirAccessibilityTexts)
{
    QVSettingsComponent page (true, true);
    // The Input mode row exists only after this call, and the last check looks it up.
    page.setIsStereoAvailable (true);
    const auto* quality = page.findToggleRow ("Audio", "DSP quality:");
    EXPECT_EQ (quality->firstTickBox.getName(), "High");
    EXPECT_EQ (quality->secondTickBox.getDescription(), "Normal Quality");
    const auto* format = page.findToggleRow ("Recording", "Format:");
    EXPECT_EQ (format->firstTickBox.getHelpText(), "Save recordings in wav format");
    EXPECT_EQ (format->secondTickBox.getName(), "ogg");
    EXPECT_EQ (page.findToggleRow ("Audio", "Input mode:")->secondTickBox.getName(), "Stereo");
}
