// What a command or the start-up hook receives from the host.
//
// The host owns every member and keeps them alive for the whole run; an
// AppHandle is only a bundle of references and is cheap to copy.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/platform.h"
#include "core/state_registry.h"

namespace bw {

struct AppHandle {
  std::string identifier;  // the application identifier of the configuration
  StateRegistry& state;
  SaveDialog& save_dialog;
  UrlOpener& url_opener;
};

// One command call of the page. `reply` must be called exactly once by
// whoever handles the call: ok=true with the result's JSON text, or
// ok=false with the error as a JSON string.
struct InvokeCall {
  std::string_view command;
  std::string_view args_json;  // the argument object as JSON text
  bool bytes_payload = false;  // the call carried raw bytes, not JSON
  AppHandle& app;
  std::function<void(bool ok, std::string json)> reply;
};

}  // namespace bw
