// A value or the text of the error that prevented it (Result), and the
// outcome of a call that returns nothing (Status).
//
// Commands and their helpers never throw across the bridge: every failure
// they expect travels as an Error, whose text is shown to the user as is.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace bw {

struct Error {
  std::string text;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Error error) : error_(std::move(error.text)) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

  // Only meaningful when !ok().
  const std::string& error_text() const { return error_; }
  Error error() const { return Error{error_}; }

 private:
  std::optional<T> value_;
  std::string error_;
};

// Success, or the text of the error. A Status is true when it succeeded.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error.text)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }

  // Only meaningful when !ok().
  const std::string& error_text() const { return *error_; }
  Error error() const { return Error{*error_}; }

 private:
  std::optional<std::string> error_;
};

}  // namespace bw
