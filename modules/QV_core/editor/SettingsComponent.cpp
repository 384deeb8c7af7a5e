/*
 * Builds the settings page out of tick boxes, rows and sections, and carries the user's choices to
 * the program. The page owns its sections and a section owns its rows; both are looked up by
 * title, so a title also serves as a key. Layout runs from the top down: the page measures the
 * texts, hands column widths and sizes to sections and rows, then sets the bounds. A click on a
 * two-way row ends in refreshState, which calls the row's handler and stores a setting if the row
 * has a key. Processor state comes in through showChoice, which runs no handler.
 */
#include "SettingsComponent.h"

#include "modules/QV_core/editor/RecordingSettingsRows.h"
#include "modules/QV_core/processor/QVIdentifiers.h"
#include "modules/QV_core/settings/SettingsManager.h"

//==============================================================================
void QVSettingsTickToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto area = localFloatBounds;
    const auto radius = 0.05f * area.getHeight();
    g.setColour ((*colours)[11]);

    if (getToggleState())
    {
        g.fillRoundedRectangle (area, radius);
        return;
    }

    // A stroke is centred on its path, so the box shrinks by half the line width to keep the
    // outline inside: a box 20 high gets a 1.4 line, inset by 0.7.
    const auto t = 0.07f * area.getHeight();
    g.drawRoundedRectangle (area.reduced (t / 2.0f), radius, t);
}

//==============================================================================
QVBaseSettingsComponent::QVBaseSettingsComponent (const juce::String& title)
{
    // At scale 1 a title too long for its column is cut short rather than squeezed.
    titleLabel.setMinimumHorizontalScale (1.0f);
    titleLabel.setText (title, juce::dontSendNotification);
    setTitle (title);
    addAndMakeVisible (titleLabel);
}

void QVBaseSettingsComponent::resized()
{
    const auto area = localFloatBounds;
    // The text height follows the row's width, not its height: a row 880 wide gets a label 26.4
    // high, starting 13.2 above the middle. titleWidth must be set before this runs.
    titleLabel.setBoundsFloat (area.getX(), area.getY() + area.getHeight() / 2.0f - 0.015f * area.getWidth(), titleWidth,
                               0.03f * area.getWidth());
    titleLabel.setFont ((*fonts)[2].withHeight (titleLabel.floatBounds.getHeight()));
}

//==============================================================================
QVToggleSettingComponent::QVToggleSettingComponent (const juce::String& title, const juce::String& key, int radioGroupId)
    : QVBaseSettingsComponent (title), settingKey (key)
{
    addAndMakeVisible (firstChoiceLabel);
    addAndMakeVisible (secondChoiceLabel);
    addAndMakeVisible (firstTickBox);
    addAndMakeVisible (secondTickBox);
    firstTickBox.setRadioGroupId (radioGroupId);
    secondTickBox.setRadioGroupId (radioGroupId);
    // With this handler on both boxes, one click would run it twice: once for the box ticked and
    // once for the box cleared.
    firstTickBox.onClick = [this] { refreshState(); };
}

void QVToggleSettingComponent::resized()
{
    QVBaseSettingsComponent::resized();

    const auto area = localFloatBounds;
    const auto w = area.getWidth(), h = area.getHeight(), x0 = area.getX(), mid = area.getY() + h / 2.0f;
    const auto u = 0.03f * w, gap = 0.015f * w, box = 0.85f * u;
    const auto font = (*fonts)[2];

    firstTickBox.setBoundsFloat (x0 + titleWidth + gap, mid - box / 2.0f, box, box);
    firstChoiceLabel.setBoundsFloat ((float) firstTickBox.getRight() + gap, mid - u / 2.0f, choiceWidth, u);
    firstChoiceLabel.setFont (font.withHeight (firstChoiceLabel.floatBounds.getHeight()));
    secondTickBox.setBoundsFloat ((float) firstChoiceLabel.getRight() + 2.0f * gap, mid - box / 2.0f, box, box);
    // Measured with the font at full row height but drawn at the smaller u, so the text has room
    // to spare: in a row 880 by 45 it is measured at 45 and drawn at 26.4.
    secondChoiceLabel.setBoundsFloat ((float) secondTickBox.getRight() + gap, mid - u / 2.0f,
                                      font.withHeight (h).getStringWidthFloat (secondChoiceLabel.getText()), u);
    secondChoiceLabel.setFont (font.withHeight (secondChoiceLabel.floatBounds.getHeight()));
}

