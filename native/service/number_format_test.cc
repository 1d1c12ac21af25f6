/*
 * Checks both number formats against a table of expected texts, then checks that JSON output
 * parsed by strtod gives back the very same double.
 */
#include "service/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace bw {
namespace {

struct Case {
  double value;
  const char* json;
  // A null plain text leaves that case's plain form unchecked.
  const char* plain;
};

TEST(NumberFormat, ShortestRoundTripInBothForms) {
  const double inf = std::numeric_limits<double>::infinity();
  // The -0.0 row shows the sign kept in both forms, and the NaN row checks only the JSON form.
  const Case cases[] = {
      {10.0, "10.0", "10"},
      {0.0, "0.0", "0"},
      {-0.0, "-0.0", "-0"},
      {0.1, "0.1", "0.1"},
      {1234.5, "1234.5", "1234.5"},
      {1500.0, "1500.0", "1500"},
      {-7.25, "-7.25", "-7.25"},
      {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
      {0.00001, "0.00001", "0.00001"},
      {0.000001, "1e-6", "0.000001"},
      {2.5e-7, "2.5e-7", "0.00000025"},
      {1e15, "1000000000000000.0", "1000000000000000"},
      {1e16, "1e+16", "10000000000000000"},
      {1.5e20, "1.5e+20", "150000000000000000000"},
      {1e21, "1e+21", "1000000000000000000000"},
      {-1.5e-300, "-1.5e-300", nullptr},
      {123456789.125, "123456789.125", "123456789.125"},
      {inf, "null", "inf"},
      {-inf, "null", "-inf"},
      {std::nan(""), "null", nullptr},
  };
  for (const Case& c : cases) {
    std::string json, plain;
    append_json_number(json, c.value);
    // Streaming the expected text names the failing case in the test output.
    EXPECT_EQ(json, c.json) << c.json;
    if (c.plain != nullptr) {
      append_plain_number(plain, c.value);
      EXPECT_EQ(plain, c.plain) << c.plain;
    }
  }
}

TEST(NumberFormat, ReadsBackToTheSameDouble) {
  // Includes the smallest subnormal 5e-324 and the largest finite double, whose shortest digits
  // must still read back exactly.
  for (double v : {0.1, 1.0 / 3.0, 2.0 / 3.0 * 1e-7, 9007199254740993.0, 5e-324, 1.7976931348623157e308}) {
    std::string json;
    append_json_number(json, v);
    EXPECT_EQ(std::strtod(json.c_str(), nullptr), v) << json;
  }
}

}  // namespace
}  // namespace bw
