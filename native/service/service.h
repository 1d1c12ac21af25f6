// The invoice service as the host sees it: the start-up hook and the
// command handler. Both run on the event-loop thread.
#pragma once

#include <optional>
#include <string>

#include "core/app_handle.h"

namespace bw {

// Opens or creates <data root>/<identifier>/invoices.db and registers
// DbState with app.state. nullopt on success, else the failed step's text.
std::optional<std::string> setup_database(AppHandle& app);

// Answers `call` and returns true when its command is one of the service's
// names; returns false, leaving the call unanswered, otherwise.
bool invoke_handler(InvokeCall& call);

}  // namespace bw
