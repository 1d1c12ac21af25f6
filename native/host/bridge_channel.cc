/*
 * Connects the page's script message handler to a BridgeReceiver and parses the bridge messages it
 * posts. on_message reads the posted string, wraps the WebKit reply in a shared PendingReply, and
 * passes the text to the receiver together with a callback. The first answer sends the reply and
 * any later one does nothing, while destroying a PendingReply that was never answered sends an
 * error. parse_bridge_message accepts only an object whose key, cmd and args fields are all
 * strings.
 */
#include "host/bridge_channel.h"

#include <nlohmann/json.hpp>

#include <memory>

#include "host/reply_text.h"
#include "shell/global_scripts.h"

namespace bw {
namespace {

// Holds the pending reply until it is answered; a reply dropped unanswered
// still settles the page's promise, with an error.
class PendingReply {
 public:
  PendingReply(JSCContext* context, WebKitScriptMessageReply* reply)
      : context_(JSC_CONTEXT(g_object_ref(context))), reply_(webkit_script_message_reply_ref(reply)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  // Runs when the last copy of the reply callback is destroyed, so a receiver that drops its
  // callback without answering still settles the page's promise.
  ~PendingReply() {
    if (reply_ != nullptr) answer(false, "\"the call was dropped unanswered\"");
    g_object_unref(context_);
  }

  void answer(bool ok, std::string json) {
    if (reply_ == nullptr) return;
    // The bytes handed over are the reply's own buffer, not a copy of it.
    auto* text = new std::string(bridge_reply_text(ok, std::move(json)));
    GBytes* bytes = g_bytes_new_with_free_func(
        text->data(), text->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, text);
    JSCValue* value = jsc_value_new_string_from_bytes(context_, bytes);
    g_bytes_unref(bytes);
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
    webkit_script_message_reply_unref(reply_);
    // Clearing reply_ turns any later answer, and the destructor's error reply, into a no-op.
    reply_ = nullptr;
  }

 private:
  JSCContext* context_;
  WebKitScriptMessageReply* reply_;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto pending = std::make_shared<PendingReply>(jsc_value_get_context(value), reply);
  std::string text;
  // A value that is not a string leaves text empty, which parse_bridge_message then rejects.
  if (jsc_value_is_string(value)) {
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const char* chars = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    text.assign(chars != nullptr ? chars : "", size);
    g_bytes_unref(bytes);
  }
  (*static_cast<BridgeReceiver*>(data))(
      text, [pending](bool ok, std::string json) { pending->answer(ok, std::move(json)); });
  return TRUE;
}

}  // namespace

std::optional<BridgeMessage> parse_bridge_message(std::string_view text) {
  // Parsing without exceptions yields a discarded value on bad JSON; that value is not an object,
  // so the result is nullopt.
  nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
  if (!message.is_object()) return std::nullopt;
  BridgeMessage out;
  // args must be a JSON string that holds JSON text, not an object; it is kept unparsed for the
  // command's own handler.
  for (auto [key, field] : {std::pair{"key", &out.key}, std::pair{"cmd", &out.command},
                            std::pair{"args", &out.args_json}}) {
    auto it = message.find(key);
    if (it == message.end() || !it->is_string()) return std::nullopt;
    *field = it->get<std::string>();
  }
  return out;
}

void connect_bridge(WebKitUserContentManager* manager, BridgeReceiver* receiver) {
  std::string name(kBridgeHandler);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, name.c_str(),
                                                                          nullptr);
  std::string signal = "script-message-with-reply-received::" + name;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), receiver);
}

}  // namespace bw
