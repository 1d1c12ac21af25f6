/*
 * Turns one parsed nlohmann JSON value into an int64, a double or a string, and builds the reason
 * text when it cannot. describe_json names the value met, and type_error wraps that name as
 * "invalid type: ..., expected ...". Each reader checks the JSON type before taking the value out.
 * Unsigned integers above the int64 range get an "invalid value" reason instead.
 */
#include "service/json_read.h"

#include <nlohmann/json.hpp>

#include <limits>

#include "base/json_writer.h"

namespace bw {
namespace {

// How a value met is named in a reason: null, boolean `true`, integer `5`,
// floating point `1.5`, string "x", sequence, map.
std::string describe_json(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  // The number cases fill out and break to the closing backquote below; the string case returns
  // with its quoted text and no backquote.
  std::string out;
  switch (value.type()) {
    case Type::null: return "null";
    case Type::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Type::number_integer:
      out = "integer `";
      append_json_integer(out, value.get<int64_t>());
      break;
    case Type::number_unsigned:
      // Written with std::to_string because an unsigned value may exceed the int64 range, e.g.
      // 9223372036854775808.
      out = "integer `" + std::to_string(value.get<uint64_t>());
      break;
    case Type::number_float:
      out = "floating point `";
      append_json_number(out, value.get<double>());
      break;
    case Type::string:
      out = "string ";
      append_json_string(out, value.get_ref<const std::string&>());
      return out;
    case Type::array: return "sequence";
    case Type::object: return "map";
    default: return "bytes";
  }
  out.push_back('`');
  return out;
}

}  // namespace

Error type_error(const nlohmann::json& value, std::string_view expectation) {
  return Error{"invalid type: " + describe_json(value) + ", expected " +
               std::string(expectation)};
}

Result<int64_t> read_json_integer(const nlohmann::json& value) {
  // nlohmann counts unsigned numbers as integers too, so they are split off here.
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    return value.get<int64_t>();
  }
  if (value.is_number_unsigned()) {
    auto u = value.get<uint64_t>();
    if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return static_cast<int64_t>(u);
    }
    return Error{"invalid value: " + describe_json(value) + ", expected " +
                 std::string(kIntegerExpectation)};
  }
  return type_error(value, kIntegerExpectation);
}

Result<double> read_json_number(const nlohmann::json& value) {
  if (value.is_number()) return value.get<double>();
  return type_error(value, kNumberExpectation);
}

Result<std::string> read_json_text(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  return type_error(value, kTextExpectation);
}

}  // namespace bw
