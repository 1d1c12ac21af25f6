// Small text helpers on UTF-8 byte strings.
#pragma once

#include <cstddef>
#include <string_view>

namespace bw {

// What decode_utf8_at answers where no well-formed sequence starts.
inline constexpr char32_t kInvalidCodePoint = 0xFFFFFFFF;

// Decodes the code point whose UTF-8 sequence starts at text[pos] and sets
// `length` to its bytes; kInvalidCodePoint (and `length` untouched) for a
// malformed, overlong, surrogate or cut-short sequence.
char32_t decode_utf8_at(std::string_view text, size_t pos, size_t& length);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `text` without the characters of Unicode's White_Space property at
// either end. Bytes that are not valid UTF-8 are never trimmed.
std::string_view trim_white_space(std::string_view text);

// True when nothing is left after trim_white_space.
inline bool is_blank(std::string_view text) {
  return trim_white_space(text).empty();
}

}  // namespace bw
