// The invoice service as the host and the tools see it: the start-up hook,
// the command handler and opening a chosen database file. All run on the
// event-loop thread.
#pragma once

#include <filesystem>
#include "base/result.h"
#include "core/app_handle.h"

namespace bw {

// Opens or creates <data root>/<identifier>/invoices.db and registers
// DbState with app.state; else the failed step's text.
Status setup_database(AppHandle& app);

// Opens or creates the database at `path` as setup_database does and
// registers DbState with `state`; for tools that name the file themselves.
Status manage_database(const std::filesystem::path& path, StateRegistry& state);

// Answers `call` and returns true when its command is one of the service's
// names; returns false, leaving the call unanswered, otherwise.
bool invoke_handler(InvokeCall& call);

}  // namespace bw
