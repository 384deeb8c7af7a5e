// Hosts save the plug-in's state on threads of their own (autosaves from worker threads) while the message
// thread rewires the graph, restores, changes a module's settings or a new impulse response comes in, and the
// audio thread plays meanwhile. Every saved document must show one moment. Each race runs until every racer
// has made a set number of rounds, however slow the machine. Run them under the thread sanitizer too (README:
// sanitizer builds), which also sees the races a document cannot show.
#include "ProcessorTestHelpers.h"
#include "dsp/cab/ImpulseResponseData.h"
#include "dsp/ostrel/Ostrel1Processor.h"
#include "state/StateTestHelpers.h"

#include <thread>

using namespace producttest;

namespace
{
using Graph = Quillnote::ProcessorGraph;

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

// Runs `work` on the calling (message) thread, dispatching messages in between, until `finished` says that
// every racer has done its share.
void keepTheMessageThreadBusyUntil (const std::function<bool()>& finished, const std::function<void (int round)>& work)
{
    for (int round = 0; ! finished(); ++round)
    {
        work (round);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
}

// The module's settings tree as the document's graph records it: the state blob of the node of that type.
juce::ValueTree moduleStateIn (const juce::XmlElement& document, int factoryId)
{
    const auto* graph = document.getChildByName (Graph::graphAttrName);
    if (graph == nullptr)
        return {};

    for (const auto* filter : graph->getChildWithTagNameIterator (Graph::filterAttrName))
    {
        const auto* type = filter->getChildByAttribute (Graph::nameTag, Graph::factoryId);
        if (type == nullptr || type->getIntAttribute (Graph::valueTag) != factoryId)
            continue;

        juce::MemoryBlock blob;
        if (const auto* state = filter->getChildByName (Graph::stateAttrName); state != nullptr && blob.fromBase64Encoding (state->getAllSubText()))
            if (const auto xml = juce::parseXML (blob.toString()))
                return juce::ValueTree::fromXml (*xml);
    }
    return {};
}

// One block as JUCE's wrappers play it: under the callback lock, and silence while processing is suspended.
void playOneBlock (ToneDialProcessor& processor, juce::AudioBuffer<float>& block, juce::MidiBuffer& midi, int round)
{
    fillGuitarLike (block, round * block.getNumSamples(), 48000.0);
    const juce::ScopedLock lock (processor.getCallbackLock());
    if (processor.isSuspended())
        block.clear();
    else
        processor.processBlock (block, midi);
}

constexpr int ostrelFactoryId = 3;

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
    std::atomic<int> freeSaves { 0 }, lockedSaves { 0 }, switches { 0 };
    auto check = [&] (const std::unique_ptr<juce::XmlElement>& document) {
        ++tally.saves;
        if (document == nullptr || wiringOf (*document) != (document->getBoolAttribute ("monoOn") ? monoWiring : stereoWiring))
            ++tally.wrong;
    };

    RacingThreads threads;
    threads.add ([&] {
        check (save (*processor));
        ++freeSaves;
    });
    threads.add ([&] {
        {
            const juce::MessageManagerLock lock;
            check (save (*processor));
        }
        ++lockedSaves;
        // Leaves the message thread room to switch between two of these saves.
        std::this_thread::yield();
    });

    keepTheMessageThreadBusyUntil ([&] { return freeSaves.load() >= 60 && lockedSaves.load() >= 20 && switches.load() >= 40; },
                                   [&] (int round) {
                                       switchMonoAsTheEditorDoes (*processor, round % 2 == 0);
                                       ++switches;
                                       if (round % 4 == 1)
                                           check (save (*processor));
                                   });
    threads.stopAndJoin();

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

    keepTheMessageThreadBusyUntil ([&] { return loads.load() >= 20 && tally.saves.load() >= 40; }, [] (int) {});
    threads.stopAndJoin();

    EXPECT_EQ (refusedLoads.load(), 0);
    EXPECT_EQ (tally.wrong.load(), 0) << "of " << tally.saves.load() << " saved documents";
}

// A host restores one of two projects after the other on its thread while another thread saves: every
// document is one of the two states as a whole (its wiring, parameters and module settings), never a state
// half restored.
TEST (StateRace, SavesWhileAHostRestoresRecordOneWholeState)
{
    auto processor = makeProcessor (2, 2);

    auto configure = [&] (bool mono, float gain, double drive) {
        processor->setMonoOn (mono);
        setParameter (*processor, "Amp-Gain", gain);
        processor->guiState.setProperty (Ostrel1Processor::ostrelDriveId, drive, nullptr);
        juce::MemoryBlock blob;
        processor->getStateInformation (blob);
        return blob;
    };
    const juce::MemoryBlock states[] = { configure (true, 2.0f, 10.0), configure (false, 8.0f, 20.0) };

    // What a save writes right after each restore: the documents every racing save must match.
    auto restoreAndSave = [&] (const juce::MemoryBlock& state) {
        processor->setStateInformation (state.getData(), (int) state.getSize());
        const auto document = save (*processor);
        return document != nullptr ? document->toString() : juce::String();
    };
    const juce::String expected[] = { restoreAndSave (states[0]), restoreAndSave (states[1]) };
    ASSERT_TRUE (expected[0].isNotEmpty());
    ASSERT_NE (expected[0], expected[1]);

    Tally tally;
    std::atomic<int> restores { 0 };

    RacingThreads threads;
    threads.add ([&] {
        const auto& state = states[(size_t) (restores.load() % 2)];
        processor->setStateInformation (state.getData(), (int) state.getSize());
        ++restores;
    });
    threads.add ([&] {
        const auto document = save (*processor);
        const auto text = document != nullptr ? document->toString() : juce::String();
        if (text != expected[0] && text != expected[1])
            ++tally.wrong;
        ++tally.saves;
    });

    keepTheMessageThreadBusyUntil ([&] { return restores.load() >= 30 && tally.saves.load() >= 60; }, [] (int) {});
    threads.stopAndJoin();

    EXPECT_EQ (tally.wrong.load(), 0) << "of " << tally.saves.load() << " saved documents";
}

// The editor changes a module's settings (the cabinet dynamics' drive and output boost) through the gui state
// while a host thread saves: each document holds the module's settings of one moment, values the editor set.
TEST (StateRace, SavesWhileAModuleSettingChangesHoldTheSettingsOfOneMoment)
{
    auto processor = makeProcessor (2, 2);
    const double drives[] = { 10.0, 20.0 }, boosts[] = { 1.0, 5.0 };

    processor->guiState.setProperty (Ostrel1Processor::ostrelDriveId, drives[0], nullptr);
    processor->guiState.setProperty (Ostrel1Processor::ostrelOutBoostId, boosts[0], nullptr);

    Tally tally;
    std::atomic<int> changes { 0 };

    RacingThreads threads;
    threads.add ([&] {
        const auto document = save (*processor);
        const auto ostrel = document != nullptr ? moduleStateIn (*document, ostrelFactoryId) : juce::ValueTree();
        const auto drive = (double) ostrel.getProperty (Ostrel1Processor::ostrelDriveId, -1.0);
        const auto boost = (double) ostrel.getProperty (Ostrel1Processor::ostrelOutBoostId, -1.0);
        if (std::find (std::begin (drives), std::end (drives), drive) == std::end (drives)
            || std::find (std::begin (boosts), std::end (boosts), boost) == std::end (boosts))
            ++tally.wrong;
        ++tally.saves;
    });

    keepTheMessageThreadBusyUntil ([&] { return changes.load() >= 100 && tally.saves.load() >= 60; },
                                   [&] (int round) {
                                       processor->guiState.setProperty (Ostrel1Processor::ostrelDriveId, drives[round % 2], nullptr);
                                       processor->guiState.setProperty (Ostrel1Processor::ostrelOutBoostId, boosts[(round / 2) % 2], nullptr);
                                       ++changes;
                                   });
    threads.stopAndJoin();

    EXPECT_EQ (tally.wrong.load(), 0) << "of " << tally.saves.load() << " saved documents";
}

// The audio thread plays while the editor switches the mono input mode and the gui state gains and loses
// properties, which reallocates its property list: the audio thread reads none of it, and every block is finite.
TEST (StateRace, BlocksPlayWhileTheEditorSwitchesMonoAndTheGuiStateGrows)
{
    auto processor = makeProcessor (2, 2, 48000.0, 256);
    std::atomic<int> blocks { 0 }, nonFiniteBlocks { 0 }, switches { 0 };

    RacingThreads threads;
    threads.add ([&, block = juce::AudioBuffer<float> (2, 256), midi = juce::MidiBuffer()]() mutable {
        playOneBlock (*processor, block, midi, blocks.load());
        if (std::isnan (peakOrNaN (block)))
            ++nonFiniteBlocks;
        ++blocks;
    });

    const juce::Identifier scratch[] = { "raceScratchA", "raceScratchB", "raceScratchC" };
    keepTheMessageThreadBusyUntil ([&] { return blocks.load() >= 300 && switches.load() >= 60; },
                                   [&] (int round) {
                                       switchMonoAsTheEditorDoes (*processor, round % 2 == 0);
                                       for (const auto& id : scratch)
                                       {
                                           if (round % 2 == 0)
                                               processor->guiState.setProperty (id, round, nullptr);
                                           else
                                               processor->guiState.removeProperty (id, nullptr);
                                       }
                                       ++switches;
                                   });
    threads.stopAndJoin();

    EXPECT_EQ (nonFiniteBlocks.load(), 0) << "of " << blocks.load() << " blocks";
}

// A host thread changes the buses while the editor switches the mono input mode on the message thread: each
// rewire wires one layout, and the graph ends wired exactly as a processor made for the last layout and mode.
TEST (StateRace, BusChangesOnAHostThreadWhileTheEditorSwitchesMonoEndWiredForTheLastLayout)
{
    auto processor = makeProcessor (2, 2, 48000.0, 256);
    std::atomic<int> busChanges { 0 }, switches { 0 };

    auto layoutOf = [] (int inputs, int outputs) {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputs));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputs));
        return layout;
    };
    const std::pair<int, int> shapes[] = { { 2, 2 }, { 1, 1 }, { 2, 1 }, { 1, 2 } };

    RacingThreads threads;
    threads.add ([&] {
        const auto [inputs, outputs] = shapes[(size_t) busChanges.load() % std::size (shapes)];
        if (! processor->setBusesLayout (layoutOf (inputs, outputs)))
            ADD_FAILURE() << "layout " << inputs << " in, " << outputs << " out refused";
        ++busChanges;
    });

    keepTheMessageThreadBusyUntil ([&] { return busChanges.load() >= 40 && switches.load() >= 60; },
                                   [&] (int round) {
                                       switchMonoAsTheEditorDoes (*processor, round % 2 == 0);
                                       ++switches;
                                   });
    threads.stopAndJoin();

    ASSERT_TRUE (processor->setBusesLayout (layoutOf (2, 2)));
    switchMonoAsTheEditorDoes (*processor, false);

    auto reference = makeProcessor (2, 2, 48000.0, 256);
    reference->setMonoOn (false);
    EXPECT_EQ (processor->getChannelConfig(), reference->getChannelConfig());
    EXPECT_EQ (connectionsByFactoryId (*processor), connectionsByFactoryId (*reference));
}

