#include "base/json_writer.h"

#include <charconv>

namespace bw {
namespace {

// The escape of byte `c`, or "" when it is written as it is.
std::string_view escape_of(unsigned char c) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: return {};
  }
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  const char* run = text.data();  // start of the bytes not yet copied
  const char* end = text.data() + text.size();
  for (const char* p = run; p != end; ++p) {
    auto c = static_cast<unsigned char>(*p);
    // Bytes from 0x20 up, other than quote and backslash, stay in the pending run; this includes
    // every byte of a multi-byte UTF-8 sequence.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(run, static_cast<size_t>(p - run));
    run = p + 1;
    std::string_view escape = escape_of(c);
    if (!escape.empty()) {
      out.append(escape);
    } else {
      char unicode[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.append(unicode, sizeof unicode);
    }
  }
  out.append(run, static_cast<size_t>(end - run));
  out.push_back('"');
}

void append_json_integer(std::string& out, int64_t value) {
  // 24 bytes hold the longest int64 text, -9223372036854775808, which is 20 characters.
  char buffer[24];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

}  // namespace bw
