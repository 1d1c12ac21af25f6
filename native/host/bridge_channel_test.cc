/*
 * Checks that parse_bridge_message unescapes the args string once and keeps the inner JSON's own
 * escapes as sent, and that it rejects non-objects, missing fields and non-string fields.
 */
#include "host/bridge_channel.h"

#include <gtest/gtest.h>

namespace bw {
namespace {

TEST(BridgeMessage, TakesKeyCommandAndArgumentTextAsSent) {
  auto message = parse_bridge_message(
      R"({"key":"k1","cmd":"get_invoice","args":"{\"id\":7,\"x\":\"\\u00e9\"}"})");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->key, "k1");
  EXPECT_EQ(message->command, "get_invoice");
  EXPECT_EQ(message->args_json, R"({"id":7,"x":"\u00e9"})");
}

TEST(BridgeMessage, RefusesAnythingElse) {
  // Each entry either is not a JSON object or lacks a string key, cmd or args.
  for (const char* text : {"", "null", "[]", "not json", R"({"cmd":"a","args":"{}"})",
                           R"({"key":"k","cmd":"a"})", R"({"key":1,"cmd":"a","args":"{}"})",
                           R"({"key":"k","cmd":"a","args":{}})"}) {
    EXPECT_FALSE(parse_bridge_message(text)) << text;
  }
}

}  // namespace
}  // namespace bw
