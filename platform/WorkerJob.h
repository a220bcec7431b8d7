// Runs a long engine job on a worker thread while its caller waits in its own way.
#pragma once

#include <functional>

namespace velta {

// How a caller waits while a job runs on a worker. The user-interface thread passes its event-loop wait
// (velta::ui::WaitForWorker), so windows stay alive; an empty runner starts a thread and joins it.
using JobRunner = std::function<void(const std::function<void()>& job)>;

// Runs job on a new thread and joins it. False when no thread could be started: the job has then not run.
bool RunOnWorker(const std::function<void()>& job);

// Runs job through runner, or through RunOnWorker when runner is empty. False when no thread could be started.
bool RunJob(const JobRunner& runner, const std::function<void()>& job);

// VELTA_SCAN_THREADS when it is set to 1..256, else 0.
unsigned WorkThreadSetting();

// How many threads a job that can share its work may use: the setting when there is one, else the processors the
// system has (at least 1).
unsigned WorkThreadCount();

}  // namespace velta
