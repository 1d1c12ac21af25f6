// The address scope of the URL opener: the only texts handed to the
// system's default handler, as exact, case-sensitive prefixes. The one
// table: the opener's permission scope, the page's link routing and the
// service's own check are all built from it.
#pragma once

#include <string_view>

namespace bw {

inline constexpr std::string_view kOpenerUrlPrefixes[] = {"mailto:", "tel:", "http://",
                                                          "https://"};

// True when `url` begins with one of the prefixes.
inline bool url_in_opener_scope(std::string_view url) {
  for (std::string_view prefix : kOpenerUrlPrefixes) {
    if (url.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace bw
