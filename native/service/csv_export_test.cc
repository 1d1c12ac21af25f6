/*
 * Tests the CSV export command end to end through the service fixture. Each case seeds the
 * invoices table with SQL, points the recording save dialog at a file in the test folder, calls
 * export_csv and compares the bytes written. Together the cases pin the header, cell quoting and
 * number formatting, and the row order. They also show that rows are read before the dialog opens
 * and that the database lock is not held while it is open. Finally, the target is replaced whole,
 * keeping its mode and links, or left untouched when the write fails.
 */
#include "service/csv_export.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>

#include "base/json_writer.h"
#include "testing/service_fixture.h"

namespace bw::testing {
namespace {

class CsvTest : public ServiceTest {
 protected:
  // The fixture's own folder otherwise holds only invoices.db, and the folder-count checks below
  // rely on that.
  std::string target() const { return (dir_ / "out.csv").string(); }

  // Exports to out.csv and answers the file's bytes.
  std::string exported() {
    // The dialog hands this path back as the user's choice, and the command answers it as a JSON
    // string.
    dialog_.answer = target();
    Answer answer = call("export_csv");
    EXPECT_EQ(answer, ok(json_string(target())));
    return read_file(target());
  }
};

const std::string kHeader =
    "Invoice #,Date,Due Date,Status,Customer,Email,Phone,Currency,Subtotal,Discount,Tax %,"
    "Total,Paid Date,Notes\r\n";

TEST_F(CsvTest, NoInvoicesGiveTheHeaderAlone) {
  // Fourteen columns make 108 bytes with the closing CR LF, and kCsvHeader must equal the literal
  // byte for byte.
  EXPECT_EQ(kHeader.size(), 108u);
  EXPECT_EQ(exported(), kHeader);
  EXPECT_EQ(kCsvHeader, kHeader);
  ASSERT_EQ(dialog_.shown.size(), 1u);
  EXPECT_EQ(dialog_.shown[0].filter_name, "CSV");
  EXPECT_EQ(dialog_.shown[0].extension, "csv");
  // The proposed name carries the local date as SQLite computes it, so the check uses the same
  // query rather than the C clock.
  EXPECT_EQ(dialog_.shown[0].proposed_name,
            "invoices_" + query("SELECT date('now','localtime')") + ".csv");
}

TEST_F(CsvTest, CellsQuotingAndNumbers) {
  struct Case {
    const char* values;  // invoice_number, customer_name, notes, status, subtotal, total
    const char* line;
  } cases[] = {
      {"'A','Smith, John','say \"hi\"','sent',1500.0,1234.5",
       "A,,,sent,\"Smith, John\",,,USD,1500,0,,1234.5,,\"say \"\"hi\"\"\"\r\n"},
      {"'B',' lead','a;b',NULL,0.1+0.2,NULL", "B,,,, lead,,,USD,0.30000000000000004,0,,,,a;b\r\n"},
      {"'C','x','line\r\nbreak','paid',2.5e-7,1e21",
       "C,,,paid,x,,,USD,0.00000025,0,,1000000000000000000000,,\"line\r\nbreak\"\r\n"},
      {"'D','\tt','cr\ronly','draft',-7,'n/a'", "D,,,draft,\tt,,,USD,-7,0,,,,\"cr\ronly\"\r\n"},
      {"x'45',CAST(x'ff' AS TEXT),'',x'01',x'02',7.25", ",,,,,,,USD,,0,,7.25,,\r\n"},
  };
  // Each case clears the table, so the export holds the header and exactly one row: 1500.0 prints
  // as 1500, 0.1+0.2 keeps every digit as 0.30000000000000004, 1e21 is written out with no
  // exponent, a text total such as 'n/a' or a value stored as a blob leaves its cell empty, and
  // unset columns show their table defaults USD and 0.
  for (const Case& c : cases) {
    sql("DELETE FROM invoices");
    sql(std::string("INSERT INTO invoices (invoice_number,customer_name,notes,status,subtotal,"
                    "total) VALUES (") + c.values + ")");
    EXPECT_EQ(exported(), kHeader + c.line) << c.values;
  }
}

TEST_F(CsvTest, EveryColumnInFileOrderNewestFirst) {
  // A full row in schema column order; only 14 of its 26 values reach the file, in header order,
  // with the tax column under "Tax %".
  sql("INSERT INTO invoices VALUES (5,'N5','Cu','e@x','555','addr','2024-01-02','2024-02-01',"
      "'[]',10,7.25,10.725,'note','s','w1','w2','paid','EUR','2024-01-03','net_30','flat',1.5,"
      "'https://p',1,'weekly','2024-01-01 00:00:00')");
  sql("INSERT INTO invoices (id,invoice_number,currency,discount_value) VALUES (9,'N9',NULL,NULL)");
  // The expected order 9, 5, 2 is descending id rather than insertion order, since id 2 is
  // inserted last.
  sql("INSERT INTO invoices (id,invoice_number) VALUES (2,'N2')");
  // id 9: a NULL currency and discount stay empty cells
  EXPECT_EQ(exported(), kHeader + "N9,,,draft,,,,,,,,,,\r\n" +
                            "N5,2024-01-02,2024-02-01,paid,Cu,e@x,555,EUR,10,1.5,7.25,10.725,"
                            "2024-01-03,note\r\n"
                            "N2,,,draft,,,,USD,,0,,,,\r\n");
}

TEST_F(CsvTest, CancelWritesNothingAndTheLockIsFreeMeanwhile) {
  sql("INSERT INTO invoices (invoice_number) VALUES ('A')");
  Answer during;
  // list_invoices runs while the dialog is open, and its success shows the export does not hold
  // the database lock across the dialog.
  dialog_.while_open = [&] { during = call("list_invoices"); };
  // dialog_.answer is left unset here; the export answers JSON null and creates no file.
  EXPECT_EQ(call("export_csv"), ok("null"));
  EXPECT_TRUE(during.ok);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                          std::filesystem::directory_iterator()),
            1);  // invoices.db alone
}

