/*
 * Checks the key's length and hex alphabet and that two calls differ, then checks that same_key
 * rejects any changed, shortened or lengthened key.
 */
#include "host/command_key.h"

#include <gtest/gtest.h>

namespace bw {
namespace {

TEST(CommandKey, IsFreshHexFromTheRandomSource) {
  Result<std::string> a = new_command_key(), b = new_command_key();
  ASSERT_TRUE(a && b) << a.error_text() << b.error_text();
  EXPECT_EQ(a->size(), 64u);
  EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(*a, *b);
}

TEST(CommandKey, MatchesOnlyTheWholeKey) {
  EXPECT_TRUE(same_key("abc123", "abc123"));
  EXPECT_FALSE(same_key("abc123", "abc124"));
  // The shorter and longer cases fail on the length check before any byte is compared.
  EXPECT_FALSE(same_key("abc123", "abc12"));
  EXPECT_FALSE(same_key("abc123", ""));
  EXPECT_FALSE(same_key("abc123", "abc1234"));
}

}  // namespace
}  // namespace bw