void QVToggleSettingComponent::setButtonLabels (const juce::String& first, const juce::String& second)
{
    firstChoiceLabel.setText (first, juce::dontSendNotification);
    secondChoiceLabel.setText (second, juce::dontSendNotification);
}

void QVToggleSettingComponent::setButtonTexts (const AccessibleTexts& first, const AccessibleTexts& second)
{
    // The boxes carry no text of their own, the visible labels being separate components, so
    // assistive tools get their wording from here.
    for (auto [box, texts] : { std::pair { &firstTickBox, &first }, std::pair { &secondTickBox, &second } })
    {
        box->setName (texts->name);
        box->setDescription (texts->description);
        box->setHelpText (texts->helpText);
    }
}

void QVToggleSettingComponent::showChoice (bool firstTicked)
{
    // Both boxes are set because clearing one member of a radio group does not tick another.
    firstTickBox.setToggleState (firstTicked, juce::dontSendNotification);
    secondTickBox.setToggleState (! firstTicked, juce::dontSendNotification);
}

void QVToggleSettingComponent::refreshState()
{
    const auto on = firstTickBox.getToggleState();
    // A click on the second box reaches here after the radio group cleared the first one.
    if (! on)
        secondTickBox.setToggleState (true, juce::dontSendNotification);

    // Runs before the setting is written, so a handler that reads the row's key still finds the
    // old value.
    if (onChoiceChanged)
        onChoiceChanged (on);

    // The comparison flips the value for inverted rows: "On" in the "Show values:" row gives true
    // != true, so false is stored under VALUE_POPUPS_OFF; "Off" stores true.
    if (settingKey.isNotEmpty())
        SettingsManager::getInstance()->setBoolSetting (settingKey, on != invertStoredValue);
}

//==============================================================================
QVSettingsSectionComponent::QVSettingsSectionComponent (const juce::String& titleText)
    : FloatPrecisionComponent (titleText), title (titleText)
{
    // The page's findSection compares this label's text, while sorting and layout use the title
    // field, so the two must stay equal.
    headerLabel.setText (titleText, juce::dontSendNotification);
    setTitle (titleText);
    addAndMakeVisible (headerLabel);
}

QVBaseSettingsComponent* QVSettingsSectionComponent::findSetting (const juce::String& rowTitle) const
{
    for (auto* row : settings)
        if (row->getTitle() == rowTitle)
            return row;
    return nullptr;
}

void QVSettingsSectionComponent::removeSetting (const juce::String& rowTitle)
{
    // Removing the row also deletes it, so pointers to it from findSetting or addSetting become
    // invalid. An unknown title changes nothing.
    if (auto* row = findSetting (rowTitle))
        settings.removeObject (row);
}

namespace
{
// The text with the most characters, the first of equals winning: characters, not pixels, are what
// the page has always compared.
template <typename Items, typename TextOf>
juce::String longestText (const Items& items, TextOf textOf)
{
    // Only a strictly longer text replaces the current one: "High" followed by "Mono" leaves
    // "High". An empty list gives an empty string.
    juce::String longest;
    for (auto* item : items)
        if (const auto text = textOf (*item); text.length() > longest.length())
            longest = text;
    return longest;
}
} // namespace

juce::String QVSettingsSectionComponent::getLongestTitle() const
{
    return longestText (settings, [] (const QVBaseSettingsComponent& row) { return row.getTitle(); });
}

