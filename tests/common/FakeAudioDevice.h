#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// An audio device that runs only when a test says so: pump (n) hands its callback one device block of n
// samples on the calling thread, so a test drives device, device manager and everything behind them
// (the standalone holder, its player and the processor) synchronously and deterministically. Where its type
// keeps time, it plays by itself instead, as a driver does. Modelled on
// the mock device of JUCE's own device-manager tests. Input is what the test writes into `input`
// (a quiet sine by default); output lands in `output`.
namespace tessiktest
{
struct FakeDeviceTypeSpec
{
    juce::String typeName { "Fake" };
    juce::StringArray inputDevices { "Fake Input" };
    juce::StringArray outputDevices { "Fake Output" };
    juce::StringArray inputChannels { "In 1", "In 2" };
    juce::StringArray outputChannels { "Out 1", "Out 2" };
    juce::Array<double> sampleRates { 48000.0, 44100.0 };
    juce::Array<int> bufferSizes { 256, 512 };
    bool separateInputsAndOutputs = true;  // false: one list of devices that each play and record
    juce::Array<double> ratesThatFail;     // opening at one of these fails, as with a busy driver
    // Whether the sound server behind the devices runs. Without it, as with JACK's, a scan lists no device and
    // opening one fails; the test switches it (shared by the type and every device made from it).
    std::shared_ptr<std::atomic<bool>> serverRuns = std::make_shared<std::atomic<bool>> (true);
    // Whether the devices keep time as a driver does: from start to stop a thread of the device's own hands the
    // callback a block once every buffer period. Otherwise a device plays only the blocks the test pumps.
    bool keepsTime = false;
    // How many devices of this type were deleted while a thread that stopped them had not yet finished closing them.
    std::shared_ptr<std::atomic<int>> freedUnderTheirThread = std::make_shared<std::atomic<int>> (0);
};

class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice (const FakeDeviceTypeSpec& spec, const juce::String& outputName, const juce::String& inputName);
    ~FakeDevice() override;

    // Delivers one device block of numSamples (which may exceed the announced buffer size, as some
    // drivers do). Nothing happens while the device is not started.
    void pump (int numSamples);

    // As a device whose server quits does (JACK's): a thread that is not the device's (the server library's)
    // tells its callback that the device stopped, then goes on closing it and marks it closed, the last thing it
    // does with the device. Given `hold`, that thread waits on it after telling the callback, until the test
    // signals it. The callback may wait for the message thread meanwhile, so the test keeps the message loop
    // running. Such threads are joined when the ScopedFakeAudioDevices goes.
    void stopOnItsOwn (std::shared_ptr<juce::WaitableEvent> hold = nullptr);
    // As a driver that fails does: it tells its callback of an error, from a thread of its own, and plays on.
    void failOnItsOwn (const juce::String& message);
    // As JUCE's ALSA device does when a read or write fails (its interface unplugged): the thread that keeps time
    // ends without a word, and the device still says it plays. Only for a device that keeps time.
    void fallSilent();

    // The loudest sample the device has played on its first output since it started.
    float loudestOutput() const { return loudest.load(); }

    // The device opened by the manager's current setup; fails the test when there is none or it is not a fake.
    static FakeDevice& current (juce::AudioDeviceManager& manager);

    const juce::String inputName, outputName;
    juce::AudioBuffer<float> input;  // active input channels x capacity; pump delivers its first n samples
    juce::AudioBuffer<float> output; // active output channels x capacity
    std::atomic<int> blocksPumped { 0 };

    //==============================================================================
    juce::StringArray getOutputChannelNames() override { return spec.outputChannels; }
    juce::StringArray getInputChannelNames() override { return spec.inputChannels; }
    juce::Array<double> getAvailableSampleRates() override { return spec.sampleRates; }
    juce::Array<int> getAvailableBufferSizes() override { return spec.bufferSizes; }
    int getDefaultBufferSize() override { return spec.bufferSizes.getFirst(); }
    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return opened.load(); }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return callback.load() != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    void ensureCapacity (int numSamples);
    void keepTime();
    void stopKeepingTime();

    const FakeDeviceTypeSpec spec;
    juce::BigInteger activeInputs, activeOutputs;
    double rate = 0.0;
    int bufferSize = 0;
    std::atomic<bool> opened { false };
    std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
    std::thread failingThread, clock;
    std::atomic<bool> clockStops { false }, stoppingOnItsOwn { false };
    std::mutex clockLock;
    std::condition_variable clockWakes;
    std::atomic<float> loudest { 0.0f };
    std::vector<const float*> inputPointers;
    std::vector<float*> outputPointers;
};

class FakeDeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeDeviceType (FakeDeviceTypeSpec specToUse);

    // Lists the devices while the server runs, as JACK's type does after a scan.
    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return spec.separateInputsAndOutputs; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override;

private:
    const FakeDeviceTypeSpec spec;
    bool serverSeen = true;
};

// Adds fake device types to every standalone plug-in holder created while it exists, before the holder
// first initialises its device manager, so the system's device types (ALSA, JACK) are never created. The holder
// does not watch its devices for pauses unless the test sets its longest pause: a device that the test plays block
// by block pauses whenever the test does something else, and one that keeps time on a busy machine's thread may be
// late for longer than a driver's thread ever is.
class ScopedFakeAudioDevices
{
public:
    explicit ScopedFakeAudioDevices (std::vector<FakeDeviceTypeSpec> types = { FakeDeviceTypeSpec() });
    ~ScopedFakeAudioDevices();

private:
    JUCE_DECLARE_NON_COPYABLE (ScopedFakeAudioDevices)
};
} // namespace tessiktest
