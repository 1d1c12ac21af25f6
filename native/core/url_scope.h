// The address scope of the URL opener: the only texts handed to the
// system's default handler. Exact, case-sensitive prefixes.
#pragma once

#include <string_view>

namespace bw {

inline bool url_in_opener_scope(std::string_view url) {
  for (std::string_view prefix : {"mailto:", "tel:", "http://", "https://"}) {
    if (url.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

}  // namespace bw
