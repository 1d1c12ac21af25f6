/*
 * Asks SQLite for the local date, answering an empty string when nothing comes back.
 */
#include "service/db_state.h"

#include "service/sql.h"

namespace bw {

std::string today(sqlite3* connection) {
  auto stmt = query_one(connection, "SELECT date('now','localtime')");
  if (!stmt) return {};
  return column_text(stmt->get(), 0).value_or(std::string());
}

}  // namespace bw