// A host's threads all at once: the audio thread plays, one thread autosaves, one loads impulse responses, one
// restores projects, one switches offline rendering on and off, and the editor switches the mono input mode and
// the quality on the message thread. Nothing deadlocks, every block is finite and every save is a document.
TEST (StateRace, AllOfAHostsThreadsAtOnce)
{
    statetest::TempFolder temp;
    const juce::File files[] = { statetest::writeWav (temp.folder.getChildFile ("first.wav"), 48000.0, 1, 4800),
                                 statetest::writeWav (temp.folder.getChildFile ("second.wav"), 44100.0, 2, 8820) };

    auto processor = makeProcessor (2, 2, 48000.0, 256);
    auto stateWith = [&] (bool mono, float gain) {
        processor->setMonoOn (mono);
        setParameter (*processor, "Amp-Gain", gain);
        juce::MemoryBlock blob;
        processor->getStateInformation (blob);
        return blob;
    };
    const juce::MemoryBlock states[] = { stateWith (true, 3.0f), stateWith (false, 7.0f) };

    std::atomic<int> blocks { 0 }, nonFiniteBlocks { 0 }, saves { 0 }, unreadableSaves { 0 }, loads { 0 }, restores { 0 },
        offlineSwitches { 0 }, editorRounds { 0 };

    RacingThreads threads;
    threads.add ([&, block = juce::AudioBuffer<float> (2, 256), midi = juce::MidiBuffer()]() mutable {
        playOneBlock (*processor, block, midi, blocks.load());
        if (std::isnan (peakOrNaN (block)))
            ++nonFiniteBlocks;
        ++blocks;
    });
    threads.add ([&] {
        if (save (*processor) == nullptr)
            ++unreadableSaves;
        ++saves;
    });
    threads.add ([&] {
        processor->setCustomIRPath (files[(size_t) (loads.load() % 2)].getFullPathName());
        ++loads;
    });
    threads.add ([&] {
        const auto& state = states[(size_t) (restores.load() % 2)];
        processor->setStateInformation (state.getData(), (int) state.getSize());
        ++restores;
    });
    threads.add ([&] {
        processor->setNonRealtime (offlineSwitches.load() % 2 == 0);
        ++offlineSwitches;
    });

    keepTheMessageThreadBusyUntil (
        [&] {
            return blocks.load() >= 100 && saves.load() >= 20 && loads.load() >= 8 && restores.load() >= 8
                && offlineSwitches.load() >= 20 && editorRounds.load() >= 20;
        },
        [&] (int round) {
            switchMonoAsTheEditorDoes (*processor, round % 2 == 0);
            processor->setUltraQualityOn (round % 3 != 0);
            ++editorRounds;
        });
    threads.stopAndJoin();

    EXPECT_EQ (nonFiniteBlocks.load(), 0) << "of " << blocks.load() << " blocks";
    EXPECT_EQ (unreadableSaves.load(), 0) << "of " << saves.load() << " saves";
}
