// Our JSON writer's pieces: every result text the service answers with is
// built from these. No white space is ever written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/number_format.h"

namespace bw {

inline constexpr std::string_view kJsonNull = "null";

// A JSON string: quote and backslash escaped, \b \t \n \f \r, other
// control characters as \u00xx (lower case); everything else, the solidus,
// U+007F and non-ASCII included, unchanged.
void append_json_string(std::string& out, std::string_view text);

// A JSON integer in decimal.
void append_json_integer(std::string& out, int64_t value);

inline std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(out, text);
  return out;
}

inline std::string json_integer(int64_t value) {
  std::string out;
  append_json_integer(out, value);
  return out;
}

}  // namespace bw