juce::String QVSettingsSectionComponent::getLongestOnText() const
{
    return longestText (settings, [] (const QVBaseSettingsComponent& row) { return row.getOnText(); });
}

float QVSettingsSectionComponent::getSecondLabelX() const
{
    // The position is relative to the format row; it fits the folder row too because resized gives
    // both the same left edge. Without a format row the result is 0.
    if (auto* format = dynamic_cast<QVToggleSettingComponent*> (findSetting ("Format:")))
        return (float) format->secondTickBox.getX();
    return 0.0f;
}

void QVSettingsSectionComponent::paint (juce::Graphics& g)
{
    const auto area = localFloatBounds;
    if (area.getHeight() <= 0.0f)
        return;

    g.setColour ((*colours)[8]);
    g.fillRoundedRectangle (area.getX() + sideInset, area.getY() + topInset, area.getWidth() - 2.0f * sideInset,
                            area.getHeight() - topInset, 0.002f * area.getWidth());
}

void QVSettingsSectionComponent::resized()
{
    const auto area = localFloatBounds;
    const auto w = area.getWidth();

    // The header sits above the panel: on a page 1000 wide it runs from 29 to 59, and the panel
    // starts at topInset, 70.
    headerLabel.setBoundsFloat (area.getX() + sideInset, area.getY() + topInset - rowUnit - 0.011f * w, 6.0f * rowUnit, rowUnit);
    headerLabel.setFont ((*fonts)[2].withHeight (headerLabel.floatBounds.getHeight()));

    auto y = area.getY() + rowUnit / 3.0f + topInset;
    for (auto* row : settings)
    {
        // The row's own resized reads these widths, so they are set before its bounds. The folder
        // row also needs the format row to have been placed earlier in this loop.
        row->titleWidth = titleWidth;
        if (auto* folderRow = dynamic_cast<QVLocationSelectorComponent*> (row))
            folderRow->secondLabelX = getSecondLabelX();
        row->setBoundsFloat (area.getX() + sideInset, y, w - 2.0f * sideInset, 1.5f * rowUnit);
        y += row->floatBounds.getHeight() + 5.0f;
    }
}

//==============================================================================
QVSettingsComponent::QVSettingsComponent (bool recordingSection, bool dspQuality)
    : FloatPrecisionComponent ("SettingsComponent"), showRecordingSection (recordingSection), showDspQuality (dspQuality)
{
    setLookAndFeel (&settingsLookAndFeel);

    // isStereoAvailable is still false here, so "Input mode:" appears only after
    // setIsStereoAvailable (true), and without DSP quality there is no "Audio" section yet.
    updateSection ("Audio", isStereoAvailable || showDspQuality);
    if (isStereoAvailable)
        addStereoOption();
    else
        removeStereoOption();

    // The title is passed twice, once for the duplicate check and once for the row itself, and
    // both must match. The empty key means the row stores nothing; neither box is ticked until
    // setLastQualityState.
    if (showDspQuality)
        if (auto* row = getAudioSection()->addSetting<QVToggleSettingComponent> ("DSP quality:", "DSP quality:", juce::String(), 123))
        {
            row->setButtonLabels ("High", "Normal (low CPU)");
            // Reads the member at each click, so a function assigned after construction is the one
            // called.
            row->onChoiceChanged = [this] (bool high) { setUltraQualityStatus (high); };
            row->setButtonTexts (names->highQuality, names->normalQuality);
        }

    if (showRecordingSection)
        addRecordingRows();
}

QVSettingsComponent::~QVSettingsComponent()
{
    // The look-and-feel is a member and is destroyed before the Component base, which must not
    // keep pointing at it.
    setLookAndFeel (nullptr);
}

