#include "TessikStandalonePluginHolder.h"

#include "modules/QV_core/platform/RegularFile.h"
#include "modules/QV_core/processor/Base64Text.h"
#include "modules/QV_core/processor/DocumentValues.h"

#include <limits>

namespace juce
{
std::function<void (TessikStandalonePluginHolder&)> TessikStandalonePluginHolder::setUpTestDevices;

namespace
{
const char* const filterStateKey = "filterState";
const char* const audioSetupKey = "audioSetup";
const char* const shouldMuteInputKey = "shouldMuteInput";
const char* const lastStateFileKey = "lastStateFile";
// The numbers of a stored device setup, as AudioDeviceManager::createStateXml writes them.
const char* const deviceRateKey = "audioDeviceRate";
const char* const deviceBufferSizeKey = "audioDeviceBufferSize";

struct DeviceSearchResult
{
    String typeName, inputName, outputName;
};

// The first type (in the manager's order) with both an input and an output whose name matches the
// preferred name as a wildcard pattern, else the first with either, else the current type with no names.
DeviceSearchResult findPreferredDevices (AudioDeviceManager& manager, const String& preferredName)
{
    const auto firstMatch = [&] (const StringArray& names) -> String
    {
        for (const auto& name : names)
            if (name.matchesWildcard (preferredName, true))
                return name;
        return {};
    };

    std::vector<DeviceSearchResult> candidates;

    for (auto* type : manager.getAvailableDeviceTypes())
        candidates.push_back ({ type->getTypeName(), firstMatch (type->getDeviceNames (true)), firstMatch (type->getDeviceNames (false)) });

    for (const auto& c : candidates)
        if (c.inputName.isNotEmpty() && c.outputName.isNotEmpty())
            return c;

    for (const auto& c : candidates)
        if (c.inputName.isNotEmpty() || c.outputName.isNotEmpty())
            return c;

    return { manager.getCurrentAudioDeviceType(), {}, {} };
}
} // namespace

//==============================================================================
TessikStandalonePluginHolder::TessikStandalonePluginHolder (PropertySet* settingsToUse,
                                                            bool takeOwnershipOfSettings,
                                                            const String& preferredDefaultDeviceName,
                                                            const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions,
                                                            const Array<PluginInOuts>& allowedLayouts,
                                                            bool shouldAutoOpenMidiInputs)
    : settings (settingsToUse, takeOwnershipOfSettings),
      preferredInOuts (allowedLayouts),
      autoOpenMidiInputs (shouldAutoOpenMidiInputs)
{
    chooseFile = [this] (const FileRequest& request, std::function<void (const File&)> done)
    {
        fileChooser = std::make_unique<FileChooser> (request.title, request.initialLocation, request.patterns, true, false, nullptr);
        fileChooser->launchAsync (request.flags, [done = std::move (done)] (const FileChooser& chooser) { done (chooser.getResult()); });
    };

    showWarning = [] (const String& title, const String& message)
    {
        AlertWindow::showMessageBoxAsync (MessageBoxIconType::WarningIcon, title, message);
    };

    // Listeners hear of value changes asynchronously, so muteInput stays true until the message loop runs,
    // whatever the stored choice: the first blocks are always muted.
    shouldMuteInput.addListener (this);
    shouldMuteInput = true;

    createPlugin();

    if (preferredSetupOptions != nullptr)
        preferredSetup = std::make_unique<AudioDeviceManager::AudioDeviceSetup> (*preferredSetupOptions);

    const auto inputNeeded = getNumInputChannels() > 0;

    if (inputNeeded && RuntimePermissions::isRequired (RuntimePermissions::recordAudio)
        && ! RuntimePermissions::isGranted (RuntimePermissions::recordAudio))
    {
        RuntimePermissions::request (RuntimePermissions::recordAudio,
                                     [this, preferredDefaultDeviceName] (bool granted) { openDevices (granted, preferredDefaultDeviceName); });
    }
    else
    {
        openDevices (inputNeeded, preferredDefaultDeviceName);
    }
}

TessikStandalonePluginHolder::~TessikStandalonePluginHolder()
{
    stopTimer();
    deletePlugin();
    saveAudioDeviceState();
    deviceManager.removeMidiInputDeviceCallback ({}, &player);
    deviceManager.removeAudioCallback (&blockSizeEnforcer);
}

void TessikStandalonePluginHolder::openDevices (bool enableAudioInput, const String& preferredDefaultDeviceName)
{
    setupAudioDevices (enableAudioInput, preferredDefaultDeviceName, preferredSetup.get());
    reloadPluginState();
    player.setProcessor (processor.get());

    if (autoOpenMidiInputs)
        startTimer (500);
}

//==============================================================================
void TessikStandalonePluginHolder::createPlugin()
{
    PluginHostType::jucePlugInClientCurrentWrapperType = AudioProcessor::wrapperType_Standalone;
    AudioProcessor::setTypeOfNextNewPlugin (AudioProcessor::wrapperType_Standalone);
    std::unique_ptr<AudioProcessor> created (::createPluginFilter());
    AudioProcessor::setTypeOfNextNewPlugin (AudioProcessor::wrapperType_Undefined);

    processor = std::move (created);
    processor->disableNonMainBuses();
    processor->setRateAndBufferSizeDetails (44100, 512);

    hasFeedbackRisk = getNumInputChannels() > 0 && getNumOutputChannels() > 0;
}

void TessikStandalonePluginHolder::deletePlugin()
{
    player.setProcessor (nullptr);
    processor = nullptr;
}

int TessikStandalonePluginHolder::getNumInputChannels() const
{
    if (! preferredInOuts.isEmpty())
        return preferredInOuts.getReference (0).numInputs;

    return processor != nullptr ? processor->getMainBusNumInputChannels() : 0;
}

int TessikStandalonePluginHolder::getNumOutputChannels() const
{
    if (! preferredInOuts.isEmpty())
        return preferredInOuts.getReference (0).numOutputs;

    return processor != nullptr ? processor->getMainBusNumOutputChannels() : 0;
}

TessikStandalonePluginHolder::ChannelCounts TessikStandalonePluginHolder::getLargestSupportedChannels (const AudioProcessor& processor)
{
    constexpr int mostTried = 8;
    const auto hasInput = processor.getBusCount (true) > 0;
    const auto hasOutput = processor.getBusCount (false) > 0;
    const auto current = processor.getBusesLayout();

    const auto setFor = [] (int channels) { return channels == 0 ? AudioChannelSet::disabled() : AudioChannelSet::canonicalChannelSet (channels); };

    ChannelCounts largest;

    for (int ins = hasInput ? mostTried : 0; ins >= 0; --ins)
    {
        for (int outs = hasOutput ? mostTried : 0; outs >= 0; --outs)
        {
            auto layout = current;
            if (hasInput)
                layout.getChannelSet (true, 0) = setFor (ins);
            if (hasOutput)
                layout.getChannelSet (false, 0) = setFor (outs);

            if (processor.checkBusesLayoutSupported (layout))
            {
                largest.inputs = jmax (largest.inputs, ins);
                largest.outputs = jmax (largest.outputs, outs);
            }
        }
    }

    return largest;
}

//==============================================================================
void TessikStandalonePluginHolder::savePluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    MemoryBlock data;
    processor->getStateInformation (data);
    settings->setValue (filterStateKey, data.toBase64Encoding());
}

