// The platform facilities the invoice service reaches through the host.
//
// The host layer implements them over the desktop toolkit; tests and the
// `invoke` tool replace them. All are called on the event-loop thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"

namespace bw {

struct SaveDialogOptions {
  std::string filter_name;        // e.g. "CSV"
  std::string extension;          // without dot, e.g. "csv"; also the default
  std::string proposed_name;      // e.g. "invoices_2024-03-01.csv"
};

class SaveDialog {
 public:
  virtual ~SaveDialog() = default;
  // Blocks until the user decides. The chosen full path, or nullopt when
  // the dialog was cancelled or could not be shown.
  virtual std::optional<std::string> choose(const SaveDialogOptions& options) = 0;
};

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Hands `url` to the system's default handler, unchanged. Succeeds once
  // the launch was handed on; else the system's error text.
  virtual Status open(const std::string& url) = 0;
};

// The per-user data root (XDG data directory): $XDG_DATA_HOME when set and
// absolute, else $HOME/.local/share. nullopt when neither can be found.
std::optional<std::filesystem::path> user_data_root();

}  // namespace bw
