// The service tests' fixture: a database in a fresh temporary folder,
// stand-ins for the platform facilities, and calls through the dispatcher.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/app_handle.h"
#include "service/database.h"
#include "service/service.h"
#include "testing/temp_dir.h"

namespace bw::testing {

class RecordingDialog : public SaveDialog {
 public:
  std::optional<std::string> answer;  // nullopt: the user cancels
  std::vector<SaveDialogOptions> shown;
  std::function<void()> while_open;  // runs while the dialog is shown
  std::optional<std::string> choose(const SaveDialogOptions& options) override {
    shown.push_back(options);
    if (while_open) while_open();
    return answer;
  }
};

class RecordingOpener : public UrlOpener {
 public:
  std::optional<std::string> failure;  // what the system answers
  std::vector<std::string> opened;
  Status open(const std::string& url) override {
    opened.push_back(url);
    if (failure) return Error{*failure};
    return {};
  }
};

struct Answer {
  bool handled = false;
  bool ok = false;
  std::string json;
  bool operator==(const Answer&) const = default;
};

inline void PrintTo(const Answer& a, std::ostream* os) {
  *os << (a.handled ? (a.ok ? "ok " : "err ") : "unhandled ") << a.json;
}

// A fresh folder with invoices.db opened as at start-up; `sql` and `call`
// reach the same database.
class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir("bw-service");
    auto db = open_database(db_path());
    ASSERT_TRUE(db.ok()) << db.error_text();
    db_ = db->get();
    state_.manage(std::move(*db));
    ASSERT_EQ(sqlite3_open(db_path().c_str(), &peek_), SQLITE_OK);
  }

  void TearDown() override {
    sqlite3_close(peek_);
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path db_path() const { return dir_ / "invoices.db"; }

  Answer call(std::string_view command, std::string_view args = "{}") {
    Answer answer;
    InvokeCall invoke{command, args, false, app_, [&](bool ok, std::string json) {
                        answer.ok = ok;
                        answer.json = std::move(json);
                      }};
    answer.handled = invoke_handler(invoke);
    return answer;
  }

  static Answer ok(std::string json) { return {true, true, std::move(json)}; }
  static Answer err(std::string json) { return {true, false, std::move(json)}; }

  // Runs SQL on a second connection to the same file, as another program would.
  void sql(const std::string& statements) {
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(peek_, statements.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << message;
  }

  // The first column of the first row, as text ("NULL" for NULL).
  std::string query(const std::string& select) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(peek_, select.c_str(), -1, &stmt, nullptr), SQLITE_OK);
    std::string out = "<no row>";
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      out = text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
    }
    sqlite3_finalize(stmt);
    return out;
  }

  std::filesystem::path dir_;
  DbState* db_ = nullptr;
  sqlite3* peek_ = nullptr;
  StateRegistry state_;
  RecordingDialog dialog_;
  RecordingOpener opener_;
  AppHandle app_{"com.brindlewick.invoice", state_, dialog_, opener_};
};

}  // namespace bw::testing
