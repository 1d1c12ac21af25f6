/*
 * Wraps SQLite prepared statements and column reads so that every failure comes back as an Error
 * rather than a return code. A caller prepares through Statement::prepare, or lets query_one or
 * execute prepare, bind and step in one call; bind_all numbers its arguments from ?1. Rows are
 * then read with RowReader over Statement::get(), which keeps only the first conversion failure,
 * or with column_text for a single optional value. Error texts come from the connection's last
 * message or from the two text builders below.
 */
#include "service/sql.h"

#include <string>

#include "base/text.h"

namespace bw {
namespace {

// Reads the connection's most recent message, so it must be called right after the failing call,
// before anything else runs on `db`.
Error last_error(sqlite3* db) { return Error{sqlite3_errmsg(db)}; }

// SQLITE_NULL and any unknown code both fall through to "Null".
const char* storage_class_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}

// The bytes of TEXT column `index` when they are valid UTF-8. The text
// first, then its length: sqlite3_column_bytes after sqlite3_column_text is
// the length of that very text.
std::optional<std::string_view> utf8_column(sqlite3_stmt* stmt, int index) {
  // A null pointer from SQLite is read as empty text rather than dereferenced.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
  std::string_view view(bytes != nullptr ? bytes : "",
                        static_cast<size_t>(sqlite3_column_bytes(stmt, index)));
  if (!is_valid_utf8(view)) return std::nullopt;
  return view;
}

// The error text of a failed read of column `index`: a value of the wrong
// storage class names the column; text that is not UTF-8 does not.
std::string wrong_type_text(sqlite3_stmt* stmt, int index) {
  const char* name = sqlite3_column_name(stmt, index);
  // Example: a REAL in column 2 named total gives "Invalid column type Real at index: 2, name:
  // total".
  return std::string("Invalid column type ") +
         storage_class_name(sqlite3_column_type(stmt, index)) +
         " at index: " + std::to_string(index) +
         ", name: " + (name != nullptr ? name : "");
}

std::string not_utf8_text(int index) {
  return "Conversion error from type Text at index: " + std::to_string(index) +
         ", invalid utf-8 sequence";
}

}  // namespace

Result<Statement> Statement::prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // Only the first statement in `sql` is prepared; any text after it is ignored without a report.
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()),
                              &stmt, nullptr);
  if (rc != SQLITE_OK) {
    // The message is taken before finalizing, so it is the prepare's own.
    Error error = last_error(db);
    sqlite3_finalize(stmt);
    return error;
  }
  // SQLite answers OK with no statement when `sql` holds only whitespace or comments.
  if (stmt == nullptr) return Error{"not an SQL statement"};
  return Statement(db, stmt);
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_) {
  // Nulling the source leaves its destructor a finalize of nullptr, which SQLite treats as a
  // no-op.
  other.stmt_ = nullptr;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Status Statement::bind(int index, const SqlArg& arg) {
  int rc = SQLITE_OK;
  switch (arg.kind) {
    case SqlArg::Kind::text:
      rc = sqlite3_bind_text64(stmt_, index, arg.text.data(), arg.text.size(),
                               SQLITE_STATIC, SQLITE_UTF8);
      break;
    case SqlArg::Kind::real:
      rc = sqlite3_bind_double(stmt_, index, arg.real);
      break;
    case SqlArg::Kind::integer:
      rc = sqlite3_bind_int64(stmt_, index, arg.integer);
      break;
  }
  if (rc != SQLITE_OK) return last_error(db_);
  return {};
}

Status Statement::bind_all(std::initializer_list<SqlArg> args) {
  // Parameters are numbered from 1: {"a", int64_t{5}} binds ?1 as text and ?2 as an integer. The
  // first failure stops the loop and leaves the earlier bindings in place.
  int index = 1;
  for (const SqlArg& arg : args) {
    if (Status s = bind(index++, arg); !s) return s;
  }
  return {};
}

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Any other code, such as SQLITE_BUSY or a constraint failure, becomes the connection's message.
  return last_error(db_);
}

Result<Statement> query_one(sqlite3* db, std::string_view sql,
                            std::initializer_list<SqlArg> args) {
  auto stmt = Statement::prepare(db, sql);
  if (!stmt) return stmt.error();
  if (Status s = stmt->bind_all(args); !s) return s.error();
  auto row = stmt->step();
  if (!row) return row.error();
  // Later rows are not looked at; the caller reads the first one through get().
  if (!*row) return Error{std::string(kNoRows)};
  return stmt;
}

Status execute(sqlite3* db, std::string_view sql, std::initializer_list<SqlArg> args) {
  auto stmt = Statement::prepare(db, sql);
  if (!stmt) return stmt.error();
  if (Status s = stmt->bind_all(args); !s) return s;
  // Rows that the statement produces are stepped past and dropped, so it runs to SQLITE_DONE or to
  // its first error.
  while (true) {
    auto row = stmt->step();
    if (!row) return row.error();
    if (!*row) return {};
  }
}

void RowReader::fail(std::string text) {
  // A status that is still true means no error yet; later failures are dropped, so the first one
  // is what gets reported.
  if (status_) status_ = Error{std::move(text)};
}

int64_t RowReader::row_id(int index) {
  // REAL, TEXT, BLOB and NULL all fail here.
  if (type_of(index) == SQLITE_INTEGER) return sqlite3_column_int64(stmt_, index);
  fail(wrong_type_text(stmt_, index));
  return 0;
}

int64_t RowReader::integer(int index) {
  // Only NULL is softened; every other non-INTEGER type still fails through row_id.
  if (type_of(index) == SQLITE_NULL) return 0;
  return row_id(index);
}

double RowReader::real(int index) {
  switch (type_of(index)) {
    case SQLITE_NULL: return 0.0;
    case SQLITE_FLOAT:
    // SQLite converts an INTEGER, so 3 reads as 3.0.
    case SQLITE_INTEGER: return sqlite3_column_double(stmt_, index);
    default: fail(wrong_type_text(stmt_, index)); return 0.0;
  }
}

std::string RowReader::text(int index, std::string_view null_text) {
  return std::string(text_view(index, null_text));
}

std::string_view RowReader::text_view(int index, std::string_view null_text) {
  int type = type_of(index);
  // A NULL returns `null_text` as it is, without a UTF-8 check.
  if (type == SQLITE_NULL) return null_text;
  if (type != SQLITE_TEXT) {
    fail(wrong_type_text(stmt_, index));
    return {};
  }
  auto value = utf8_column(stmt_, index);
  if (!value) fail(not_utf8_text(index));
  // On failure an empty view comes back, in line with the other readers' defaults.
  return value.value_or(std::string_view());
}

std::optional<std::string> column_text(sqlite3_stmt* stmt, int index) {
  auto view = column_text_view(stmt, index);
  // Non-text values and invalid UTF-8 both give nullopt, with nothing to tell them apart.
  if (!view) return std::nullopt;
  return std::string(*view);
}

std::optional<std::string_view> column_text_view(sqlite3_stmt* stmt, int index) {
  if (sqlite3_column_type(stmt, index) != SQLITE_TEXT) return std::nullopt;
  return utf8_column(stmt, index);
}

}  // namespace bw
