/*
 * Builds the CSV export under the database lock and writes it after the lock is released.
 * build_csv takes a proposed name from SQLite's local date, starts the text with the header, and
 * appends one line per invoice, highest id first, growing the buffer through reserve_more before
 * each line. export_csv then asks the save dialog for a path and replaces that file, answering
 * null when the dialog is cancelled.
 */
#include "service/csv_export.h"

#include <algorithm>
#include <string>

#include "base/json_writer.h"
#include "base/number_format.h"
#include "service/answer_buffer.h"
#include "service/sql.h"
#include "service/system.h"

namespace bw {
namespace {

// The local date in SQLite's YYYY-MM-DD form, so the name has no character that needs quoting in a
// path.
constexpr const char* kNameSql = "SELECT 'invoices_' || date('now','localtime') || '.csv'";
constexpr const char* kRowsSql =
    "SELECT invoice_number,invoice_date,due_date,status,customer_name,customer_email,"
    "customer_phone,currency,subtotal,discount_value,tax,total,paid_date,notes "
    "FROM invoices ORDER BY id DESC";

// Must agree with the 14 columns of kRowsSql and the 14 titles of kCsvHeader, since
// append_csv_line reads columns by index.
constexpr int kCsvColumns = 14;
// Room made before each line; a longer line grows the text by itself.
constexpr size_t kLineHeadroom = 4096;
// Columns 8 to 11 of the row query are numbers; the others are texts.
bool is_number_column(int index) { return index >= 8 && index <= 11; }

void append_number_cell(std::string& out, sqlite3_stmt* stmt, int index) {
  int type = sqlite3_column_type(stmt, index);
  // A NULL or text value in a number column gives an empty cell, not a zero.
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return;
  // Plain numbers hold no character that needs quoting.
  append_plain_number(out, sqlite3_column_double(stmt, index));
}

constexpr auto needs_quotes = [](char c) {
  return c == ',' || c == '"' || c == '\r' || c == '\n';
};

std::string proposed_name(sqlite3* connection) {
  if (auto stmt = query_one(connection, kNameSql)) {
    if (auto name = column_text(stmt->get(), 0)) return *name;
  }
  // Used when the date query fails or yields no text.
  return "invoices.csv";
}

}  // namespace

void append_csv_line(std::string& out, sqlite3_stmt* stmt) {
  for (int i = 0; i < kCsvColumns; ++i) {
    if (i > 0) out.push_back(',');
    if (is_number_column(i)) {
      append_number_cell(out, stmt, i);
    } else {
      append_csv_cell(out, column_text_view(stmt, i).value_or(std::string_view()));
    }
  }
  out.append("\r\n");
}

void append_csv_cell(std::string& out, std::string_view cell) {
  if (std::none_of(cell.begin(), cell.end(), needs_quotes)) {
    out.append(cell);
    return;
  }
  out.push_back('"');
  // Each pass copies up to and including the next quote and adds a second one, so a"b,c becomes
  // "a""b,c".
  for (size_t quote; (quote = cell.find('"')) != std::string_view::npos;) {
    out.append(cell.substr(0, quote + 1)).push_back('"');
    cell.remove_prefix(quote + 1);
  }
  out.append(cell);
  out.push_back('"');
}

std::string csv_escape(std::string_view cell) {
  std::string out;
  append_csv_cell(out, cell);
  return out;
}

Result<CsvExport> build_csv(sqlite3* connection) {
  CsvExport out{proposed_name(connection), std::string(kCsvHeader)};
  auto stmt = Statement::prepare(connection, kRowsSql);
  if (!stmt) return stmt.error();
  while (true) {
    auto row = stmt->step();
    if (!row) return row.error();
    if (!*row) return out;
    // reserve_more returns at once while 4096 bytes remain free, so most lines cost one
    // comparison, and the buffer grows in large steps.
    reserve_more(out.text, kLineHeadroom);
    append_csv_line(out.text, stmt->get());
  }
}

Result<std::string> export_csv(DbState& db, SaveDialog& dialog) {
  // The lock is held only while building the text; the dialog and the file write run without it,
  // so the database is not held while the user picks a path.
  auto csv = lock_db(db, [](sqlite3* conn) { return build_csv(conn); });
  if (!csv) return csv.error();
  auto path = dialog.choose({"CSV", "csv", csv->proposed_name});
  if (!path) return std::string(kJsonNull);
  // A failed write answers replace_file's error; the dialog's cancellation was already answered as
  // null above.
  if (Status s = replace_file(*path, csv->text); !s) return s.error();
  return json_string(*path);
}

}  // namespace bw
