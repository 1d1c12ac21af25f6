// How the host answers one call of the page: the permission test, the few
// facility commands this host implements, then the application's handler.
//
// Runs on the event-loop thread. Nothing here touches the toolkit: what the
// facilities need of the window and the desktop comes through
// HostFacilities.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_handle.h"
#include "shell/app_context.h"

namespace bw {

class HostFacilities {
 public:
  virtual ~HostFacilities() = default;
  virtual std::string window_title() = 0;
  // Shows each path in the system's file browser. nullopt once handed on,
  // else the system's error text.
  virtual Status reveal_items(const std::vector<std::string>& paths) = 0;
};

// Where a call came from: the sending window and whether its page is the
// program's own content.
struct CallSource {
  std::string_view window_label;
  bool local = false;
};

// Answers true when it answered the call (the application's commands).
using InvokeHandler = std::function<bool(InvokeCall&)>;

// Answers `call` exactly once: the refusal text when the permissions
// refuse it, a facility's answer, the handler's answer, or
// "Command <name> not found" when nothing knows the name.
void route_call(const AppContext& context, HostFacilities& host, const InvokeHandler& handler,
                const CallSource& source, InvokeCall& call);

}  // namespace bw
