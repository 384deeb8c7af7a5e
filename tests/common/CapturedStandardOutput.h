#pragma once

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace tessiktest
{
// Collects what the process writes to its standard output while it lives: std::cout, printf and a loaded
// plug-in's own prints alike, since the descriptor itself is redirected. Needs no JUCE, so the bare VST3 host
// uses it too.
class CapturedStandardOutput
{
public:
    CapturedStandardOutput() : file (std::tmpfile())
    {
        if (file == nullptr)
            return;
        std::cout.flush();
        std::fflush (stdout);
        saved = ::dup (STDOUT_FILENO);
        if (saved >= 0)
            ::dup2 (::fileno (file), STDOUT_FILENO);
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
    void restore()
    {
        if (saved < 0)
            return;
        std::cout.flush();
        std::fflush (stdout);
        ::dup2 (saved, STDOUT_FILENO);
        ::close (saved);
        saved = -1;
    }

    std::FILE* file;
    int saved = -1;
};
} // namespace tessiktest
