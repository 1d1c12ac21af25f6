/*
 * Tests the dispatcher as the fixture's `call` and `invoke_handler` drive it. Only exact command
 * names are handled. Each argument failure is answered with a JSON string of the form "invalid
 * args `param` for command `cmd`: reason". Keys other than the named parameter are ignored.
 * Results come back as null, integers or arrays. A poisoned database lock stops the database
 * commands but not the checks made before the lock is taken.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "service/db_state.h"
#include "testing/service_fixture.h"

namespace bw::testing {
namespace {

// An empty subclass, so these tests run under their own suite name on the shared ServiceTest
// fixture.
class DispatcherTest : public ServiceTest {};

TEST_F(DispatcherTest, NamesOutsideTheTableAreLeftToTheHost) {
  // Names match only exactly. A different case, a trailing space or newline, the empty name, or
  // "db" (which is a parameter name, not a command) all fall through unhandled.
  for (std::string_view name : {"List_invoices", "list_invoices ", "", "LIST_INVOICES",
                                "get_invoice\n", "db"}) {
    Answer answer = call(name, R"({"id":1})");
    EXPECT_FALSE(answer.handled) << name;
    // An unhandled call answers nothing, so the JSON stays empty rather than carrying an error.
    EXPECT_TRUE(answer.json.empty()) << "answered " << name;
  }
}

TEST_F(DispatcherTest, ArgumentErrorTexts) {
  // Every reason below follows this prefix, which names the parameter and the command in
  // backticks.
  const std::string prefix = "invalid args `id` for command `get_invoice`: ";
  struct Case {
    const char* args;
    std::string reason;
  } cases[] = {
      {"{}", "command get_invoice missing required key id"},
      {R"({"ID":3})", "command get_invoice missing required key id"},
      {"[3]", "command get_invoice missing required key id"},
      {R"({"id":1.5})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"id":"3"})", "invalid type: string \\\"3\\\", expected i64"},
      {R"({"id":null})", "invalid type: null, expected i64"},
      {R"({"id":true})", "invalid type: boolean `true`, expected i64"},
      {R"({"id":[1]})", "invalid type: sequence, expected i64"},
      {R"({"id":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"{", "the arguments are not valid JSON"},
  };
  // `err` takes JSON text, so the message is wrapped in quotes here. Quotes inside a reason, as in
  // the string case, appear escaped.
  for (const Case& c : cases) {
    EXPECT_EQ(call("get_invoice", c.args), err("\"" + prefix + c.reason + "\"")) << c.args;
  }
}

TEST_F(DispatcherTest, ArgumentErrorsOfTheOtherParameters) {
  EXPECT_EQ(call("save_logo", R"({"logo":null})"),
            err(R"("invalid args `logo` for command `save_logo`: invalid type: null, expected a string")"));
  EXPECT_EQ(call("open_url", R"({"url":null})"),
            err(R"("invalid args `url` for command `open_url`: invalid type: null, expected a string")"));
  EXPECT_EQ(call("save_invoice", R"({"invoice":null})"),
            err(R"("invalid args `invoice` for command `save_invoice`: invalid type: null, expected struct InvoiceInput")"));
  EXPECT_EQ(call("save_business", R"({"business":3})"),
            err(R"("invalid args `business` for command `save_business`: invalid type: integer `3`, expected struct BusinessInput")"));
  // A four-element array for `item` is read as a positional form and rejected for having too many
  // elements.
  EXPECT_EQ(call("save_catalog_item", R"({"item":[1,"a",2,3]})"),
            err(R"("invalid args `item` for command `save_catalog_item`: invalid length 4, expected fewer elements in array")"));
  EXPECT_EQ(call("save_customer", "{}"),
            err(R"("invalid args `customer` for command `save_customer`: command save_customer missing required key customer")"));
  // Argument errors are answered before any command runs, so no URL is opened and no invoice is
  // stored.
  EXPECT_TRUE(opener_.opened.empty());
  EXPECT_EQ(query("SELECT count(*) FROM invoices"), "0");
}

// Only the named parameter is read. Extra keys, a negative id, or an array payload for a command
// without parameters do not cause an argument error.
TEST_F(DispatcherTest, KeysBesideTheArgumentAreIgnored) {
  EXPECT_EQ(call("get_invoice", R"({"id":3,"extra":1})"), err(R"("Query returned no rows")"));
  EXPECT_EQ(call("get_invoice", R"({"id":-4})"), err(R"("Query returned no rows")"));
  EXPECT_EQ(call("list_invoices", R"({"id":"x","db":1,"app":2})"), ok("[]"));
  EXPECT_EQ(call("list_invoices", "[1,2]"), ok("[]"));
}

TEST_F(DispatcherTest, EncodingsOfEachResultKind) {
  EXPECT_EQ(call("save_logo", R"({"logo":""})"), ok("null"));
  // An empty logo is stored as empty text, not NULL, and the command answers null.
  EXPECT_EQ(query("SELECT quote(logo) FROM business"), "''");
  EXPECT_EQ(call("save_customer", R"({"customer":{"name":"Ann"}})"), ok("1"));
  // The smallest i64 is a valid id. Deleting a row that does not exist still answers null.
  EXPECT_EQ(call("delete_invoice", R"({"id":-9223372036854775808})"), ok("null"));
  EXPECT_EQ(call("export_csv"), ok("null"));  // dialog cancelled
}

TEST_F(DispatcherTest, BytesPayloadIsAnArgumentErrorForPageArguments) {
  Answer answer;
  // The third field marks the payload as bytes, which leaves no JSON object to read `id` from. The
  // callback records that an answer arrived.
  InvokeCall invoke{"get_invoice", "", true, app_, [&](bool ok, std::string json) {
                      answer = {true, ok, std::move(json)};
                    }};
  // `invoke_handler` reports the name as handled even though the arguments fail.
  EXPECT_TRUE(invoke_handler(invoke));
  EXPECT_EQ(answer, err(R"("invalid args `id` for command `get_invoice`: a value was expected for key id but the call used a bytes payload")"));
}

TEST_F(DispatcherTest, PoisonedLockStopsDatabaseCommandsOnly) {
  // The closure's exception propagates out of `lock_db`, and the lock stays poisoned afterwards.
  EXPECT_THROW((void)lock_db(*db_, [](sqlite3*) -> Result<int> { throw std::runtime_error("boom"); }),
               std::runtime_error);
  ASSERT_TRUE(db_->poisoned());
  const std::string poisoned = R"("poisoned lock: another task failed inside")";
  for (auto [command, args] : std::initializer_list<std::pair<const char*, const char*>>{
           {"list_invoices", "{}"}, {"get_invoice", R"({"id":1})"},
           {"save_invoice", R"({"invoice":{}})"}, {"delete_invoice", R"({"id":1})"},
           {"duplicate_invoice", R"({"id":1})"}, {"get_business", "{}"},
           {"save_business", R"({"business":{}})"}, {"save_logo", R"({"logo":"x"})"},
           {"remove_logo", "{}"}, {"list_customers", "{}"},
           {"save_customer", R"({"customer":{"name":"A"}})"}, {"delete_customer", R"({"id":1})"},
           {"list_catalog", "{}"}, {"save_catalog_item", R"({"item":{"name":"A"}})"},
           {"delete_catalog_item", R"({"id":1})"}, {"get_products", "{}"}, {"export_csv", "{}"}}) {
    // Every database command, reads and writes alike, answers the same poisoned-lock error.
    EXPECT_EQ(call(command, args), err(poisoned)) << command;
  }
  // export_csv fails on the lock before any dialog is shown.
  EXPECT_TRUE(dialog_.shown.empty());
  // Decided before the lock: argument errors and blank names answer as before.
  EXPECT_EQ(call("get_invoice", "{}"),
            err(R"("invalid args `id` for command `get_invoice`: command get_invoice missing required key id")"));
  // The blank-name check runs before the lock, so its own error wins over the poisoned one.
  EXPECT_EQ(call("save_customer", R"({"customer":{"name":"  "}})"), err(R"("name required")"));
  // open_url does not use the database, so it still works and the URL is opened.
  EXPECT_EQ(call("open_url", R"({"url":"https://example.org/"})"), ok("null"));
  EXPECT_EQ(opener_.opened, std::vector<std::string>{"https://example.org/"});
}

TEST_F(DispatcherTest, UnregisteredStateIsAnError) {
  StateRegistry empty;
  // A registry with no DbState registered, so the lookup of the database state fails.
  AppHandle bare{"x", empty, dialog_, opener_};
  Answer answer;
  InvokeCall invoke{"list_invoices", "{}", false, bare, [&](bool ok, std::string json) {
                      answer = {true, ok, std::move(json)};
                    }};
  EXPECT_TRUE(invoke_handler(invoke));
  // The missing state is reported like a missing argument named `db`.
  EXPECT_EQ(answer, err(R"("invalid args `db` for command `list_invoices`: the database state is not registered")"));
}

}  // namespace
}  // namespace bw::testing
