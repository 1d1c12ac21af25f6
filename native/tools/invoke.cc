// invoke --db PATH [--save-as FILE]
//
// Drives the invoice service from the command line: one call per input
// line, "<command> <arguments-json>" (arguments may be left out), one
// answer per output line, "ok <json>" or "err <json-string>". The database
// stays open across lines. The save dialog answers FILE when --save-as is
// given and is cancelled otherwise; opened links go to standard error.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_writer.h"
#include "core/app_handle.h"
#include "core/build_info.h"
#include "service/service.h"

namespace {

class FixedSaveDialog : public bw::SaveDialog {
 public:
  explicit FixedSaveDialog(std::optional<std::string> answer) : answer_(std::move(answer)) {}
  std::optional<std::string> choose(const bw::SaveDialogOptions&) override { return answer_; }

 private:
  std::optional<std::string> answer_;
};

class PrintingUrlOpener : public bw::UrlOpener {
 public:
  bw::Status open(const std::string& url) override {
    std::fprintf(stderr, "%s\n", url.c_str());
    std::fflush(stderr);
    return {};
  }
};

void write_line(std::string_view tag, std::string_view json) {
  std::fwrite(tag.data(), 1, tag.size(), stdout);
  std::fputc(' ', stdout);
  std::fwrite(json.data(), 1, json.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

int usage() {
  std::fprintf(stderr, "usage: invoke --db PATH [--save-as FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> db_path, save_as;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (i + 1 >= argc) return usage();
    if (arg == "--db") db_path = argv[++i];
    else if (arg == "--save-as") save_as = argv[++i];
    else return usage();
  }
  if (!db_path) return usage();

  bw::StateRegistry state;
  if (bw::Status s = bw::manage_database(*db_path, state); !s) {
    std::fprintf(stderr, "invoke: %s\n", s.error_text().c_str());
    return 1;
  }
  FixedSaveDialog dialog(save_as);
  PrintingUrlOpener opener;
  bw::AppHandle app{bw::build_info::kAppId, state, dialog, opener};

  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::string_view text = line;
    size_t space = text.find(' ');
    std::string_view command = text.substr(0, space);
    std::string_view args =
        space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    if (args.find_first_not_of(" \t\r") == std::string_view::npos) args = "{}";
    bw::InvokeCall call{command, args, false, app,
                        [](bool ok, std::string json) { write_line(ok ? "ok" : "err", json); }};
    if (!bw::invoke_handler(call)) {
      write_line("err", bw::json_string("Command " + std::string(command) + " not found"));
    }
  }
  return 0;
}
