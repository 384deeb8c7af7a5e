/*
 * Holds the wording that describes window controls to assistive technology in one shared table,
 * and copies an entry onto a component. A window reaches the table through a shared pointer, as
 * each popup frame does with its names member, picks a control's entry and passes it to
 * applyTexts. The fields are writable and unlocked, so a change made through one holder is seen by
 * the others. Components keep their own copies, so a control that already has its texts needs
 * applyTexts again to pick up a change.
 */
#pragma once

#include <JuceHeader.h>

/** The three accessibility texts of one control: its name (setName or setTitle), its description and
    its help text. */
struct AccessibleTexts
{
    // The order matters because table entries are filled by position: "Mono", "Mono mode", "Output
    // audio as a mono signal." land in name, description and helpText. All three have the same
    // type, so swapped strings still compile, and a string left off the end becomes empty.
    juce::String name, description, helpText;
};

namespace qv
{
/** Gives the component its name (also as its accessible title), description and help text. */
inline void applyTexts (juce::Component& component, const AccessibleTexts& texts)
{
    // The name is written twice because JUCE keeps the component name and the accessible title
    // apart. Empty strings are written too, so an entry without a description clears one set
    // earlier. No state is tracked here: for a control with an on and an off entry, the caller
    // applies the matching one when the state changes.
    component.setName (texts.name);
    component.setTitle (texts.name);
    component.setDescription (texts.description);
    component.setHelpText (texts.helpText);
}
} // namespace qv

/** Accessibility texts of the controls of the maker's shared windows (popup frames, settings pages,
    gate popup, burger menu, about window, recorder, metronome). Shared like the colour tables: hold it
    through a juce::SharedResourcePointer. Texts are kept as the windows have always shown them. */
