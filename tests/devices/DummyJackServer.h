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
        const auto jackd = juce::File ("/usr/bin/jackd");
        if (! jackd.existsAsFile())
            return;

        // Quiet: the probes below fail until the server runs, and libjack would say so on every try.
        jack_set_error_function ([] (const char*) {});
        jack_set_info_function ([] (const char*) {});

        name = "tonedial-" + juce::String (purpose) + "-" + juce::String ((int) ::getpid());
        setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
        setenv ("JACK_NO_START_SERVER", "1", 1);

        server = fork();
        if (server == 0)
        {
            prctl (PR_SET_PDEATHSIG, SIGTERM);
            const auto path = jackd.getFullPathName();
            execl (path.toRawUTF8(), "jackd", "-n", name.toRawUTF8(), "-d", "dummy", "-r", "48000", "-p", "256", "-C", "2",
                   "-P", "2", (char*) nullptr);
            _exit (127);
        }
        if (server < 0)
            return;

        // Running once a client can join it.
        for (const auto until = juce::Time::getMillisecondCounter() + 20000; juce::Time::getMillisecondCounter() < until;)
        {
            jack_status_t status {};
            if (auto* probe = jack_client_open ("tonedial-probe", JackNoStartServer, &status))
            {
                jack_client_close (probe);
                running = true;
                return;
            }
            juce::Thread::sleep (50);
        }
    }

    ~DummyJackServer()
    {
        end (SIGTERM);
        unsetenv ("JACK_DEFAULT_SERVER");
        unsetenv ("JACK_NO_START_SERVER");
    }

    // The server dies as a crashed one does, without a word to its clients.
    void kill() { end (SIGKILL); }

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
    bool running = false;
};
} // namespace devicetest
