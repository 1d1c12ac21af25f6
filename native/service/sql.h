// Thin helpers over the SQLite C interface: prepared statements with
// numbered parameters, and column reads that report conversion errors.
//
// Every error text is SQLite's own message (sqlite3_errmsg) or, for a
// column that cannot be read as its field's type, a text naming the
// column's position and name.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace bw {

// The error of a single-row query that found no row.
inline constexpr std::string_view kNoRows = "Query returned no rows";

// One value bound to a numbered parameter. Holds a view: the bound text
// must stay alive until the statement has been stepped.
struct SqlArg {
  enum class Kind { text, real, integer } kind;
  std::string_view text;
  double real = 0;
  int64_t integer = 0;

  SqlArg(std::string_view t) : kind(Kind::text), text(t) {}
  SqlArg(const std::string& t) : kind(Kind::text), text(t) {}
  SqlArg(const char* t) : kind(Kind::text), text(t) {}
  SqlArg(double r) : kind(Kind::real), real(r) {}
  SqlArg(int64_t i) : kind(Kind::integer), integer(i) {}
};

// A prepared statement, finalized on destruction. Borrows the connection,
// which must outlive it.
class Statement {
 public:
  static Result<Statement> prepare(sqlite3* db, std::string_view sql);

  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  ~Statement();

  // Binds to ?1, ?2, ... in order (text without copying; see SqlArg).
  Status bind(int index, const SqlArg& arg);
  Status bind_all(std::initializer_list<SqlArg> args);

  // true: a row is ready; false: the statement is done.
  Result<bool> step();

  sqlite3_stmt* get() const { return stmt_; }

 private:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}

  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

// Prepares, binds and steps `sql` once: the statement standing on its
// first row, or kNoRows when there is none.
Result<Statement> query_one(sqlite3* db, std::string_view sql,
                            std::initializer_list<SqlArg> args = {});

// Prepares, binds and runs `sql` to its end, ignoring any rows.
Status execute(sqlite3* db, std::string_view sql,
               std::initializer_list<SqlArg> args = {});

// Reads the columns of the current row. Keeps the first read error; after
// it, reads give defaults, so a whole row can be read before one check.
class RowReader {
 public:
  explicit RowReader(sqlite3_stmt* stmt) : stmt_(stmt) {}

  // INTEGER only; NULL is an error.
  int64_t row_id(int index);
  // NULL gives 0; INTEGER only.
  int64_t integer(int index);
  // NULL gives 0; REAL, or INTEGER converted.
  double real(int index);
  // NULL gives `null_text`; TEXT that is valid UTF-8 only.
  std::string text(int index, std::string_view null_text = {});
  // The same as a view of the column's bytes, valid until the statement
  // is stepped or reset, or this column is read again.
  std::string_view text_view(int index, std::string_view null_text = {});

  const Status& status() const { return status_; }

 private:
  int type_of(int index) const { return sqlite3_column_type(stmt_, index); }
  void fail(std::string text);

  sqlite3_stmt* stmt_;
  Status status_;
};

// The TEXT value of `index` when it is valid UTF-8, else nullopt (NULL or
// any other storage class too).
std::optional<std::string> column_text(sqlite3_stmt* stmt, int index);
// The same as a view, valid as long as one from RowReader::text_view.
std::optional<std::string_view> column_text_view(sqlite3_stmt* stmt, int index);

}  // namespace bw
