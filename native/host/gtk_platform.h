// The platform facilities of core/platform.h over GTK and GIO, and the
// file browser hand-off of the opener. Event-loop thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/platform.h"

namespace bw {

// GTK's file chooser in save mode: one filter, the proposed name, and the
// filter's extension added to a name typed without one.
class GtkSaveDialog final : public SaveDialog {
 public:
  std::optional<std::string> choose(const SaveDialogOptions& options) override;
};

// GIO's default-handler launch; the error is GIO's own message.
class GioUrlOpener final : public UrlOpener {
 public:
  Status open(const std::string& url) override;
};

// Shows `paths` selected in the desktop's file manager, or, when no file
// manager answers on the session bus, opens the folder of the first one with
// its default handler. That fallback launches only an existing folder:
// anything else answers fallback_folder's refusal and launches nothing.
Status reveal_in_file_manager(const std::vector<std::string>& paths);

// What the fallback opens for `path`: the URI of its parent folder (of `path`
// itself for the root), or the refusal text
// "Not allowed to open path <folder>: not an existing folder" when that is a
// file, is missing or is anything else but a folder (a link to a folder is
// one).
Result<std::string> fallback_folder(const std::string& path);

// The path a save dialog returned, with `extension` added when the file
// name has none.
std::string with_default_extension(const std::string& path, const std::string& extension);

}  // namespace bw
