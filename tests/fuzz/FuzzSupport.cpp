#include "FuzzHarness.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tessikfuzz
{
void broken (const char* condition, const char* file, int line)
{
   #if TESSIK_LIBFUZZER
    std::fprintf (stderr, "\nBROKEN INVARIANT: %s (%s:%d)\n", condition, file, line);
    std::fflush (stderr);
    std::abort();
   #else
    throw BrokenInvariant (juce::String (condition).toStdString() + " (" + file + ":" + std::to_string (line) + ")");
   #endif
}

juce::File scratchFolder()
{
    struct Folder
    {
        Folder()
        {
            // A file system in memory where there is one: harnesses write a file for every input.
            const juce::File shm ("/dev/shm");
            const auto parent = shm.isDirectory() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
            folder = parent.getChildFile ("tessik-fuzz-" + juce::String (juce::Time::currentTimeMillis()) + "-"
                                          + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
            folder.createDirectory();
        }

        ~Folder() { folder.deleteRecursively(); }

        juce::File folder;
    };

    static Folder instance;
    return instance.folder;
}

juce::File inputAsFile (const juce::String& folderName, const juce::String& fileName, const std::uint8_t* data, std::size_t size)
{
    const auto folder = scratchFolder().getChildFile (folderName);
    folder.deleteRecursively();
    folder.createDirectory();
    const auto file = folder.getChildFile (fileName);
    TESSIK_FUZZ_REQUIRE (file.replaceWithData (data, size));
    return file;
}
} // namespace tessikfuzz

#if TESSIK_LIBFUZZER
namespace
{
// The product logs every refusal through JUCE's logger; the fuzzer refuses millions of inputs.
struct QuietLogger final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never shut down: at exit JUCE's shutdown would run after the statics it uses are gone. The fuzzer ends the
    // process anyway.
    static auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (initialiser);
    static QuietLogger quiet;
    juce::Logger::setCurrentLogger (&quiet);

    // What a harness builds once (a processor, a scratch folder) is built here, outside any input's second.
    LLVMFuzzerTestOneInput (nullptr, 0);
    return 0;
}
#endif
