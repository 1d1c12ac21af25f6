#include "base/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace bw {
namespace {

// The shortest round-trip digits of a finite value: digits d1 d2 ... dn
// meaning d1.d2...dn times ten to the power `exponent`.
struct Shortest {
  bool negative;
  char digits[24];
  int count;
  int exponent;
  std::string_view digit_text(size_t from = 0, size_t n = std::string_view::npos) const {
    return std::string_view(digits, static_cast<size_t>(count)).substr(from, n);
  }
};

// Amounts in whole cents, nearly every number the service writes, without
// the general search: when k / 100.0 is the value and doubles near it lie
// closer together than a thousandth (below 1e12), no decimal with fewer
// digits reads back to it, so the digits of k are the shortest ones.
bool shortest_cents(double value, Shortest& result) {
  if (!(std::fabs(value) < 1e12)) return false;
  double cents = std::nearbyint(value * 100.0);
  if (cents / 100.0 != value) return false;
  result.negative = std::signbit(value);
  auto k = static_cast<int64_t>(std::fabs(cents));
  if (k == 0) {
    result.digits[0] = '0';
    result.count = 1;
    result.exponent = 0;
    return true;
  }
  result.count = static_cast<int>(
      std::to_chars(result.digits, result.digits + sizeof result.digits, k).ptr -
      result.digits);
  result.exponent = result.count - 3;
  while (result.digits[result.count - 1] == '0') --result.count;
  return true;
}

Shortest shortest(double value) {
  Shortest cents{};
  if (shortest_cents(value, cents)) return cents;
  char buffer[64];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value,
                           std::chars_format::scientific).ptr;
  std::string_view text(buffer, static_cast<size_t>(end - buffer));
  Shortest result{text.front() == '-', {}, 0, 0};
  if (result.negative) text.remove_prefix(1);
  size_t e = text.find('e');
  for (char c : text.substr(0, e)) {
    if (c != '.') result.digits[result.count++] = c;
  }
  if (e != std::string_view::npos) {
    std::string_view exponent = text.substr(e + 1);
    if (!exponent.empty() && exponent.front() == '+') exponent.remove_prefix(1);
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), result.exponent);
  }
  return result;
}

// Writes the digits in positional notation; `point_zero` adds ".0" to a
// whole value.
void append_positional(std::string& out, const Shortest& s, bool point_zero) {
  if (s.negative) out.push_back('-');
  int n = s.count;
  int integer_digits = s.exponent + 1;
  if (integer_digits <= 0) {
    out.append("0.");
    out.append(static_cast<size_t>(-integer_digits), '0');
    out.append(s.digit_text());
  } else if (integer_digits >= n) {
    out.append(s.digit_text());
    out.append(static_cast<size_t>(integer_digits - n), '0');
    if (point_zero) out.append(".0");
  } else {
    out.append(s.digit_text(0, static_cast<size_t>(integer_digits)));
    out.push_back('.');
    out.append(s.digit_text(static_cast<size_t>(integer_digits)));
  }
}

void append_scientific(std::string& out, const Shortest& s) {
  if (s.negative) out.push_back('-');
  out.push_back(s.digits[0]);
  if (s.count > 1) {
    out.push_back('.');
    out.append(s.digit_text(1));
  }
  out.push_back('e');
  out.push_back(s.exponent < 0 ? '-' : '+');
  char buffer[8];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, std::abs(s.exponent)).ptr;
  out.append(buffer, static_cast<size_t>(end - buffer));
}

}  // namespace

void append_json_number(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  Shortest s = shortest(value);
  if (s.exponent >= -5 && s.exponent <= 15) {
    append_positional(out, s, true);
  } else {
    append_scientific(out, s);
  }
}

void append_plain_number(std::string& out, double value) {
  if (std::isinf(value)) {
    out.append(value < 0 ? "-inf" : "inf");
    return;
  }
  append_positional(out, shortest(value), false);
}

}  // namespace bw