void TessikStandalonePluginHolder::reloadPluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;

    // The properties file is plain text anyone can edit; a damaged entry restores nothing.
    MemoryBlock data;

    if (qv::decodeBase64Text (settings->getValue (filterStateKey), maxStateBytes, data) && data.getSize() > 0)
        processor->setStateInformation (data.getData(), (int) data.getSize());
}

void TessikStandalonePluginHolder::saveAudioDeviceState()
{
    if (settings == nullptr)
        return;

    const auto xml = deviceManager.createStateXml();
    settings->setValue (audioSetupKey, xml.get());
    settings->setValue (shouldMuteInputKey, (bool) shouldMuteInput.getValue());
}

void TessikStandalonePluginHolder::checkDeviceSetupNumbers (XmlElement& setup)
{
    constexpr auto lowest = std::numeric_limits<double>::lowest(), highest = std::numeric_limits<double>::max();

    if (setup.hasAttribute (deviceRateKey))
    {
        if (const auto rate = qv::documentNumber (setup.getStringAttribute (deviceRateKey), lowest, highest))
            setup.setAttribute (deviceRateKey, *rate);
        else
            setup.removeAttribute (deviceRateKey);
    }

    if (setup.hasAttribute (deviceBufferSizeKey))
    {
        if (const auto size = qv::documentInteger (setup.getStringAttribute (deviceBufferSizeKey)))
            setup.setAttribute (deviceBufferSizeKey, *size);
        else
            setup.removeAttribute (deviceBufferSizeKey);
    }
}

