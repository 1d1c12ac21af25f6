#include "host/reply_text.h"

#include <algorithm>
#include <cstdint>

#include "base/text.h"

namespace bw {
namespace {

bool is_ascii(unsigned char c) { return c < 0x80; }

void append_unit(std::string& out, uint32_t unit) {
  static constexpr char kHex[] = "0123456789abcdef";
  char text[6] = {'\\', 'u', kHex[unit >> 12 & 0xF], kHex[unit >> 8 & 0xF],
                  kHex[unit >> 4 & 0xF], kHex[unit & 0xF]};
  out.append(text, sizeof text);
}

}  // namespace

std::string bridge_reply_text(bool ok, std::string json) {
  const char flag = ok ? 'o' : 'e';
  auto first = std::find_if(json.begin(), json.end(),
                            [](char c) { return !is_ascii(static_cast<unsigned char>(c)); });
  // No byte at or above 0x80, so the moved-in string is extended and returned without a second
  // buffer.
  if (first == json.end()) {
    json.push_back(flag);
    return json;
  }
  std::string out;
  // Non-ASCII text is mostly two-byte sequences, six bytes each escaped.
  out.reserve(json.size() + json.size() / 8 + 1);
  out.append(json.begin(), first);
  for (size_t i = first - json.begin(); i < json.size();) {
    size_t run = i;
    while (run < json.size() && is_ascii(static_cast<unsigned char>(json[run]))) ++run;
    out.append(json, i, run - i);
    if ((i = run) == json.size()) break;
    // A malformed byte stands for itself as U+FFFD.
    size_t length = 1;
    char32_t code = decode_utf8_at(json, i, length);
    if (code == kInvalidCodePoint) code = 0xFFFD;
    i += length;
    if (code < 0x10000) {
      append_unit(out, code);
    } else {
      // A surrogate pair for code points above U+FFFF. For U+1F600, 0x1F600 - 0x10000 = 0xF600;
      // the high unit is 0xD800 + (0xF600 >> 10) = 0xD83D and the low unit is 0xDC00 + 0x200 =
      // 0xDE00.
      append_unit(out, 0xD800 + ((code - 0x10000) >> 10));
      append_unit(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  out.push_back(flag);
  return out;
}

}  // namespace bw
