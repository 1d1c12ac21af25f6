// Conversion of one parsed JSON value to a field kind, with the reason
// texts of every failure ("invalid type: null, expected a string").
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace bw {

inline constexpr std::string_view kIntegerExpectation = "i64";
inline constexpr std::string_view kNumberExpectation = "f64";
inline constexpr std::string_view kTextExpectation = "a string";

// "invalid type: <description>, expected <expectation>".
Error type_error(const nlohmann::json& value, std::string_view expectation);

// A JSON integer from -2^63 to 2^63-1. Larger integers are value errors;
// floats and every other value are type errors.
Result<int64_t> read_json_integer(const nlohmann::json& value);

// Any JSON number, converted to the nearest double.
Result<double> read_json_number(const nlohmann::json& value);

// A JSON string, byte for byte.
Result<std::string> read_json_text(const nlohmann::json& value);

}  // namespace bw
