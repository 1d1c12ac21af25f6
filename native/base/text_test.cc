/*
 * Table tests for trim_white_space and is_blank, then checks that is_valid_utf8 accepts
 * well-formed text and rejects each of the listed malformed byte strings.
 */
#include "base/text.h"

#include <gtest/gtest.h>

namespace bw {
namespace {

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {" Ann Lee ", "Ann Lee"},
      {"\t\n\v\f\r Ann \r\n", "Ann"},
      {"\u00a0Ann\u3000", "Ann"},
      {"\u2028\u2029\u202f\u205f\u1680\u0085x\u2000\u200a", "x"},
      {"a  b", "a  b"},
      {"\u200bAnn", "\u200bAnn"},  // zero-width space is not white space
      {"\xff ", "\xff"},           // invalid bytes stay
      {"Ann\xc3", "Ann\xc3"},      // cut-off sequence stays
  };
  // Streaming c.in into the failure message shows which row of the table failed.
  for (const Case& c : cases) {
    EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
  }
  // is_blank holds for a mix of ASCII space, U+3000 and tab, but a single non-space character such
  // as the dot makes it false.
  EXPECT_TRUE(is_blank(" \u3000\t"));
  EXPECT_FALSE(is_blank(" . "));
}

TEST(IsValidUtf8, RefusesMalformedSequences) {
  EXPECT_TRUE(is_valid_utf8("plain ascii"));
  EXPECT_TRUE(is_valid_utf8("caf\u00e9 \u20ac \U0001F600"));
  for (std::string_view bad : {"\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                               "\x80", "a\xe2\x82"}) {
    EXPECT_FALSE(is_valid_utf8(bad)) << bad;
  }
}

}  // namespace
}  // namespace bw
