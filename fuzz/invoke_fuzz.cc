// libFuzzer target: arbitrary command names and argument texts sent to
// invoke_handler against a scratch database.
//
// Input: the command name, a line feed, then the argument JSON text. An
// input without a line feed is all name, with "{}" as its arguments.
//
// Besides the sanitizers, each call is checked for the dispatcher's
// contract: a known name is answered exactly once and an unknown one never;
// every answer is JSON, and every error is a JSON string.
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

#include "core/app_handle.h"
#include "service/service.h"

namespace {

const std::set<std::string_view> kCommands = {
    "list_invoices", "get_invoice",   "save_invoice",      "delete_invoice",
    "duplicate_invoice", "get_business", "save_business", "save_logo",
    "remove_logo",   "list_customers", "save_customer",    "delete_customer",
    "list_catalog",  "save_catalog_item", "delete_catalog_item", "get_products",
    "export_csv",    "open_url"};

// The scratch database would grow with every save and slow every list; it
// is emptied through a second connection after this many calls.
constexpr int kCallsPerReset = 2000;

class ScratchDialog : public bw::SaveDialog {
 public:
  explicit ScratchDialog(std::string path) : path_(std::move(path)) {}
  std::optional<std::string> choose(const bw::SaveDialogOptions&) override {
    cancel_ = !cancel_;
    if (cancel_) return std::nullopt;
    return path_;
  }

 private:
  std::string path_;
  bool cancel_ = false;
};

// Never launches anything.
class SilentOpener : public bw::UrlOpener {
 public:
  bw::Status open(const std::string&) override { return {}; }
};

struct Harness {
  std::filesystem::path dir;
  bw::StateRegistry state;
  ScratchDialog dialog;
  SilentOpener opener;
  bw::AppHandle app;
  int calls = 0;

  explicit Harness(std::filesystem::path d)
      : dir(d), dialog((d / "export.csv").string()),
        app{"com.brindlewick.invoice", state, dialog, opener} {}

  std::string db_path() const {
    return (dir / "com.brindlewick.invoice" / "invoices.db").string();
  }
};

Harness* harness = nullptr;

[[noreturn]] void fail(const char* what, std::string_view command) {
  std::fprintf(stderr, "contract broken: %s (command %.*s)\n", what,
               static_cast<int>(command.size()), command.data());
  std::abort();
}

void empty_tables() {
  sqlite3* db = nullptr;
  if (sqlite3_open(harness->db_path().c_str(), &db) == SQLITE_OK) {
    sqlite3_exec(db,
                 "DELETE FROM invoices; DELETE FROM customers;"
                 "DELETE FROM catalog;",
                 nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Shared memory keeps each commit off the disk, so the run measures the
  // code rather than fsync.
  const char* base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
  std::string tmpl = std::string(base) + "/bw-fuzz-XXXXXX";
  if (!mkdtemp(tmpl.data())) std::abort();
  setenv("XDG_DATA_HOME", tmpl.c_str(), 1);
  harness = new Harness(tmpl);
  std::atexit([] { std::filesystem::remove_all(harness->dir); });
  if (bw::Status s = bw::setup_database(harness->app); !s) {
    std::fprintf(stderr, "setup_database: %s\n", s.error_text().c_str());
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t cut = input.find('\n');
  std::string command(input.substr(0, cut));
  std::string args = cut == std::string_view::npos
                         ? std::string("{}")
                         : std::string(input.substr(cut + 1));

  int answers = 0;
  bw::InvokeCall call{command, args, false, harness->app,
                      [&](bool ok, std::string json) {
                        ++answers;
                        auto value = nlohmann::json::parse(json, nullptr, false);
                        if (value.is_discarded()) fail("answer is not JSON", command);
                        if (!ok && !value.is_string())
                          fail("error is not a JSON string", command);
                      }};
  bool handled = bw::invoke_handler(call);
  bool known = kCommands.count(command) > 0;
  if (handled != known) fail("handled flag differs from the command table", command);
  if (answers != (known ? 1 : 0)) fail("wrong number of answers", command);

  if (++harness->calls % kCallsPerReset == 0) empty_tables();
  return 0;
}
