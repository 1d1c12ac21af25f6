/*
 * Tests append_json_number and append_plain_number three ways. A table gives exact texts for both
 * forms, including signed zero, the switch to scientific notation, and non-finite values. strtod
 * must read each JSON text back to the same double. A seeded random run compares amounts near
 * whole cents against the shortest fixed form from std::to_chars.
 */
#include "base/number_format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace bw {
namespace {

struct Case {
  double value;
  const char* json;
  // Null when the plain form of that value is not checked.
  const char* plain;
};

TEST(NumberFormat, ShortestRoundTripInBothForms) {
  const double inf = std::numeric_limits<double>::infinity();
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
    EXPECT_EQ(json, c.json) << c.json;
    if (c.plain != nullptr) {
      append_plain_number(plain, c.value);
      EXPECT_EQ(plain, c.plain) << c.plain;
    }
  }
}

TEST(NumberFormat, ReadsBackToTheSameDouble) {
  // Values with long shortest digits or extreme magnitudes, down to the smallest subnormal and up
  // to the largest finite double.
  for (double v : {0.1, 1.0 / 3.0, 2.0 / 3.0 * 1e-7, 9007199254740993.0, 5e-324, 1.7976931348623157e308}) {
    std::string json;
    append_json_number(json, v);
    EXPECT_EQ(std::strtod(json.c_str(), nullptr), v) << json;
  }
}

TEST(NumberFormat, AmountsAgreeWithTheGeneralShortestForm) {
  // Shortest fixed notation from std::to_chars is the plain form; the JSON
  // form of these amounts is the same with ".0" on a whole value.
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int64_t> cents(-100'000'000'000'000, 100'000'000'000'000);
  for (int i = 0; i < 100'000; ++i) {
    // The first 20,000 rounds cover every k from -10000 to 9999; the rest draw k within plus or
    // minus 1e14, that is values up to 1e12, the bound of the whole-cent path.
    int64_t k = i < 20'000 ? i - 10'000 : cents(random);
    // k * 0.01 can round differently from k / 100.0, and nextafter moves one step toward zero, so
    // values just off a cent amount are compared too.
    for (double v : {k / 100.0, k * 0.01, std::nextafter(k / 100.0, 0.0), k / 10.0}) {
      char buffer[64];
      // Fixed format without a precision gives the shortest digits that read back, in positional
      // form.
      auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed).ptr;
      std::string expected(buffer, end);
      std::string plain, json;
      append_plain_number(plain, v);
      append_json_number(json, v);
      ASSERT_EQ(plain, expected) << k;
      // Every value here stays below 1e13 in magnitude, inside the JSON form's positional range,
      // so JSON differs only by .0 on a whole value: 1500 becomes 1500.0.
      ASSERT_EQ(json, v == std::trunc(v) ? expected + ".0" : expected) << k;
    }
  }
}

}  // namespace
}  // namespace bw
