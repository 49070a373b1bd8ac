#pragma once
// Runs a job to its end. On the message thread (while the message manager
// exists) the job runs on a worker and the message loop keeps dispatching in
// steps of 100 ms; anywhere else it runs directly.
#include <functional>

namespace Korvane::HwVstTools {

void RunBlockingJob(const std::function<void()>& job);

} // namespace Korvane::HwVstTools
