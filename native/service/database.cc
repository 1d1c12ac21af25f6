/*
 * Opens the SQLite file, brings its schema up to date and registers the resulting DbState with the
 * host. setup_database finds the per-user data folder and creates it private to its owner. It then
 * hands the invoices.db path to manage_database, which opens it through open_database and refuses
 * a second registration. open_database holds the raw connection in ConnectionGuard until every
 * step succeeds, so each early return closes it.
 */
#include "service/database.h"

#include <system_error>

#include "core/app_handle.h"
#include "service/service.h"
#include "service/sql.h"
#include "service/system.h"

namespace bw {
namespace {

// NOMUTEX drops SQLite's own per-connection locking, leaving DbState's mutex to serialise use;
// EXRESCODE makes failures report extended result codes.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                           SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX |
                           SQLITE_OPEN_EXRESCODE;
constexpr int kBusyTimeoutMs = 5000;

// CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so an older table that lacks a
// column fails only when a later statement names it. AUTOINCREMENT keeps the ids of deleted rows
// from being given out again.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS invoices (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  invoice_number TEXT,
  customer_name TEXT,
  customer_email TEXT,
  customer_phone TEXT,
  customer_address TEXT,
  invoice_date TEXT,
  due_date TEXT,
  items TEXT,
  subtotal REAL,
  tax REAL,
  total REAL,
  notes TEXT,
  warranty_serial TEXT,
  warranty_start TEXT,
  warranty_end TEXT,
  status TEXT DEFAULT 'draft',
  currency TEXT DEFAULT 'USD',
  paid_date TEXT,
  payment_terms TEXT,
  discount_type TEXT DEFAULT 'percent',
  discount_value REAL DEFAULT 0,
  payment_link TEXT,
  recurring INTEGER DEFAULT 0,
  recurring_frequency TEXT,
  created_at TEXT DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS business (
  id INTEGER PRIMARY KEY,
  name TEXT,
  email TEXT,
  phone TEXT,
  address TEXT,
  logo TEXT,
  currency TEXT DEFAULT 'USD',
  invoice_prefix TEXT DEFAULT 'INV-'
);
CREATE TABLE IF NOT EXISTS customers (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT,
  email TEXT,
  phone TEXT,
  address TEXT,
  notes TEXT,
  created_at TEXT DEFAULT (datetime('now')),
  updated_at TEXT DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS catalog (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT,
  price REAL DEFAULT 0,
  created_at TEXT DEFAULT (datetime('now'))
);
)sql";

// OR IGNORE keeps a business row 1 that already exists, so the user's edits survive each start.
constexpr const char* kDefaultBusiness =
    "INSERT OR IGNORE INTO business "
    "(id,name,email,phone,address,currency,invoice_prefix) "
    "VALUES (1,'My Business','','','','USD','INV-')";

// Closes the connection unless released.
struct ConnectionGuard {
  sqlite3* db;
  // sqlite3_close_v2 on a null pointer is a no-op, so a released guard closes nothing.
  ~ConnectionGuard() { sqlite3_close_v2(db); }
  sqlite3* release() { return std::exchange(db, nullptr); }
};

}  // namespace

Result<std::unique_ptr<DbState>> open_database(const std::filesystem::path& path) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, kOpenFlags, nullptr);
  ConnectionGuard guard{raw};
  if (rc != SQLITE_OK) {
    // A null handle means SQLite could not allocate one, so only the generic text for the code is
    // available.
    return Error{raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)};
  }
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  // sqlite3_exec runs the statements in order and stops at the first error.
  if (sqlite3_exec(raw, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return Error{sqlite3_errmsg(raw)};
  }
  if (Status s = execute(raw, kDefaultBusiness); !s) return s.error();
  return std::make_unique<DbState>(guard.release());
}

Status setup_database(AppHandle& app) {
  auto root = user_data_root();
  if (!root) return Error{"unable to resolve the per-user data folder"};
  std::filesystem::path folder = *root / app.identifier;
  // Parents are shared folders and get the usual mode; the books are
  // readable by their owner alone.
  std::error_code ec;
  std::filesystem::create_directories(folder.parent_path(), ec);
  if (ec) return Error{ec.message()};
  if (Status made = make_private_folder(folder); !made) return made;
  return manage_database(folder / "invoices.db", app.state);
}

Status manage_database(const std::filesystem::path& path, StateRegistry& state) {
  auto db = open_database(path);
  if (!db) return db.error();
  // The registry takes one DbState; a second one is answered as an error.
  if (!state.manage(std::move(*db))) return Error{"database state already registered"};
  return {};
}

}  // namespace bw
