/*
 * Tests the invoice commands through the fixture's `call` and through direct SQL against the same
 * database, reading stored values back with `quote()` so that types are visible. The tests cover
 * insert versus update by id, the paid-date and currency rules, positional binding of every field,
 * the customer step, read defaults and read errors, deletion, duplication, and the numbering rule.
 * Several tests rely on ids starting at 1 in an empty invoices table, so each inserted case can be
 * checked by its row number.
 */
#include "service/invoice_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/json_writer.h"
#include "service/db_state.h"
#include "testing/service_fixture.h"

namespace bw::testing {
namespace {

class InvoiceTest : public ServiceTest {
 protected:
  // This is the same local date that save_invoice and duplicate_invoice write, so tests can
  // compare against it.
  std::string local_today() { return query("SELECT date('now','localtime')"); }

  // Saves an invoice given as JSON object members; returns the answer.
  Answer save(const std::string& members) {
    // Wraps the members as the `invoice` argument object, so only the fields given are sent.
    return call("save_invoice", "{\"invoice\":{" + members + "}}");
  }

  // `quote()` shows text in single quotes, NULL as NULL and reals with a decimal point, so both
  // the type and the value are checked.
  std::string stored(int id, const char* column) {
    return query(std::string("SELECT quote(") + column + ") FROM invoices WHERE id=" +
                 std::to_string(id));
  }
};

TEST_F(InvoiceTest, InsertOrUpdateByTheGivenId) {
  // An id of 0, a negative id and a missing id all insert. A positive id updates, so row 2 becomes
  // B2.
  EXPECT_EQ(save(R"("id":0,"invoice_number":"A")"), ok("1"));
  EXPECT_EQ(save(R"("id":-5,"invoice_number":"B")"), ok("2"));
  EXPECT_EQ(save(R"("invoice_number":"C")"), ok("3"));
  EXPECT_EQ(save(R"("id":2,"invoice_number":"B2")"), ok("2"));
  EXPECT_EQ(query("SELECT group_concat(id||invoice_number) FROM invoices"), "1A,2B2,3C");
}

TEST_F(InvoiceTest, AnUpdateOfAnInvoiceThatIsNotStoredFailsAndStoresNothing) {
  ASSERT_EQ(save(R"("invoice_number":"A")"), ok("1"));
  sql("DELETE FROM invoices WHERE id=1");
  // Never stored, and deleted by other means since it was opened.
  for (const char* id : {"7", "1"}) {
    EXPECT_EQ(save(std::string(R"("id":)") + id + R"(,"invoice_number":"Z","customer_name":"New")"),
              err(R"("Invoice no longer exists")"))
        << id;
  }
  // The two counts are concatenated: "00" means neither an invoice nor a customer was added.
  EXPECT_EQ(query("SELECT count(*) FROM invoices") + query("SELECT count(*) FROM customers"), "00");
}

TEST_F(InvoiceTest, PaymentDateAndCurrencyRules) {
  // The expected values are quoted to match what `stored()` returns for text.
  const std::string today = "'" + local_today() + "'";
  struct Case {
    const char* members;
    std::string paid_date;
    std::string currency;
  } cases[] = {
      {R"("status":"paid","paid_date":"2024-05-01")", "'2024-05-01'", "'USD'"},
      {R"("status":"paid","paid_date":"   ")", today, "'USD'"},
      {R"("status":"paid")", today, "'USD'"},
      {R"("status":"paid","paid_date":" 2024-05-01 ")", "' 2024-05-01 '", "'USD'"},
      {R"("status":"sent","paid_date":"2024-05-01")", "''", "'USD'"},
      {R"("status":"PAID","paid_date":"2024-05-01")", "''", "'USD'"},
      {R"("status":" paid","paid_date":"2024-05-01")", "''", "'USD'"},
      {R"("currency":"  ")", "''", "'USD'"},
      {R"("currency":" EUR ")", "''", "' EUR '"},
      {R"("currency":"eur")", "''", "'eur'"},
  };
  // Each case inserts a new row, so the nth case is row n.
  int id = 0;
  for (const Case& c : cases) {
    ASSERT_TRUE(save(c.members).ok);
    ++id;
    EXPECT_EQ(stored(id, "paid_date"), c.paid_date) << c.members;
    EXPECT_EQ(stored(id, "currency"), c.currency) << c.members;
  }
}

TEST_F(InvoiceTest, EveryOtherFieldIsStoredAsReceived) {
  const std::string invoice =
      R"({"id":1,"invoice_number":"INV-0001","customer_name":"Ann","customer_email":"a@x",)"
      R"("customer_phone":"1","customer_address":"Street\n1","invoice_date":"2024-01-02",)"
      R"("due_date":"2024-02-01","items":"[{\"description\":\"x\",\"qty\":2,\"price\":1.5}]",)"
      R"("subtotal":3.0,"tax":7.25,"total":3.2175,"notes":"n","warranty_serial":"S",)"
      R"("warranty_start":"2024-01-01","warranty_end":"2025-01-01","status":"sent",)"
      R"("currency":"EUR","paid_date":"","payment_terms":"net_30","discount_type":"flat",)"
      R"("discount_value":0.5,"payment_link":"https://pay.example/1","recurring":1,)"
      R"("recurring_frequency":"monthly"})";
  // Row 1 is created first, so the full invoice with id 1 takes the update path.
  ASSERT_EQ(call("save_invoice", R"({"invoice":{}})"), ok("1"));
  ASSERT_EQ(call("save_invoice", R"({"invoice":)" + invoice + "}"), ok("1"));
  // The written JSON must equal the input byte for byte, which covers both field order and number
  // formatting such as 3.0.
  EXPECT_EQ(call("get_invoice", R"({"id":1})"), ok(invoice));
  // Sent back unchanged, it saves again without error.
  EXPECT_EQ(call("save_invoice", R"({"invoice":)" + invoice + "}"), ok("1"));
  EXPECT_EQ(call("get_invoice", R"({"id":1})"), ok(invoice));
}

// The save statements bind by position: every field must land in the column
// of its own name, on insert and on update, whatever the field table's order.
TEST_F(InvoiceTest, EachFieldIsStoredInTheColumnOfItsName) {
  const auto& fields = RecordShape<InvoiceInput>::fields;
  // Round 1 sends id 0 and inserts row 1. Round 2 sends id 1 and updates that row, so both
  // statements' column lists are checked.
  for (int round = 1; round <= 2; ++round) {  // insert, then update of row 1
    std::string members = "\"id\":" + std::to_string(round - 1);
    std::vector<std::pair<std::string_view, std::string>> expected;
    for (size_t i = 1; i < fields.size(); ++i) {
      const Field<InvoiceInput>& field = fields[i];
      std::string value, quoted;
      if (field.kind == FieldKind::text) {
        // Kept as given: "paid" keeps a paid date, a non-blank currency stays.
        value = field.name == "status" ? "paid" : std::string(field.name) + std::to_string(round);
        quoted = "'" + value + "'";
        value = json_string(value);
      } else {
        // Each number is unique to its field and round, for example field 9 in round 2 gives 92.
        // Number columns read back with ".0".
        value = quoted = std::to_string(i * 10 + round);
        if (field.kind == FieldKind::number) quoted += ".0";
      }
      members += ",\"" + std::string(field.name) + "\":" + value;
      expected.emplace_back(field.name, quoted);
    }
    ASSERT_EQ(save(members), ok("1")) << members;
    for (const auto& [column, quoted] : expected) {
      EXPECT_EQ(stored(1, std::string(column).c_str()), quoted) << column << " round " << round;
    }
  }
}

TEST_F(InvoiceTest, CustomerStep) {
  struct Case {
    const char* members;
    const char* customers_after;
  } cases[] = {
      {R"("customer_name":" Ann Lee ","customer_email":"a@x","customer_phone":"5",)"
       R"("customer_address":" Road ")",
       "Ann Lee/a@x/5/ Road /NULL"},
      {R"("customer_name":"ANN LEE","customer_email":"other")", "Ann Lee/a@x/5/ Road /NULL"},
      {R"("customer_name":"   ")", "Ann Lee/a@x/5/ Road /NULL"},
      {R"("customer_name":"")", "Ann Lee/a@x/5/ Road /NULL"},
      {R"("customer_name":"\u00c9mile")", "Ann Lee/a@x/5/ Road /NULL,\u00c9mile////NULL"},
      // LOWER folds A to Z only: the accented capital does not find its small letter.
      {R"("customer_name":"\u00e9mile")",
       "Ann Lee/a@x/5/ Road /NULL,\u00c9mile////NULL,\u00e9mile////NULL"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(save(c.members).ok) << c.members;
    EXPECT_EQ(query("SELECT group_concat(name||'/'||email||'/'||phone||'/'||address||'/'||"
                    "quote(notes)) FROM (SELECT * FROM customers ORDER BY id)"),
              c.customers_after)
        << c.members;
  }
}

TEST_F(InvoiceTest, CustomerStepComparesOnlyTheInvoicesTrimmedName) {
  // The stored name has a trailing space. The lookup trims only the invoice's name, so "Bo" does
  // not match it and a second customer is added.
  sql("INSERT INTO customers (name) VALUES ('Bo ')");
  ASSERT_TRUE(save(R"("customer_name":"Bo")").ok);
  EXPECT_EQ(query("SELECT count(*) FROM customers"), "2");
  // An existing customer is never updated by the step.
  ASSERT_TRUE(save(R"("customer_name":"bo","customer_email":"new@x")").ok);
  // "bo" matches the added "Bo" through LOWER. The inserted row has NULL email and the step's row
  // has an empty email, neither changed by the new one.
  EXPECT_EQ(query("SELECT group_concat(quote(email)) FROM customers"), "NULL,''");
}

TEST_F(InvoiceTest, AFailingCustomerStepDoesNotFailTheSave) {
  // With the table gone, both the lookup and the insert fail, and both failures are dropped.
  sql("DROP TABLE customers");
  EXPECT_EQ(save(R"("customer_name":"Ann")"), ok("1"));
  EXPECT_EQ(query("SELECT customer_name FROM invoices"), "Ann");
}

TEST_F(InvoiceTest, ListIsNewestFirstWithColumnDefaults) {
  EXPECT_EQ(call("list_invoices"), ok("[]"));
  // NULL status reads as "draft" and NULL currency as "USD", while an empty status stays empty. A
  // NULL total reads as 0.0.
  sql("INSERT INTO invoices (id,invoice_number,status,currency,total) VALUES "
      "(1,'A',NULL,NULL,100),(2,'B','',NULL,NULL)");
  EXPECT_EQ(call("list_invoices"),
            ok(R"([{"id":2,"invoice_number":"B","customer_name":"","invoice_date":"",)"
               R"("due_date":"","total":0.0,"status":"","currency":"USD","paid_date":""},)"
               R"({"id":1,"invoice_number":"A","customer_name":"","invoice_date":"",)"
               R"("due_date":"","total":100.0,"status":"draft","currency":"USD","paid_date":""}])"));
}

TEST_F(InvoiceTest, UnreadableColumnsNameTheirPosition) {
  struct Case {
    const char* assignment;
    const char* error;
  } cases[] = {
      {"subtotal='abc'", "Invalid column type Text at index: 9, name: subtotal"},
      {"total=x'00'", "Invalid column type Blob at index: 11, name: total"},
      {"recurring=1.5", "Invalid column type Real at index: 23, name: recurring"},
      {"status=x'35'", "Invalid column type Blob at index: 16, name: status"},
      {"notes=CAST(x'ff' AS TEXT)", "Conversion error from type Text at index: 12, invalid utf-8 sequence"},
  };
  for (const Case& c : cases) {
    sql("DELETE FROM invoices; INSERT INTO invoices (id) VALUES (7)");
    sql(std::string("UPDATE invoices SET ") + c.assignment);
    EXPECT_EQ(call("get_invoice", R"({"id":7})"), err(json_string(c.error))) << c.assignment;
    // duplicate_invoice fails on the same read, so no copy is stored, as the final count confirms.
    EXPECT_EQ(call("duplicate_invoice", R"({"id":7})").ok, false) << c.assignment;
  }
  EXPECT_EQ(query("SELECT count(*) FROM invoices"), "1");
}

TEST_F(InvoiceTest, NullColumnsReadAsTheirDefaults) {
  // Each NULL column must read back as its default, not as an error.
  sql("INSERT INTO invoices (id,status,currency,discount_type,discount_value,recurring,items) "
      "VALUES (1,NULL,NULL,NULL,NULL,NULL,NULL)");
  Answer answer = call("get_invoice", R"({"id":1})");
  ASSERT_TRUE(answer.ok);
  for (const char* part : {R"("status":"draft")", R"("currency":"USD")",
                           R"("discount_type":"percent")", R"("discount_value":0.0)",
                           R"("recurring":0)", R"("items":"")"}) {
    EXPECT_NE(answer.json.find(part), std::string::npos) << part;
  }
}

TEST_F(InvoiceTest, MissingRowsAndDeletes) {
  EXPECT_EQ(call("get_invoice", R"({"id":1})"), err(R"("Query returned no rows")"));
  EXPECT_EQ(call("duplicate_invoice", R"({"id":1})"), err(R"("Query returned no rows")"));
  // Deleting an id that is not stored is not an error.
  EXPECT_EQ(call("delete_invoice", R"({"id":1})"), ok("null"));
  ASSERT_TRUE(save(R"("customer_name":"Ann")").ok);
  EXPECT_EQ(call("delete_invoice", R"({"id":1})"), ok("null"));
  EXPECT_EQ(query("SELECT count(*) FROM invoices"), "0");
  // Deleting an invoice leaves the customer its save added.
  EXPECT_EQ(query("SELECT count(*) FROM customers"), "1");
}

TEST_F(InvoiceTest, DuplicateCopiesUnderTheNextNumber) {
  ASSERT_TRUE(save(R"("invoice_number":"INV-0007","customer_name":"Ann","due_date":"2024-02-01",)"
                   R"("items":"[{\"qty\":1}] ","status":"paid","paid_date":"2024-01-05",)"
                   R"("payment_terms":"net_30","payment_link":"https://p","recurring":1,)"
                   R"("recurring_frequency":"weekly","subtotal":10,"tax":5,"total":10.5,)"
                   R"("discount_type":"flat","discount_value":1,"notes":"n","warranty_serial":"s",)"
                   R"("warranty_start":"a","warranty_end":"b","currency":"EUR")")
                  .ok);
  // Customers are cleared so the final count shows the duplicate adds no customer.
  sql("DELETE FROM customers");
  EXPECT_EQ(call("duplicate_invoice", R"({"id":1})"), ok("2"));
  EXPECT_EQ(call("list_invoices").json.substr(0, 8), R"([{"id":2)");
  Answer copy = call("get_invoice", R"({"id":2})");
  // The copy gets the next number, today's date, an empty due date and draft status. The paid
  // date, payment terms, link and recurrence come back empty or 0. Items, amounts, discount and
  // currency are copied, including the trailing space in items.
  EXPECT_EQ(copy, ok(R"({"id":2,"invoice_number":"INV-0008","customer_name":"Ann",)"
                     R"("customer_email":"","customer_phone":"","customer_address":"",)"
                     R"("invoice_date":")" + local_today() + R"(","due_date":"",)"
                     R"("items":"[{\"qty\":1}] ","subtotal":10.0,"tax":5.0,"total":10.5,)"
                     R"("notes":"n","warranty_serial":"s","warranty_start":"a","warranty_end":"b",)"
                     R"("status":"draft","currency":"EUR","paid_date":"","payment_terms":"",)"
                     R"("discount_type":"flat","discount_value":1.0,"payment_link":"",)"
                     R"("recurring":0,"recurring_frequency":""})"));
  EXPECT_EQ(query("SELECT count(*) FROM customers"), "0");
  // The source row keeps its own status.
  EXPECT_EQ(stored(1, "status"), "'paid'");
}

TEST_F(InvoiceTest, DuplicateCopiesNullCurrencyAndDiscountTypeAsTheirDefaults) {
  sql("INSERT INTO invoices (id,currency,discount_type) VALUES (1,NULL,NULL)");
  ASSERT_EQ(call("duplicate_invoice", R"({"id":1})"), ok("2"));
  // The NULLs read back as "USD" and "percent" on load, and those values are what the copy stores.
  EXPECT_EQ(query("SELECT currency||discount_type FROM invoices WHERE id=2"), "USDpercent");
}

TEST_F(InvoiceTest, NextInvoiceNumber) {
  struct Case {
    const char* prefix_sql;  // the business row's state
    const char* last_number;
    const char* next;
  } cases[] = {
      {nullptr, "'INV-0007'", "INV-0008"},
      {nullptr, "'INV-9999'", "INV-10000"},
      {nullptr, "'Q3-17'", "INV-0318"},
      {nullptr, "'4/INV-2'", "INV-0043"},
      {nullptr, "'no digits'", "INV-0001"},
      {nullptr, "''", "INV-0001"},
      {nullptr, "NULL", "INV-0001"},
      {nullptr, "x'3432'", "INV-0001"},  // a BLOB is not text
      {nullptr, "'\u0663\u0664'", "INV-0001"},  // digits of other scripts do not count
      {nullptr, "'INV-9223372036854775808'", "INV-0001"},
      {nullptr, "'INV-9223372036854775806'", "INV-9223372036854775807"},
      {nullptr, "'INV-9223372036854775807'", "INV-9223372036854775808"},
      {"UPDATE business SET invoice_prefix='ACME/'", "'INV-0007'", "ACME/0008"},
      {"UPDATE business SET invoice_prefix=NULL", "'INV-0007'", "INV-0008"},
      {"UPDATE business SET invoice_prefix=''", "'INV-0007'", "0008"},
      {"UPDATE business SET invoice_prefix=x'35'", "'INV-0007'", "INV-0008"},
      {"DELETE FROM business", "'INV-0007'", "INV-0008"},
  };
  for (const Case& c : cases) {
    sql("DELETE FROM invoices; DELETE FROM business; "
        "INSERT INTO business (id,invoice_prefix) VALUES (1,'INV-')");
    if (c.prefix_sql != nullptr) sql(c.prefix_sql);
    sql(std::string("INSERT INTO invoices (invoice_number) VALUES ('older'),(") +
        c.last_number + ")");
    // `next_invoice_number` expects its caller to hold the lock, so the test calls it through
    // `lock_db`.
    auto next = lock_db(*db_, [](sqlite3* conn) -> Result<std::string> {
      return next_invoice_number(conn);
    });
    EXPECT_EQ(*next, c.next) << c.last_number << " " << (c.prefix_sql ? c.prefix_sql : "");
  }
  EXPECT_EQ(invoice_number_digits("4/INV-2"), "42");
}

}  // namespace
}  // namespace bw::testing
