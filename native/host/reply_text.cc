#include "host/reply_text.h"

#include <algorithm>
#include <cstdint>

namespace bw {
namespace {

bool is_ascii(unsigned char c) { return c < 0x80; }

// Decodes the sequence at `in`[i] and moves `i` past it; U+FFFD (one
// byte) for a malformed, overlong or surrogate sequence.
uint32_t next_code_point(const std::string& in, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(in[k]); };
  unsigned char lead = byte(i);
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (length == 0 || lead > 0xF4 || i + length > in.size()) {
    ++i;
    return 0xFFFD;
  }
  uint32_t code = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    code = code << 6 | (byte(i + k) & 0x3F);
  }
  if (code < kMin[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += length;
  return code;
}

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
    uint32_t code = next_code_point(json, i);
    if (code < 0x10000) {
      append_unit(out, code);
    } else {
      append_unit(out, 0xD800 + ((code - 0x10000) >> 10));
      append_unit(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  out.push_back(flag);
  return out;
}

}  // namespace bw
