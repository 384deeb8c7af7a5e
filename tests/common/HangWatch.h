#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace tessiktest
{
// Ends the test process with a failure when the scope it guards has not been left after `bound`: a call that
// hangs is a fault of its own, and waiting for CTest's timeout would only hide which case hung. The work stays
// on the calling thread (restores expect the thread the host calls them on). The bound only catches what never
// ends, so it is far longer than anything should take; speed is measured in the benchmarks.
class HangWatch
{
public:
    explicit HangWatch (std::string whatIn, std::chrono::seconds bound = std::chrono::seconds (30))
        : what (std::move (whatIn)),
          watcher ([this, bound]
                   {
                       std::unique_lock<std::mutex> lock (mutex);
                       if (! finished.wait_for (lock, bound, [this] { return done; }))
                       {
                           std::fprintf (stderr, "\nHANG: %s did not return within %lld s\n", what.c_str(), (long long) bound.count());
                           std::fflush (stderr);
                           std::_Exit (3);
                       }
                   })
    {
    }

    ~HangWatch()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        finished.notify_all();
        watcher.join();
    }

    HangWatch (const HangWatch&) = delete;
    HangWatch& operator= (const HangWatch&) = delete;

private:
    const std::string what;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watcher;
};
} // namespace tessiktest
