// Filling a record from a statement row, column k into field k, or
// writing the row's JSON object straight from the columns.
//
// Column reads follow the field kinds: a row id must be an INTEGER; other
// integers, numbers and texts take 0, 0.0 or the field's null_text for
// NULL. The first unreadable column fails the whole row.
#pragma once

#include "base/json_writer.h"
#include "service/records.h"
#include "service/sql.h"

namespace bw {

template <class R>
Result<R> read_row(sqlite3_stmt* stmt) {
  RowReader row(stmt);
  R record{};
  int column = 0;
  for (const Field<R>& field : RecordShape<R>::fields) {
    switch (field.kind) {
      case FieldKind::row_id: record.*field.integer = row.row_id(column); break;
      case FieldKind::integer: record.*field.integer = row.integer(column); break;
      case FieldKind::number: record.*field.number = row.real(column); break;
      case FieldKind::text:
        record.*field.text = row.text(column, field.null_text);
        break;
    }
    if (!row.status()) return row.status().error();
    ++column;
  }
  return record;
}

// Appends the current row as the JSON object of record R, straight from
// the columns: the same text as append_record of what read_row gives, and
// the same error, after which `out` holds an unfinished object.
template <class R>
Status append_row_object(std::string& out, sqlite3_stmt* stmt) {
  RowReader row(stmt);
  append_object<R>(out, [&](const Field<R>& field, int column) {
    switch (field.kind) {
      case FieldKind::row_id: append_json_integer(out, row.row_id(column)); break;
      case FieldKind::integer: append_json_integer(out, row.integer(column)); break;
      case FieldKind::number: append_json_number(out, row.real(column)); break;
      case FieldKind::text:
        append_json_string(out, row.text_view(column, field.null_text));
        break;
    }
    return row.status().ok();
  });
  return row.status();
}

// Runs a prepared query and writes every row as a JSON array of records
// R; no partial list on failure.
template <class R>
Result<std::string> rows_to_json(Statement& stmt) {
  JsonArrayWriter list;
  while (true) {
    auto has_row = stmt.step();
    if (!has_row) return has_row.error();
    if (!*has_row) return std::move(list).finish();
    if (Status s = append_row_object<R>(list.next(), stmt.get()); !s) return s.error();
  }
}

}  // namespace bw
