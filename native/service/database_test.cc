/*
 * Tests start-up and schema behaviour. SetupTest points XDG_DATA_HOME at a fresh temporary folder
 * and runs setup_database with a new state registry on each call, recording whether a DbState got
 * registered. It then inspects the created file through its own SQLite connection. DatabaseTest
 * uses the service fixture to check id reuse, column defaults and the busy timeout.
 */
#include "service/database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include "testing/service_fixture.h"

namespace bw::testing {
namespace {

// A temporary XDG data folder for setup_database.
class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = make_temp_dir("bw-setup");
    // This replaces the process's XDG_DATA_HOME for the test, and TearDown unsets it again.
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(root_);
  }

  std::optional<std::string> setup() {
    // A fresh registry per call means a second setup in one test never meets an already registered
    // DbState.
    StateRegistry state;
    AppHandle app{"com.brindlewick.invoice", state, dialog_, opener_};
    Status result = setup_database(app);
    registered_ = state.try_get<DbState>() != nullptr;
    if (!result) return result.error_text();
    return std::nullopt;
  }

  std::filesystem::path db_file() const {
    return root_ / "data" / "com.brindlewick.invoice" / "invoices.db";
  }

  std::filesystem::path root_;
  RecordingDialog dialog_;
  RecordingOpener opener_;
  bool registered_ = false;
};

// Joins the first column of every row with "|" over a connection of its own, independent of the
// registered one.
std::string query_file(const std::filesystem::path& path, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  std::string out;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    if (!out.empty()) out += "|";
    out += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return out;
}

TEST_F(SetupTest, FirstStartCreatesFolderTablesAndBusinessRow) {
  EXPECT_EQ(setup(), std::nullopt);
  EXPECT_TRUE(registered_);
  ASSERT_TRUE(std::filesystem::exists(db_file()));
  // sqlite_master lists tables in creation order by rowid; sqlite_sequence is left out because
  // AUTOINCREMENT creates it.
  EXPECT_EQ(query_file(db_file(), "SELECT name FROM sqlite_master WHERE type='table' "
                                  "AND name!='sqlite_sequence' ORDER BY rowid"),
            "invoices|business|customers|catalog");
  EXPECT_EQ(query_file(db_file(), "SELECT count(*) FROM business"), "1");
  EXPECT_EQ(query_file(db_file(),
                       "SELECT id||','||name||','||email||','||phone||','||address||','||"
                       "quote(logo)||','||currency||','||invoice_prefix FROM business"),
            "1,My Business,,,,NULL,USD,INV-");
}

