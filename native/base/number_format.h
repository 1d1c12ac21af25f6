// Decimal forms of doubles: always the shortest digits that read back to
// the same double.
#pragma once

#include <string>

namespace bw {

// JSON form: plain notation when the exponent of the first significant
// digit lies in [-5, 15] (a whole value gets ".0": 10.0, -0.0), else
// scientific (1e+16, 1.5e-7). Not finite: null.
void append_json_number(std::string& out, double value);

// Plain positional form without exponent, a whole value without a point
// (1500, 0.00000025, 1e21 written in full). Infinite: inf or -inf.
void append_plain_number(std::string& out, double value);

}  // namespace bw
