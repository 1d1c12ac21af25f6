// The texts of a call argument that a command cannot read, shared by the
// service's dispatcher and the host's facility commands, so that both say
// the same mistake the same way.
#pragma once

#include <string>
#include <string_view>

namespace bw {

// "invalid args `KEY` for command `COMMAND`: REASON".
inline std::string invalid_args_text(std::string_view command, std::string_view key,
                                     std::string_view reason) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command);
  text.append("`: ").append(reason);
  return text;
}

// The reason of an absent key: "command COMMAND missing required key KEY".
inline std::string missing_key_text(std::string_view command, std::string_view key) {
  std::string text = "command ";
  text.append(command).append(" missing required key ").append(key);
  return text;
}

}  // namespace bw
