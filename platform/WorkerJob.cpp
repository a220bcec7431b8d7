// Starting a job's worker thread, and the one place that copes with a thread that cannot start.
#include "WorkerJob.h"

#include <cstdlib>
#include <system_error>
#include <thread>

#include "Log.h"

namespace velta {

// Runs a job on a thread of its own while the caller blocks, or hands it to a runner that waits in
// another way, and turns a std::system_error from starting the thread into a logged false. The
// thread count comes from a valid environment setting first and from the processors otherwise.
bool RunOnWorker(const std::function<void()>& job) {
    std::thread worker;
    try {
        worker = std::thread(job);
    } catch (const std::system_error& e) {
        LogInfo("Failed to start a worker thread: %s", e.what());
        return false;
    }
    worker.join();
    return true;
}

bool RunJob(const JobRunner& runner, const std::function<void()>& job) {
    if (!runner) return RunOnWorker(job);
    try {
        runner(job);
    } catch (const std::system_error& e) {
        LogInfo("Failed to start a worker thread: %s", e.what());
        return false;
    }
    return true;
}

unsigned WorkThreadSetting() {
    if (const char* setting = std::getenv("VELTA_SCAN_THREADS"); setting != nullptr && *setting != 0) {
        char* end = nullptr;
        const unsigned long n = std::strtoul(setting, &end, 10);
        // strtoul stops at the first character it cannot use, so "8x" leaves end on the x and is
        // refused, as are "0" and "257".
        if (*end == 0 && n >= 1 && n <= 256) return static_cast<unsigned>(n);
    }
    return 0;
}

unsigned WorkThreadCount() {
    if (const unsigned setting = WorkThreadSetting(); setting != 0) return setting;
    const unsigned processors = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the number is not known.
    return processors != 0 ? processors : 1;
}

}  // namespace velta
