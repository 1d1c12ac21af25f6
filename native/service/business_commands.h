// The business profile (row 1 of `business`) and its logo.
#pragma once

#include <string>

#include "base/result.h"
#include "service/db_state.h"
#include "service/records.h"

namespace bw {

Result<std::string> get_business(DbState& db);
// Blank currency and prefix become "USD" and "INV-"; the logo stays.
Result<std::string> save_business(DbState& db, const BusinessInput& business);
Result<std::string> save_logo(DbState& db, const std::string& logo);
Result<std::string> remove_logo(DbState& db);

}  // namespace bw
