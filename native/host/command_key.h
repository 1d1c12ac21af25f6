// The per-run command key: the injected bridge sends it with every call,
// and the host refuses any message that carries another one.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace bw {

// 32 bytes from the system's secure random source, as 64 lower-case hex
// digits; the system's reason when the source cannot be read.
Result<std::string> new_command_key();

// Compares in time independent of where the texts differ.
bool same_key(std::string_view expected, std::string_view given);

}  // namespace bw
