#include "RecordingSettingsRows.h"

#include "modules/QV_core/practice/RecordingManager.h"
#include "modules/QV_core/processor/QVIdentifiers.h"
#include "modules/QV_core/settings/SettingsManager.h"
#include "modules/QV_core/ui/ImageAssets.h"

//==============================================================================
QVOggInfoIconComponent::QVOggInfoIconComponent() : image (getQVImageFromAssets ("info"))
{
}

void QVOggInfoIconComponent::mouseEnter (const juce::MouseEvent& e)
{
    onMouseEnter();
    juce::Component::mouseEnter (e);
}

void QVOggInfoIconComponent::mouseExit (const juce::MouseEvent& e)
{
    onMouseExit();
    juce::Component::mouseExit (e);
}

void QVOggInfoIconComponent::paint (juce::Graphics& g)
{
    g.drawImage (image, floatBounds, juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
QVFormatToggleSettingsComponent::QVFormatToggleSettingsComponent (FloatPrecisionComponent* parentOfHint, const juce::String& title,
                                                                  const juce::String& key, int radioGroupId)
    : QVToggleSettingComponent (title, key, radioGroupId),
      hintParent (parentOfHint),
      hintLabel ({},
                 "'OGG' files take less space on your drive.\nThey can be opened in most major DAWs,\nand audio players, such as VLC.",
                 juce::Justification::centredLeft)
{
    addAndMakeVisible (infoIcon);
    if (hintParent != nullptr)
        hintParent->addChildComponent (hintLabel);

    infoIcon.onMouseEnter = [this] {
        // Sections added after this row lie above it; the hint reaches over the one above.
        hintLabel.toFront (false);
        hintLabel.setVisible (true);
    };
    infoIcon.onMouseExit = [this] { hintLabel.setVisible (false); };

    const juce::SharedResourcePointer<QVColors> colours;
    hintLabel.setColour (juce::Label::backgroundColourId, (*colours)[11]);
    hintLabel.setColour (juce::Label::textColourId, (*colours)[8]);
    hintLabel.setInterceptsMouseClicks (false, false);
}

void QVFormatToggleSettingsComponent::resized()
{
    QVToggleSettingComponent::resized();

    const auto h = localFloatBounds.getHeight();
    const auto b = 0.47f * h;
    infoIcon.setBoundsFloat ((float) secondChoiceLabel.getRight() - 0.5f * h, localFloatBounds.getY() + 0.25f * h, 0.5f * h, 0.5f * h);

    if (hintParent == nullptr)
        return;

    const auto offset = getScreenPosition() - hintParent->getScreenPosition();
    hintLabel.setBoundsFloat ((float) offset.x + (float) infoIcon.getRight(), (float) offset.y + 0.5f * h - 0.8f * 3.5f * b,
                              18.0f * b, 3.5f * b);
    hintLabel.setFont ((*fonts)[2].withHeight (h > 266.0f ? b : 0.95f * b));
}

//==============================================================================
void QVRecordingDirectoryPickerButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    qv::paintSettingsButton (g, floatBounds, "Browse...", highlighted, down);
}

//==============================================================================
QVLocationSelectorComponent::QVLocationSelectorComponent (const juce::String& title)
    : QVBaseSettingsComponent (title), defaultFolder (RecordingManager::getDefaultRecordingFolder())
{
    addAndMakeVisible (pickerButton);
    addAndMakeVisible (directoryLabel);

    // Creation failures show up when a recording is saved; the row keeps the path either way.
    if (! defaultFolder.getParentDirectory().isDirectory())
        defaultFolder.getParentDirectory().createDirectory();
    if (! defaultFolder.isDirectory())
        defaultFolder.createDirectory();

    // An unreadable settings file leaves an empty store, which this treats as a first run.
    auto* store = SettingsManager::getInstance();
    if (store->getStringSettingFor (REC_FOLDER_DIR).isEmpty())
        store->setStringSetting (REC_FOLDER_DIR, defaultFolder.getFullPathName());

    pickerButton.onClick = [this] { openRecFolderPicker(); };

    const auto stored = store->getStringSettingFor (REC_FOLDER_DIR);
    directoryLabel.setText (stored.isEmpty() ? juce::String ("DIRECTORY_PATH") : stored, juce::dontSendNotification);

    pickerButton.setName (names->recordingFolder.name);
    pickerButton.setDescription (names->recordingFolder.description);
    pickerButton.setHelpText (names->recordingFolder.helpText);
}

void QVLocationSelectorComponent::resized()
{
    QVBaseSettingsComponent::resized();

    const auto area = localFloatBounds;
    const auto w = area.getWidth(), h = area.getHeight();
    const auto x0 = titleWidth + 0.015f * w;
    pickerButton.setBoundsFloat (area.getX() + x0, area.getY() + 1.5f, secondLabelX - x0 - 10.0f, h - 3.0f);

    const auto c = 0.85f * titleLabel.floatBounds.getHeight();
    directoryLabel.setBoundsFloat (area.getX() + secondLabelX, area.getY() + h / 2.0f - c / 2.0f, w - secondLabelX - 10.0f, c);
    directoryLabel.setFont ((*fonts)[2].withHeight (directoryLabel.floatBounds.getHeight()));
    directoryLabel.setColour (juce::Label::textColourId, (*colours)[12]);
}

void QVLocationSelectorComponent::openRecFolderPicker()
{
    const auto stored = SettingsManager::getInstance()->getStringSettingFor (REC_FOLDER_DIR);
    // A path edited by hand into something relative cannot be a folder to start in.
    const auto start = juce::File::isAbsolutePath (stored) ? juce::File (stored) : defaultFolder;

    // No parent: without zenity or kdialog JUCE draws its own dialog, and with a parent it draws it inside that
    // component, here a row a few pixels high. As a window of its own it gets a usable size; the native dialog,
    // where one exists, is a window of its own either way.
    folderChooser = std::make_unique<juce::FileChooser> ("Choose a directory", start, "*.wav", true, false, nullptr);
    folderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                [safeThis = juce::Component::SafePointer<QVLocationSelectorComponent> (this)] (const juce::FileChooser& chooser) {
                                    if (safeThis != nullptr)
                                        safeThis->folderChosen (chooser.getURLResult());
                                });
}

void QVLocationSelectorComponent::folderChosen (const juce::URL& result)
{
    if (result.isEmpty())
        return;

    // Shown exactly as stored: folder names are case-sensitive here, and a capitalised path names another folder.
    const auto path = result.getLocalFile().getFullPathName();
    directoryLabel.setText (path, juce::dontSendNotification);
    SettingsManager::getInstance()->setStringSetting (REC_FOLDER_DIR, path);
}
