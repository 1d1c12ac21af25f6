// The business profile (row 1 of `business`) and its logo.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "service/db_state.h"
#include "service/records.h"

namespace bw {

// The answer of the three writing commands when row 1 is missing.
inline constexpr std::string_view kBusinessMissing = "Business profile no longer exists";

Result<std::string> get_business(DbState& db);
// Blank currency and prefix become "USD" and "INV-"; the logo stays.
Result<std::string> save_business(DbState& db, const BusinessInput& business);
Result<std::string> save_logo(DbState& db, const std::string& logo);
Result<std::string> remove_logo(DbState& db);

}  // namespace bw