String TessikStandalonePluginHolder::whyDeviceSetupIsUnusable (const XmlElement& setup)
{
    for (const auto* mask : { "audioDeviceInChans", "audioDeviceOutChans" })
        if (setup.getStringAttribute (mask).length() > maxStoredChannelMaskDigits)
            return String ("its channel mask \"") + mask + "\" is longer than " + String (maxStoredChannelMaskDigits) + " digits";

    int numMidiInputs = 0;

    for (const auto* input : setup.getChildWithTagNameIterator ("MIDIINPUT"))
    {
        ignoreUnused (input);

        if (++numMidiInputs > maxStoredMidiInputs)
            return "it names more than " + String (maxStoredMidiInputs) + " MIDI inputs";
    }

    return {};
}

void TessikStandalonePluginHolder::reloadAudioDeviceState (bool enableAudioInput,
                                                           const String& preferredDefaultDeviceName,
                                                           const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions)
{
    std::unique_ptr<XmlElement> savedState;

    if (settings != nullptr)
    {
        savedState = settings->getXmlValue (audioSetupKey);
        shouldMuteInput.setValue (qv::documentFlag (settings->getValue (shouldMuteInputKey)).value_or (true));

        // The app sets such a properties file aside before it gets here; this holds for any other settings.
        if (savedState != nullptr)
        {
            if (const auto whyNot = whyDeviceSetupIsUnusable (*savedState); whyNot.isNotEmpty())
            {
                Logger::writeToLog ("Error: the stored audio device setup is not used, " + whyNot + "; the devices start from defaults");
                savedState.reset();
            }
            else
            {
                checkDeviceSetupNumbers (*savedState);
            }
        }
    }

    auto inputChannels = getNumInputChannels();
    auto outputChannels = getNumOutputChannels();

    // A MIDI effect without audio still needs the device's callbacks.
    if (inputChannels == 0 && outputChannels == 0 && processor != nullptr && processor->isMidiEffect())
        outputChannels = 1;

    // Without a usable device the application still runs; the user picks one in the settings window.
    deviceManager.initialise (enableAudioInput ? inputChannels : 0, outputChannels, savedState.get(), true,
                              preferredDefaultDeviceName, preferredSetupOptions);
}

void TessikStandalonePluginHolder::setupAudioDevices (bool enableAudioInput,
                                                      const String& preferredDefaultDeviceName,
                                                      const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions)
{
    if (setUpTestDevices != nullptr)
        setUpTestDevices (*this);

    deviceManager.addAudioCallback (&blockSizeEnforcer);
    deviceManager.addMidiInputDeviceCallback ({}, &player);

    AudioDeviceManager::AudioDeviceSetup setup;

    if (preferredSetupOptions != nullptr)
    {
        setup = *preferredSetupOptions;
    }
    else if (preferredDefaultDeviceName.isNotEmpty())
    {
        const auto found = findPreferredDevices (deviceManager, preferredDefaultDeviceName);
        deviceManager.setCurrentAudioDeviceType (found.typeName, true);
        setup.inputDeviceName = found.inputName;
        setup.outputDeviceName = found.outputName;
    }

    // Only the guitar input: with every input open, a laptop's microphone would join it.
    setup.useDefaultInputChannels = false;

    if (setup.inputChannels.countNumberOfSetBits() > 1)
        setup.inputChannels.clearBit (1);

    setup.inputChannels.setBit (0);

    reloadAudioDeviceState (enableAudioInput, preferredDefaultDeviceName, &setup);
}

