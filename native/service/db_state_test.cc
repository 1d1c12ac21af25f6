/*
 * Unit tests for lock_db's poisoning and for today(), each on its own in-memory SQLite connection.
 */
#include "service/db_state.h"

#include <gtest/gtest.h>

#include <ctime>
#include <stdexcept>

namespace bw {
namespace {

sqlite3* memory_db() {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  return db;
}

TEST(LockDb, OnlyAnEscapingExceptionPoisons) {
  DbState db(memory_db());
  // A body that returns an Error leaves the lock usable; only an exception that escapes the body
  // poisons it.
  auto failed = lock_db(db, [](sqlite3*) -> Result<int> { return Error{"plain failure"}; });
  EXPECT_EQ(failed.error_text(), "plain failure");
  EXPECT_FALSE(db.poisoned());

  EXPECT_THROW((void)lock_db(db, [](sqlite3*) -> Result<int> { throw std::logic_error("x"); }),
               std::logic_error);
  EXPECT_TRUE(db.poisoned());
  bool ran = false;
  // Once the lock is poisoned, the body is never run and every call answers kPoisonedLock.
  auto after = lock_db(db, [&](sqlite3*) -> Result<int> {
    ran = true;
    return 1;
  });
  EXPECT_FALSE(ran);
  EXPECT_EQ(after.error_text(), "poisoned lock: another task failed inside");
  EXPECT_EQ(kPoisonedLock.size(), 41u);
}

TEST(Today, IsTheLocalDate) {
  // At UTC+14 the local date runs ahead of UTC for ten hours a day.
  setenv("TZ", "Etc/GMT-14", 1);
  // tzset makes both localtime_r and SQLite's local-time conversion use the new TZ.
  tzset();
  sqlite3* db = memory_db();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char expected[16];
  std::strftime(expected, sizeof expected, "%Y-%m-%d", &local);
  EXPECT_EQ(today(db), expected);
  sqlite3_close(db);
  unsetenv("TZ");
  tzset();
}

TEST(Today, IsEmptyWhenTheQueryFails) {
  sqlite3* db = memory_db();
  // Denying every action makes preparing the query fail, so today falls back to "".
  sqlite3_set_authorizer(
      db, [](void*, int, const char*, const char*, const char*, const char*) { return SQLITE_DENY; },
      nullptr);
  EXPECT_EQ(today(db), "");
  sqlite3_close(db);
}

}  // namespace
}  // namespace bw
