#include "SafeOpener.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace QV_Core::SafeOpener
{
namespace
{
std::mutex launcherMutex;
Launcher customLauncher;

bool run (const juce::String& target)
{
    const juce::StringArray command { "xdg-open", target };
    Launcher launcher;
    {
        const std::scoped_lock lock (launcherMutex);
        launcher = customLauncher;
    }
    return launcher ? launcher (command) : launchDetached (command);
}

bool hasControlCharacters (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return true;
    return false;
}

// An absolute path only: a relative one would depend on the working folder, and one starting with "-"
// would read as an option to xdg-open.
bool isUsablePath (const juce::File& target)
{
    const auto path = target.getFullPathName();
    return juce::File::isAbsolutePath (path) && path.startsWithChar ('/') && ! hasControlCharacters (path);
}
} // namespace

bool isAcceptedUrl (const juce::String& address)
{
    if (hasControlCharacters (address) || address.containsAnyOf (" \\"))
        return false;

    const auto scheme = address.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
    if (scheme != "http" && scheme != "https")
        return false;

    const auto rest = address.fromFirstOccurrenceOf ("://", false, false);
    const auto authority = rest.substring (0, rest.indexOfAnyOf ("/?#") >= 0 ? rest.indexOfAnyOf ("/?#") : rest.length());
    const auto host = authority.fromLastOccurrenceOf ("@", false, false);
    return host.isNotEmpty() && ! host.startsWithChar (':');
}

bool openUrl (const juce::String& address)
{
    return isAcceptedUrl (address) && run (address);
}

bool openFolder (const juce::File& folder)
{
    return isUsablePath (folder) && folder.isDirectory() && run (folder.getFullPathName());
}

bool openFile (const juce::File& file)
{
    // existsAsFile() also holds for sockets and devices; only a regular file is a document to open.
    struct stat info;
    const auto path = file.getFullPathName();
    return isUsablePath (file) && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode) && run (path);
}

namespace
{
bool isExecutableFile (const std::string& path)
{
    struct stat info;
    return ::stat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode) && ::access (path.c_str(), X_OK) == 0;
}

// The program's full path: as given when the name holds a "/", else the first executable of that name in a
// folder of PATH. Looked up before forking, because the search allocates.
std::string findProgram (const juce::String& name)
{
    if (name.isEmpty())
        return {};

    if (name.containsChar ('/'))
        return isExecutableFile (name.toStdString()) ? name.toStdString() : std::string();

    const char* searchPath = std::getenv ("PATH");
    if (searchPath == nullptr || *searchPath == 0)
        searchPath = "/usr/local/bin:/usr/bin:/bin";

    const auto folders = juce::StringArray::fromTokens (searchPath, ":", "");

    // An empty entry would mean the working folder, which says nothing about what the user installed.
    for (const auto& folder : folders)
        if (folder.startsWithChar ('/'))
            if (const auto candidate = (folder + "/" + name).toStdString(); isExecutableFile (candidate))
                return candidate;

    return {};
}

// In the grandchild, between fork and exec: async-signal-safe calls only (the parent may run other threads).
[[noreturn]] void execProgram (const char* program, char* const* argv, int devNull, int statusPipe, int highestFd)
{
    // No output is wanted: the streams go to /dev/null, so a chatty child can never block on a full pipe.
    ::dup2 (devNull, STDIN_FILENO);
    ::dup2 (devNull, STDOUT_FILENO);
    ::dup2 (devNull, STDERR_FILENO);

    // The host's files and sockets stay the host's: everything else closes with the exec (so does the pipe
    // that reports a failed exec, which must stay open until then).
    if (::close_range (3, ~0u, CLOSE_RANGE_CLOEXEC) != 0)
        for (int fd = 3; fd <= highestFd; ++fd)
            ::fcntl (fd, F_SETFD, FD_CLOEXEC);

    // Signals the host blocks or ignores would stay blocked or ignored in the program.
    sigset_t none;
    sigemptyset (&none);
    ::sigprocmask (SIG_SETMASK, &none, nullptr);

    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction (signal, &byDefault, nullptr);

    ::execve (program, argv, environ);

    const int error = errno;
    [[maybe_unused]] const auto written = ::write (statusPipe, &error, sizeof (error));
    ::_exit (127);
}
} // namespace

bool launchDetached (const juce::StringArray& command)
{
    if (command.isEmpty())
        return false;

    const auto program = findProgram (command[0]);
    if (program.empty())
        return false;

    std::vector<std::string> arguments;
    for (const auto& argument : command)
        arguments.push_back (argument.toStdString());

    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    struct rlimit limit = {};
    const auto highestFd = ::getrlimit (RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                               ? (int) std::min<rlim_t> (limit.rlim_cur, 65536) - 1
                               : 65535;

    const auto devNull = ::open ("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0)
        return false;

    // A failed exec writes its errno here; a successful one closes the last write end, and the read sees the end.
    int status[2];
    if (::pipe2 (status, O_CLOEXEC) != 0)
    {
        ::close (devNull);
        return false;
    }

    // The program runs as a grandchild in a session of its own: the child between ends at once and is reaped
    // here, so the program is inherited (and later reaped) by the system, and no thread or code of ours
    // waits for it. A plug-in may be unloaded while the program it started still runs.
    const auto child = ::fork();

    if (child == 0)
    {
        ::setsid();
        const auto grandchild = ::fork();

        if (grandchild == 0)
            execProgram (program.c_str(), argv.data(), devNull, status[1], highestFd);

        if (grandchild < 0)
        {
            const int error = errno;
            [[maybe_unused]] const auto written = ::write (status[1], &error, sizeof (error));
        }

        ::_exit (0);
    }

    ::close (status[1]);

    auto execFailed = child < 0;

    if (child > 0)
    {
        int error = 0;
        ssize_t got = 0;

        do
            got = ::read (status[0], &error, sizeof (error));
        while (got < 0 && errno == EINTR);

        execFailed = got != 0;

        while (::waitpid (child, nullptr, 0) < 0 && errno == EINTR)
        {
        }
    }

    ::close (status[0]);
    ::close (devNull);
    return ! execFailed;
}

void setLauncher (Launcher launcher)
{
    const std::scoped_lock lock (launcherMutex);
    customLauncher = std::move (launcher);
}
} // namespace QV_Core::SafeOpener
