/*
 * Implements the customer and catalogue commands over the shared connection. The list commands
 * turn one ordered SELECT into a JSON array through list_rows. Saves insert when the id is below 1
 * and update otherwise, and deletes answer null whether or not a row matched. Blank names are
 * refused before the database lock is taken.
 */
#include "service/customer_commands.h"

#include "base/json_writer.h"
#include "base/text.h"
#include "service/command_helpers.h"

namespace bw {
namespace {

// ORDER BY name uses SQLite's default byte-wise collation, so "Zed" sorts before "bob".
constexpr const char* kListCustomersSql =
    "SELECT id,name,email,phone,address,notes FROM customers ORDER BY name ASC";
constexpr const char* kInsertCustomerSql =
    "INSERT INTO customers (name,email,phone,address,notes) VALUES (?1,?2,?3,?4,?5)";
constexpr const char* kUpdateCustomerSql =
    "UPDATE customers SET name=?1,email=?2,phone=?3,address=?4,notes=?5,"
    "updated_at=datetime('now') WHERE id=?6";
constexpr const char* kDeleteCustomerSql = "DELETE FROM customers WHERE id=?1";
constexpr const char* kListCatalogSql = "SELECT id,name,price FROM catalog ORDER BY name ASC";
constexpr const char* kInsertItemSql = "INSERT INTO catalog (name, price) VALUES (?1, ?2)";
constexpr const char* kUpdateItemSql = "UPDATE catalog SET name=?1, price=?2 WHERE id=?3";
constexpr const char* kDeleteItemSql = "DELETE FROM catalog WHERE id=?1";
// name != '' also drops NULL names, because a comparison with NULL yields NULL and WHERE keeps
// only true rows.
constexpr const char* kProductsSql =
    "SELECT name, price FROM catalog WHERE name != '' ORDER BY name ASC";

}  // namespace

Result<std::string> list_customers(DbState& db) {
  return list_rows<Customer>(db, kListCustomersSql);
}

Result<std::string> save_customer(DbState& db, const CustomerInput& c) {
  if (is_blank(c.name)) return Error{std::string(kNameRequired)};
  return lock_db(db, [&c](sqlite3* conn) -> Result<std::string> {
    // An id of 0 or below, negative ones included, means a new row whose id comes from
    // AUTOINCREMENT.
    bool insert = c.id < 1;
    Status saved =
        insert ? execute(conn, kInsertCustomerSql, {c.name, c.email, c.phone, c.address, c.notes})
               : execute(conn, kUpdateCustomerSql,
                         {c.name, c.email, c.phone, c.address, c.notes, c.id});
    if (!saved) return saved.error();
    // Only an update can miss its row; require_changed_row turns zero changed rows into
    // kCustomerMissing.
    if (Status s = insert ? Status() : require_changed_row(conn, kCustomerMissing); !s) {
      return s.error();
    }
    // The rowid is read while the lock is still held, so no other command's insert on this
    // connection can come between.
    return json_integer(insert ? sqlite3_last_insert_rowid(conn) : c.id);
  });
}

Result<std::string> delete_customer(DbState& db, int64_t id) {
  return run_answering_null(db, kDeleteCustomerSql, {id});
}

Result<std::string> list_catalog(DbState& db) {
  return list_rows<CatalogItem>(db, kListCatalogSql);
}

Result<std::string> save_catalog_item(DbState& db, const CatalogInput& item) {
  if (is_blank(item.name)) return Error{std::string(kNameRequired)};
  // Unlike a customer save, a catalogue save answers null in both cases and gives back no new id.
  if (item.id < 1) return run_answering_null(db, kInsertItemSql, {item.name, item.price});
  return run_on_existing_row(db, kUpdateItemSql, {item.name, item.price, item.id},
                             kCatalogItemMissing);
}

Result<std::string> delete_catalog_item(DbState& db, int64_t id) {
  return run_answering_null(db, kDeleteItemSql, {id});
}

Result<std::string> get_products(DbState& db) {
  return list_rows<Product>(db, kProductsSql);
}

}  // namespace bw
