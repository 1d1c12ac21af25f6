// The program's own origin: the custom scheme that serves the embedded
// interface files. Every other origin is remote.
#pragma once

#include <string_view>

namespace bw {

inline constexpr std::string_view kScheme = "brindlewick";
inline constexpr std::string_view kOrigin = "brindlewick://localhost";

// True for an address under kOrigin ("brindlewick://localhost/...").
inline bool is_own_address(std::string_view uri) {
  if (!uri.starts_with(kOrigin)) return false;
  std::string_view rest = uri.substr(kOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace bw
