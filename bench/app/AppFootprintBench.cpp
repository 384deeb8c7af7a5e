// The built application as a user runs it, each time on an X server of its own, with a fresh home folder and
// pinned to one core:
// - residentMemory: no audio device. The resident memory once the window shows at its first size and has
//   settled; the peak while the window is enlarged step by step (one supported width at a time, as a drag of
//   its border goes) up to the largest size the screen allows; the resident memory once settled there.
// - uiThreadWhilePlaying: JACK's dummy driver at 48 kHz in blocks of 512 with a plucked 110 Hz tone into the
//   input (jack_metro), so that the meters move all the time; the share of one core that the app's message
//   thread (the interface) takes over the measured seconds at the first size, and that of all its other
//   threads together (the audio callback and JUCE's timer thread among them).
// - idleWithoutDevice: no audio device, the window at its first size and nothing happening. For each of
//   the app's threads (by name; threads of one name are summed) the share of one core it takes and how
//   often it wakes up (voluntary and involuntary context switches) per second, and the whole process's.
// - idleOnSilentJack: the same on JACK's dummy driver at 48 kHz in blocks of 256 with nothing connected to
//   the input, so the app plays silence; the JACK callback's thread is among the threads listed.
// Environment: TONEDIAL_APP runs another build of the app (to compare before and after a change),
// TONEDIAL_BENCH_SCREEN the screen (WxH, default 2560x2048), TONEDIAL_BENCH_SECONDS the measured time
// (default 20), TONEDIAL_BENCH_CORE the core (default: the first this program may use).
#include <benchmark/benchmark.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
const char* const appTitle = "Tonedial - RZT 450 Gnarler";

using Clock = std::chrono::steady_clock;

void sleepMs (int ms)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (ms));
}

std::string environment (const char* name, const std::string& fallback)
{
    const auto* value = std::getenv (name);
    return value != nullptr && *value != 0 ? std::string (value) : fallback;
}

bool onPath (const std::string& program)
{
    std::istringstream path (environment ("PATH", "/usr/bin:/bin"));
    for (std::string folder; std::getline (path, folder, ':');)
        if (access ((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

/** A folder of this run's own under /tmp, removed with everything in it. */
struct TempFolder
{
    TempFolder()
    {
        char name[] = "/tmp/app-footprint-XXXXXX";
        if (mkdtemp (name) != nullptr)
            path = name;
    }

    ~TempFolder()
    {
        if (! path.empty())
            nftw (
                path.c_str(), [] (const char* p, const struct stat*, int, FTW*) { return std::remove (p); }, 16,
                FTW_DEPTH | FTW_PHYS);
    }

    std::string path;
};

/** A started program, ended (with its process group) when this goes. */
struct Process
{
    Process() = default;
    Process (const Process&) = delete;
    Process& operator= (const Process&) = delete;
    ~Process() { stop(); }

    void stop()
    {
        if (pid <= 0)
            return;
        kill (pid, SIGTERM);
        for (int waited = 0; waited < 5000 && waitpid (pid, nullptr, WNOHANG) == 0; waited += 20)
            sleepMs (20);
        if (kill (pid, 0) == 0)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
        pid = -1;
    }

    bool running() const { return pid > 0 && waitpid (pid, nullptr, WNOHANG) == 0; }

    pid_t pid = -1;
};

struct Launch
{
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environmentChanges;
    std::string logFile = "/dev/null";
    int core = -1;
    /** The app lets one instance run per machine, locked through a file in /var/tmp: a folder of the run's
        own is mounted there (where the system allows it), so that an app running elsewhere on the machine
        neither stops this one nor is stopped. */
    std::string privateVarTmp;
    int keepOpenFd = -1;
};

bool start (Process& process, const Launch& launch)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        if (launch.environmentChanges.count (entry.substr (0, entry.find ('='))) == 0)
            env.push_back (entry);
    }
    for (const auto& [name, value] : launch.environmentChanges)
        env.push_back (name + "=" + value);

    std::vector<char*> argv, envp;
    for (const auto& a : launch.arguments)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);
    for (const auto& e : env)
        envp.push_back (const_cast<char*> (e.c_str()));
    envp.push_back (nullptr);

    const auto pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0)
    {
        if (! launch.privateVarTmp.empty() && unshare (CLONE_NEWNS) == 0)
        {
            mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
            mount (launch.privateVarTmp.c_str(), "/var/tmp", nullptr, MS_BIND, nullptr);
        }
        if (launch.core >= 0)
        {
            cpu_set_t set;
            CPU_ZERO (&set);
            CPU_SET (launch.core, &set);
            sched_setaffinity (0, sizeof (set), &set);
        }
        const auto log = open (launch.logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0)
        {
            dup2 (log, 1);
            dup2 (log, 2);
        }
        for (int fd = 3; fd < 256; ++fd)
            if (fd != launch.keepOpenFd)
                close (fd);
        execvpe (argv[0], argv.data(), envp.data());
        _exit (127);
    }
    process.pid = pid;
    return true;
}

