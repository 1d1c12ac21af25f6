// Saved customers, the catalogue and its products.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "service/db_state.h"
#include "service/records.h"

namespace bw {

inline constexpr std::string_view kNameRequired = "name required";

// Sorted by name (bytes); the list commands answer "[]" when empty.
Result<std::string> list_customers(DbState& db);
// A blank name answers kNameRequired without taking the lock.
Result<std::string> save_customer(DbState& db, const CustomerInput& customer);
Result<std::string> delete_customer(DbState& db, int64_t id);

Result<std::string> list_catalog(DbState& db);
Result<std::string> save_catalog_item(DbState& db, const CatalogInput& item);
Result<std::string> delete_catalog_item(DbState& db, int64_t id);
// The catalogue without its unnamed items.
Result<std::string> get_products(DbState& db);

}  // namespace bw
