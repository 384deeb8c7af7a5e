#pragma once

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace tessiktest
{
// Collects what the process writes to its standard output while it lives: std::cout, printf and a loaded
// plug-in's own prints alike, since the descriptor itself is redirected. Given STDERR_FILENO it collects the
// standard error instead (where JUCE prints log lines when no logger is installed). Needs no JUCE, so the
// bare VST3 host uses it too.
class CapturedStandardOutput
{
public:
    explicit CapturedStandardOutput (int descriptorToCapture = STDOUT_FILENO)
        : file (std::tmpfile()), descriptor (descriptorToCapture)
    {
        if (file == nullptr)
            return;
        flushAll();
        saved = ::dup (descriptor);
        if (saved >= 0)
            ::dup2 (::fileno (file), descriptor);
    }

    ~CapturedStandardOutput()
    {
        restore();
        if (file != nullptr)
            std::fclose (file);
    }

    CapturedStandardOutput (const CapturedStandardOutput&) = delete;
    CapturedStandardOutput& operator= (const CapturedStandardOutput&) = delete;

    // Ends the capture (later writes go to the real standard output again) and returns what it caught.
    std::string text()
    {
        restore();
        std::string result;
        if (file == nullptr)
            return "(standard output could not be captured)";
        std::rewind (file);
        for (int c; (c = std::fgetc (file)) != EOF;)
            result += (char) c;
        return result;
    }

private:
    static void flushAll()
    {
        std::cout.flush();
        std::cerr.flush();
        std::fflush (stdout);
        std::fflush (stderr);
    }

    void restore()
    {
        if (saved < 0)
            return;
        flushAll();
        ::dup2 (saved, descriptor);
        ::close (saved);
        saved = -1;
    }

    std::FILE* file;
    int descriptor;
    int saved = -1;
};
} // namespace tessiktest
