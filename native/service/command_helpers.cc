#include "service/command_helpers.h"

namespace bw {

Result<std::string> run_answering_null(DbState& db, const char* sql,
                                       std::initializer_list<SqlArg> args) {
  return lock_db(db, [&](sqlite3* conn) -> Result<std::string> {
    if (Status s = execute(conn, sql, args); !s) return s.error();
    return std::string(kJsonNull);
  });
}

}  // namespace bw
