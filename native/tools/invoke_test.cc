// Runs the built invoke tool on scripted input and checks its lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/temp_dir.h"

namespace {

// Exit code of the tool plus the full text it wrote to standard output and standard error.
struct ToolRun {
  int status;
  std::string out, err;
};

// Each test gets its own temporary folder, removed in TearDown, which holds the input, output and
// error files and the database.
class InvokeTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = bw::testing::make_temp_dir("bw-invoke");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes the input to a file and runs the tool through the shell with all three streams
  // redirected into the folder; each call overwrites the previous run's files.
  ToolRun run(const std::string& options, const std::string& input) {
    std::ofstream(dir_ / "in", std::ios::binary) << input;
    std::string command = std::string(INVOKE_PATH) + " " + options + " <" + (dir_ / "in").string() +
                          " >" + (dir_ / "out").string() + " 2>" + (dir_ / "err").string();
    int status = std::system(command.c_str());
    return {WEXITSTATUS(status), bw::testing::read_file(dir_ / "out"), bw::testing::read_file(dir_ / "err")};
  }

  // Gives the same path on every call, so several runs within one test share one database file.
  std::string db() const { return "--db " + (dir_ / "t.db").string(); }

  std::filesystem::path dir_;
};

// A line of only spaces gets "{}" as arguments, an empty line becomes an empty command ("Command
// not found" has two spaces), and quotes in the name come back escaped.
TEST_F(InvokeTool, OneAnswerLinePerCallOnOneDatabase) {
  ToolRun r = run(db(),
              "list_invoices\n"
              "save_catalog_item {\"item\":{\"name\":\"W\",\"price\":2.5}}\n"
              "list_catalog {}\n"
              "get_invoice {}\n"
              "nope {\"x\":1}\n"
              "list_catalog   \n"
              "\n"
              "Say\"hi\"\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "ok []\n"
            "ok null\n"
            "ok [{\"id\":1,\"name\":\"W\",\"price\":2.5}]\n"
            "err \"invalid args `id` for command `get_invoice`: command get_invoice missing "
            "required key id\"\n"
            "err \"Command nope not found\"\n"
            "ok [{\"id\":1,\"name\":\"W\",\"price\":2.5}]\n"
            "err \"Command  not found\"\n"
            "err \"Command Say\\\"hi\\\" not found\"\n");
  // The database stays for the next run.
  EXPECT_EQ(run(db(), "get_products\n").out, "ok [{\"name\":\"W\",\"price\":2.5}]\n");
}

// With no --save-as the dialog cancels and export answers null; with it, export answers the chosen
// path and writes the file, and open_url prints the link to standard error.
TEST_F(InvokeTool, SaveDialogAndUrlOpenerStandIns) {
  std::string file = (dir_ / "x.csv").string();
  ToolRun cancelled = run(db(), "export_csv\n");
  EXPECT_EQ(cancelled.out, "ok null\n");
  ToolRun saved = run(db() + " --save-as " + file, "export_csv\nopen_url {\"url\":\"mailto:a@b\"}\n");
  EXPECT_EQ(saved.out, "ok \"" + file + "\"\nok null\n");
  EXPECT_EQ(saved.err, "mailto:a@b\n");
  EXPECT_EQ(bw::testing::read_file(file).substr(0, 9), "Invoice #");
}

// Usage errors exit with 2; a 200-byte file of 'z' fails to open, giving exit 1 with no answer
// lines.
TEST_F(InvokeTool, BadOptionsAndUnopenableDatabasesFail) {
  EXPECT_EQ(run("", "").status, 2);
  EXPECT_EQ(run("--db", "").status, 2);
  EXPECT_EQ(run(db() + " --bogus x", "").status, 2);
  std::ofstream(dir_ / "bad.db") << std::string(200, 'z');
  ToolRun bad = run("--db " + (dir_ / "bad.db").string(), "list_invoices\n");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "invoke: file is not a database\n");
}

}  // namespace
