// The channel the injected bridge posts calls to: a script message handler
// with reply (named kBridgeHandler) on the view's content manager.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bw {

// One posted call: {"key":..., "cmd":..., "args":"<JSON text>"}.
struct BridgeMessage {
  std::string key;
  std::string command;
  std::string args_json;
};

// nullopt when `text` is not a bridge message.
std::optional<BridgeMessage> parse_bridge_message(std::string_view text);

// Answers one posted call exactly once: ok with the result's JSON, or not
// ok with the error's JSON.
using BridgeReply = std::function<void(bool ok, std::string json)>;

// Receives each posted text with its reply.
using BridgeReceiver = std::function<void(std::string_view text, BridgeReply reply)>;

// Registers the handler on `manager`; `receiver` must outlive the manager's
// use of it (the host keeps both for the whole run).
void connect_bridge(WebKitUserContentManager* manager, BridgeReceiver* receiver);

}  // namespace bw
