#include "base/json_writer.h"

#include <gtest/gtest.h>

#include <limits>

namespace bw {
namespace {

TEST(JsonString, EscapesOnlyWhatJsonNeeds) {
  struct Case {
    // The inputs are string_views, so the case built with an explicit length keeps its trailing
    // NUL byte.
    std::string_view in, out;
  } cases[] = {
      {"", R"("")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string_view("\x01\x1f\x00", 3), R"("\u0001\u001f\u0000")"},
      {"\x0b", R"("\u000b")"},
      {"a/b\x7f", "\"a/b\x7f\""},
      {"caf\u00e9 \u20ac", "\"caf\u00e9 \u20ac\""},
  };
  for (const auto& c : cases) EXPECT_EQ(json_string(c.in), c.out);
}

TEST(JsonInteger, DecimalWithSign) {
  for (auto [value, text] : {std::pair<int64_t, const char*>{0, "0"}, {-4, "-4"},
                             {std::numeric_limits<int64_t>::max(), "9223372036854775807"},
                             {std::numeric_limits<int64_t>::min(), "-9223372036854775808"}}) {
    std::string out;
    append_json_integer(out, value);
    EXPECT_EQ(out, text);
  }
}

}  // namespace
}  // namespace bw
