/*
 * Decodes UTF-8 and builds two text helpers on it. decode_utf8_at reads one code point, rejecting
 * bad lead or continuation bytes, overlong forms, surrogates and values above U+10FFFF.
 * is_valid_utf8 walks the text with it and skips blocks of eight ASCII bytes. trim_white_space
 * strips Unicode white space from both ends, using start_of_last to step back over continuation
 * bytes. A byte sequence that does not decode stops trimming on that side.
 */
#include "base/text.h"

#include <cstdint>
#include <cstring>

namespace bw {

char32_t decode_utf8_at(std::string_view text, size_t pos, size_t& length) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  // pos must be inside the text; on an invalid result, length is left unchanged.
  uint8_t lead = byte(pos);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  size_t extra;
  char32_t cp, min;
  if ((lead & 0xE0) == 0xC0) { extra = 1; cp = lead & 0x1F; min = 0x80; }
  else if ((lead & 0xF0) == 0xE0) { extra = 2; cp = lead & 0x0F; min = 0x800; }
  else if ((lead & 0xF8) == 0xF0) { extra = 3; cp = lead & 0x07; min = 0x10000; }
  else return kInvalidCodePoint;
  // The last continuation byte is at pos + extra: a two-byte sequence starting at 3 in a 4-byte
  // text would need index 4, so it is rejected.
  if (pos + extra >= text.size()) return kInvalidCodePoint;
  for (size_t i = 1; i <= extra; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return kInvalidCodePoint;
    cp = (cp << 6) | (byte(pos + i) & 0x3F);
  }
  // This rejects overlong forms such as C0 80, which decodes to 0, below the two-byte minimum
  // 0x80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalidCodePoint;
  length = extra + 1;
  return cp;
}

namespace {

bool is_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 ||
         cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) ||
         cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

// Start of the code point that ends just before `end`, or `end` when the
// bytes there do not form one.
size_t start_of_last(std::string_view text, size_t end) {
  // A code point spans at most four bytes. Continuation bytes are passed over until a lead byte is
  // found, which must decode to a code point ending exactly at `end`.
  for (size_t back = 1; back <= 4 && back <= end; ++back) {
    size_t start = end - back;
    if ((static_cast<uint8_t>(text[start]) & 0xC0) == 0x80) continue;
    size_t length = 0;
    if (decode_utf8_at(text, start, length) != kInvalidCodePoint && start + length == end) {
      return start;
    }
    return end;
  }
  return end;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    // Plain ASCII, eight bytes at a time: the common case.
    uint64_t word;
    if (pos + sizeof word <= text.size()) {
      std::memcpy(&word, text.data() + pos, sizeof word);
      // The high bit clear in all eight bytes means all of them are ASCII.
      if ((word & 0x8080808080808080u) == 0) {
        pos += sizeof word;
        continue;
      }
    }
    size_t length = 0;
    if (decode_utf8_at(text, pos, length) == kInvalidCodePoint) return false;
    pos += length;
  }
  return true;
}

std::string_view trim_white_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t length = 0;
    char32_t cp = decode_utf8_at(text, begin, length);
    if (cp == kInvalidCodePoint || !is_white_space(cp)) break;
    begin += length;
  }
  size_t end = text.size();
  while (end > begin) {
    // Bytes that do not end in a whole code point stop the trim, and they are kept.
    size_t start = start_of_last(text, end);
    if (start == end) break;
    size_t length = 0;
    if (!is_white_space(decode_utf8_at(text, start, length))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace bw
