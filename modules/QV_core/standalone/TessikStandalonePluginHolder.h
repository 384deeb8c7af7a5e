#pragma once

#include <JuceHeader.h>

namespace juce
{
/** Takes the place of a host when the product runs as a desktop application: creates the processor as the
    standalone wrapper, opens the audio device with only the guitar input (channel 0) enabled, feeds the
    processor silence while input muting is on, never hands it a block longer than the device announced,
    and keeps the plug-in state, the device setup and the mute choice in the application's properties. */
class TessikStandalonePluginHolder : private AudioIODeviceCallback,
                                     private Timer,
                                     private Value::Listener
{
public:
    /** One allowed channel layout. */
    struct PluginInOuts
    {
        short numInputs, numOutputs;
    };

    TessikStandalonePluginHolder (PropertySet* settingsToUse,
                                  bool takeOwnershipOfSettings,
                                  const String& preferredDefaultDeviceName,
                                  const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions,
                                  const Array<PluginInOuts>& allowedLayouts,
                                  bool shouldAutoOpenMidiInputs);
    ~TessikStandalonePluginHolder() override;

    virtual void createPlugin();
    virtual void deletePlugin();

    void savePluginState();
    void reloadPluginState();
    void saveAudioDeviceState();
    void reloadAudioDeviceState (bool enableAudioInput,
                                 const String& preferredDefaultDeviceName,
                                 const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions);
    void setupAudioDevices (bool enableAudioInput,
                            const String& preferredDefaultDeviceName,
                            const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions);

    /** Ask for a file and write the processor's state into it, or read a state from it. */
    void askUserToSaveState (const String& fileSuffix);
    void askUserToLoadState (const String& fileSuffix);

    File getLastFile() const;
    void setLastFile (const File& chosen);

    /** The channel counts the devices are opened with: the first allowed layout, else the processor's main buses. */
    int getNumInputChannels() const;
    int getNumOutputChannels() const;

    /** The most channels the processor's main input and output buses accept in any layout it supports (up to
        eight are tried). The player narrows the buses to the device channels in use, so their current
        counts say only what was chosen last, not what may be chosen. */
    struct ChannelCounts
    {
        int inputs = 0, outputs = 0;
    };
    static ChannelCounts getLargestSupportedChannels (const AudioProcessor& processor);

    /** A state file or stored state larger than this is not one of ours; reading it whole could exhaust memory. */
    static constexpr size_t maxStateBytes = (size_t) 64 * 1024 * 1024;

    /** The most MIDI inputs a stored device setup may name, and the most digits of its channel masks. JUCE's
        device manager works through a stored setup in a time that grows faster than its length (20,000 MIDI
        inputs held the app's window back for 83 s, a mask of a million digits for 22 s), while a machine has
        a few dozen MIDI inputs at most and an interface a few hundred channels. */
    static constexpr int maxStoredMidiInputs = 256;
    static constexpr int maxStoredChannelMaskDigits = 4096;

    /** Why a stored device setup (the properties' "audioSetup", as AudioDeviceManager::createStateXml writes
        it) must not reach the device manager; empty when it may. */
    static String whyDeviceSetupIsUnusable (const XmlElement& setup);

    /** Rewrites the sample rate and buffer size of a stored device setup as the numbers they are, for the device
        manager, whose own readers wrap them ("4.8e4294967300" reads as 48000, by an overflow at that); one that
        is no number is left out, so that the device manager chooses as it would without it. */
    static void checkDeviceSetupNumbers (XmlElement& setup);

    /** Called with the holder before its device manager first initialises, so that tests can add their own device
        types (the manager then creates none of the system's) and set the holder up for them. Empty in the
        application. */
    static std::function<void (TessikStandalonePluginHolder&)> setUpTestDevices;

    /** What a state-file request asks the user for. */
    struct FileRequest
    {
        String title;
        File initialLocation;
        String patterns;
        int flags = 0;
    };

    /** Shows the file chooser for a request and reports the chosen file (File() when cancelled). The native
        chooser by default; tests answer it themselves. */
    std::function<void (const FileRequest&, std::function<void (const File&)>)> chooseFile;

    /** Tells the user that a state file could not be written or read: an asynchronous warning box by default. */
    std::function<void (const String& title, const String& message)> showWarning;

    /** Installed by the editor: ends a take the player has not decided about (running, or waiting for a name)
        and keeps it in the recording folder, then calls done with whether it was kept. False, without calling
        done, when there is no such take. */
    std::function<bool (std::function<void (bool kept)> done)> keepUndecidedTake;

    /** What quitting does: JUCE's quit, unless a test puts its own. */
    std::function<void()> quitApplication = [] { JUCEApplicationBase::quit(); };

    /** Every way of quitting the app goes through here: it quits once a take the player has not decided about
        is kept (at once when there is none). Asked again while the take is being kept, it keeps waiting for it.
        A take that could not be kept leaves the app running, with the editor saying why. */
    void requestQuit();
    bool isQuitWaitingForTake() const noexcept { return quitWaitsForTake; }

    /** Installed by the editor: the audio stopped with nothing to follow it (the device stopped or failed by
        itself, or none is open any more), as opposed to a restart; a take ends there. */
    std::function<void()> audioStopped;

    /** How long after a stop the device is looked at: a restart that the device manager makes is over by then.
        A device that stopped on a thread of its own and still says it is open is looked at again this often,
        until its thread has finished closing it. */
    static constexpr int deviceSettleMs = 100;
    /** How often a device that stopped by itself is opened again, with the setup it had, until it runs (a test
        may wait longer, to choose the device itself, or less). */
    int lostDeviceRetryMs = 2000;
    /** True from the moment a device that stopped by itself is found until it runs again or another is chosen. */
    bool isReopeningLostDevice() const noexcept { return deviceWatch.isReopening(); }

    /** How long the callbacks of a playing device may pause, without the app stopping it, before it is taken for a
        device that stopped by itself: JUCE's ALSA device, when its interface is unplugged, fails a read or write,
        and its thread ends without a word while the device still says it plays. At least this long, and at least
        four of the device's buffer periods, so that a device with long buffers is never taken for lost. 0: never,
        for a device that a test plays block by block. */
    void setLongestPauseMs (int ms) { deviceWatch.setLongestPauseMs (ms); }
    static constexpr int defaultLongestPauseMs = 1000;

    //==============================================================================
    std::function<void()> audioSettingsClicked;
    OptionalScopedPointer<PropertySet> settings;
    std::unique_ptr<AudioProcessor> processor;
    AudioDeviceManager deviceManager;
    AudioProcessorPlayer player { false };
    Array<PluginInOuts> preferredInOuts;
    bool hasFeedbackRisk = true;
    std::atomic<bool> muteInput { true };
    Value shouldMuteInput;
    AudioBuffer<float> silentInput;
    bool autoOpenMidiInputs = false;
    std::unique_ptr<AudioDeviceManager::AudioDeviceSetup> preferredSetup;
    Array<MidiDeviceInfo> knownMidiInputs;
    std::unique_ptr<FileChooser> fileChooser;

    /** Splits device blocks longer than the buffer size announced at start into blocks no longer than it,
        since the processor and the silent input were sized for that. */
    class CallbackMaxSizeEnforcer : public AudioIODeviceCallback
    {
    public:
        explicit CallbackMaxSizeEnforcer (TessikStandalonePluginHolder& holder) : wrapped (holder) {}

        void audioDeviceAboutToStart (AudioIODevice* device) override;
        void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                               float* const* outputChannelData, int numOutputChannels,
                                               int numSamples, const AudioIODeviceCallbackContext& context) override;
        void audioDeviceStopped() override;
        void audioDeviceError (const String& errorMessage) override;

    private:
        TessikStandalonePluginHolder& wrapped;
        int maxBlockSize = 0;
        std::vector<const float*> inputPointers;
        std::vector<float*> outputPointers;
    };

