/*
 * Checks that ASCII answers, the empty one included, come back byte for byte with 'o' or 'e'
 * appended, and that other characters become lowercase escapes, with every malformed byte
 * replaced.
 */
#include "host/reply_text.h"

#include <gtest/gtest.h>

namespace bw {
namespace {

TEST(BridgeReplyText, AsciiAnswersKeepTheirBytesAndEndInTheirLetter) {
  EXPECT_EQ(bridge_reply_text(true, R"([{"id":1,"name":"A \"q\""}])"),
            R"([{"id":1,"name":"A \"q\""}])"
            "o");
  EXPECT_EQ(bridge_reply_text(false, R"("database is locked")"), R"("database is locked")"
                                                                   "e");
  EXPECT_EQ(bridge_reply_text(true, ""), "o");
}

TEST(BridgeReplyText, OtherCharactersBecomeTheirEscapes) {
  struct Case {
    const char* json;
    const char* text;
  } cases[] = {
      {"\"M\xC3\xBCller\"", R"("M\u00fcller")"},                // two bytes
      {"\"\xE2\x80\x94 \xE2\x82\xAC\"", R"("\u2014 \u20ac")"},  // three bytes
      {"\"\xF0\x9F\x98\x80\"", R"("\ud83d\ude00")"},            // four: a surrogate pair
      {"\"a\xFF" "b\"", R"("a\ufffdb")"},                       // not UTF-8
      {"\"\xC3\"", R"("\ufffd")"},                              // cut short
      {"\"\xC0\xAF\"", R"("\ufffd\ufffd")"},                    // overlong
      {"\"\xED\xA0\x80\"", R"("\ufffd\ufffd\ufffd")"},          // a lone surrogate
  };
  // The overlong and lone-surrogate cases give one U+FFFD per byte, because no byte of them starts
  // a valid sequence.
  for (const Case& c : cases) {
    EXPECT_EQ(bridge_reply_text(true, c.json), std::string(c.text) + "o") << c.json;
  }
}

}  // namespace
}  // namespace bw
