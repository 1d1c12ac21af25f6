// The shapes that several commands share: one writing statement answering
// null, and one query answering the JSON array of its rows.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/json_writer.h"
#include "service/db_state.h"
#include "service/record_rows.h"
#include "service/sql.h"

namespace bw {

// Runs `sql` with `args` under the lock; answers "null" or its error.
Result<std::string> run_answering_null(DbState& db, const char* sql,
                                       std::initializer_list<SqlArg> args);

// An update of a row that is not there stores nothing, so it must not
// answer as a save: `missing` when the last statement on `conn` changed no row.
Status require_changed_row(sqlite3* conn, std::string_view missing);

// As run_answering_null, but answers `missing` when no row was changed.
Result<std::string> run_on_existing_row(DbState& db, const char* sql,
                                        std::initializer_list<SqlArg> args,
                                        std::string_view missing);

// Runs the query `sql` under the lock; answers its rows as records R.
template <class R>
Result<std::string> list_rows(DbState& db, const char* sql) {
  return lock_db(db, [sql](sqlite3* conn) -> Result<std::string> {
    auto stmt = Statement::prepare(conn, sql);
    if (!stmt) return stmt.error();
    return rows_to_json<R>(*stmt);
  });
}

}  // namespace bw
