/*
 * Makes the per-run command key from getrandom and compares keys by OR-ing the byte differences
 * over their whole length.
 */
#include "host/command_key.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace bw {

Result<std::string> new_command_key() {
  unsigned char bytes[32];
  size_t filled = 0;
  // getrandom may return fewer bytes than asked for or fail with EINTR; in both cases the loop
  // retries for the remaining bytes.
  while (filled < sizeof bytes) {
    ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Error{std::strerror(errno)};
    }
    filled += static_cast<size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    // The high nibble comes first, so each byte becomes two hex digits and 32 bytes give 64
    // characters.
    key += kHex[b >> 4];
    key += kHex[b & 15];
  }
  return key;
}

bool same_key(std::string_view expected, std::string_view given) {
  if (expected.size() != given.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < expected.size(); ++i) diff |= expected[i] ^ given[i];
  return diff == 0;
}

}  // namespace bw