TEST_F(SetupTest, SecondStartKeepsTheUsersBusinessRow) {
  ASSERT_EQ(setup(), std::nullopt);
  sqlite3* db = nullptr;
  sqlite3_open(db_file().c_str(), &db);
  // These edits go through a separate connection, and the next setup must keep them.
  sqlite3_exec(db, "UPDATE business SET name='Mine', currency='EUR'", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  ASSERT_EQ(setup(), std::nullopt);
  EXPECT_EQ(query_file(db_file(), "SELECT name||','||currency FROM business"), "Mine,EUR");
}

TEST_F(SetupTest, TheDataFolderIsTheOwnersAlone) {
  // With umask 022, a folder made with the usual mode ends up 0755, which the shared parent is
  // expected to have.
  mode_t saved = umask(022);
  auto mode = [](const std::filesystem::path& p) {
    struct stat st {};
    EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  };
  EXPECT_EQ(setup(), std::nullopt);
  EXPECT_EQ(mode(db_file().parent_path()), 0700u);
  EXPECT_EQ(mode(root_ / "data"), 0755u);  // a shared parent gets the usual mode
  // A mode the user set on the existing folder is kept on the next start.
  chmod(db_file().parent_path().c_str(), 0750);
  EXPECT_EQ(setup(), std::nullopt);
  EXPECT_EQ(mode(db_file().parent_path()), 0750u);  // the user's own choice stays
  umask(saved);
}

TEST_F(SetupTest, AFileThatIsNotADatabaseFailsAndStaysUnchanged) {
  std::filesystem::create_directories(db_file().parent_path());
  const std::string bytes(std::string(4096, 'x') + "not a database\n");
  std::ofstream(db_file(), std::ios::binary) << bytes;
  EXPECT_EQ(setup(), "file is not a database");
  EXPECT_FALSE(registered_);
  EXPECT_EQ(read_file(db_file()), bytes);
  // The failed start writes nothing: the bytes are unchanged and no rollback journal is left
  // beside the file.
  EXPECT_FALSE(std::filesystem::exists(db_file().string() + "-journal"));
}

TEST_F(SetupTest, FolderProblemsFailStartUp) {
  // A plain file where the data folder belongs makes folder creation fail; the text is the
  // system's, so only a non-empty error is checked.
  std::ofstream(root_ / "data") << "a file where the folder should be";
  auto failure = setup();
  ASSERT_TRUE(failure.has_value());
  EXPECT_FALSE(failure->empty());
  EXPECT_FALSE(registered_);

  // A relative XDG_DATA_HOME together with no HOME leaves no usable data root.
  setenv("XDG_DATA_HOME", "relative", 1);
  const char* home = std::getenv("HOME");
  std::string saved = home != nullptr ? home : "";
  unsetenv("HOME");
  EXPECT_EQ(setup(), "unable to resolve the per-user data folder");
  if (home != nullptr) setenv("HOME", saved.c_str(), 1);
}

TEST_F(SetupTest, ABusinessTableWithoutTheNamedColumnsFailsStartUp) {
  std::filesystem::create_directories(db_file().parent_path());
  sqlite3* db = nullptr;
  sqlite3_open(db_file().c_str(), &db);
  // IF NOT EXISTS keeps this narrower table, so the default-row insert fails, naming the first
  // missing column.
  sqlite3_exec(db, "CREATE TABLE business (id INTEGER PRIMARY KEY, name TEXT)", nullptr, nullptr,
               nullptr);
  sqlite3_close(db);
  EXPECT_EQ(setup(), "table business has no column named email");
  EXPECT_FALSE(registered_);
}

class DatabaseTest : public ServiceTest {};

TEST_F(DatabaseTest, IdsAreNeverReused) {
  struct Case {
    const char* save;
    const char* args;
    const char* table;
  } cases[] = {
      {"save_invoice", R"({"invoice":{}})", "invoices"},
      {"save_customer", R"({"customer":{"name":"A"}})", "customers"},
      {"save_catalog_item", R"({"item":{"name":"A"}})", "catalog"},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(call(c.save, c.args).ok);
    // This deletes the highest id; a plain rowid would give the next insert 3 again, while
    // AUTOINCREMENT gives 4.
    sql(std::string("DELETE FROM ") + c.table + " WHERE id=3");
    ASSERT_TRUE(call(c.save, c.args).ok);
    EXPECT_EQ(query(std::string("SELECT max(id) FROM ") + c.table), "4") << c.table;
  }
}

TEST_F(DatabaseTest, TableDefaultsFillOmittedColumns) {
  sql("INSERT INTO invoices (invoice_number) VALUES ('X'); INSERT INTO customers (name) "
      "VALUES ('C'); INSERT INTO catalog (name) VALUES ('P')");
  // discount_value prints as "0.0" and recurring as "0", so the string ends in "0.00".
  EXPECT_EQ(query("SELECT status||currency||discount_type||discount_value||recurring FROM invoices"),
            "draftUSDpercent0.00");
  // Both timestamps come from datetime('now') within the same statement, so they are equal.
  EXPECT_EQ(query("SELECT (created_at = updated_at AND created_at LIKE '____-__-__ __:__:__') "
                  "FROM customers"),
            "1");
  EXPECT_EQ(query("SELECT price FROM catalog"), "0.0");
}

TEST_F(DatabaseTest, AWriteLockHeldElsewhereFailsAfterTheBusyTimeout) {
  // A transaction opened through the fixture's sql helper holds the write lock while the command
  // runs.
  sql("BEGIN IMMEDIATE");
  auto start = std::chrono::steady_clock::now();
  Answer answer = call("save_catalog_item", R"({"item":{"name":"A"}})");
  auto waited = std::chrono::steady_clock::now() - start;
  sql("ROLLBACK");
  EXPECT_EQ(answer, err(R"("database is locked")"));
  // The busy timeout is 5000 ms, and four seconds is the lower bound checked.
  EXPECT_GE(waited, std::chrono::seconds(4));
  // After the rollback, the same save goes through.
  EXPECT_EQ(call("save_catalog_item", R"({"item":{"name":"A"}})"), ok("null"));
}

}  // namespace
}  // namespace bw::testing