void QVSettingsComponent::addRecordingRows()
{
    updateSection ("Recording", true);
    auto* recording = getRecordingSection();

    if (auto* row = recording->addSetting<QVFormatToggleSettingsComponent> ("Format:", this, "Format:", juce::String(), 124))
    {
        row->setButtonLabels (".WAV", ".OGG");
        row->onChoiceChanged = [] (bool wav) { SettingsManager::getInstance()->setBoolSetting (REC_OGG_FORMAT, ! wav); };
        row->setButtonTexts (names->wavFormat, names->oggFormat);
        row->showChoice (! SettingsManager::getInstance()->getBoolSettingFor (REC_OGG_FORMAT));
    }

    // Added after "Format:" because the section lays rows out in this order and the folder row
    // takes its column from the format row.
    recording->addSetting<QVLocationSelectorComponent> ("Save to:", "Save to:");
}

QVSettingsSectionComponent* QVSettingsComponent::findSection (const juce::String& title) const
{
    for (auto* section : sections)
        if (section->headerLabel.getText() == title)
            return section;
    return nullptr;
}

QVToggleSettingComponent* QVSettingsComponent::findToggleRow (const juce::String& section, const juce::String& rowTitle) const
{
    // The cast also gives null for a row of another kind, such as "Save to:".
    if (auto* s = findSection (section))
        return dynamic_cast<QVToggleSettingComponent*> (s->findSetting (rowTitle));
    return nullptr;
}

bool QVSettingsComponent::isHighQualityTicked() const
{
    const auto* row = findToggleRow ("Audio", "DSP quality:");
    return row != nullptr && row->firstTickBox.getToggleState();
}

void QVSettingsComponent::updateSection (const juce::String& title, bool shouldShow)
{
    // Calling this again with the same arguments changes nothing. Hiding a section deletes its
    // rows with it. Positions are not updated here; that takes a later resized.
    auto* section = findSection (title);
    if (section == nullptr && shouldShow)
        addAndMakeVisible (sections.add (new QVSettingsSectionComponent (title)));
    else if (section != nullptr && ! shouldShow)
        sections.removeObject (section);

    // "Recording" last, the others in natural order of their titles.
    std::sort (sections.begin(), sections.end(), [] (const auto* a, const auto* b) {
        const auto& ta = a->getTitleText();
        const auto& tb = b->getTitleText();
        // Two equal titles must compare false both ways, as std::sort requires, hence the second
        // test. "Preferences" against "Recording" gives true, the reverse false.
        if (ta == "Recording" || tb == "Recording")
            return tb == "Recording" && ta != "Recording";
        return ta.compareNatural (tb, true) < 0;
    });
}

void QVSettingsComponent::addStereoOption()
{
    auto* audio = getAudioSection();
    if (audio == nullptr)
        return;

    // A row already there makes addSetting return null, so it keeps its handler and its ticks.
    if (auto* row = audio->addSetting<QVToggleSettingComponent> ("Input mode:", "Input mode:", juce::String(), 121))
    {
        row->setButtonLabels ("Mono", "Stereo");
        row->onChoiceChanged = [this] (bool mono) { setMonoStatus (mono); };
        row->setButtonTexts (names->monoMode, names->stereoMode);
    }
}

void QVSettingsComponent::removeStereoOption()
{
    if (auto* audio = getAudioSection())
        audio->removeSetting ("Input mode:");
}

void QVSettingsComponent::setIsStereoAvailable (bool isAvailable)
{
    // The section must exist before the row can be added, and the page's own bounds do not change,
    // so the layout is run by hand at the end.
    isStereoAvailable = isAvailable;
    updateSection ("Audio", isAvailable || showDspQuality);
    if (isAvailable)
        addStereoOption();
    else
        removeStereoOption();
    resized();
}

void QVSettingsComponent::refreshMonoStereoButtons (bool isMono)
{
    // Without the row the state is dropped, so this has to follow setIsStereoAvailable (true); a
    // new row has neither box ticked.
    if (auto* row = findToggleRow ("Audio", "Input mode:"))
        row->showChoice (isMono);
}

void QVSettingsComponent::setLastQualityState (bool isHigh)
{
    if (! showDspQuality)
        return;
    if (auto* row = findToggleRow ("Audio", "DSP quality:"))
        row->showChoice (isHigh);
}