//==============================================================================
void TessikStandalonePluginHolder::requestQuit()
{
    // A second close or quit while the disk finishes the take would cut it short: the first one still waits.
    if (quitWaitsForTake)
    {
        Logger::writeToLog ("Quit asked again: still finishing the take, then quitting");
        return;
    }

    if (keepUndecidedTake != nullptr)
    {
        quitWaitsForTake = true;

        const auto waiting = keepUndecidedTake ([self = WeakReference<TessikStandalonePluginHolder> (this)] (bool kept) {
            if (self == nullptr)
                return;
            self->quitWaitsForTake = false;
            if (kept)
                self->quitApplication();
        });

        if (waiting)
            return;

        quitWaitsForTake = false;
    }

    quitApplication();
}

//==============================================================================
File TessikStandalonePluginHolder::getLastFile() const
{
    File last;

    if (settings != nullptr)
    {
        const auto path = settings->getValue (lastStateFileKey);

        if (File::isAbsolutePath (path))
            last = File (path);
    }

    return last == File() ? File::getSpecialLocation (File::userDocumentsDirectory) : last;
}

void TessikStandalonePluginHolder::setLastFile (const File& chosen)
{
    if (settings != nullptr)
        settings->setValue (lastStateFileKey, chosen.getFullPathName());
}

TessikStandalonePluginHolder::FileRequest TessikStandalonePluginHolder::makeFileRequest (const String& title,
                                                                                         const String& fileSuffix,
                                                                                         int flags) const
{
    FileRequest request;
    request.title = title;
    request.initialLocation = getLastFile();
    request.flags = flags;

    if (fileSuffix.isNotEmpty())
        request.patterns = (fileSuffix.startsWithChar ('.') ? "*" : "*.") + fileSuffix;

    return request;
}

void TessikStandalonePluginHolder::askUserToSaveState (const String& fileSuffix)
{
    const auto request = makeFileRequest (TRANS ("Save current state"), fileSuffix,
                                          FileBrowserComponent::saveMode | FileBrowserComponent::canSelectFiles
                                              | FileBrowserComponent::warnAboutOverwriting);

    chooseFile (request, [this] (const File& chosen)
    {
        if (chosen == File())
            return;

        setLastFile (chosen);
        writeStateFile (chosen);
    });
}

void TessikStandalonePluginHolder::askUserToLoadState (const String& fileSuffix)
{
    const auto request = makeFileRequest (TRANS ("Load a saved state"), fileSuffix,
                                          FileBrowserComponent::openMode | FileBrowserComponent::canSelectFiles);

    chooseFile (request, [this] (const File& chosen)
    {
        if (chosen == File())
            return;

        setLastFile (chosen);
        readStateFile (chosen);
    });
}

void TessikStandalonePluginHolder::writeStateFile (const File& file)
{
    if (processor == nullptr)
        return;

    MemoryBlock data;
    processor->getStateInformation (data);

    if (! file.replaceWithData (data.getData(), data.getSize()))
        showWarning (TRANS ("Error whilst saving"), TRANS ("Couldn't write to the specified file!"));
}

void TessikStandalonePluginHolder::readStateFile (const File& file)
{
    if (processor == nullptr)
        return;

    // Only a regular file of a state's size: a FIFO would block the interface, a device never end.
    MemoryBlock data;
    String whyNot;

    if (qv::readRegularFile (file, (int64) maxStateBytes, data, whyNot))
    {
        processor->setStateInformation (data.getData(), (int) data.getSize());
    }
    else
    {
        Logger::writeToLog ("Error: the state file " + file.getFullPathName() + " is not read, " + whyNot);
        showWarning (TRANS ("Error whilst loading"), TRANS ("Couldn't read from the specified file!"));
    }
}

//==============================================================================
void TessikStandalonePluginHolder::valueChanged (Value&)
{
    muteInput = (bool) shouldMuteInput.getValue();
}

void TessikStandalonePluginHolder::timerCallback()
{
    const auto available = MidiInput::getAvailableDevices();

    if (available == knownMidiInputs)
        return;

    for (const auto& gone : knownMidiInputs)
        if (! available.contains (gone))
            deviceManager.setMidiInputDeviceEnabled (gone.identifier, false);

    for (const auto& added : available)
        if (! knownMidiInputs.contains (added))
            deviceManager.setMidiInputDeviceEnabled (added.identifier, true);

    knownMidiInputs = available;
}

