#pragma once

// The readers of outside data under libFuzzer (`scripts/fuzz.sh`, a clang build of its own) and, from the same
// sources, the replay of each harness's corpus in the ordinary suite (`FuzzCorpusReplay`, any compiler): the
// harness's entry is LLVMFuzzerTestOneInput in the first, a function of its own name in the second.
#include <JuceHeader.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#if TESSIK_LIBFUZZER
 #define TESSIK_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
#else
 #define TESSIK_FUZZ_TARGET(name) int tessikFuzz_##name (const std::uint8_t* data, std::size_t size)
#endif

namespace tessikfuzz
{
/** A broken invariant, saying which. Under the fuzzer it stops the process, which keeps the input as a finding;
    in the replay it is thrown as a BrokenInvariant, so the test names the input and goes on with the next. */
[[noreturn]] void broken (const char* condition, const char* file, int line);

struct BrokenInvariant : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/** A folder of this process's own for the files a harness writes, made on first use and removed at exit. */
juce::File scratchFolder();

/** The input as a file of the given name, alone in a fresh folder of the scratch folder, as a reader finds it on
    disk. */
juce::File inputAsFile (const juce::String& folderName, const juce::String& fileName, const std::uint8_t* data, std::size_t size);
} // namespace tessikfuzz

#define TESSIK_FUZZ_REQUIRE(condition) ((condition) ? (void) 0 : tessikfuzz::broken (#condition, __FILE__, __LINE__))

// The entries, for the replay.
#define TESSIK_FUZZ_HARNESSES(X) \
    X (untrusted_xml)            \
    X (state_blob)               \
    X (base64_text)              \
    X (checked_wav)              \
    X (properties_file)          \
    X (settings_file)            \
    X (wrapper_state)

#if ! TESSIK_LIBFUZZER
 #define TESSIK_FUZZ_DECLARE(name) int tessikFuzz_##name (const std::uint8_t* data, std::size_t size);
TESSIK_FUZZ_HARNESSES (TESSIK_FUZZ_DECLARE)
 #undef TESSIK_FUZZ_DECLARE
#endif
