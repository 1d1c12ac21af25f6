/*
 * Wraps single statements in the database lock: each runs execute on the locked connection, stops
 * at its error and answers JSON null. run_on_existing_row adds the changed-row check, which must
 * come right after the statement because sqlite3_changes reports only the most recent one.
 */
#include "service/command_helpers.h"

namespace bw {

Result<std::string> run_answering_null(DbState& db, const char* sql,
                                       std::initializer_list<SqlArg> args) {
  return lock_db(db, [&](sqlite3* conn) -> Result<std::string> {
    if (Status s = execute(conn, sql, args); !s) return s.error();
    return std::string(kJsonNull);
  });
}

Status require_changed_row(sqlite3* conn, std::string_view missing) {
  // sqlite3_changes counts the rows the last statement matched and updated, so an update that
  // writes identical values still passes.
  if (sqlite3_changes(conn) > 0) return {};
  return Error{std::string(missing)};
}

Result<std::string> run_on_existing_row(DbState& db, const char* sql,
                                        std::initializer_list<SqlArg> args,
                                        std::string_view missing) {
  return lock_db(db, [&](sqlite3* conn) -> Result<std::string> {
    if (Status s = execute(conn, sql, args); !s) return s.error();
    if (Status s = require_changed_row(conn, missing); !s) return s.error();
    return std::string(kJsonNull);
  });
}

}  // namespace bw