//==============================================================================
void TessikStandalonePluginHolder::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                                     float* const* outputChannelData, int numOutputChannels,
                                                                     int numSamples, const AudioIODeviceCallbackContext& context)
{
    if (muteInput.load())
    {
        silentInput.clear(); // does nothing while the buffer is still marked clear
        inputChannelData = silentInput.getArrayOfReadPointers();
    }

    player.audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels, outputChannelData, numOutputChannels,
                                             numSamples, context);
}

void TessikStandalonePluginHolder::audioDeviceAboutToStart (AudioIODevice* device)
{
    silentInput.setSize (device->getActiveInputChannels().countNumberOfSetBits(), device->getCurrentBufferSizeSamples());
    silentInput.clear();
    player.audioDeviceAboutToStart (device);
    player.setMidiOutput (deviceManager.getDefaultMidiOutput());
    deviceWatch.deviceStarting();
}

void TessikStandalonePluginHolder::audioDeviceStopped()
{
    player.setMidiOutput (nullptr);
    player.audioDeviceStopped();
    silentInput.setSize (0, 0);

    // A restart stops the device too; the watch tells the two apart once the device has settled. A device that
    // tells of its stop on a thread of its own may still be closing itself there.
    deviceWatch.deviceStopped (! MessageManager::existsAndIsCurrentThread());
}

void TessikStandalonePluginHolder::audioDeviceError (const String&)
{
    // Any thread, perhaps the device's own: the message is not copied here, the watch logs what it finds.
    deviceWatch.deviceFailed();
}

//==============================================================================
TessikStandalonePluginHolder::DeviceWatch::~DeviceWatch()
{
    cancelPendingUpdate();
    stopTimer (lookTimer);
    stopTimer (pauseTimer);
}

void TessikStandalonePluginHolder::DeviceWatch::handleAsyncUpdate()
{
    lookPending = true;
    startTimer (lookTimer, deviceSettleMs);
}

void TessikStandalonePluginHolder::DeviceWatch::timerCallback (int timerId)
{
    if (timerId == pauseTimer)
    {
        lookForPause();
        return;
    }

    if (std::exchange (lookPending, false))
        lookAtDevice (false);
    else if (closingOnItsOwnThread != nullptr)
        closeOnceItsThreadIsDone();
    else if (lost)
        reopenLostDevice();

    scheduleNextLook();
}

void TessikStandalonePluginHolder::DeviceWatch::scheduleNextLook()
{
    if (lookPending)
        return;

    if (closingOnItsOwnThread != nullptr)
        startTimer (lookTimer, deviceSettleMs);
    else if (lost)
        startTimer (lookTimer, holder.lostDeviceRetryMs);
    else
        stopTimer (lookTimer);
}

void TessikStandalonePluginHolder::DeviceWatch::lookAtDevice (bool fellSilent)
{
    auto& manager = holder.deviceManager;
    auto* device = manager.getCurrentAudioDevice();
    const auto failedMeanwhile = failed.exchange (false);
    const auto stoppedElsewhere = stoppedOnAnotherThread.exchange (false);

    if (device != nullptr && device->isPlaying() && ! failedMeanwhile && ! fellSilent)
    {
        if (lost)
            stopReopening ("another device was chosen");
        watchForPause();
        return; // a start or a restart
    }

    // A device that stopped by itself is being closed or opened again: the editor has been told.
    if (lost && (device == nullptr || device == closingOnItsOwnThread))
        return;

    const auto setup = manager.getAudioDeviceSetup();
    const auto name = setup.outputDeviceName.isNotEmpty() ? setup.outputDeviceName : setup.inputDeviceName;

    // A device the manager still holds, with channels to play, that does not play: it stopped by itself. One
    // without channels was left so by the player, and without a device the manager closed it or none opened.
    const auto stoppedByItself = device != nullptr
                                 && (failedMeanwhile || fellSilent || ! setup.inputChannels.isZero() || ! setup.outputChannels.isZero());

    if (stoppedByItself)
        Logger::writeToLog ("The audio device " + manager.getCurrentAudioDeviceType() + " \"" + name + "\" "
                            + (failedMeanwhile ? String ("reported an error")
                                               : fellSilent ? "stopped calling back (none for " + String (roundToInt (pausedForMs)) + " ms)"
                                                            : String ("stopped by itself"))
                            + "; it is closed and opened again every " + String (holder.lostDeviceRetryMs) + " ms until it runs");
    else
        Logger::writeToLog ("The audio stopped: " + String (device == nullptr ? "no audio device is open" : "no channel of the audio device is chosen"));

    if (holder.audioStopped != nullptr)
        holder.audioStopped();

    if (! stoppedByItself)
        return;

    lost = true;
    lostSetup = setup;
    lostType = manager.getCurrentAudioDeviceType();

    // The thread that stopped the device may still be in it (JACK's shutdown thread marks its device closed after
    // telling us, and nothing times how long that takes): deleted before, the device would be freed under it.
    if (stoppedElsewhere && ! device->isPlaying() && device->isOpen())
    {
        closingOnItsOwnThread = device;
        Logger::writeToLog ("The audio device is closed once its own thread has finished closing it");
        return;
    }

    closeLostDevice();
}

