// Export of every invoice to a CSV file the user picks.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "base/result.h"
#include "core/platform.h"
#include "service/db_state.h"

namespace bw {

inline constexpr std::string_view kCsvHeader =
    "Invoice #,Date,Due Date,Status,Customer,Email,Phone,Currency,Subtotal,"
    "Discount,Tax %,Total,Paid Date,Notes\r\n";

// Appends the current row of the export query as one line: its 14 cells,
// each escaped, joined by commas, then CR LF. An unreadable or NULL value
// gives an empty cell; no defaults are filled in.
void append_csv_line(std::string& out, sqlite3_stmt* stmt);

// A cell holding a comma, quote, CR or LF, quoted with quotes doubled.
void append_csv_cell(std::string& out, std::string_view cell);
std::string csv_escape(std::string_view cell);

// The whole file text of the table as it is now and the proposed file
// name. The caller holds the lock.
struct CsvExport {
  std::string proposed_name;
  std::string text;
};
Result<CsvExport> build_csv(sqlite3* connection);

// Reads the table under the lock, releases it, asks `dialog` for a path
// and writes the file there. Answers the path as a JSON string, or null
// when the dialog was cancelled.
Result<std::string> export_csv(DbState& db, SaveDialog& dialog);

}  // namespace bw
