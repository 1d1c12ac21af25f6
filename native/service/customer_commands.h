// Saved customers, the catalogue and its products.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "service/db_state.h"
#include "service/records.h"

namespace bw {

inline constexpr std::string_view kNameRequired = "name required";
// The answers of an update of a row that is not stored.
inline constexpr std::string_view kCustomerMissing = "Customer no longer exists";
inline constexpr std::string_view kCatalogItemMissing = "Catalog item no longer exists";

// Sorted by name (bytes); the list commands answer "[]" when empty.
Result<std::string> list_customers(DbState& db);
// A blank name answers kNameRequired without taking the lock; an update of
// an unknown id answers kCustomerMissing.
Result<std::string> save_customer(DbState& db, const CustomerInput& customer);
Result<std::string> delete_customer(DbState& db, int64_t id);

Result<std::string> list_catalog(DbState& db);
// As save_customer; an update of an unknown id answers kCatalogItemMissing.
Result<std::string> save_catalog_item(DbState& db, const CatalogInput& item);
Result<std::string> delete_catalog_item(DbState& db, int64_t id);
// The catalogue without its unnamed items.
Result<std::string> get_products(DbState& db);

}  // namespace bw
