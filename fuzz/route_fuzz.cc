// libFuzzer target: arbitrary calls routed as the host routes a page's call:
// the permission test, the facility commands and their argument readers,
// then a stand-in for the application's handler.
//
// Input: one flags byte (bit 0: the page is the program's own content), the
// window label, a line feed, the command name, a line feed, the argument
// JSON text. Missing parts are empty. Only UTF-8 inputs are routed: the
// bridge parser hands on nothing else.
//
// Checked besides the sanitizers: every call is answered exactly once, with
// JSON, errors as JSON strings; a call the permission test refuses reaches
// nothing; the opener is handed only addresses in its scope, and the file
// browser only the string list of a reveal call that passed the test.
#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/url_scope.h"
#include "shell/facilities.h"

namespace {

struct Reached {
  int handler = 0;
  int opened = 0;
  int revealed = 0;
};
Reached reached;

class RecordingHost : public bw::HostFacilities {
 public:
  std::string window_title() override { return "Brindlewick Invoice"; }
  bw::Status reveal_items(const std::vector<std::string>&) override {
    ++reached.revealed;
    return {};
  }
};

[[noreturn]] void fail(const char* what, std::string_view command) {
  std::fprintf(stderr, "contract broken: %s (command %.*s)\n", what,
               static_cast<int>(command.size()), command.data());
  std::abort();
}

class ScopedOpener : public bw::UrlOpener {
 public:
  bw::Status open(const std::string& url) override {
    if (!bw::url_in_opener_scope(url)) fail("opener handed an address out of scope", url);
    ++reached.opened;
    return {};
  }
};

class NoDialog : public bw::SaveDialog {
 public:
  std::optional<std::string> choose(const bw::SaveDialogOptions&) override {
    return std::nullopt;
  }
};

struct Harness {
  bw::AppContext context = bw::build_app_context(bw::AssetTable({}, {}));
  RecordingHost host;
  bw::StateRegistry state;
  NoDialog dialog;
  ScopedOpener opener;
  bw::AppHandle app{"com.brindlewick.invoice", state, dialog, opener};
  bw::InvokeHandler handler = [](bw::InvokeCall& call) {
    ++reached.handler;
    if (call.command != "list_invoices") return false;
    call.reply(true, "[]");
    return true;
  };
};

std::string_view take_line(std::string_view& rest) {
  size_t cut = rest.find('\n');
  std::string_view line = rest.substr(0, cut);
  rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness* harness = new Harness;
  if (size == 0 || !g_utf8_validate(reinterpret_cast<const char*>(data), size, nullptr)) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  bool local = (data[0] & 1) != 0;
  std::string_view label = take_line(rest);
  std::string_view command = take_line(rest);

  reached = {};
  int answers = 0;
  bw::InvokeCall call{command, rest, false, harness->app, [&](bool ok, std::string json) {
                        ++answers;
                        auto value = nlohmann::json::parse(json, nullptr, false);
                        if (value.is_discarded()) fail("answer is not JSON", command);
                        if (!ok && !value.is_string()) fail("error is not a JSON string", command);
                      }};
  bw::route_call(harness->context, harness->host, harness->handler, bw::CallSource{label, local},
                 call);
  if (answers != 1) fail("not answered exactly once", command);

  bool refused =
      !bw::check_call(harness->context.permissions, command, label, local).ok();
  if (refused && (reached.handler || reached.opened || reached.revealed)) {
    fail("a refused call reached something", command);
  }
  if (reached.revealed && command != "plugin:opener|reveal_item_in_dir") {
    fail("the file browser reached by another command", command);
  }
  return 0;
}
