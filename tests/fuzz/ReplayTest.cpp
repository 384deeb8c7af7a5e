// Every harness's corpus (tests/fuzz/corpus/<harness>), seeds and findings alike, replayed through the harness
// as an ordinary test: what a fuzzer once found stays found. Each input must pass the harness's invariants (a
// broken one fails the test, naming it and the input) and return within a bound far above the fuzzer's own
// second (this build need not be optimised alike).
#include "FuzzHarness.h"

#include "common/HangWatch.h"

#include <gtest/gtest.h>

namespace
{
using Entry = int (*) (const std::uint8_t*, std::size_t);

void replay (const char* harness, Entry entry)
{
    const auto folder = juce::File (TESSIK_FUZZ_CORPUS_DIR).getChildFile (harness);
    ASSERT_TRUE (folder.isDirectory()) << folder.getFullPathName();

    auto inputs = folder.findChildFiles (juce::File::findFiles, false);
    inputs.sort();
    ASSERT_FALSE (inputs.isEmpty()) << "a corpus holds at least its seeds";

    for (const auto& input : inputs)
    {
        SCOPED_TRACE (input.getFileName().toStdString());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (input.loadFileAsData (bytes));

        const tessiktest::HangWatch watch (std::string (harness) + " on " + input.getFileName().toStdString());
        try
        {
            entry (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
        }
        catch (const tessikfuzz::BrokenInvariant& broken)
        {
            ADD_FAILURE() << "broken invariant: " << broken.what();
        }
    }
}
} // namespace

#define TESSIK_FUZZ_REPLAY(name) \
    TEST (FuzzCorpus, name) { replay (#name, tessikFuzz_##name); }
TESSIK_FUZZ_HARNESSES (TESSIK_FUZZ_REPLAY)