struct QVComponentNames
{
    // Defaults are given in place so that the struct can be default-constructed, which
    // juce::SharedResourcePointer needs to build the one instance. That instance lives while some
    // pointer holds it; after the last is gone, the next holder starts from these texts again.
    AccessibleTexts closeWindow { "Close", "Close Window", "Press to close the current window." };
    AccessibleTexts openWebsite { "Visit our website", "Opens the Tessik Audio website",
                                  "Open the Tessik Audio website to see our latest releases." };
    AccessibleTexts monoMode { "Mono", "Mono mode", "Output audio as a mono signal." };
    AccessibleTexts stereoMode { "Stereo", "Stereo mode",
                                 "Output audio as a stereo signal. Useful when input is two different DI signals in stereo." };
    AccessibleTexts highQuality { "High", "High Quality", "Use highest quality audio processing" };
    AccessibleTexts normalQuality { "Normal (low CPU)", "Normal Quality", "Use normal quality for processing and lower the CPU use" };
    AccessibleTexts tooltipsOn { "Tooltips on", "Enable tooltips", "Enable tooltips for all controls" };
    AccessibleTexts tooltipsOff { "Tooltips off", "Disable tooltips", "Disable tooltips for all controls" };
    // A bare string and not a triple, so applyTexts cannot take it; its user has to set the text
    // itself.
    juce::String tooltipTranslations { "Tooltip Translations" };
    AccessibleTexts valuePopupsOn { "Value Popups on", "Enable Value Popups", "Enable Value Popups for all controls" };
    AccessibleTexts valuePopupsOff { "Value Popups off", "Disable Value Popups", "Disable Value Popups for all controls" };
    AccessibleTexts oggFormat { "ogg", "Save as ogg", "Save recordings in ogg format" };
    AccessibleTexts wavFormat { "wav", "Save as wav", "Save recordings in wav format" };
    AccessibleTexts recordingFolder { "Recording folder", "Pick recording folder", "Choose where to save recordings" };
    AccessibleTexts gateOn { "Gate On", "Enable gate", "Switches the input gate on" };
    AccessibleTexts gateOff { "Gate off", "Disable gate", "Switches the input gate off" };
    // The help text fixes the control's direction, relaxed on the left and aggressive on the
    // right. Mirroring the control would make this wording false.
    AccessibleTexts gateThreshold { "Gate Threshold", "Gate Threshold value",
                                    "Set at which point the gate is activated. Left is more relaxed, right is more aggressive." };
    AccessibleTexts gateReset { "Gate Reset", "Reset gate to default", "Resets the gate threshold to factory setting." };
    AccessibleTexts muteOutput { "Mute", "Mute output", "Mutes output to prevent feedback loop if I/O is not set up properly." };
    AccessibleTexts inOutTab { "Input / Output", "Adjust input, output settings",
                               "Adjust input and output settings, sampling rate, and buffer size" };
    AccessibleTexts settingsTab { "Settings", "Adjust general settings", "Adjust general audio settings" };
    // Repeats settingsTab word for word; a change of wording has to be made in both to keep them
    // alike.
    AccessibleTexts settingsTabSecond { "Settings", "Adjust general settings", "Adjust general audio settings" };
    AccessibleTexts gateSettings { "Gate Settings", "Adjust gate settings", "Set up input gate threshold" };
    AccessibleTexts seeOurProducts { "See our products", "Check the latest releases from Tessik Audio",
                                     "Opens the Tessik Audio website in a new browser window." };
    AccessibleTexts userManual { "User Manual", "Open user manual", "Open the user manual in the default pdf reader." };
    AccessibleTexts about { "About", "About window", "Genereal plugin information" };
    AccessibleTexts startRecording { "Start recording", "Start recording audio",
                                     "Press the 'rec' button to start recording the plugin audio. Press again to turn recording." };
    AccessibleTexts stopRecording { "Stop recording", "Stop recording audio",
                                    "Stop recording the audio signal and save it to file or delete it." };
    AccessibleTexts openRecordingsFolder { "Open folder with recordings", "Open folder with recorded ideas",
                                           "Open recordings folder in file browser." };
    AccessibleTexts saveRecording { "Save recording", "Save the recorded audio",
                                    "Save the recorded audio to a local file. The default path can be changed in application preferences." };
    AccessibleTexts dontSaveRecording { "Don't save recording", "Dob't save the recorded idea",
                                        "Discard the recorded idea and delete forever." };
    // This entry and confirmDelete answer the same question. Their names are bare verbs, so the
    // descriptions carry what is being cancelled or confirmed.
    AccessibleTexts cancelDelete { "Cancel", "Cancel delete", "Cancel deleting recorded audio." };
    AccessibleTexts confirmDelete { "Confirm", "Confirm deletion of the recording",
                                    "Do not save this idea and delete the recorded audio forever." };
    AccessibleTexts fileName { "File name", "Input file name", "Choose a file name for the recording." };
    AccessibleTexts metronome { "Metronome", "Open metronome", "Open the metronome window." };
    AccessibleTexts metronomeBpm { "BPM", "Metronome BPM value",
                                   "Metronome beats per minut (BPM) value. This sets the metronome tempo." };
    AccessibleTexts accent { "Accent", "Toggle accent beat", "Toggle between accented and normal beat" };
    AccessibleTexts increaseBpm { "Increase BPM", "Increase metronome BPM", "Increase metronome BPM value." };
    AccessibleTexts decreaseBpm { "Decrease BPM", "Decrease metronome BPM", "Decrease metronome BPM value." };
    AccessibleTexts tapTempo { "Tap tempo", "Metronome tap tempo", "Tap the tempo by clicking repeatedly." };
    AccessibleTexts startMetronome { "Start", "Start metronome", "Start metronome playback." };
    AccessibleTexts stopMetronome { "Stop", "Stop metronome", "Stop metronome playback." };
    AccessibleTexts increaseBeats { "Increase beats", "Increase the number of beats",
                                    "Add extra beats to construct a different rhythm pattern." };
    AccessibleTexts decreaseBeats { "Decrease beats", "Decrease the number of beats",
                                    "Remove beats to construct a different rhythm pattern" };
    AccessibleTexts metronomeVolume { "Metronome volume", "Change the metronome volume",
                                      "Adjust the metronome playback volume relative to the plugin sound." };
    AccessibleTexts noteValue { "Note", "Metronome note value",
                                "Select the note value for the metronome. This will determine how many clicks per beat you hear." };
    AccessibleTexts speedTrainer { "Speed Trainer", "Metronome Speed Trainer", "Show the Speed Trainer window." };
    // The number of sounds is spelled out in the help text, so adding or removing a tone means
    // editing it here too.
    AccessibleTexts metronomeTone { "Metronome tone", "Change the metronome tone", "Choose between three different metronome sounds." };
    // Has the same name as metronomeVolume, the slider this button is said to show; only the
    // description and help text tell the two apart.
    AccessibleTexts metronomeVolumeButton { "Metronome volume", "Show the metronome volume slider",
                                            "Show the metronome volume slider to adjust how loud it plays back." };
    AccessibleTexts trainerJump { "Speed Trainer BPM increase value", "Number of additional BPM to add with each increase",
                                  "Set the value of BPM increase every time the Speed Trainer speeds up." };
    // Same texts as trainerJump in a separate field. Edit both together, and likewise
    // trainerInterval with trainerIntervalSecond.
    AccessibleTexts trainerJumpSecond { "Speed Trainer BPM increase value", "Number of additional BPM to add with each increase",
                                        "Set the value of BPM increase every time the Speed Trainer speeds up." };
    // Complements trainerJump: the interval says how often the tempo rises, the jump by how much.
    // With an interval of 4 and a jump of 5, the texts describe 120 BPM becoming 125 after four
    // bars.
    AccessibleTexts trainerInterval { "Speed Trainer Interval", "The number of bars to play before speeding up",
                                      "Set the number of bars that the metronome should play before the BPM gets increased." };
    AccessibleTexts trainerIntervalSecond { "Speed Trainer Interval", "The number of bars to play before speeding up",
                                            "Set the number of bars that the metronome should play before the BPM gets increased." };
    AccessibleTexts trainerEnabled { "Speed Trainer Enabled", "Enable or disabled the Speed Trainer",
                                     "Enable or disabled the Speed Trainer." };
};
