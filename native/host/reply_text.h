// The text that carries one answer back to the page's bridge: the answer's
// JSON, then one letter, 'o' for ok or 'e' for an error. The letter goes at
// the end so that a long answer is extended in place, not copied behind a
// prefix.
//
// The web engine keeps an all-ASCII text at one byte a character, but
// converts a text holding any other character to two bytes a character,
// which doubles the copies that carry it to the page and slows its parse.
// So every other character is written as its JSON escape (\uXXXX, a
// surrogate pair above U+FFFF): the page decodes the same value. `json`
// must be valid UTF-8 JSON; a byte that does not start a valid sequence
// becomes U+FFFD.
#pragma once

#include <string>

namespace bw {

std::string bridge_reply_text(bool ok, std::string json);

}  // namespace bw