/** An X server of this run's own, of the asked size, without a window manager: the app's window is all
    content and its size is what the app makes it. */
struct XServer
{
    explicit XServer (const std::string& screen)
    {
        int fds[2];
        if (pipe (fds) != 0)
            return;
        Launch launch;
        launch.arguments = { "Xvfb", "-displayfd", std::to_string (fds[1]), "-screen", "0", screen + "x24", "-nolisten", "tcp" };
        launch.keepOpenFd = fds[1];
        const bool started = start (process, launch);
        close (fds[1]);
        char buffer[32] = {};
        const auto n = started ? read (fds[0], buffer, sizeof (buffer) - 1) : -1;
        close (fds[0]);
        if (n <= 0)
            return;
        name = ":" + std::string (buffer, buffer + std::strcspn (buffer, "\n"));
        for (int attempt = 0; attempt < 200 && display == nullptr; ++attempt) // slow to start on a busy machine
            if ((display = XOpenDisplay (name.c_str())) == nullptr)
                sleepMs (100);
        if (display == nullptr)
            return;
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; }); // the app's windows come and go
        // A bare server lacks the atoms a window manager creates; JUCE looks them up when it starts.
        for (const auto* atom : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                                  "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            XInternAtom (display, atom, False);
        XSync (display, False);
        screenWidth = DisplayWidth (display, DefaultScreen (display));
        screenHeight = DisplayHeight (display, DefaultScreen (display));
    }

    ~XServer()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Process process;
    std::string name;
    Display* display = nullptr;
    int screenWidth = 0, screenHeight = 0;
};

long windowPid (Display* display, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                            &count, &remaining, &data)
            == Success
        && data != nullptr)
    {
        if (count == 1 && format == 32)
            pid = *reinterpret_cast<long*> (data);
        XFree (data);
    }
    return pid;
}

Window findAppWindow (Display* display, Window parent, pid_t owner)
{
    Window root = 0, parentOut = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree (display, parent, &root, &parentOut, &children, &count) == 0)
        return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        XTextProperty name {};
        XWindowAttributes attributes;
        if (XGetWMName (display, children[i], &name) != 0 && name.value != nullptr)
        {
            if (std::string (reinterpret_cast<const char*> (name.value), name.nitems) == appTitle && windowPid (display, children[i]) == owner
                && XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                found = children[i];
            XFree (name.value);
        }
        if (found == 0)
            found = findAppWindow (display, children[i], owner);
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

std::pair<int, int> windowSize (Display* display, Window window)
{
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, window, &attributes);
    return { attributes.width, attributes.height };
}

