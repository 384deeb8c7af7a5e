#pragma once

#include "modules/QV_core/editor/SettingsComponent.h"

#include <memory>

/** The "info" picture beside the format choice; the row shows its hint while the pointer is over it. */
class QVOggInfoIconComponent : public FloatPrecisionComponent
{
public:
    QVOggInfoIconComponent();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onMouseEnter = [] {};
    std::function<void()> onMouseExit = [] {};
    juce::Image image;
};

/** The ".WAV" / ".OGG" row: a two-way choice with an info icon whose hint lives in hintParent, so that it can
    reach beyond the row. */
class QVFormatToggleSettingsComponent : public QVToggleSettingComponent
{
public:
    QVFormatToggleSettingsComponent (FloatPrecisionComponent* hintParent, const juce::String& title,
                                     const juce::String& settingKey, int radioGroupId);

    void resized() override;

    FloatPrecisionComponent* hintParent;
    QVOggInfoIconComponent infoIcon;
    HalcyraLabel hintLabel;
};

/** The "Browse..." button of the folder row. */
class QVRecordingDirectoryPickerButton : public FloatPrecisionTextButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** The folder row: where recordings are saved ("rec-folder-dir"), with a button that opens a folder chooser.
    It creates the default folder (Documents/"Tessik Audio"/"_Riff ideas") and stores it when nothing is. */
class QVLocationSelectorComponent : public QVBaseSettingsComponent
{
public:
    explicit QVLocationSelectorComponent (const juce::String& title);

    void resized() override;
    juce::String getOnText() const override { return {}; }

    void openRecFolderPicker();
    /** What a chooser's answer does: an empty result (cancelled) changes nothing; a folder is stored as
        chosen and shown upper-cased. */
    void folderChosen (const juce::URL& result);

    QVRecordingDirectoryPickerButton pickerButton;
    HalcyraLabel directoryLabel { {}, "Directory:", juce::Justification::centredLeft };
    std::unique_ptr<juce::FileChooser> folderChooser;
    const juce::File defaultFolder;
    float secondLabelX = 0.0f;

private:
    juce::SharedResourcePointer<QVComponentNames> names;
    juce::SharedResourcePointer<QVColors> colours;
};
