// The invoice commands and the service's invoice numbering.
//
// Each command takes the DbState's lock for all of its statements and
// answers with JSON text or an error text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "service/db_state.h"
#include "service/records.h"

namespace bw {

Result<std::string> list_invoices(DbState& db);
Result<std::string> get_invoice(DbState& db, int64_t id);
// The answer of an update of an invoice that is not stored.
inline constexpr std::string_view kInvoiceMissing = "Invoice no longer exists";

// Inserts (id < 1) or updates, then adds the customer when no saved
// customer has the trimmed name (compared with SQLite's ASCII LOWER). An
// update that finds no invoice answers kInvoiceMissing and adds nothing.
Result<std::string> save_invoice(DbState& db, const InvoiceInput& invoice);
Result<std::string> delete_invoice(DbState& db, int64_t id);
// Copies invoice `id` under the next number, dated today, as a draft.
Result<std::string> duplicate_invoice(DbState& db, int64_t id);

// The prefix of business row 1 followed by one more than the digits of
// the invoice created last, at least four digits. The caller holds the lock.
std::string next_invoice_number(sqlite3* connection);

// The ASCII digits of `number`, in order.
std::string invoice_number_digits(std::string_view number);

}  // namespace bw
