// Filling a record from a statement row, column k into field k.
//
// Column reads follow the field kinds: a row id must be an INTEGER; other
// integers, numbers and texts take 0, 0.0 or the field's null_text for
// NULL. The first unreadable column fails the whole row.
#pragma once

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
    if (row.error()) return *row.error();
    ++column;
  }
  return record;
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
    auto record = read_row<R>(stmt.get());
    if (!record) return record.error();
    list.add(*record);
  }
}

}  // namespace bw