void QVSettingsComponent::addShowValuePopupsSettingsOption()
{
    // setValuePopupsStatus should be assigned before this call: when "On" is ticked below, it is
    // called at once.
    updateSection ("Preferences", true);

    // An unreadable settings file leaves an empty store, which this treats as a first run.
    auto* store = SettingsManager::getInstance();
    if (! store->settingExists (VALUE_POPUPS_OFF))
        store->setBoolSetting (VALUE_POPUPS_OFF, false);

    auto* row = getSettingsSection()->addSetting<QVToggleSettingComponent> ("Show values:", "Show values:", VALUE_POPUPS_OFF, 126);
    if (row == nullptr)
        return;

    row->onChoiceChanged = [this] (bool show) { setValuePopupsStatus (show); };
    row->setButtonTexts (names->valuePopupsOn, names->valuePopupsOff);
    // Must be set before the box is ticked, or "On" would store true under the key that means off.
    row->invertStoredValue = true;

    // With notification: ticking "On" runs the row's handler, which reports and stores the choice.
    (store->getBoolSettingFor (VALUE_POPUPS_OFF) ? row->secondTickBox : row->firstTickBox).setToggleState (true, juce::sendNotification);
}

juce::String QVSettingsComponent::getLongestTitle() const
{
    // With the sections in sorted order, "DSP quality:" wins over "Show values:", since both have
    // 12 characters and "Audio" comes first.
    return longestText (sections, [] (const QVSettingsSectionComponent& s) { return s.getLongestTitle(); });
}

juce::String QVSettingsComponent::getLongestOnText() const
{
    return longestText (sections, [] (const QVSettingsSectionComponent& s) { return s.getLongestOnText(); });
}

void QVSettingsComponent::paint (juce::Graphics& g)
{
    g.setColour ((*colours)[1]);
    g.fillRect (localFloatBounds);
}

void QVSettingsComponent::resized()
{
    const auto area = localFloatBounds;
    const auto w = area.getWidth();
    const auto font = (*fonts)[2].withHeight (0.03f * w);
    // Measured at 3% of the page width, while rows draw at 3% of their own, narrower width: 30
    // against 26.4 on a page 1000 wide. Columns therefore come out slightly roomy.
    const auto titleWidth = font.getStringWidthFloat (getLongestTitle()) + 5.0f;

    // The first choice with the most characters sizes the choice column; one of fewer characters may still
    // be wider ("Mono" against "High"), and its label would squeeze it, so the widest counts when wider.
    auto choiceWidth = font.getStringWidthFloat (getLongestOnText());
    for (auto* section : sections)
        for (auto* row : section->settings)
            choiceWidth = juce::jmax (choiceWidth, font.getStringWidthFloat (row->getOnText()));
    choiceWidth += 5.0f;

    auto y = area.getY() + 0.025f * w;
    for (auto* section : sections)
    {
        // Sizes go in before setBoundsFloat, since the section's and rows' resized read them.
        section->titleWidth = titleWidth;
        for (auto* row : section->settings)
            row->choiceWidth = choiceWidth;
        section->rowUnit = 0.03f * w;
        section->sideInset = 0.06f * w;
        section->topInset = 0.07f * w;

        // Each row counts 1.5 row units plus the 5 gap. On a page 1000 wide, two rows give 100 +
        // 18 + 70 = 188; for "Audio" the factor 0.95 makes 178.6, and its last row ends at 175.
        auto height = (0.045f * w + 5.0f) * (float) section->getNumRows() + 0.018f * w + 0.07f * w;
        if (section->getTitleText() == "Audio")
            height *= showDspQuality && isStereoAvailable ? 0.95f : showDspQuality ? 0.91f : isStereoAvailable ? 0.93f : 1.0f;

        section->setBoundsFloat (area.getX(), y, w, height);
        y += section->floatBounds.getHeight();
    }
}
