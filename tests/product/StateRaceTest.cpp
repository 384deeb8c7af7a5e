// Hosts save the plug-in's state on threads of their own (autosaves from worker threads) while the message
// thread rewires the graph or a new impulse response comes in. Every saved document must show one moment.
// Run them under the thread sanitizer too (README: sanitizer builds).
#include "ProcessorTestHelpers.h"
#include "dsp/cab/ImpulseResponseData.h"
#include "state/StateTestHelpers.h"

#include <thread>

using namespace producttest;

namespace
{
using Graph = Quillnote::ProcessorGraph;
using Clock = std::chrono::steady_clock;

constexpr auto raceDuration = std::chrono::milliseconds (1500);

std::unique_ptr<juce::XmlElement> save (ToneDialProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}

// What a document records of the wiring: every connection and every module's bus layout, by node id.
struct Wiring
{
    std::set<std::tuple<int, int, int, int>> connections;
    std::map<int, juce::String> layouts;

    bool operator== (const Wiring& other) const { return connections == other.connections && layouts == other.layouts; }
    bool operator!= (const Wiring& other) const { return ! operator== (other); }
};

Wiring wiringOf (const juce::XmlElement& state)
{
    Wiring wiring;
    const auto* graph = state.getChildByName (Graph::graphAttrName);
    if (graph == nullptr)
        return wiring;

    for (const auto* child : graph->getChildIterator())
    {
        if (child->hasTagName (Graph::connectionAttrName))
        {
            wiring.connections.emplace (child->getIntAttribute (Graph::srcFilterAttrName), child->getIntAttribute (Graph::srcChannelAttrName),
                                        child->getIntAttribute (Graph::dstFilterAttrName), child->getIntAttribute (Graph::dstChannelAttrName));
        }
        else if (child->hasTagName (Graph::filterAttrName))
        {
            const auto* id = child->getChildByAttribute (Graph::nameTag, Graph::nodeId);
            const auto* layout = child->getChildByName (Graph::layoutAttrName);
            if (id != nullptr && layout != nullptr)
                wiring.layouts[id->getIntAttribute (Graph::valueTag)] = layout->toString (juce::XmlElement::TextFormat().singleLine());
        }
    }
    return wiring;
}

// The editor's mono switch: the mode in the gui state, then the channel configuration it implies.
void switchMonoAsTheEditorDoes (ToneDialProcessor& processor, bool mono)
{
    processor.guiState.setProperty (TessikProcessorBase::monoInputModeId, mono, nullptr);
    processor.refreshChannelConfig();
}

// Runs `work` on the calling (message) thread until the race is over, dispatching messages in between.
void keepTheMessageThreadBusy (const std::function<void (int round)>& work)
{
    const auto end = Clock::now() + raceDuration;
    for (int round = 0; Clock::now() < end; ++round)
    {
        work (round);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
}

struct Tally
{
    std::atomic<int> saves { 0 }, wrong { 0 };
};

// Threads that run until told to stop. They are joined while the message thread keeps dispatching, since
// one of them may be waiting for the message manager's lock.
class RacingThreads
{
public:
    ~RacingThreads() { stopAndJoin(); }

    void add (std::function<void()> body)
    {
        ++running;
        threads.emplace_back ([this, body = std::move (body)] {
            while (! stop.load())
                body();
            --running;
        });
    }

    void stopAndJoin()
    {
        stop.store (true);
        while (running.load() > 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        for (auto& thread : threads)
            thread.join();
        threads.clear();
    }

private:
    std::atomic<bool> stop { false };
    std::atomic<int> running { 0 };
    std::vector<std::thread> threads;
};
} // namespace

// The message thread switches the mono input mode (with two inputs that rewires the whole graph, module
// layouts included) while one thread saves freely, another saves holding the message manager's lock, and
// the message thread itself saves now and then. Every document holds a complete wiring, the one made for
// the mono mode it records, and nobody deadlocks.
TEST (StateRace, SavesWhileTheGraphIsRewiredRecordOneMoment)
{
    auto processor = makeProcessor (2, 2);

    processor->setMonoOn (true);
    const auto monoDocument = save (*processor);
    processor->setMonoOn (false);
    const auto stereoDocument = save (*processor);
    ASSERT_NE (monoDocument, nullptr);
    ASSERT_NE (stereoDocument, nullptr);
    const auto monoWiring = wiringOf (*monoDocument), stereoWiring = wiringOf (*stereoDocument);
    ASSERT_NE (monoWiring, stereoWiring);
    ASSERT_FALSE (monoWiring.connections.empty());
    ASSERT_FALSE (stereoWiring.connections.empty());

    Tally tally;
    auto check = [&] (const std::unique_ptr<juce::XmlElement>& document) {
        ++tally.saves;
        if (document == nullptr || wiringOf (*document) != (document->getBoolAttribute ("monoOn") ? monoWiring : stereoWiring))
            ++tally.wrong;
    };

    RacingThreads threads;
    threads.add ([&] { check (save (*processor)); });
    threads.add ([&] {
        {
            const juce::MessageManagerLock lock;
            check (save (*processor));
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    });

    keepTheMessageThreadBusy ([&] (int round) {
        switchMonoAsTheEditorDoes (*processor, round % 2 == 0);
        if (round % 4 == 1)
            check (save (*processor));
    });
    threads.stopAndJoin();

    EXPECT_GT (tally.saves.load(), 20);
    EXPECT_EQ (tally.wrong.load(), 0) << "of " << tally.saves.load() << " saved documents";
}

// One thread loads two different impulse responses in turn while another saves: every document's path,
// embedded response and rate belong to the same file, and the custom cabinet is the choice.
TEST (StateRace, SavesWhileImpulseResponsesLoadPairEachPathWithItsOwnResponse)
{
    statetest::TempFolder temp;
    struct File
    {
        juce::File file;
        double rate;
        int samples;
    };
    const File files[] = { { statetest::writeWav (temp.folder.getChildFile ("first.wav"), 48000.0, 1, 4800), 48000.0, 4800 },
                           { statetest::writeWav (temp.folder.getChildFile ("second.wav"), 44100.0, 2, 8820), 44100.0, 8820 } };

    auto processor = makeProcessor (1, 2);
    ASSERT_TRUE (processor->setCustomIRPath (files[0].file.getFullPathName()));

    Tally tally;
    std::atomic<int> loads { 0 }, refusedLoads { 0 };

    RacingThreads threads;
    threads.add ([&] {
        if (! processor->setCustomIRPath (files[++loads % 2].file.getFullPathName()))
            ++refusedLoads;
    });
    threads.add ([&] {
        const auto document = save (*processor);
        ++tally.saves;
        if (document == nullptr)
        {
            ++tally.wrong;
        }
        else
        {
            const auto path = document->getStringAttribute ("customIrPath");
            const auto rate = document->getDoubleAttribute ("customIrSampleRate");
            const auto response = base64ToAudioBuffer (document->getStringAttribute ("customIrWavData"), rate);
            const auto* file = std::find_if (std::begin (files), std::end (files),
                                             [&path] (const File& f) { return f.file.getFullPathName() == path; });

            if (file == std::end (files) || rate != file->rate || response.getNumSamples() != file->samples
                || document->getIntAttribute ("cabIrValue") != 2)
                ++tally.wrong;
        }
    });

    keepTheMessageThreadBusy ([] (int) {});
    threads.stopAndJoin();

    EXPECT_GT (loads.load(), 10);
    EXPECT_EQ (refusedLoads.load(), 0);
    EXPECT_GT (tally.saves.load(), 20);
    EXPECT_EQ (tally.wrong.load(), 0) << "of " << tally.saves.load() << " saved documents";
}
