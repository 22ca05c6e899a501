#pragma once
// The thread that forks job members (see Job.h).

#include <functional>

namespace platform {

// Runs fn on the spawner thread and waits for it. fn forks there; every child
// it forks must set PR_SET_PDEATHSIG itself. Used by ChildProcess.
void RunOnJobSpawner(const std::function<void()>& fn);

} // namespace platform
