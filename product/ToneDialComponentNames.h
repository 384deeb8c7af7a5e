/*
 * Holds the words a screen reader speaks for the controls, as plain rows of strings with no logic
 * beyond one constructor. The family's rows are filled by their initialisers, then the product's
 * constructor overwrites a few of them and adds rows that carry a separate component name. A
 * shared resource pointer keeps one object per type, so code that asks for the family type gets
 * the family's cabinet names, and code that asks for the product type gets the replaced ones.
 */
#pragma once

#include <JuceHeader.h>

/** The product family's accessibility texts: each row is a control's title (also its component name),
    description and help text. Shared through juce::SharedResourcePointer and never changed after
    construction. The texts are kept exactly as the family's windows have always read them. */
struct UnidialComponentNames
{
    /* An aggregate, so the strings in braces fill the members strictly in the order declared here.
       Reordering the members would silently move every text to another role, and a row given fewer
       strings leaves the last ones empty. The literals must stay plain ASCII, because juce::String
       asserts on other characters in a char literal. */
    struct Row
    {
        juce::String title, description, helpText;
    };

    Row closeTexts { "Close", "Close Window", "Press to close the current window." };
    Row websiteTexts { "Visit our website", "Opens the Tessik Audio website",
                       "Open the Tessik Audio website to see our latest releases." };
    Row inputOutputTabTexts { "Input / Output", "Open input output tab", "Press to open the input and output settings." };
    Row settingsTabTexts { "Settings", "Open settings tab", "Press to open the plugin settings." };
    Row tunerMuteTexts { "Mute", "Mutes audio", "Mutes the audio while tuning the instrument" };
    Row tunerPitchTexts { "Tuner Pitch", "Tuner Pitch value", "Set referefence pitch for the tuner." };
    Row gateThresholdTexts { "Gate Threshold", "Gate Threshold value",
                             "Set at which point the gate is activated. Left is more relaxed, right is more aggressive." };
    Row gateResetTexts { "Gate Reset", "Reset gate to default", "Resets the gate threshold to factory setting." };
    Row monoTexts { "Mono", "Mono mode", "Output audio as a mono signal." };
    Row stereoTexts { "Stereo", "Stereo mode", "Output audio as a stereo signal. Useful when input is two different DI signals in stereo." };
    Row highQualityTexts { "High", "High Quality", "Use highest quality audio processing" };
    Row normalQualityTexts { "Normal (low CPU)", "Normal Quality", "Use normal quality for processing and lower the CPU use" };
    Row oggTexts { "ogg", "Save as ogg", "Save recordings in ogg format" };
    Row wavTexts { "wav", "Save as wav", "Save recordings in wav format" };
    Row recordingFolderTexts { "Recording folder", "Pick recording folder", "Choose where to save recordings" };
    Row gateOnTexts { "Gate On", "Enable gate", "Switches the input gate on" };
    Row gateOffTexts { "Gate off", "Disable gate", "Switches the input gate off" };
    Row muteOutputTexts { "Mute", "Mute output", "Mutes output to prevent feedback loop if I/O is not set up properly." };
    /* Has the same title as the row for the tab, and so does the settings row below. Only the
       description and help text tell the menu entry from the tab, so a search by title finds both. */
    Row inputOutputMenuTexts { "Input / Output", "Adjust input, output settings", "Adjust input and output settings, sampling rate, and buffer size" };
    Row settingsMenuTexts { "Settings", "Adjust general settings", "Adjust general audio settings" };
    Row gateSettingsMenuTexts { "Gate Settings", "Adjust gate settings", "Set up input gate threshold" };
    Row productsMenuTexts { "See our products", "Check the latest releases from Tessik Audio",
                            "Opens the Tessik Audio website in a new browser window." };
    Row aboutMenuTexts { "About", "About window", "Genereal plugin information" };
    /* The three cabinet rows share one help text. ToneDialComponentNames replaces their titles and
       descriptions but not this help, so an edit to it here also reaches that product. */
    Row cab1Texts { "Cab 1", "Use the first cab", "Use the cab perfectly matched by producer Kelvo Tessik" };
    Row cab2Texts { "Cab 2", "Use the second cab", "Use the cab perfectly matched by producer Kelvo Tessik" };
    Row cab3Texts { "Cab 3", "Use the third cab", "Use the cab perfectly matched by producer Kelvo Tessik" };
    Row noCabTexts { "No Cab", "No cab ir", "Don't use cab ir" };
    Row loadCustomIrTexts { "Load Custom IR", "Load a custom cab ir", "Load custom ir file from disk" };
    Row inputLevelTexts { "Input Level", "Input Level setting", "Set the level of your input signal." };
    Row outputLevelTexts { "Output Level", "Output Level setting", "Set the level of your output signal." };
    Row gainTexts { "Gain", "Set the amount of amp gain", "Settgs the amount of amp gain and distortion." };
    Row powerTexts { "Power", "Toggle amp power switch", "Turns the amp on or off." };
    Row menuTexts { "Menu", "Menu button", "Menu button with various options." };
    /* Both pedal rows hold the same strings here. The product replaces the second one completely
       and keeps the first, so the two differ only there. */
    Row pedal1Texts { "Pedal", "Pedal On/Off", "Switch the pedal on or off." };
    Row pedal2Texts { "Pedal", "Pedal On/Off", "Switch the pedal on or off." };
    Row tunerTexts { "Tuner", "Open tuner window", "Opens a floating tuner window." };
    Row cabMenuTexts { "Cab Menu", "Open cab menu", "Open cab menu to pick from stock cab, no cab, or custom IR." };
};

