/*
 * Plays the part of sound hardware for the standalone holder's tests. ScopedFakeAudioDevices
 * installs a hook that gives a holder's device manager the fake types; the manager then scans a
 * type, creates a device, opens it and starts it with a callback. Blocks reach that callback
 * through pump(), called either by the test or by the device's own clock thread. The atomic
 * callback pointer is the shared state: it is set while the device plays, and whichever thread
 * exchanges it for null reports the stop. Threads that stop a device from outside are kept in a
 * list apart from it and joined when the scope ends.
 */
#include "FakeAudioDevice.h"

#include "modules/QV_core/standalone/TessikStandalonePluginHolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <vector>

namespace tessiktest
{
namespace
{
constexpr int initialCapacity = 8192;

// The threads that stop a device as its sound server's would: not the device's to join, so they are kept here.
struct ServerThreads
{
    std::mutex lock;
    std::vector<std::thread> threads;

    void add (std::function<void()> run)
    {
        const std::lock_guard<std::mutex> held (lock);
        threads.emplace_back (std::move (run));
    }

    void joinAll()
    {
        // Takes the threads out under the lock but joins them outside it, so add() is not blocked
        // while a join waits.
        std::vector<std::thread> all;
        {
            const std::lock_guard<std::mutex> held (lock);
            all.swap (threads);
        }
        for (auto& thread : all)
            thread.join();
    }
};

ServerThreads& serverThreads()
{
    static ServerThreads threads;
    return threads;
}
} // namespace

FakeDevice::FakeDevice (const FakeDeviceTypeSpec& specToUse, const juce::String& outName, const juce::String& inName)
    : juce::AudioIODevice (outName.isNotEmpty() ? outName : inName, specToUse.typeName),
      inputName (inName), outputName (outName), spec (specToUse)
{
}

FakeDevice::~FakeDevice()
{
    // The thread that stopped the device marks it closed last; until then it is still in it.
    if (stoppingOnItsOwn.load() && opened.load())
        spec.freedUnderTheirThread->fetch_add (1);

    // The error thread uses this object, so it has to end before the members go.
    if (failingThread.joinable())
        failingThread.join();
    close();
}

juce::String FakeDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                               double sampleRate, int bufferSizeSamples)
{
    close();

    if (! spec.serverRuns->load())
        return "Fake device: its server does not run";

    if (spec.ratesThatFail.contains (sampleRate))
        return "Fake device cannot run at " + juce::String (sampleRate) + " Hz";

    // Only channels the device has can be active, as with a real driver.
    activeInputs = inputName.isNotEmpty() ? inputChannels : juce::BigInteger();
    // Clears the bits beyond the channels the device has. With 2 input channels and bits 0 to 3
    // requested, the highest bit is 3, so 4 bits from bit 2 are cleared and bits 0 and 1 stay.
    // With no bit set, the highest is -1 and the count is 0.
    activeInputs.setRange (spec.inputChannels.size(), juce::jmax (0, activeInputs.getHighestBit() + 1), false);
    activeOutputs = outputName.isNotEmpty() ? outputChannels : juce::BigInteger();
    activeOutputs.setRange (spec.outputChannels.size(), juce::jmax (0, activeOutputs.getHighestBit() + 1), false);
    rate = sampleRate;
    bufferSize = bufferSizeSamples;
    opened = true;

    const auto capacity = juce::jmax (initialCapacity, bufferSize);
    input.setSize (activeInputs.countNumberOfSetBits(), capacity);
    output.setSize (activeOutputs.countNumberOfSetBits(), capacity);
    inputPointers.resize ((size_t) input.getNumChannels());
    outputPointers.resize ((size_t) output.getNumChannels());

    // A 220 Hz sine at a quarter of full scale. Each block starts again at sample 0, so the wave
    // does not run on from one block to the next.
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (ch, i, 0.25f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) i / (float) rate));

    output.clear();
    return {};
}

void FakeDevice::close()
{
    stop();
    opened = false;
}

void FakeDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    if (! opened || newCallback == nullptr)
        return;

    // Any earlier run ends first. The new callback is published only after audioDeviceAboutToStart
    // returns, so no block can reach it before it is prepared.
    stop();
    newCallback->audioDeviceAboutToStart (this);
    loudest = 0.0f;
    callback = newCallback;

    if (spec.keepsTime)
    {
        // An earlier stop leaves this flag true, and the new clock thread would end at once.
        clockStops = false;
        clock = std::thread ([this] { keepTime(); });
    }
}

void FakeDevice::stop()
{
    // The clock is joined first, so none of its blocks is still running when the callback hears of
    // the stop. The exchange lets only one caller get the pointer, so stop() and a server thread
    // cannot both report the same stop.
    stopKeepingTime();

    if (auto* stopping = callback.exchange (nullptr))
        stopping->audioDeviceStopped();
}

void FakeDevice::keepTime()
{
    using Clock = std::chrono::steady_clock;
    // For example, 256 samples at 48000 Hz give a period of about 5.33 ms.
    const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (bufferSize / rate));
    auto next = Clock::now();

    while (! clockStops.load())
    {
        pump (bufferSize);
        // Counts from the previous deadline, not from now, so a late block does not shift the
        // later ones: the wait returns at once until the clock has caught up.
        next += period;

        std::unique_lock<std::mutex> held (clockLock);
        clockWakes.wait_until (held, next, [this] { return clockStops.load(); });
    }
}

