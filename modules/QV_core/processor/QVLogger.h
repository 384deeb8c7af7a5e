#pragma once

#include <JuceHeader.h>

namespace qv
{
// The maker's framework logger. It swallows every trace line: plug-ins must never write log files
// from inside a host, and the trace lines cost nothing when they go nowhere.
class Logger : public juce::Logger
{
public:
    Logger() = default;
    ~Logger() override = default;

    void logMessage (const juce::String&) override {}

    void addMessageToArchive (const juce::String& message) { archive.add (message); }
    juce::AbstractFifo& getMessageQueue() noexcept { return messageQueue; }

private:
    juce::AbstractFifo messageQueue { 1 };
    std::vector<juce::String> queuedMessages = std::vector<juce::String> (2);
    [[maybe_unused]] bool hasQueuedMessage = false;
    juce::StringArray archive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Logger)
};

// One such logger, installed for the whole process while anything holds it (every processor does, through a
// juce::SharedResourcePointer). Without a current logger JUCE prints each line to the standard error, and a
// host shows that in its console: with one logger per processor, the first one destroyed took the logger of
// every other with it, and their teardown lines went to the host.
class InstalledLogger
{
public:
    InstalledLogger() { juce::Logger::setCurrentLogger (&logger); }

    ~InstalledLogger()
    {
        // A logger that somebody installed meanwhile stays theirs.
        if (juce::Logger::getCurrentLogger() == &logger)
            juce::Logger::setCurrentLogger (nullptr);
    }

private:
    Logger logger;

    JUCE_DECLARE_NON_COPYABLE (InstalledLogger)
};
} // namespace qv