    CallbackMaxSizeEnforcer blockSizeEnforcer { *this };

    /** Tells a device that stops or fails by itself (a JACK server that quits, a driver's error) from a restart
        that the device manager makes, on the message thread once the device has settled, and takes a playing
        device whose callbacks have paused for too long for one that stopped. Such a device is closed, so that the
        settings show that there is none and choosing it opens it anew, and it is opened again with the setup it
        had until it runs or the player chooses another. A device that stopped on a thread of its own (JACK's
        shutdown thread) may still be closing itself there after it has told the holder: it is deleted once it
        says it is closed, the last thing such a thread does with it, and never under that thread. */
    class DeviceWatch : private AsyncUpdater,
                        private MultiTimer
    {
    public:
        explicit DeviceWatch (TessikStandalonePluginHolder& holderToWatch) : holder (holderToWatch) {}
        ~DeviceWatch() override;

        /** Any thread. */
        void deviceStarting() { triggerAsyncUpdate(); }
        void deviceStopped (bool onAnotherThread)
        {
            if (onAnotherThread)
                stoppedOnAnotherThread.store (true);
            triggerAsyncUpdate();
        }
        void deviceFailed() { failed.store (true); triggerAsyncUpdate(); }
        /** The audio thread, for every device block: no lock, no allocation. */
        void deviceCalledBack() noexcept { callbacks.fetch_add (1, std::memory_order_relaxed); }

        bool isReopening() const noexcept { return lost; }
        void setLongestPauseMs (int ms);

    private:
        enum TimerId
        {
            lookTimer,  // the settled look, a closing that is waited for, and the attempts to reopen
            pauseTimer
        };

        void handleAsyncUpdate() override;
        void timerCallback (int timerId) override;
        void scheduleNextLook();
        void lookAtDevice (bool fellSilent);
        void closeOnceItsThreadIsDone();
        void closeLostDevice();
        void reopenLostDevice();
        void stopReopening (const String& why);

        void watchForPause();
        void lookForPause();
        double pauseLimitMs (AudioIODevice& device) const;

        TessikStandalonePluginHolder& holder;
        std::atomic<bool> failed { false }, stoppedOnAnotherThread { false };
        std::atomic<uint32> callbacks { 0 };
        bool lookPending = false;                       // message thread from here on
        bool lost = false;
        AudioIODevice* closingOnItsOwnThread = nullptr; // compared with the manager's device, never called
        AudioDeviceManager::AudioDeviceSetup lostSetup;
        String lostType;
        StringArray lastSeenNames;
        int longestPauseMs = defaultLongestPauseMs;
        uint32 callbacksSeen = 0;
        double lastPauseLook = 0.0, pausedForMs = 0.0;
    };

private:
    void openDevices (bool enableAudioInput, const String& preferredDefaultDeviceName);
    FileRequest makeFileRequest (const String& title, const String& fileSuffix, int flags) const;
    void writeStateFile (const File& file);
    void readStateFile (const File& file);

    void valueChanged (Value&) override;
    void timerCallback() override;

    bool quitWaitsForTake = false;
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void audioDeviceError (const String& errorMessage) override;

    // Declared after the device manager, so that it goes first: it never looks at a manager that is gone.
    DeviceWatch deviceWatch { *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (TessikStandalonePluginHolder)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessikStandalonePluginHolder)
};
} // namespace juce
