// libFuzzer target: arbitrary texts posted to the bridge's message handler,
// as parse_bridge_message sees them.
//
// Checked besides the sanitizers: a text is a message exactly when it is a
// JSON object whose "key", "cmd" and "args" are strings, and the parsed
// fields are those strings.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "host/bridge_channel.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "contract broken: %s\n", what);
  std::abort();
}

bool is_string_field(const nlohmann::json& object, const char* key, const std::string& want) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() && it->get<std::string>() == want;
}

void check_message(std::string_view text) {
  std::optional<bw::BridgeMessage> message = bw::parse_bridge_message(text);
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  bool shaped = value.is_object();
  for (const char* key : {"key", "cmd", "args"}) {
    shaped = shaped && value.contains(key) && value[key].is_string();
  }
  if (message.has_value() != shaped) fail("message accepted differently from its shape");
  if (message && !(is_string_field(value, "key", message->key) &&
                   is_string_field(value, "cmd", message->command) &&
                   is_string_field(value, "args", message->args_json))) {
    fail("parsed fields differ from the text");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  check_message(text);
  return 0;
}