/** This product's texts: the family's with its own cabinet names and the FX switch, plus the rows of the
    product's own controls (component name, title, description, help text). */
struct ToneDialComponentNames : UnidialComponentNames
{
    /* Unlike Row, the component name comes first and is separate from the title, so a title can be
       reworded without renaming the component. Four strings are expected: with three, the code
       still compiles, but the title lands in name, the others shift along with it and helpText
       stays empty. */
    struct NamedRow
    {
        juce::String name, title, description, helpText;
    };

    /* Runs after the family's initialisers, which is why plain assignments are enough to win over
       them. The cabinets change field by field and keep the family's help text: cab1Texts ends up
       with the title "Modern Cab" and the help it had before. The FX switch assigns a whole row,
       so all three of its strings are replaced. */
    ToneDialComponentNames()
    {
        cab1Texts.title = "Modern Cab";
        cab1Texts.description = "Use the modern cab";
        cab2Texts.title = "Vintage Cab";
        cab2Texts.description = "Use the vintage cab";
        cab3Texts.title = "Lead Cab";
        cab3Texts.description = "Use the lead cab";
        pedal2Texts = { "FX Switch", "Toggle Effects", "Turn the effects on/off" };
    }

    NamedRow fxPanelButtonTexts { "FX Panel Button", "FX Panel Button", "FX Panel Button", "Show the FX panel" };
    NamedRow panTexts { "Stereo pan", "Pan Knob", "Sets the dry signal pan",
                        "Pan the dry signal left or right while keeping the stereo effects balanced." };
    NamedRow reverbLabelTexts { "Reverb Label", "Reverb Switch", "Reverb Switch", "Toggle Reverb On/Off" };
    /* Has the same component name as the label's row above; the two differ in the title alone.
       Code that looks a component up by name cannot tell them apart. */
    NamedRow reverbSwitchTexts { "Reverb Label", "Reverb On/Off Switch", "Reverb Switch", "Toggle Reverb On/Off" };
    NamedRow reverbSizeTexts { "Reverb Size Knob", "Reverb Size Knob", "Set the size of the reverb", "Reverb Size Knob" };
    NamedRow reverbLevelTexts { "Reverb Level Knob", "Reverb Level Knob", "Set the amount of reverb level (volume)", "Reverb Level Knob" };
    /* The millisecond and note rows share a component name and are told apart by title and
       description. Each help text points to the other display through the sync switch, so the pair
       should be edited together. */
    NamedRow delayTimeMsTexts { "Delay time", "Delay time knob (milliseconds)", "Set delay time in milliseconds.",
                                "Sets the interval between repeats. Use the sync switch to display note values." };
    NamedRow delayTimeNoteTexts { "Delay time", "Delay time knob (note values)", "Set delay time in note values.",
                                  "Sets the interval between repeats. Use the sync switch to display millisecond values." };
    /* Description and help are the same sentence here, as in the level, sync and ping-pong rows
       below. They are separate strings, so a change of wording has to be made in both. */
    NamedRow delayFeedbackTexts { "Delay feedback", "Delay feedback knob", "Determines how many delay repeats you will hear.",
                                  "Determines how many delay repeats you will hear." };
    NamedRow delayLevelTexts { "Delay level", "Delay level", "Sets how much of the wet Delay effect will be blended with the dry signal.",
                               "Sets how much of the wet Delay effect will be blended with the dry signal." };
    NamedRow delaySyncTexts { "Delay sync", "Delay sync toggle",
                              "Choose between milliseconds or note values to control the repeat interval length.",
                              "Choose between milliseconds or note values to control the repeat interval length." };
    NamedRow delayPingPongTexts { "Delay ping-ping", "Delay ping-pong On/Off",
                                  "Make the signal bounce between left and right speaker. Available only when the output is stereo.",
                                  "Make the signal bounce between left and right speaker. Available only when the output is stereo." };
    NamedRow delayLabelTexts { "Delay Label", "Delay toggle switch", "Toggle Delay On/Off", "Toggle Delay On/Off" };
    /* All four strings match the label's row above, yet the rows are independent: editing one
       leaves the other as it was. */
    NamedRow delaySwitchTexts { "Delay Label", "Delay toggle switch", "Toggle Delay On/Off", "Toggle Delay On/Off" };
};
