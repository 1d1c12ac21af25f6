/*
 * Reads and writes the single business profile row. A read takes one row under the database lock
 * and writes it as a record's JSON. Each writing command runs one UPDATE of row 1 through
 * run_on_existing_row, which answers null, or kBusinessMissing when no row changed.
 */
#include "service/business_commands.h"

#include "base/text.h"
#include "service/command_helpers.h"

namespace bw {
namespace {

constexpr const char* kSelectSql =
    "SELECT name,email,phone,address,logo,currency,invoice_prefix FROM business WHERE id=1";
constexpr const char* kUpdateSql =
    "UPDATE business SET name=?1,email=?2,phone=?3,address=?4,currency=?5,"
    "invoice_prefix=?6 WHERE id=1";
constexpr const char* kLogoSql = "UPDATE business SET logo=?1 WHERE id=1";
constexpr const char* kRemoveLogoSql = "UPDATE business SET logo=NULL WHERE id=1";

// Only a blank value is replaced; a non-blank one is kept exactly, surrounding spaces included, as
// " gbp " is in the tests.
std::string_view or_default(const std::string& text, std::string_view fallback) {
  return is_blank(text) ? fallback : std::string_view(text);
}

}  // namespace

Result<std::string> get_business(DbState& db) {
  return lock_db(db, [](sqlite3* conn) -> Result<std::string> {
    auto stmt = query_one(conn, kSelectSql);
    if (!stmt) return stmt.error();
    auto business = read_row<Business>(stmt->get());
    if (!business) return business.error();
    return write_record(*business);
  });
}

Result<std::string> save_business(DbState& db, const BusinessInput& b) {
  return run_on_existing_row(db, kUpdateSql,
                             {b.name, b.email, b.phone, b.address, or_default(b.currency, "USD"),
                              or_default(b.invoice_prefix, "INV-")},
                             kBusinessMissing);
}

Result<std::string> save_logo(DbState& db, const std::string& logo) {
  return run_on_existing_row(db, kLogoSql, {logo}, kBusinessMissing);
}

Result<std::string> remove_logo(DbState& db) {
  // Setting an already NULL logo still counts as a changed row for sqlite3_changes, so a repeated
  // removal also answers null.
  return run_on_existing_row(db, kRemoveLogoSql, {}, kBusinessMissing);
}

}  // namespace bw
