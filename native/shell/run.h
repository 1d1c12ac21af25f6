// The program's start-up.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "shell/host.h"

namespace bw {

inline constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

// Fills the builder (URL opener with link routing, setup_database,
// invoke_handler), builds the AppContext on a thread of its own with an
// 8 MiB stack, then builds the host with `backend` and runs it. Returns the
// process's exit code: 0 once the window was closed, 101 after a start-up
// failure, whose message has gone to standard error and then to the
// backend's report_failure.
int run(HostBackend& backend);

// Runs `task` on a new thread named `name` with a stack of `stack_bytes`
// and waits for it. Succeeds once it has returned; else why the thread
// could not be created.
Status run_on_thread(std::size_t stack_bytes, const char* name,
                     const std::function<void()>& task);

}  // namespace bw
