/*
 * Implements the invoice commands on SQLite. Each public command runs all of its statements inside
 * one `lock_db` closure on the shared connection. Saving first normalises the payment date and
 * currency. It then binds fields 1..24 of RecordShape<InvoiceInput> by position into either the
 * insert or the update statement, and then adds the customer if that name is new. Duplicating
 * loads the source row and inserts a draft copy under the number that `next_invoice_number` builds
 * from the business prefix and the digits of the invoice created last.
 */
#include "service/invoice_commands.h"

#include <limits>

#include "base/json_writer.h"
#include "base/text.h"
#include "service/command_helpers.h"

namespace bw {
namespace {

// Only summary columns are selected, newest id first.
constexpr const char* kListSql =
    "SELECT id,invoice_number,customer_name,invoice_date,due_date,total,status,currency,paid_date\n"
    "    FROM invoices ORDER BY id DESC";

// The column positions here are the ones read errors report. For example, subtotal is index 9.
constexpr const char* kOneSql =
    "SELECT id,invoice_number,customer_name,customer_email,customer_phone,"
    "customer_address,invoice_date,due_date,items,subtotal,tax,total,notes,"
    "warranty_serial,warranty_start,warranty_end,status,currency,paid_date,"
    "payment_terms,discount_type,discount_value,payment_link,recurring,"
    "recurring_frequency FROM invoices WHERE id=?1";

constexpr const char* kDeleteSql = "DELETE FROM invoices WHERE id=?1";

// Placeholders ?1..?24 follow the order of fields 1..24 of RecordShape<InvoiceInput>, because
// `bind_invoice_fields` binds by position.
constexpr const char* kInsertSql =
    "INSERT INTO invoices\n"
    "    (invoice_number,customer_name,customer_email,customer_phone,customer_address,\n"
    "    invoice_date,due_date,items,subtotal,tax,total,notes,\n"
    "    warranty_serial,warranty_start,warranty_end,status,currency,paid_date,\n"
    "    payment_terms,discount_type,discount_value,payment_link,recurring,recurring_frequency)\n"
    "    VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21,?22,?23,?24)";

// Uses the same ?1..?24 order as the insert, plus the id at ?25, so one binder serves both
// statements.
constexpr const char* kUpdateSql =
    "UPDATE invoices SET\n"
    "    invoice_number=?1, customer_name=?2, customer_email=?3, customer_phone=?4,\n"
    "    customer_address=?5, invoice_date=?6, due_date=?7, items=?8,\n"
    "    subtotal=?9, tax=?10, total=?11, notes=?12,\n"
    "    warranty_serial=?13, warranty_start=?14, warranty_end=?15, status=?16,\n"
    "    currency=?17, paid_date=?18, payment_terms=?19, discount_type=?20,\n"
    "    discount_value=?21, payment_link=?22, recurring=?23, recurring_frequency=?24\n"
    "    WHERE id=?25";

// The match ignores case only as far as SQLite's LOWER folds it, and stored names are compared
// untrimmed.
constexpr const char* kCustomerLookupSql =
    "SELECT 1 FROM customers WHERE LOWER(name)=LOWER(?1) LIMIT 1";
constexpr const char* kCustomerInsertSql =
    "INSERT INTO customers (name,email,phone,address) VALUES (?1,?2,?3,?4)";
constexpr const char* kPrefixSql = "SELECT invoice_prefix FROM business WHERE id=1";
// "Last" means the highest id, not the highest number.
constexpr const char* kLastNumberSql =
    "SELECT invoice_number FROM invoices ORDER BY id DESC LIMIT 1";

// The due date is set to empty and the status to 'draft'. The paid date, payment terms, payment
// link and recurrence columns are not listed, so they take whatever the table gives columns left
// out of an insert. Because due_date is a literal, ?7 is items.
constexpr const char* kCopySql =
    "INSERT INTO invoices\n"
    "    (invoice_number,customer_name,customer_email,customer_phone,customer_address,\n"
    "    invoice_date,due_date,items,subtotal,tax,total,notes,\n"
    "    warranty_serial,warranty_start,warranty_end,status,currency,\n"
    "    discount_type,discount_value)\n"
    "    VALUES (?1,?2,?3,?4,?5,?6,'',?7,?8,?9,?10,?11,?12,?13,?14,'draft',?15,?16,?17)";

// Binds fields 1..24 of the invoice (all but id) to ?1..?24.
Status bind_invoice_fields(Statement& stmt, const InvoiceInput& invoice) {
  // Starting at 1 skips field 0, the id. The placeholder index equals the field index, so the SQL
  // column lists must follow the field table's order.
  const auto& fields = RecordShape<InvoiceInput>::fields;
  for (size_t i = 1; i < fields.size(); ++i) {
    const Field<InvoiceInput>& field = fields[i];
    Status bound;
    int index = static_cast<int>(i);
    switch (field.kind) {
      case FieldKind::row_id:
      // Row-id and integer fields share the integer member pointer.
      case FieldKind::integer: bound = stmt.bind(index, invoice.*field.integer); break;
      case FieldKind::number: bound = stmt.bind(index, invoice.*field.number); break;
      case FieldKind::text: bound = stmt.bind(index, invoice.*field.text); break;
    }
    // Stops at the first failed bind and returns its error.
    if (!bound) return bound;
  }
  return {};
}

// The invoice with `id`; kNoRows when there is no such row.
Result<Invoice> load_invoice(sqlite3* conn, int64_t id) {
  // Fails with the no-rows error when the id is not stored. Both get_invoice and duplicate_invoice
  // surface that error unchanged.
  auto stmt = query_one(conn, kOneSql, {id});
  if (!stmt) return stmt.error();
  return read_row<Invoice>(stmt->get());
}

// The stored invoice's payment date and currency, as save_invoice fixes them.
InvoiceInput with_fixed_fields(sqlite3* conn, const InvoiceInput& invoice) {
  InvoiceInput fixed = invoice;
  // The status is compared exactly: "PAID" or " paid" also clear the date.
  if (invoice.status != "paid") {
    fixed.paid_date.clear();
  } else if (is_blank(invoice.paid_date)) {
    // A blank paid date on a paid invoice becomes today's date as the connection reports it. A
    // non-blank date is kept with any spaces it has.
    fixed.paid_date = today(conn);
  }
  // Only a blank currency is replaced. " EUR " or "eur" are stored as given.
  if (is_blank(invoice.currency)) fixed.currency = "USD";
  return fixed;
}

// Adds the invoice's customer when none has its trimmed name. Failures are
// of no concern to the saved invoice and are dropped.
void add_customer_if_new(sqlite3* conn, const InvoiceInput& invoice) {
  // The trimmed name is used both for the lookup and for the inserted row. Email, phone and
  // address are stored untrimmed.
  std::string_view name = trim_white_space(invoice.customer_name);
  if (name.empty()) return;
  // A failed lookup counts as not found.
  if (query_one(conn, kCustomerLookupSql, {name}).ok()) return;
  (void)execute(conn, kCustomerInsertSql,
                {name, invoice.customer_email, invoice.customer_phone,
                 invoice.customer_address});
}

// A single text value of a one-column query, or nullopt for no row, NULL,
// another storage class or any failure.
std::optional<std::string> query_text(sqlite3* conn, const char* sql) {
  // Queries run without parameters, and only column 0 is read.
  auto stmt = query_one(conn, sql);
  if (!stmt) return std::nullopt;
  return column_text(stmt->get(), 0);
}

}  // namespace

std::string invoice_number_digits(std::string_view number) {
  std::string digits;
  for (char c : number) {
    // Only ASCII digits are kept. Bytes of multibyte UTF-8 characters never fall in this range.
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  return digits;
}

std::string next_invoice_number(sqlite3* connection) {
  // If there is no business row, or the prefix is not text, "INV-" is used. An empty text prefix
  // is kept, which yields a bare number such as "0008".
  std::string prefix = query_text(connection, kPrefixSql).value_or("INV-");
  std::string digits =
      invoice_number_digits(query_text(connection, kLastNumberSql).value_or(""));
  // n stays 0 without digits or above the signed 64-bit range; n + 1 then
  // always fits the unsigned range.
  constexpr uint64_t kMax = std::numeric_limits<int64_t>::max();
  uint64_t n = 0;
  for (char c : digits) {
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // This tests whether n*10+digit would exceed the int64 maximum. For "9223372036854775808", at
    // the last digit n is 922337203685477580 and (kMax-8)/10 is 922337203685477579, so n resets to
    // 0 and the result is "0001".
    if (n > (kMax - digit) / 10) {
      n = 0;
      break;
    }
    n = n * 10 + digit;
  }
  std::string value = std::to_string(n + 1);
  // Numbers are padded to four digits, so 7 gives "0008". Longer numbers such as 10000 are left
  // unpadded.
  if (value.size() < 4) value.insert(0, 4 - value.size(), '0');
  return prefix + value;
}

Result<std::string> list_invoices(DbState& db) {
  return list_rows<InvoiceSummary>(db, kListSql);
}

Result<std::string> get_invoice(DbState& db, int64_t id) {
  // The row is loaded and written under one lock, so it cannot change in between.
  return lock_db(db, [id](sqlite3* conn) -> Result<std::string> {
    auto invoice = load_invoice(conn, id);
    if (!invoice) return invoice.error();
    return write_record(*invoice);
  });
}

Result<std::string> save_invoice(DbState& db, const InvoiceInput& invoice) {
  return lock_db(db, [&invoice](sqlite3* conn) -> Result<std::string> {
    InvoiceInput fixed = with_fixed_fields(conn, invoice);
    // Zero, negative, or absent ids insert. Any positive id updates that row.
    bool insert = fixed.id < 1;
    auto stmt = Statement::prepare(conn, insert ? kInsertSql : kUpdateSql);
    if (!stmt) return stmt.error();
    if (Status s = bind_invoice_fields(*stmt, fixed); !s) return s.error();
    if (!insert) {
      if (Status s = stmt->bind(25, fixed.id); !s) return s.error();
    }
    auto done = stmt->step();
    if (!done) return done.error();
    if (!insert) {
      // An update of an absent row changes nothing, so this check returns kInvoiceMissing before
      // the customer step can add anyone.
      if (Status s = require_changed_row(conn, kInvoiceMissing); !s) return s.error();
    }
    // The row id is read before `add_customer_if_new`, because that function's own insert would
    // change the last insert rowid.
    int64_t id = insert ? sqlite3_last_insert_rowid(conn) : fixed.id;
    add_customer_if_new(conn, fixed);
    return json_integer(id);
  });
}

Result<std::string> delete_invoice(DbState& db, int64_t id) {
  // Deleting an id that is not stored still answers null.
  return run_answering_null(db, kDeleteSql, {id});
}

Result<std::string> duplicate_invoice(DbState& db, int64_t id) {
  return lock_db(db, [id](sqlite3* conn) -> Result<std::string> {
    auto source = load_invoice(conn, id);
    if (!source) return source.error();
    const Invoice& s = *source;
    // The number and date are taken under the same lock as the copy, so no other insert can
    // intervene between choosing the number and storing it.
    std::string number = next_invoice_number(conn);
    std::string date = today(conn);
    Status copied = execute(conn, kCopySql,
                            {number, s.customer_name, s.customer_email,
                             s.customer_phone, s.customer_address, date, s.items,
                             s.subtotal, s.tax, s.total, s.notes,
                             s.warranty_serial, s.warranty_start, s.warranty_end,
                             s.currency, s.discount_type, s.discount_value});
    if (!copied) return copied.error();
    // Answers the copy's new id. The customer step is not run for a copy.
    return json_integer(sqlite3_last_insert_rowid(conn));
  });
}

}  // namespace bw
