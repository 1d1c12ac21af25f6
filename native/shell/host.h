// The seam between start-up and the desktop toolkit: what start-up hands
// the host (the builder), the two steps it asks of it (build, run), and
// how a start-up that failed is told to the user.
// The GTK/WebKitGTK host implements HostBackend; a port to another toolkit
// implements it again and keeps everything else.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/app_handle.h"
#include "shell/app_context.h"
#include "shell/facilities.h"

namespace bw {

// Run once on the event-loop thread after the window exists; the failure
// text when it fails.
using SetupHook = std::function<Status(AppHandle&)>;

struct FacilitySpec {
  std::string name;                 // "opener"
  bool link_click_routing = false;  // hand link clicks to the opener
};

// The builder's slots. Everything not here keeps the host's default: no
// application menu, event loop on the main thread only.
struct Builder {
  std::vector<FacilitySpec> facilities;
  SetupHook setup;
  InvokeHandler handler;
};

class Host {
 public:
  virtual ~Host() = default;
  // Runs the event loop on the calling thread until the last window is
  // gone. Succeeds after a normal close; else the text of the failure that
  // ended start-up ("error encountered during setup hook: ...").
  virtual Status run() = 0;
};

class HostBackend {
 public:
  virtual ~HostBackend() = default;
  // Builds the host, which takes ownership of both; the error text when the
  // window system, the event loop or a facility cannot be set up.
  virtual Result<std::unique_ptr<Host>> build(Builder builder, AppContext context) = 0;
  // Shows `text`, why start-up failed, to the user and returns once they
  // have dismissed it; returns at once where nothing can be shown (no
  // display). Called at most once, after any host that build() made is gone.
  virtual void report_failure(const std::string& text) = 0;
};

}  // namespace bw