void FakeDevice::stopKeepingTime()
{
    {
        // Set under the lock so that the change cannot fall between the clock's check of the flag
        // and its sleep, where the notification would be lost.
        const std::lock_guard<std::mutex> held (clockLock);
        clockStops = true;
    }
    clockWakes.notify_all();

    if (clock.joinable())
        clock.join();
}

void FakeDevice::fallSilent()
{
    jassert (spec.keepsTime);
    stopKeepingTime();
}

void FakeDevice::stopOnItsOwn (std::shared_ptr<juce::WaitableEvent> hold)
{
    // The server's process thread, which keeps time, is gone before its shutdown thread runs.
    stopKeepingTime();
    stoppingOnItsOwn = true;

    serverThreads().add ([this, hold] {
        if (auto* stopping = callback.exchange (nullptr))
            stopping->audioDeviceStopped();

        if (hold != nullptr)
            hold->wait();

        // Last, as JACK's device marks itself closed after telling its callback: from here on it may be gone.
        opened = false;
    });
}

void FakeDevice::failOnItsOwn (const juce::String& message)
{
    // Assigning to a std::thread that is still joinable ends the program, so the previous error
    // thread is joined first.
    if (failingThread.joinable())
        failingThread.join();

    failingThread = std::thread ([this, message] {
        if (auto* failing = callback.load())
            failing->audioDeviceError (message);
    });
}

void FakeDevice::ensureCapacity (int numSamples)
{
    // Keeps what the test wrote and clears the added samples, so input beyond the old capacity is
    // silence.
    if (numSamples > input.getNumSamples())
        input.setSize (input.getNumChannels(), numSamples, true, true);

    if (numSamples > output.getNumSamples())
        output.setSize (output.getNumChannels(), numSamples, true, true);
}

void FakeDevice::pump (int numSamples)
{
    auto* running = callback.load();
    if (running == nullptr)
        return;

    ensureCapacity (numSamples);

    // Fetched anew for each block, since growing a buffer may move its samples.
    for (size_t ch = 0; ch < inputPointers.size(); ++ch)
        inputPointers[ch] = input.getReadPointer ((int) ch);

    for (size_t ch = 0; ch < outputPointers.size(); ++ch)
        outputPointers[ch] = output.getWritePointer ((int) ch);

    running->audioDeviceIOCallbackWithContext (inputPointers.data(), (int) inputPointers.size(), outputPointers.data(),
                                                (int) outputPointers.size(), numSamples, {});

    // An input-only device has no channel 0 to measure.
    if (output.getNumChannels() > 0)
        loudest = juce::jmax (loudest.load(), output.getMagnitude (0, 0, numSamples));

    ++blocksPumped;
}

FakeDevice& FakeDevice::current (juce::AudioDeviceManager& manager)
{
    auto* device = dynamic_cast<FakeDevice*> (manager.getCurrentAudioDevice());

    if (device == nullptr)
    {
        ADD_FAILURE() << "no fake device is open";
        // ADD_FAILURE only records the failure; the throw is needed because there is no device to
        // return a reference to.
        throw std::runtime_error ("no fake device is open");
    }

    return *device;
}

//==============================================================================
FakeDeviceType::FakeDeviceType (FakeDeviceTypeSpec specToUse)
    : juce::AudioIODeviceType (specToUse.typeName), spec (std::move (specToUse))
{
}

void FakeDeviceType::scanForDevices()
{
    // The names follow the server's state at the last scan, while createDevice() and open() read
    // it live. A server that quits after a scan therefore leaves its devices listed, but none can
    // be created.
    serverSeen = spec.serverRuns->load();
}

juce::StringArray FakeDeviceType::getDeviceNames (bool wantInputNames) const
{
    if (! serverSeen)
        return {};

    return wantInputNames ? spec.inputDevices : spec.outputDevices;
}

int FakeDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (auto* fake = dynamic_cast<FakeDevice*> (device))
        return getDeviceNames (asInput).indexOf (asInput ? fake->inputName : fake->outputName);

    return -1;
}

juce::AudioIODevice* FakeDeviceType::createDevice (const juce::String& outputName, const juce::String& inputName)
{
    if (! spec.serverRuns->load())
        return nullptr;

    // A name not in the list counts as none. One known side is enough for a device; with neither,
    // there is no device.
    const auto out = spec.outputDevices.contains (outputName) ? outputName : juce::String();
    const auto in = spec.inputDevices.contains (inputName) ? inputName : juce::String();

    if (out.isEmpty() && in.isEmpty())
        return nullptr;

    return new FakeDevice (spec, out, in);
}

//==============================================================================
ScopedFakeAudioDevices::ScopedFakeAudioDevices (std::vector<FakeDeviceTypeSpec> types)
{
    // The types are captured by value, so the hook does not depend on the constructor's argument.
    // Copies of a spec still share its server switch and its counter, which are held by shared
    // pointers.
    juce::TessikStandalonePluginHolder::setUpTestDevices = [types] (juce::TessikStandalonePluginHolder& holder)
    {
        for (const auto& spec : types)
            holder.deviceManager.addAudioDeviceType (std::make_unique<FakeDeviceType> (spec));

        holder.setLongestPauseMs (0);
    };
}

ScopedFakeAudioDevices::~ScopedFakeAudioDevices()
{
    juce::TessikStandalonePluginHolder::setUpTestDevices = nullptr;
    // Waits for each server thread to finish, so an event that one was told to hold on must be
    // signalled before the scope ends.
    serverThreads().joinAll();
}
} // namespace tessiktest
