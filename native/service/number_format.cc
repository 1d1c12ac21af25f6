/*
 * Writes a double as text in two forms, both built from the shortest digits that read back to the
 * same value. shortest() splits the scientific output of std::to_chars into a sign, a digit string
 * and an exponent; append_positional and append_scientific lay those digits out.
 * append_json_number writes non-finite values as null. For exponents -5 to 15 it uses positional
 * form with ".0" on whole values, and scientific form otherwise. append_plain_number is always
 * positional, without ".0", and writes inf and -inf.
 */
#include "service/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace bw {
namespace {

// The shortest round-trip digits of a finite value: digits d1 d2 ... dn
// meaning d1.d2...dn times ten to the power `exponent`.
struct Shortest {
  bool negative;
  std::string digits;
  int exponent;
};

Shortest shortest(double value) {
  char buffer[64];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value,
                           std::chars_format::scientific).ptr;
  std::string_view text(buffer, static_cast<size_t>(end - buffer));
  Shortest result{text.front() == '-', {}, 0};
  if (result.negative) text.remove_prefix(1);
  size_t e = text.find('e');
  for (char c : text.substr(0, e)) {
    if (c != '.') result.digits.push_back(c);
  }
  // The exponent text carries a sign and a leading zero, e.g. "+03" or "-07", which atoi reads as
  // 3 or -7.
  result.exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  return result;
}

// Writes the digits in positional notation; `point_zero` adds ".0" to a
// whole value.
void append_positional(std::string& out, const Shortest& s, bool point_zero) {
  if (s.negative) out.push_back('-');
  int n = static_cast<int>(s.digits.size());
  // Digits before the point: for 2.5e-7, digits "25" and exponent -7 give -6, so the output is
  // "0.", six zeros, then "25".
  int integer_digits = s.exponent + 1;
  if (integer_digits <= 0) {
    out.append("0.");
    out.append(static_cast<size_t>(-integer_digits), '0');
    out.append(s.digits);
  } else if (integer_digits >= n) {
    out.append(s.digits);
    out.append(static_cast<size_t>(integer_digits - n), '0');
    if (point_zero) out.append(".0");
  } else {
    out.append(s.digits, 0, static_cast<size_t>(integer_digits));
    out.push_back('.');
    out.append(s.digits, static_cast<size_t>(integer_digits));
  }
}

void append_scientific(std::string& out, const Shortest& s) {
  if (s.negative) out.push_back('-');
  out.push_back(s.digits[0]);
  if (s.digits.size() > 1) {
    out.push_back('.');
    out.append(s.digits, 1);
  }
  out.push_back('e');
  out.push_back(s.exponent < 0 ? '-' : '+');
  out.append(std::to_string(std::abs(s.exponent)));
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
