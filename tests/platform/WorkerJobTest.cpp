// Jobs on worker threads: the caller's runner or a thread of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <thread>

#include "platform/WorkerJob.h"

// Runs small jobs that leave a trace in local variables, then reads those variables as soon as
// RunJob returns, which works only because the job has ended by then. The last test sets the
// thread count through an environment variable.
TEST(WorkerJob, WithoutARunnerTheJobRunsOnAnotherThreadAndIsJoined) {
    std::thread::id ran;
    int value = 0;
    ASSERT_TRUE(velta::RunJob({}, [&] {
        ran = std::this_thread::get_id();
        value = 42;
    }));
    EXPECT_NE(ran, std::this_thread::get_id());
    EXPECT_EQ(value, 42);
}

TEST(WorkerJob, TheCallersRunnerRunsTheJobAndAFailedStartIsReported) {
    int calls = 0;
    int jobs = 0;
    const velta::JobRunner inPlace = [&](const std::function<void()>& job) {
        ++calls;
        job();
    };
    EXPECT_TRUE(velta::RunJob(inPlace, [&] { ++jobs; }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(jobs, 1);

    // Throws what std::thread throws when the system has no thread to give. RunJob has to turn
    // that into false, and the job must not have run.
    const velta::JobRunner refuses = [](const std::function<void()>&) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    EXPECT_FALSE(velta::RunJob(refuses, [&] { ++jobs; }));
    EXPECT_EQ(jobs, 1);
}

// The setting wins when it is a count from 1 to 256; anything else leaves the processors' count.
TEST(WorkThreadCount, TheSettingOrEveryProcessor) {
    // hardware_concurrency may return 0 when the count is unknown; one thread is then the least.
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    // "4x" is refused whole, not read as 4, and an empty setting counts like none.
    const std::pair<const char*, unsigned> cases[] = {
        {"3", 3}, {"1", 1}, {"256", 256}, {"0", processors}, {"257", processors}, {"4x", processors}, {"", processors},
    };
    for (const auto& [setting, expected] : cases) {
        setenv("VELTA_SCAN_THREADS", setting, 1);
        EXPECT_EQ(velta::WorkThreadCount(), expected) << '"' << setting << '"';
    }
    unsetenv("VELTA_SCAN_THREADS");
    EXPECT_EQ(velta::WorkThreadCount(), processors);
}