void TessikStandalonePluginHolder::DeviceWatch::closeOnceItsThreadIsDone()
{
    auto& manager = holder.deviceManager;
    auto* device = manager.getCurrentAudioDevice();

    if (device != closingOnItsOwnThread)
    {
        closingOnItsOwnThread = nullptr;
        stopReopening ("another device was chosen");
        return;
    }

    if (device->isOpen())
        return;

    closingOnItsOwnThread = nullptr;
    closeLostDevice();
}

void TessikStandalonePluginHolder::DeviceWatch::closeLostDevice()
{
    auto& manager = holder.deviceManager;

    // Closed, the settings show that there is no device, and choosing it again makes a new one: the dead one
    // would answer as the same device, with no rate and no channels.
    manager.closeAudioDevice();
    manager.sendChangeMessage();

    // Closing a device that still played (one that failed or paused) told us that it stopped: that is no news.
    cancelPendingUpdate();
    lookPending = false;
    stoppedOnAnotherThread.store (false);

    if (auto* type = manager.getCurrentDeviceTypeObject())
        lastSeenNames = type->getDeviceNames (false);
}

void TessikStandalonePluginHolder::DeviceWatch::reopenLostDevice()
{
    auto& manager = holder.deviceManager;

    if (auto* device = manager.getCurrentAudioDevice(); device != nullptr && device->isPlaying())
    {
        stopReopening ("another device was chosen");
        return;
    }

    if (manager.getCurrentAudioDeviceType() != lostType)
    {
        stopReopening ("another device type was chosen");
        return;
    }

    // A sound server that comes back lists its devices again; the settings follow what is there meanwhile.
    if (auto* type = manager.getCurrentDeviceTypeObject())
    {
        type->scanForDevices();

        if (const auto names = type->getDeviceNames (false); names != lastSeenNames)
        {
            lastSeenNames = names;
            manager.sendChangeMessage();
        }
    }

    // Not as the player's choice: the stored setup keeps what the player chose.
    const auto error = manager.setAudioDeviceSetup (lostSetup, false);

    if (auto* device = manager.getCurrentAudioDevice(); error.isEmpty() && device != nullptr && device->isPlaying())
    {
        lost = false;
        Logger::writeToLog ("The audio device " + lostType + " \"" + device->getName() + "\" runs again");
        watchForPause();
    }
}

void TessikStandalonePluginHolder::DeviceWatch::stopReopening (const String& why)
{
    lost = false;
    Logger::writeToLog ("The audio device that stopped by itself is no longer opened again: " + why);
}

//==============================================================================
void TessikStandalonePluginHolder::DeviceWatch::setLongestPauseMs (int ms)
{
    longestPauseMs = jmax (0, ms);
    watchForPause();
}

double TessikStandalonePluginHolder::DeviceWatch::pauseLimitMs (AudioIODevice& device) const
{
    // A device's callbacks come a buffer period apart, and a late one may come a period or two later still.
    constexpr double bufferPeriods = 4.0;
    const auto rate = device.getCurrentSampleRate();
    const auto periodMs = rate > 0.0 ? 1000.0 * device.getCurrentBufferSizeSamples() / rate : 0.0;
    return jmax ((double) longestPauseMs, bufferPeriods * periodMs);
}

