/*
 * Resolves the per-user data root from the environment, preferring an absolute XDG_DATA_HOME over
 * HOME/.local/share.
 */
#include "core/platform.h"

#include <cstdlib>

namespace bw {

std::optional<std::filesystem::path> user_data_root() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored and HOME is tried instead.
  if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg);
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return std::nullopt;
  return std::filesystem::path(home) / ".local" / "share";
}

}  // namespace bw