TEST_F(CsvTest, TheFileHoldsTheTableAsItWasBeforeTheDialog) {
  sql("INSERT INTO invoices (invoice_number) VALUES ('A')");
  // The row is deleted while the dialog is open, yet the file still lists it, so the rows were
  // read before the dialog was shown.
  dialog_.while_open = [&] { call("delete_invoice", R"({"id":1})"); };
  EXPECT_NE(exported().find("\r\nA,"), std::string::npos);
}

TEST_F(CsvTest, ReplacesAnExistingFileWholeKeepingItsMode) {
  // 500 bytes is longer than the 108-byte header, so any old bytes left past the new content would
  // show in the comparison.
  std::ofstream(target()) << std::string(500, 'o');
  chmod(target().c_str(), 0640);
  EXPECT_EQ(exported(), kHeader);
  struct stat st {};
  ASSERT_EQ(stat(target().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                          std::filesystem::directory_iterator()),
            2);  // no temporary file left
}

TEST_F(CsvTest, ALinkKeepsPointingAtTheReplacedFile) {
  std::ofstream(dir_ / "real.csv") << "old";
  std::filesystem::create_symlink(dir_ / "real.csv", target());
  // The export goes through a symbolic link: the link stays a link and the file it names receives
  // the new content.
  exported();
  EXPECT_TRUE(std::filesystem::is_symlink(target()));
  EXPECT_EQ(read_file(dir_ / "real.csv"), kHeader);
}

TEST_F(CsvTest, AFailedWriteLeavesTheOldFileIntact) {
  const std::string old = "old content\r\n";
  std::ofstream(target()) << old;
  sql("INSERT INTO invoices (notes) VALUES ('" + std::string(4096, 'n') + "')");
  // A file size limit makes the write itself fail, even for root.
  struct rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  struct rlimit small = saved;
  // 1024 bytes is below the header plus the 4096-byte notes cell, so the write fails partway
  // through.
  small.rlim_cur = 1024;
  // Passing RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; ignoring it makes the
  // write fail with EFBIG instead, whose message is the answer checked below.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  dialog_.answer = target();
  Answer answer = call("export_csv");
  // The limit and handler are restored right after the call, before any expectation can stop the
  // test.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(answer, err(R"("File too large")"));
  // The old content survives, and the folder still holds only the database and out.csv.
  EXPECT_EQ(read_file(target()), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                          std::filesystem::directory_iterator()),
            2);
}

TEST_F(CsvTest, AnUnwritableFolderIsTheSystemsError) {
  dialog_.answer = (dir_ / "missing" / "out.csv").string();
  // The answer is the system's own message for the missing folder.
  EXPECT_EQ(call("export_csv"), err(R"("No such file or directory")"));
}

TEST_F(CsvTest, AFailingRowQueryOpensNoDialog) {
  sql("DROP TABLE invoices");
  dialog_.answer = target();
  EXPECT_EQ(call("export_csv"), err(R"("no such table: invoices")"));
  // The failing row query answers before any dialog is shown, so nothing is recorded and no file
  // appears.
  EXPECT_TRUE(dialog_.shown.empty());
  EXPECT_FALSE(std::filesystem::exists(target()));
}

TEST(CsvEscape, QuotesOnlyCommaQuoteAndLineBreaks) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {"", ""}, {"plain", "plain"}, {" lead", " lead"}, {"a;b\t", "a;b\t"},
      {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"\"", "\"\"\"\""},
      {"a\nb", "\"a\nb\""}, {"a\rb", "\"a\rb\""},
  };
  // Only comma, double quote, LF and CR force quoting, and inner quotes are doubled, so a lone
  // quote becomes four quote characters; leading spaces, semicolons and tabs pass through
  // unchanged.
  for (const auto& c : cases) EXPECT_EQ(csv_escape(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace bw::testing
