// A host without a screen (a render farm, CI, a host's headless export) starts the plug-in with DISPLAY unset.
// JUCE then opened the display :0 all the same, as soon as the bundle was loaded: whatever X server happened to
// be there was taken, and an export died with it ("X connection to :0.0 broken"). Without DISPLAY the plug-in
// must connect to no X server while it is loaded, set up, played, saved, restored, asked for its editor (which
// it declines) and torn down.
//
// To see every connection, the raw host runs as a child of its own inside mount and network namespaces of its
// own, in which the display :0 is a listener of the child's at each address a client tries (the abstract and the
// file socket, and the TCP port on the loopback interface): each connection is counted and closed at once, so
// that a plug-in that tries still goes on, and no X server of the machine, nor another test's, is reachable.
#include "RawVst3Host.h"

#include "pluginterfaces/gui/iplugview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace Steinberg;

namespace
{
constexpr int skipped = 77;

bool writeFile (const char* path, const std::string& text)
{
    std::ofstream file (path);
    file << text;
    return static_cast<bool> (file.flush());
}

// Moves this (still single-threaded) process into mount and network namespaces of its own: as root, or as the
// root of a user namespace of its own where the kernel lets users have one. Nothing mounted here is seen
// outside, the loopback interface is its own and the abstract socket names are its own. Empty when done, else
// why not.
std::string enterNamespacesOfItsOwn()
{
    const auto uid = ::getuid();
    const auto gid = ::getgid();

    if (::unshare (CLONE_NEWNS | CLONE_NEWNET) != 0)
    {
        if (::unshare (CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0)
            return std::string ("neither root nor allowed a user namespace: ") + std::strerror (errno);

        if (! writeFile ("/proc/self/setgroups", "deny") || ! writeFile ("/proc/self/uid_map", "0 " + std::to_string (uid) + " 1")
            || ! writeFile ("/proc/self/gid_map", "0 " + std::to_string (gid) + " 1"))
            return "cannot map the user into its namespace";
    }

    if (::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string ("cannot make the mounts private: ") + std::strerror (errno);

    const auto socket = ::socket (AF_INET, SOCK_DGRAM, 0);
    ifreq loopback {};
    std::strcpy (loopback.ifr_name, "lo");
    const auto up = socket >= 0 && ::ioctl (socket, SIOCGIFFLAGS, &loopback) == 0
                    && (loopback.ifr_flags |= IFF_UP, ::ioctl (socket, SIOCSIFFLAGS, &loopback) == 0);
    if (socket >= 0)
        ::close (socket);
    if (! up)
        return std::string ("cannot bring up the loopback interface: ") + std::strerror (errno);

    return {};
}

// The display :0 as clients look for it, each address a listener that counts the connections made to it and
// closes them at once (Xlib then gives up on the display, as on one that refuses it).
class DisplayZero
{
public:
    DisplayZero()
    {
        // The file sockets' folder: the machine's X servers' sockets in it are hidden behind an empty one. Where
        // there is no such folder, no file socket of any server can be reached either.
        if (std::filesystem::is_directory ("/tmp/.X11-unix"))
        {
            if (::mount ("tmpfs", "/tmp/.X11-unix", "tmpfs", 0, "mode=1777") != 0)
                problem = std::string ("cannot hide /tmp/.X11-unix: ") + std::strerror (errno);
            else
                listenUnix ("/tmp/.X11-unix/X0", false);
        }

        listenUnix ("/tmp/.X11-unix/X0", true);
        listenTcp (AF_INET);
        listenTcp (AF_INET6);

        if (::pipe (stopPipe) != 0)
            problem = "no pipe";

        if (problem.empty())
            watcher = std::thread ([this] { watch(); });
    }

    ~DisplayZero()
    {
        if (watcher.joinable())
        {
            const char stop = 0;
            [[maybe_unused]] const auto written = ::write (stopPipe[1], &stop, 1);
            watcher.join();
        }

        for (const auto& listener : listeners)
            ::close (listener.fd);
    }

    const std::string& whyNot() const { return problem; }

    // The addresses listened at, for the report.
    std::string addresses() const
    {
        std::string text;
        for (const auto& listener : listeners)
            text += (text.empty() ? "" : ", ") + listener.name;
        return text;
    }

    int connections() const { return accepted.load(); }

private:
    struct Listener
    {
        int fd;
        std::string name;
    };

    void listenUnix (const std::string& path, bool abstract)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const auto offset = abstract ? 1u : 0u;
        std::memcpy (address.sun_path + offset, path.c_str(), path.size());
        const auto length = (socklen_t) (offsetof (sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
        add (::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0), reinterpret_cast<sockaddr*> (&address), length,
             (abstract ? "@" : "") + path, true);
    }

    void listenTcp (int family)
    {
        const auto fd = ::socket (family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (family == AF_INET)
        {
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_port = htons (6000);
            address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
            add (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address), "127.0.0.1:6000", true);
            return;
        }

        sockaddr_in6 address {};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons (6000);
        address.sin6_addr = in6addr_loopback;
        // A machine without IPv6 has no such address for a client to try either.
        add (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address), "[::1]:6000", false);
    }

    void add (int fd, const sockaddr* address, socklen_t length, const std::string& name, bool needed)
    {
        if (fd >= 0 && ::bind (fd, address, length) == 0 && ::listen (fd, 16) == 0)
        {
            listeners.push_back ({ fd, name });
            return;
        }

        if (needed && problem.empty())
            problem = "cannot listen at " + name + ": " + std::strerror (errno);
        if (fd >= 0)
            ::close (fd);
    }

    void watch()
    {
        std::vector<pollfd> fds;
        for (const auto& listener : listeners)
            fds.push_back ({ listener.fd, POLLIN, 0 });
        fds.push_back ({ stopPipe[0], POLLIN, 0 });

        for (;;)
        {
            if (::poll (fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                return;
            if (fds.back().revents != 0)
                return;

            for (size_t i = 0; i + 1 < fds.size(); ++i)
            {
                if ((fds[i].revents & POLLIN) == 0)
                    continue;
                const auto connection = ::accept (fds[i].fd, nullptr, nullptr);
                if (connection >= 0)
                {
                    ++accepted;
                    ::close (connection);
                }
            }
        }
    }

    std::vector<Listener> listeners;
    int stopPipe[2] { -1, -1 };
    std::atomic<int> accepted { 0 };
    std::string problem;
    std::thread watcher;
};

float tone (long i)
{
    return (float) (0.3 * std::sin (2.0 * M_PI * 196.0 * (double) i / 48000.0));
}
} // namespace

namespace rawhost
{
// The child: the bare host's whole session with the product, each step followed by a line that says how many
// connections to the display :0 there have been so far.
int runAsHostWithoutDisplay()
{
    if (const auto why = enterNamespacesOfItsOwn(); ! why.empty())
    {
        std::cout << "skip: " << why << std::endl;
        return skipped;
    }

    ::unsetenv ("DISPLAY");
    // A display that closes the connection would otherwise end this process with SIGPIPE at Xlib's next write.
    ::signal (SIGPIPE, SIG_IGN);
    DisplayZero display;
    if (! display.whyNot().empty())
    {
        std::cout << "skip: " << display.whyNot() << std::endl;
        return skipped;
    }
    std::cout << "listening at " << display.addresses() << std::endl;

    const auto step = [&] (const char* name) { std::cout << "after " << name << ": " << display.connections() << std::endl; };

    {
        Bundle bundle (std::filesystem::path (TONEDIAL_VST3_BINARY_DIR).parent_path().parent_path().string());
        if (! bundle.isLoaded())
        {
            std::cout << "not loaded: " << bundle.error() << std::endl;
            return 1;
        }
        step ("loading");

        {
            ComponentHandler handler;
            Plugin plugin (bundle.createComponent());
            if (! plugin.isValid() || ! plugin.openController (bundle, handler))
            {
                std::cout << "not created" << std::endl;
                return 1;
            }
            step ("creating");

            if (! plugin.setArrangement (2, 2) || ! plugin.start (48000.0, 256))
            {
                std::cout << "not started" << std::endl;
                return 1;
            }

            std::vector<float> in ((size_t) 256), out ((size_t) 256);
            float* ins[] = { in.data(), in.data() };
            float* outs[] = { out.data(), out.data() };
            float peak = 0.0f;
            for (int b = 0; b < 60; ++b)
            {
                for (int i = 0; i < 256; ++i)
                    in[(size_t) i] = tone ((long) b * 256 + i);
                plugin.process (ins, 2, outs, 2, 256);
                if (b >= 40)
                    for (const auto s : out)
                        peak = std::max (peak, std::abs (s));
            }
            std::cout << "peak " << peak << std::endl;
            step ("processing");

            std::string state;
            const auto saved = plugin.getState (state);
            const auto restored = plugin.restore (state);
            std::cout << "saved " << (saved == kResultOk) << " restored " << (restored == kResultTrue) << std::endl;
            step ("saving and restoring");

            auto* view = plugin.controller->createView (Vst::ViewType::kEditor);
            std::cout << "editor " << (view != nullptr ? "created" : "declined") << std::endl;
            if (view != nullptr)
            {
                // A window id no X server knows: there is no server to know one.
                const auto attached = view->attached (reinterpret_cast<void*> (0x400001), kPlatformTypeX11EmbedWindowID);
                std::cout << "attached " << (attached == kResultOk) << std::endl;
                if (attached == kResultOk)
                    view->removed();
                view->release();
            }
            step ("asking for the editor");

            plugin.stop();
        }
        step ("releasing");
    }
    step ("unloading");
    return 0;
}
} // namespace rawhost

namespace
{
// Runs this program as the child above, with DISPLAY unset; its exit status and what it printed.
std::pair<int, std::string> runChildWithoutDisplay()
{
    std::vector<std::string> environment;
    for (auto** variable = environ; *variable != nullptr; ++variable)
        if (std::strncmp (*variable, "DISPLAY=", 8) != 0)
            environment.emplace_back (*variable);
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back (variable.data());
    envp.push_back (nullptr);

    std::string self = std::filesystem::read_symlink ("/proc/self/exe").string();
    std::string argument = rawhost::noDisplayChildArgument;
    char* argv[] = { self.data(), argument.data(), nullptr };

    int output[2];
    if (::pipe (output) != 0)
        return { -1, "no pipe" };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&actions, output[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose (&actions, output[0]);
    pid_t child = 0;
    const auto spawned = posix_spawn (&child, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy (&actions);
    ::close (output[1]);
    if (spawned != 0)
    {
        ::close (output[0]);
        return { -1, std::string ("cannot start the child: ") + std::strerror (spawned) };
    }

    // A generous bound: the whole session takes a second or two.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (120);
    std::string text;
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();
        pollfd fd { output[0], POLLIN, 0 };
        if (left <= 0 || ::poll (&fd, 1, (int) left) == 0)
        {
            ::kill (child, SIGKILL);
            text += "\n(killed: no end after 120 s)";
            break;
        }
        char buffer[4096];
        const auto n = ::read (output[0], buffer, sizeof (buffer));
        if (n <= 0)
            break;
        text.append (buffer, (size_t) n);
    }
    ::close (output[0]);

    int status = 0;
    ::waitpid (child, &status, 0);
    return { WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status), text };
}

// The connections counted after each step, in the order the child printed them.
std::vector<std::pair<std::string, int>> connectionsAfterEachStep (const std::string& text)
{
    std::vector<std::pair<std::string, int>> steps;
    std::istringstream lines (text);
    for (std::string line; std::getline (lines, line);)
    {
        const auto colon = line.rfind (": ");
        if (line.rfind ("after ", 0) == 0 && colon != std::string::npos)
            steps.emplace_back (line.substr (6, colon - 6), std::stoi (line.substr (colon + 2)));
    }
    return steps;
}
} // namespace

// Without DISPLAY, a whole session of the bare host with the product (loading, creating, processing, saving and
// restoring, asking for the editor, releasing, unloading) makes no connection to the display :0, nor to any X
// server; the plug-in plays, saves and restores, and declines to make an editor it could not show.
TEST (NoBorrowedDisplay, WithoutDisplayThePlugInConnectsToNoXServer)
{
    const auto [status, output] = runChildWithoutDisplay();
    if (status == skipped)
    {
        GTEST_SKIP() << "needs namespaces of its own to watch the display :0 without touching the machine's: " << output;
    }
    ASSERT_EQ (status, 0) << output;

    const auto steps = connectionsAfterEachStep (output);
    const std::vector<std::string> expectedSteps { "loading", "creating", "processing", "saving and restoring", "asking for the editor",
                                                   "releasing", "unloading" };
    std::vector<std::string> names;
    for (const auto& step : steps)
        names.push_back (step.first);
    ASSERT_EQ (names, expectedSteps) << output;
    std::string connected;
    for (size_t i = 0; i < steps.size(); ++i)
        if (const auto made = steps[i].second - (i > 0 ? steps[i - 1].second : 0); made != 0)
            connected += "\n  " + std::to_string (made) + " while " + steps[i].first;
    EXPECT_TRUE (connected.empty()) << "connections to the display :0:" << connected << "\n" << output;

    std::istringstream lines (output);
    float peak = 0.0f;
    for (std::string line; std::getline (lines, line);)
        if (line.rfind ("peak ", 0) == 0)
            peak = std::stof (line.substr (5));
    EXPECT_GT (peak, 0.01f) << output;
    EXPECT_NE (output.find ("saved 1 restored 1"), std::string::npos) << output;
    EXPECT_NE (output.find ("editor declined"), std::string::npos) << output;
}
