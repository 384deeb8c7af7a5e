#include "RecorderControls.h"

RecordingPopupWindow::RecordingPopupWindow()
{
    setName ("Save recording");
    quitButton->setVisible (false);
    addAndMakeVisible (fileNameEditor);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (dontSaveButton);
    addChildComponent (innerVeil);

    fileNameEditor.onTextChange = [this] { saveButton.setEnabled (fileNameEditor.getText().isNotEmpty()); };
    fileNameEditor.onReturnKey = [this] { saveIfNamed(); };
    saveButton.onClick = [this] { saveIfNamed(); };
    dontSaveButton.onClick = [this] { deleteRecordingClicked(); };
    saveButton.setEnabled (false);
}

void RecordingPopupWindow::saveIfNamed()
{
    if (fileNameEditor.getText().isNotEmpty())
        saveRecordingClicked (fileNameEditor.getText());
}

void RecordingPopupWindow::createDefaultFileName()
{
    fileNameEditor.setText ("riff_" + juce::Time::getCurrentTime().formatted ("%Y_%m_%d_%I-%M%p"), true);
}

void RecordingPopupWindow::placeComponents()
{
    const auto area = localFloatBounds;
    fileNameEditor.setBoundsFloat (area.getCentreX() - buttonWidth, area.getY() + 0.4f * area.getHeight(), 2.0f * buttonWidth, buttonHeight);
    dontSaveButton.setBoundsFloat (area.getCentreX() - 1.1f * buttonWidth, area.getY() + 0.7f * area.getHeight(), buttonWidth, buttonHeight);
    saveButton.setBoundsFloat (area.getCentreX() + 0.1f * buttonWidth, area.getY() + 0.7f * area.getHeight(), buttonWidth, buttonHeight);
}

ConfirmDeleteRecordingPopupWindow::ConfirmDeleteRecordingPopupWindow()
{
    setName ("Delete recording");
    quitButton->setVisible (false);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (confirmButton);
    cancelButton.onClick = [this] { cancelClicked(); };
    confirmButton.onClick = [this] { confirmClicked(); };
}

void ConfirmDeleteRecordingPopupWindow::placeComponents()
{
    const auto area = localFloatBounds;
    cancelButton.setBoundsFloat (area.getCentreX() - 1.1f * buttonWidth, area.getY() + 0.65f * area.getHeight(), buttonWidth, buttonHeight);
    confirmButton.setBoundsFloat (area.getCentreX() + 0.1f * buttonWidth, area.getY() + 0.65f * area.getHeight(), buttonWidth, buttonHeight);
}