/** Kilobytes of a field of /proc/<pid>/status ("VmRSS", "VmHWM"); -1 when the process is gone. */
long statusKb (pid_t pid, const char* field)
{
    std::ifstream status ("/proc/" + std::to_string (pid) + "/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind (std::string (field) + ":", 0) == 0)
            return std::atol (line.c_str() + std::strlen (field) + 1);
    return -1;
}

double megabytes (long kb)
{
    return (double) kb / 1024.0;
}

/** Waits until the resident memory has stayed within 1 MB for `quietMs` (at most `limitMs`); the last value. */
long settledResidentKb (pid_t pid, int quietMs = 3000, int limitMs = 30000)
{
    auto last = statusKb (pid, "VmRSS");
    int quiet = 0;
    for (int waited = 0; waited < limitMs && quiet < quietMs; waited += 100)
    {
        sleepMs (100);
        const auto now = statusKb (pid, "VmRSS");
        quiet = std::labs (now - last) < 1024 ? quiet + 100 : 0;
        if (quiet == 0)
            last = now;
    }
    return statusKb (pid, "VmRSS");
}

/** User plus system time of one thread of a process so far, in clock ticks; -1 when it is gone. */
long threadTicks (pid_t pid, int tid)
{
    std::ifstream stat ("/proc/" + std::to_string (pid) + "/task/" + std::to_string (tid) + "/stat");
    std::string line;
    std::getline (stat, line);
    // Fields after the command name, which may itself hold spaces and parentheses.
    const auto close = line.rfind (')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields (line.substr (close + 2));
    std::string field;
    long utime = 0;
    for (int index = 3; fields >> field; ++index)
    {
        if (index == 14)
            utime = std::atol (field.c_str());
        else if (index == 15)
            return utime + std::atol (field.c_str());
    }
    return -1;
}

/** Waits until the window's size has stayed the same and the app's message thread has been idle (at most
    one clock tick of work) for half a second: a resize is finished only once the app has laid out, scaled
    its pictures and drawn the new size, which at large sizes takes longer than the size change itself. */
std::pair<int, int> settledSize (Display* display, Window window, pid_t pid)
{
    auto last = windowSize (display, window);
    auto lastTicks = threadTicks (pid, pid);
    for (int waited = 0, quiet = 0; waited < 30000 && quiet < 500; waited += 50)
    {
        sleepMs (50);
        const auto now = windowSize (display, window);
        const auto ticks = threadTicks (pid, pid);
        quiet = now == last && ticks - lastTicks <= 1 ? quiet + 50 : 0;
        last = now;
        if (quiet == 0)
            lastTicks = ticks;
    }
    return last;
}

int firstAllowedCore()
{
    cpu_set_t set;
    CPU_ZERO (&set);
    sched_getaffinity (0, sizeof (set), &set);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET (c, &set))
            return c;
    return 0;
}

/** The app under an X server of its own, with a home and a /var/tmp of its own. */
struct AppRun
{
    AppRun (TempFolder& folder, XServer& server, std::map<std::string, std::string> extraEnvironment = {})
    {
        const auto home = folder.path + "/home";
        mkdir (home.c_str(), 0755);
        const auto varTmp = folder.path + "/vartmp";
        mkdir (varTmp.c_str(), 0777);
        // An empty ALSA configuration names no device, also on a machine with a sound card.
        const auto alsaConfig = folder.path + "/alsa.conf";
        std::ofstream (alsaConfig).flush();

        Launch launch;
        launch.arguments = { environment ("TONEDIAL_APP", TONEDIAL_APP_PATH) };
        launch.environmentChanges = { { "HOME", home },
                                      { "XDG_CONFIG_HOME", home + "/.config" },
                                      { "DISPLAY", server.name },
                                      { "ALSA_CONFIG_PATH", alsaConfig },
                                      { "JACK_NO_START_SERVER", "1" } };
        for (const auto& [name, value] : extraEnvironment)
            launch.environmentChanges[name] = value;
        launch.logFile = folder.path + "/app.log";
        launch.core = std::atoi (environment ("TONEDIAL_BENCH_CORE", std::to_string (firstAllowedCore())).c_str());
        launch.privateVarTmp = varTmp;
        start (process, launch);

        for (int waited = 0; waited < 60000 && process.running() && window == 0; waited += 100)
        {
            sleepMs (100);
            window = findAppWindow (server.display, DefaultRootWindow (server.display), process.pid);
        }
    }

    Process process;
    Window window = 0;
};

/** The properties file the app reads at start, in the run's home folder. */
void writeAppProperties (const TempFolder& folder, const std::string& valuesXml)
{
    std::string path = folder.path;
    for (const auto* part : { "/home", "/.config", "/Tessik Audio", "/Tonedial - RZT 450 Gnarler" })
        mkdir ((path += part).c_str(), 0755);
    std::ofstream (path + "/Tonedial - RZT 450 Gnarler.settings")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" << valuesXml << "</PROPERTIES>\n";
}

// The app's properties for a run on JACK's dummy server, input not muted.
std::string jackAppProperties (int bufferSize)
{
    return "  <VALUE name=\"shouldMuteInput\" val=\"0\"/>\n"
           "  <VALUE name=\"audioSetup\">\n"
           "    <DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioInputDeviceName=\"system\""
           " audioDeviceRate=\"48000.0\" audioDeviceBufferSize=\""
           + std::to_string (bufferSize) + "\" audioDeviceInChans=\"11\" audioDeviceOutChans=\"11\"/>\n"
           "  </VALUE>\n";
}

void residentMemory (benchmark::State& state)
{
    for (auto _ : state)
    {
        TempFolder folder;
        XServer server (environment ("TONEDIAL_BENCH_SCREEN", "2560x2048"));
        if (server.display == nullptr)
        {
            state.SkipWithError ("needs Xvfb");
            return;
        }
        AppRun app (folder, server);
        if (app.window == 0)
        {
            state.SkipWithError ("the app showed no window (see its log in a kept run)");
            return;
        }

        const auto [firstWidth, firstHeight] = settledSize (server.display, app.window, app.process.pid);
        const auto firstKb = settledResidentKb (app.process.pid);
        const auto startPeakKb = statusKb (app.process.pid, "VmHWM");

        // Wider by one supported step (81 pixels) at a time, as a drag of the border goes, each step
        // settled before the next; then the whole screen, which the app limits to the largest size allowed.
        std::atomic<bool> sampling { true };
        std::atomic<long> sampledPeakKb { 0 };
        std::thread sampler ([&] {
            while (sampling)
            {
                sampledPeakKb = std::max (sampledPeakKb.load(), statusKb (app.process.pid, "VmRSS"));
                sleepMs (5);
            }
        });
        int steps = 0;
        for (int width = firstWidth + 81; width <= server.screenWidth; width += 81, ++steps)
        {
            XResizeWindow (server.display, app.window, (unsigned) width, (unsigned) (width * 1740 / 2430 * 104 / 100));
            XFlush (server.display);
            settledSize (server.display, app.window, app.process.pid);
        }
        XResizeWindow (server.display, app.window, (unsigned) server.screenWidth, (unsigned) server.screenHeight);
        XFlush (server.display);
        const auto [largestWidth, largestHeight] = settledSize (server.display, app.window, app.process.pid);
        const auto largestKb = settledResidentKb (app.process.pid);
        sampling = false;
        sampler.join();
        const auto peakKb = statusKb (app.process.pid, "VmHWM");

        state.counters["first_window_width"] = firstWidth;
        state.counters["first_window_height"] = firstHeight;
        state.counters["rss_first_size_MB"] = megabytes (firstKb);
        state.counters["peak_while_starting_MB"] = megabytes (startPeakKb);
        state.counters["resize_steps"] = steps;
        state.counters["largest_window_width"] = largestWidth;
        state.counters["largest_window_height"] = largestHeight;
        state.counters["rss_largest_size_MB"] = megabytes (largestKb);
        state.counters["peak_while_resizing_MB"] = megabytes (std::max (peakKb, sampledPeakKb.load()));
    }
}

/** User plus system time of each thread of a process, in clock ticks, by thread id. */
std::map<int, long> threadTicks (pid_t pid)
{
    std::map<int, long> ticks;
    const auto folder = "/proc/" + std::to_string (pid) + "/task";
    if (auto* dir = opendir (folder.c_str()))
    {
        while (const auto* entry = readdir (dir))
            if (const auto tid = std::atoi (entry->d_name); tid > 0)
                ticks[tid] = threadTicks (pid, tid);
        closedir (dir);
    }
    return ticks;
}

/** What one thread has used so far: clock ticks of CPU time and context switches. */
struct ThreadUse
{
    std::string name;
    long ticks = 0;
    long switches = 0;
};

/** The thread's name; a thread on a real-time schedule (the audio callback's) is named as such, since it
    usually carries the process's own name. */
std::string threadName (pid_t pid, int tid)
{
    const auto folder = "/proc/" + std::to_string (pid) + "/task/" + std::to_string (tid);
    std::ifstream comm (folder + "/comm");
    std::string name;
    std::getline (comm, name);

    std::ifstream stat (folder + "/stat");
    std::string line;
    std::getline (stat, line);
    if (const auto close = line.rfind (')'); close != std::string::npos)
    {
        std::istringstream fields (line.substr (close + 2));
        std::string field;
        for (int index = 3; fields >> field; ++index)
            if (index == 41) // the scheduling policy: 1 and 2 are SCHED_FIFO and SCHED_RR
            {
                if (field == "1" || field == "2")
                    name = "real-time (" + name + ")";
                break;
            }
    }
    return name;
}

long contextSwitches (pid_t pid, int tid)
{
    std::ifstream status ("/proc/" + std::to_string (pid) + "/task/" + std::to_string (tid) + "/status");
    long total = 0;
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("voluntary_ctxt_switches:", 0) == 0 || line.rfind ("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::atol (line.c_str() + line.find (':') + 1);
    return total;
}

std::map<int, ThreadUse> threadUse (pid_t pid)
{
    std::map<int, ThreadUse> use;
    for (const auto& [tid, ticks] : threadTicks (pid))
        use[tid] = { threadName (pid, tid), ticks, contextSwitches (pid, tid) };
    return use;
}

/** Watches the app for `seconds` and reports per thread name (the message thread as "message thread")
    the share of one core and the wake-ups per second, as counters and as a table on stdout. */
void measureIdle (benchmark::State& state, pid_t pid, int seconds, const char* title)
{
    const auto before = threadUse (pid);
    const auto startTime = Clock::now();
    sleepMs (seconds * 1000);
    const auto after = threadUse (pid);
    const auto elapsed = std::chrono::duration<double> (Clock::now() - startTime).count();
    const auto ticksPerSecond = (double) sysconf (_SC_CLK_TCK);

    struct Sum
    {
        int threads = 0;
        long ticks = 0, switches = 0;
    };
    std::map<std::string, Sum> byName;
    Sum total;
    for (const auto& [tid, now] : after)
    {
        const auto found = before.find (tid);
        const auto ticks = now.ticks - (found != before.end() ? found->second.ticks : 0);
        const auto switches = now.switches - (found != before.end() ? found->second.switches : 0);
        auto& sum = byName[tid == pid ? std::string ("message thread") : now.name];
        ++sum.threads;
        sum.ticks += ticks;
        sum.switches += switches;
        total.ticks += ticks;
        total.switches += switches;
        ++total.threads;
    }

    const auto percent = [&] (long ticks) { return 100.0 * (double) ticks / ticksPerSecond / elapsed; };
    const auto perSecond = [&] (long count) { return (double) count / elapsed; };
    std::printf ("\n%s, %.1f s:\n  %-24s %7s %9s %12s\n", title, elapsed, "thread", "count", "% of core", "wake-ups/s");
    for (const auto& [name, sum] : byName)
    {
        std::printf ("  %-24s %7d %9.2f %12.1f\n", name.c_str(), sum.threads, percent (sum.ticks), perSecond (sum.switches));
        state.counters["cpu%_" + name] = percent (sum.ticks);
        state.counters["wakeups/s_" + name] = perSecond (sum.switches);
    }
    std::printf ("  %-24s %7d %9.2f %12.1f\n", "whole process", total.threads, percent (total.ticks), perSecond (total.switches));
    std::fflush (stdout);
    state.counters["cpu%_total"] = percent (total.ticks);
    state.counters["wakeups/s_total"] = perSecond (total.switches);
    state.counters["seconds"] = elapsed;
}

void idleWithoutDevice (benchmark::State& state)
{
    const auto seconds = std::max (1, std::atoi (environment ("TONEDIAL_BENCH_SECONDS", "20").c_str()));
    for (auto _ : state)
    {
        TempFolder folder;
        XServer server (environment ("TONEDIAL_BENCH_SCREEN", "2560x2048"));
        if (server.display == nullptr)
        {
            state.SkipWithError ("needs Xvfb");
            return;
        }
        AppRun app (folder, server);
        if (app.window == 0)
        {
            state.SkipWithError ("the app showed no window");
            return;
        }
        settledSize (server.display, app.window, app.process.pid);
        settledResidentKb (app.process.pid, 3000, 20000); // started, drawn and done with its first work
        sleepMs (2000);
        measureIdle (state, app.process.pid, seconds, "Idle without an audio device");
    }
}

/** The port names that jack_lsp lists. */
std::vector<std::string> jackPorts (const std::map<std::string, std::string>& jackEnvironment)
{
    std::string command;
    for (const auto& [name, value] : jackEnvironment)
        command += name + "=" + value + " ";
    std::vector<std::string> ports;
    if (auto* pipe = popen ((command + "jack_lsp 2>/dev/null").c_str(), "r"))
    {
        char line[512];
        while (std::fgets (line, sizeof (line), pipe) != nullptr)
            ports.emplace_back (line, std::strcspn (line, "\n"));
        pclose (pipe);
    }
    return ports;
}

void uiThreadWhilePlaying (benchmark::State& state)
{
    for (const auto* program : { "jackd", "jack_metro", "jack_wait", "jack_lsp", "jack_connect" })
        if (! onPath (program))
        {
            state.SkipWithError ("needs jackd and its example tools (jack_metro, jack_wait, jack_lsp, jack_connect)");
            return;
        }
    const auto seconds = std::max (1, std::atoi (environment ("TONEDIAL_BENCH_SECONDS", "20").c_str()));

    for (auto _ : state)
    {
        TempFolder folder;
        const auto serverName = "appbench" + std::to_string (getpid());
        const std::map<std::string, std::string> jackEnvironment { { "JACK_DEFAULT_SERVER", serverName }, { "JACK_NO_START_SERVER", "1" } };

        Process jack, metronome, waiter;
        Launch launch;
        launch.arguments = { "jackd", "-n", serverName, "-d", "dummy", "-r", "48000", "-p", "512" };
        launch.environmentChanges = jackEnvironment;
        start (jack, launch);
        launch.arguments = { "jack_wait", "-w", "-t", "10" };
        start (waiter, launch);
        for (int waited = 0; waited < 12000 && waiter.running(); waited += 50)
            sleepMs (50);
        // A plucked string every half second: a 110 Hz tone rising in 1 % and dying away over the rest of 450 ms.
        launch.arguments = { "jack_metro", "-n", "metro", "-b", "120", "-f", "110", "-A", "0.5", "-D", "450", "-a", "1", "-d", "90" };
        start (metronome, launch);
        sleepMs (1000);
        if (! jack.running() || ! metronome.running())
        {
            state.SkipWithError ("JACK's dummy server or jack_metro did not start");
            return;
        }

        // The app plays on the dummy server's ports with its input not muted; the tone goes to both of its inputs.
        writeAppProperties (folder, jackAppProperties (512));

        XServer server (environment ("TONEDIAL_BENCH_SCREEN", "2560x2048"));
        if (server.display == nullptr)
        {
            state.SkipWithError ("needs Xvfb");
            return;
        }
        AppRun app (folder, server, jackEnvironment);
        if (app.window == 0)
        {
            state.SkipWithError ("the app showed no window");
            return;
        }
        settledResidentKb (app.process.pid, 2000, 15000); // started and drawn
        int connected = 0;
        for (const auto& port : jackPorts (jackEnvironment))
            if (port.find (appTitle) == 0 && port.find (":in_") != std::string::npos)
            {
                Process connect;
                Launch connectLaunch;
                connectLaunch.arguments = { "jack_connect", "metro:120_bpm", port };
                connectLaunch.environmentChanges = jackEnvironment;
                start (connect, connectLaunch);
                waitpid (connect.pid, nullptr, 0);
                connect.pid = -1;
                ++connected;
            }
        if (connected == 0)
        {
            state.SkipWithError ("the app has no JACK input ports");
            return;
        }
        sleepMs (2000);

        const auto before = threadTicks (app.process.pid);
        const auto startTime = Clock::now();
        sleepMs (seconds * 1000);
        const auto after = threadTicks (app.process.pid);
        const auto elapsed = std::chrono::duration<double> (Clock::now() - startTime).count();

        const auto ticksPerSecond = (double) sysconf (_SC_CLK_TCK);
        const auto percentOfCore = [&] (long ticks) { return 100.0 * (double) ticks / ticksPerSecond / elapsed; };
        long uiTicks = 0, otherTicks = 0, busiestOther = 0;
        for (const auto& [tid, ticks] : after)
        {
            const auto used = ticks - (before.count (tid) != 0 ? before.at (tid) : 0);
            if (tid == app.process.pid)
                uiTicks = used;
            else
            {
                otherTicks += used;
                busiestOther = std::max (busiestOther, used);
            }
        }
        const auto [width, height] = windowSize (server.display, app.window);
        state.counters["window_width"] = width;
        state.counters["window_height"] = height;
        state.counters["seconds"] = elapsed;
        state.counters["ui_thread_percent_of_core"] = percentOfCore (uiTicks);
        state.counters["other_threads_percent_of_core"] = percentOfCore (otherTicks);
        state.counters["busiest_other_thread_percent"] = percentOfCore (busiestOther);
    }
}
void idleOnSilentJack (benchmark::State& state)
{
    for (const auto* program : { "jackd", "jack_wait" })
        if (! onPath (program))
        {
            state.SkipWithError ("needs jackd and jack_wait");
            return;
        }
    const auto seconds = std::max (1, std::atoi (environment ("TONEDIAL_BENCH_SECONDS", "20").c_str()));

    for (auto _ : state)
    {
        TempFolder folder;
        const auto serverName = "appidle" + std::to_string (getpid());
        const std::map<std::string, std::string> jackEnvironment { { "JACK_DEFAULT_SERVER", serverName }, { "JACK_NO_START_SERVER", "1" } };

        Process jack, waiter;
        Launch launch;
        launch.arguments = { "jackd", "-n", serverName, "-d", "dummy", "-r", "48000", "-p", "256" };
        launch.environmentChanges = jackEnvironment;
        start (jack, launch);
        launch.arguments = { "jack_wait", "-w", "-t", "10" };
        start (waiter, launch);
        for (int waited = 0; waited < 12000 && waiter.running(); waited += 50)
            sleepMs (50);
        if (! jack.running())
        {
            state.SkipWithError ("JACK's dummy server did not start");
            return;
        }

        // The app plays on the dummy server with its input not muted; nothing is connected, so it hears silence.
        writeAppProperties (folder, jackAppProperties (256));

        XServer server (environment ("TONEDIAL_BENCH_SCREEN", "2560x2048"));
        if (server.display == nullptr)
        {
            state.SkipWithError ("needs Xvfb");
            return;
        }
        AppRun app (folder, server, jackEnvironment);
        if (app.window == 0)
        {
            state.SkipWithError ("the app showed no window");
            return;
        }
        settledSize (server.display, app.window, app.process.pid);
        settledResidentKb (app.process.pid, 3000, 20000);
        bool playing = false;
        for (const auto& port : jackPorts (jackEnvironment))
            playing = playing || port.find (appTitle) == 0;
        if (! playing)
        {
            state.SkipWithError ("the app has no JACK ports");
            return;
        }
        sleepMs (2000);
        measureIdle (state, app.process.pid, seconds, "Idle on JACK's dummy driver, playing silence");
    }
}
} // namespace

BENCHMARK (residentMemory)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (uiThreadWhilePlaying)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (idleWithoutDevice)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (idleOnSilentJack)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
