// The one database connection of the process, behind a lock.
//
// DbState owns the connection and closes it on destruction. The host's
// state registry owns the DbState for the whole run. A command uses the
// connection only inside lock_db.
#pragma once

#include <sqlite3.h>

#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/result.h"

namespace bw {

inline constexpr std::string_view kPoisonedLock =
    "poisoned lock: another task failed inside";

class DbState {
 public:
  // Takes ownership of an open connection.
  explicit DbState(sqlite3* connection) : connection_(connection) {}
  DbState(const DbState&) = delete;
  DbState& operator=(const DbState&) = delete;
  ~DbState() { sqlite3_close_v2(connection_); }

  bool poisoned() const {
    std::lock_guard guard(mutex_);
    return poisoned_;
  }

 private:
  template <class Body>
  friend auto lock_db(DbState& db, Body&& body)
      -> std::invoke_result_t<Body&, sqlite3*>;

  mutable std::mutex mutex_;
  bool poisoned_ = false;  // guarded by mutex_; never cleared
  sqlite3* connection_;
};

// Runs body(connection) holding the lock and returns its Result. A
// poisoned lock gives kPoisonedLock without running the body. A body that
// leaves by an exception poisons the lock for good; the exception goes on.
template <class Body>
auto lock_db(DbState& db, Body&& body)
    -> std::invoke_result_t<Body&, sqlite3*> {
  std::lock_guard guard(db.mutex_);
  if (db.poisoned_) return Error{std::string(kPoisonedLock)};
  try {
    return body(db.connection_);
  } catch (...) {
    db.poisoned_ = true;
    throw;
  }
}

// The local date as SQLite sees it (year-month-day), or "" when the query
// fails. The caller holds the lock.
std::string today(sqlite3* connection);

}  // namespace bw