void TessikStandalonePluginHolder::DeviceWatch::watchForPause()
{
    callbacksSeen = callbacks.load (std::memory_order_relaxed);
    pausedForMs = 0.0;
    lastPauseLook = Time::getMillisecondCounterHiRes();
    lookForPause();
}

void TessikStandalonePluginHolder::DeviceWatch::lookForPause()
{
    auto* device = holder.deviceManager.getCurrentAudioDevice();

    // Only a device that says it plays is expected to call back: one the app stopped, or that says it stopped,
    // is not watched (a start watches it again).
    if (longestPauseMs <= 0 || lost || device == nullptr || ! device->isPlaying())
    {
        stopTimer (pauseTimer);
        return;
    }

    const auto limit = pauseLimitMs (*device);
    const auto lookEveryMs = limit / 4.0;
    const auto now = Time::getMillisecondCounterHiRes();

    if (const auto seen = callbacks.load (std::memory_order_relaxed); seen != callbacksSeen)
    {
        callbacksSeen = seen;
        pausedForMs = 0.0;
    }
    else
    {
        // A look that comes late (the message thread was busy, perhaps holding a lock the audio thread waits for)
        // counts for no more than two looks: the pause must be seen by looks that came on time.
        pausedForMs += jmin (now - lastPauseLook, 2.0 * lookEveryMs);
    }

    lastPauseLook = now;

    if (pausedForMs >= limit)
    {
        stopTimer (pauseTimer);
        lookAtDevice (true);
        scheduleNextLook();
        return;
    }

    startTimer (pauseTimer, jmax (1, roundToInt (lookEveryMs)));
}

//==============================================================================
void TessikStandalonePluginHolder::CallbackMaxSizeEnforcer::audioDeviceAboutToStart (AudioIODevice* device)
{
    maxBlockSize = device->getCurrentBufferSizeSamples();
    inputPointers.resize ((size_t) device->getActiveInputChannels().countNumberOfSetBits());
    outputPointers.resize ((size_t) device->getActiveOutputChannels().countNumberOfSetBits());
    static_cast<AudioIODeviceCallback&> (wrapped).audioDeviceAboutToStart (device);
}

void TessikStandalonePluginHolder::CallbackMaxSizeEnforcer::audioDeviceIOCallbackWithContext (
    const float* const* inputChannelData, int numInputChannels, float* const* outputChannelData, int numOutputChannels,
    int numSamples, const AudioIODeviceCallbackContext& context)
{
    wrapped.deviceWatch.deviceCalledBack();

    // A device that delivers more channels than it announced is given only the announced ones.
    const auto numIns = jmin ((int) inputPointers.size(), numInputChannels);
    const auto numOuts = jmin ((int) outputPointers.size(), numOutputChannels);

    // No announced size (no start yet): nothing can be run, and the device must not play what its buffers hold.
    if (maxBlockSize <= 0)
    {
        for (int i = 0; i < numOutputChannels; ++i)
            if (outputChannelData[i] != nullptr)
                FloatVectorOperations::clear (outputChannelData[i], numSamples);
        return;
    }

    for (int position = 0; position < numSamples;)
    {
        const auto block = jmin (maxBlockSize, numSamples - position);

        for (int i = 0; i < numIns; ++i)
            inputPointers[(size_t) i] = inputChannelData[i] + position;

        for (int i = 0; i < numOuts; ++i)
            outputPointers[(size_t) i] = outputChannelData[i] + position;

        static_cast<AudioIODeviceCallback&> (wrapped).audioDeviceIOCallbackWithContext (inputPointers.data(), numIns,
                                                                                        outputPointers.data(), numOuts,
                                                                                        block, context);
        position += block;
    }
}

void TessikStandalonePluginHolder::CallbackMaxSizeEnforcer::audioDeviceStopped()
{
    static_cast<AudioIODeviceCallback&> (wrapped).audioDeviceStopped();
}

void TessikStandalonePluginHolder::CallbackMaxSizeEnforcer::audioDeviceError (const String& errorMessage)
{
    static_cast<AudioIODeviceCallback&> (wrapped).audioDeviceError (errorMessage);
}
} // namespace juce
