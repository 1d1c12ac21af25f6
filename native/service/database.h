// Opening or creating the invoice database file.
#pragma once

#include <filesystem>
#include <memory>

#include "base/result.h"
#include "service/db_state.h"

namespace bw {

// Opens or creates the database at `path` (read-write, 5 s busy timeout),
// creates the four tables when missing and the business row 1 when
// missing. On failure the connection is closed again and the error is
// SQLite's message.
Result<std::unique_ptr<DbState>> open_database(const std::filesystem::path& path);

}  // namespace bw
