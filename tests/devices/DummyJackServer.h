#pragma once

#include <JuceHeader.h>

#include <jack/jack.h>

#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace devicetest
{
// A JACK server with the dummy driver, named for this process, which this process's JACK clients use. It ends with
// the test, also when the test process is stopped (a sanitizer's report ends it at once).
struct DummyJackServer
{
    explicit DummyJackServer (const char* purpose)
    {
        if (! jackd().existsAsFile())
            return;

        // Quiet: the probes below fail until the server runs, and libjack would say so on every try.
        jack_set_error_function ([] (const char*) {});
        jack_set_info_function ([] (const char*) {});

        name = "tonedial-" + juce::String (purpose) + "-" + juce::String ((int) ::getpid());
        setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
        setenv ("JACK_NO_START_SERVER", "1", 1);

        server = start();
        running = server > 0;
    }

    ~DummyJackServer()
    {
        end (SIGTERM);

        // A server that died as a crashed one does stays in JACK's list of servers (eight at most per user, a list
        // that outlives every process), which only a server of the same name takes back: one is started under that
        // name and ended cleanly, once the test's clients are gone, so that the machine can still start servers
        // after many runs (with eight left behind, every later server refused to start).
        if (killed)
            if (const auto again = start(); again > 0)
            {
                ::kill (again, SIGTERM);
                waitpid (again, nullptr, 0);
            }

        unsetenv ("JACK_DEFAULT_SERVER");
        unsetenv ("JACK_NO_START_SERVER");
    }

    static juce::File jackd() { return juce::File ("/usr/bin/jackd"); }

    // The server dies as a crashed one does, without a word to its clients.
    void kill()
    {
        killed = server > 0;
        end (SIGKILL);
    }

    void end (int signal)
    {
        if (server > 0)
        {
            ::kill (server, signal);
            waitpid (server, nullptr, 0);
            server = -1;
        }
    }

    juce::String name;
    pid_t server = -1;
    bool running = false, killed = false;
    juce::String whyNotRunning; // what the server said, when it ended before a client could join it

private:
    // A server under this name, once a client can join it; -1 when it ended first (or could not be made).
    pid_t start()
    {
        // What the server says goes to a file of its own, read if it ends: a pipe nobody reads once the server runs
        // would end it at its next word.
        char path[] = "/tmp/tonedial-jackd-XXXXXX";
        const int output = mkstemp (path);
        if (output < 0)
            return -1;
        ::unlink (path);

        const auto child = fork();
        if (child == 0)
        {
            prctl (PR_SET_PDEATHSIG, SIGTERM);
            dup2 (output, STDOUT_FILENO);
            dup2 (output, STDERR_FILENO);
            ::close (output);
            const auto jackdPath = jackd().getFullPathName();
            execl (jackdPath.toRawUTF8(), "jackd", "-n", name.toRawUTF8(), "-d", "dummy", "-r", "48000", "-p", "256", "-C", "2",
                   "-P", "2", (char*) nullptr);
            _exit (127);
        }

        if (child < 0)
        {
            ::close (output);
            return -1;
        }

        // However busy the machine: until a client can join it and finds the driver's two inputs and two outputs
        // (the server takes clients before its driver has made them, when a device opened then finds none), or
        // until it has ended.
        for (;;)
        {
            jack_status_t status {};
            if (auto* probe = jack_client_open ("tonedial-probe", JackNoStartServer, &status))
            {
                int systemPorts = 0;
                if (const char** ports = jack_get_ports (probe, "^system:", nullptr, 0))
                {
                    while (ports[systemPorts] != nullptr)
                        ++systemPorts;
                    jack_free (ports);
                }
                jack_client_close (probe);

                if (systemPorts >= 4)
                {
                    ::close (output);
                    return child;
                }
            }

            int exitStatus = 0;
            if (waitpid (child, &exitStatus, WNOHANG) == child)
            {
                char text[4096];
                ssize_t got = 0;
                off_t at = 0;
                juce::MemoryOutputStream said;
                while ((got = ::pread (output, text, sizeof (text), at)) > 0)
                {
                    said.write (text, (size_t) got);
                    at += got;
                }
                ::close (output);
                whyNotRunning = said.toString().trim();
                return -1;
            }

            juce::Thread::sleep (50);
        }
    }
};
} // namespace devicetest
