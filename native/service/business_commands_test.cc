/*
 * Runs the business commands through the fixture's call, comparing answers as JSON and the stored
 * row through direct SQL. The first test shows the profile a fresh database holds.
 */
#include "service/business_commands.h"

#include <gtest/gtest.h>

#include "testing/service_fixture.h"

namespace bw::testing {
namespace {

class BusinessTest : public ServiceTest {};

TEST_F(BusinessTest, FirstStartProfile) {
  EXPECT_EQ(call("get_business"),
            ok(R"({"name":"My Business","email":"","phone":"","address":"","logo":"",)"
               R"("currency":"USD","invoice_prefix":"INV-"})"));
}

TEST_F(BusinessTest, SaveFillsOnlyBlankCurrencyAndPrefix) {
  struct Case {
    const char* business;
    const char* stored;  // name|currency|invoice_prefix
  } cases[] = {
      {R"({"name":"B","currency":"  ","invoice_prefix":" \t"})", "B|USD|INV-"},
      {R"({"name":"  ","currency":"EUR","invoice_prefix":"INV- "})", "  |EUR|INV- "},
      {R"({"name":"B"})", "B|USD|INV-"},
      {R"({"name":"B","currency":" gbp ","invoice_prefix":""})", "B| gbp |INV-"},
      {R"(["N","e","p","a","CHF","X/"])", "N|CHF|X/"},
  };
  // Only whitespace counts as blank: "  " and " \t" take the defaults, while a blank name stays as
  // given. The array form fills the fields by position: name, email, phone, address, currency,
  // prefix.
  for (const Case& c : cases) {
    ASSERT_EQ(call("save_business", std::string(R"({"business":)") + c.business + "}"),
              ok("null"));
    EXPECT_EQ(query("SELECT name||'|'||currency||'|'||invoice_prefix FROM business"), c.stored)
        << c.business;
  }
}

TEST_F(BusinessTest, LogoIsKeptByProfileSavesAndStoredWhole) {
  // A 3 MiB data URL checks that the logo is stored and read back without truncation.
  std::string logo = "data:image/png;base64," + std::string(3 * 1024 * 1024, 'A');
  ASSERT_EQ(call("save_logo", R"({"logo":")" + logo + R"("})"), ok("null"));
  // The save sends a null logo, yet the stored logo survives because the profile update leaves
  // that column alone.
  ASSERT_EQ(call("save_business", R"({"business":{"name":"B","logo":null}})"), ok("null"));
  Answer answer = call("get_business");
  ASSERT_TRUE(answer.ok);
  EXPECT_NE(answer.json.find(R"("logo":")" + logo + R"(")"), std::string::npos);

  EXPECT_EQ(call("remove_logo"), ok("null"));
  EXPECT_EQ(query("SELECT quote(logo) FROM business"), "NULL");
  // A second removal, when the logo is already NULL, still matches row 1 and so answers null, not
  // the missing-row error.
  EXPECT_EQ(call("remove_logo"), ok("null"));
  EXPECT_NE(call("get_business").json.find(R"("logo":"")"), std::string::npos);
}

TEST_F(BusinessTest, StoredEmptyTextsStayEmptyAndNullsTakeDefaults) {
  // A NULL currency or prefix reads as its default, while an empty stored text and a NULL name
  // read as empty.
  sql("UPDATE business SET currency='', invoice_prefix=NULL, name=NULL");
  EXPECT_EQ(call("get_business"),
            ok(R"({"name":"","email":"","phone":"","address":"","logo":"",)"
               R"("currency":"","invoice_prefix":"INV-"})"));
  sql("UPDATE business SET currency=NULL, invoice_prefix=''");
  EXPECT_EQ(call("get_business"),
            ok(R"({"name":"","email":"","phone":"","address":"","logo":"",)"
               R"("currency":"USD","invoice_prefix":""})"));
  // A blob where text is expected fails the whole read, and the message names the column's index,
  // 4, and its name.
  sql("UPDATE business SET logo=x'00'");
  EXPECT_EQ(call("get_business"), err(R"("Invalid column type Blob at index: 4, name: logo")"));
}

// Without row 1 the read fails with "Query returned no rows", while every write answers
// kBusinessMissing and inserts nothing.
TEST_F(BusinessTest, WithoutRowOneEveryCommandFailsAndNothingIsStored) {
  sql("DELETE FROM business");
  struct Case {
    const char* command;
    const char* args;
    const char* error;
  } cases[] = {
      {"get_business", "{}", R"("Query returned no rows")"},
      {"save_business", R"({"business":{"name":"B"}})", R"("Business profile no longer exists")"},
      {"save_logo", R"({"logo":"x"})", R"("Business profile no longer exists")"},
      {"remove_logo", "{}", R"("Business profile no longer exists")"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.command, c.args), err(c.error)) << c.command;
  EXPECT_EQ(query("SELECT count(*) FROM business"), "0");
}

TEST_F(BusinessTest, StatementErrorsAreSqlitesMessage) {
  // Dropping the column makes both statements fail in preparation with SQLite's own message, so
  // save_logo fails before any row check.
  sql("ALTER TABLE business DROP COLUMN logo");
  EXPECT_EQ(call("save_logo", R"({"logo":"x"})"), err(R"("no such column: logo")"));
  EXPECT_EQ(call("get_business"), err(R"("no such column: logo")"));
}

}  // namespace
}  // namespace bw::testing
