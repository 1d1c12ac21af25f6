// The scripts the host injects into every page of the window, before the
// page's own scripts run.
//
// Each script is a function expression of the run's command key; the host
// injects it called with that key. The first builds `__BRIDGE__`, whose
// `core.invoke` posts every call to the script message handler named
// kBridgeHandler; the second adds the URL opener's `opener` member.
//
// A call is posted as the text {"key":..., "cmd":..., "args":"<JSON text>"};
// the host replies with the JSON of the result or of the error, followed by
// one character, 'o' (success) or 'e' (failure). A long array is parsed a
// slice of elements at a time between tasks, so the page goes on drawing.
#pragma once

#include <span>
#include <string_view>

namespace bw {

inline constexpr std::string_view kBridgeHandler = "bw_invoke";

std::span<const std::string_view> global_scripts();

}  // namespace bw
