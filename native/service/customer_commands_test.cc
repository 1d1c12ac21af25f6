/*
 * Tests the customer and catalogue commands through the service fixture's call. The cases cover
 * blank-name refusal, insert-or-update by id, and the failure of updates to unknown ids. They also
 * cover byte-order listing, the product filter, and how empty tables, missing ids and unreadable
 * column values are answered. Results are checked both as JSON answers and by querying the tables
 * directly.
 */
#include "service/customer_commands.h"

#include <gtest/gtest.h>

#include "testing/service_fixture.h"

namespace bw::testing {
namespace {

class CustomerTest : public ServiceTest {};

TEST_F(CustomerTest, NameRequiredForBlankNamesOnly) {
  // The third name is JSON text made of a tab escape and two Unicode space characters; all three
  // count as blank, and neither command stores a row.
  for (const char* name : {"", "  ", "\\t\u00a0\u3000"}) {
    std::string args = std::string(R"({"customer":{"name":")") + name + R"("}})";
    EXPECT_EQ(call("save_customer", args), err(R"("name required")")) << name;
    args = std::string(R"({"item":{"name":")") + name + R"(","price":1}})";
    EXPECT_EQ(call("save_catalog_item", args), err(R"("name required")")) << name;
  }
  // Both counts are 0, so the concatenation reads "00".
  EXPECT_EQ(query("SELECT count(*) FROM customers") + query("SELECT count(*) FROM catalog"), "00");
  EXPECT_EQ(call("save_customer", R"({"customer":{"name":" Ann ","notes":"n"}})"), ok("1"));
  // The name keeps its surrounding spaces, and an omitted email is stored as an empty string
  // rather than NULL, which quote() shows as ''.
  EXPECT_EQ(query("SELECT quote(name)||quote(email)||quote(notes) FROM customers"), "' Ann ''''n'");
}

TEST_F(CustomerTest, SaveInsertsOrUpdatesByTheGivenId) {
  // A negative id inserts, and the new row gets id 1.
  EXPECT_EQ(call("save_customer", R"({"customer":{"id":-3,"name":"A"}})"), ok("1"));
  EXPECT_EQ(query("SELECT group_concat(id||name) FROM customers"), "1A");
  sql("UPDATE customers SET created_at='2000-01-01 00:00:00', updated_at='2000-01-01 00:00:00'");
  // A customer may also be given as a positional array with the id first; id 1 makes this an
  // update.
  EXPECT_EQ(call("save_customer", R"({"customer":[1,"B","e","p","a","n"]})"), ok("1"));
  EXPECT_EQ(query("SELECT name||email||phone||address||notes FROM customers"), "Bepan");
  // An update keeps created_at and sets updated_at to the current time, later than the backdated
  // value.
  EXPECT_EQ(query("SELECT created_at FROM customers"), "2000-01-01 00:00:00");
  EXPECT_EQ(query("SELECT updated_at > '2000-01-02' FROM customers"), "1");

  EXPECT_EQ(call("save_catalog_item", R"({"item":{"name":"W","price":12.5}})"), ok("null"));
  EXPECT_EQ(call("save_catalog_item", R"({"item":{"id":1,"name":"V","price":3}})"), ok("null"));
  // The REAL column stores the price 3 as 3.0.
  EXPECT_EQ(query("SELECT group_concat(id||name||price) FROM catalog"), "1V3.0");
}

TEST_F(CustomerTest, AnUpdateOfAnUnknownIdFailsAndStoresNothing) {
  ASSERT_TRUE(call("save_customer", R"({"customer":{"name":"A"}})").ok);
  ASSERT_TRUE(call("save_catalog_item", R"({"item":{"name":"W"}})").ok);
  struct Case {
    const char* command;
    const char* args;
    const char* error;
  } cases[] = {
      {"save_customer", R"({"customer":{"id":7,"name":"Z"}})", R"("Customer no longer exists")"},
      {"save_catalog_item", R"({"item":{"id":9,"name":"X","price":3}})",
       R"("Catalog item no longer exists")"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.command, c.args), err(c.error)) << c.command;
  // "1A,1W" shows that the failed updates changed neither table.
  EXPECT_EQ(query("SELECT group_concat(id||name) FROM customers") + "," +
                query("SELECT group_concat(id||name) FROM catalog"),
            "1A,1W");
}

TEST_F(CustomerTest, ListsSortByBytes) {
  for (const char* name : {"bob", "Alice", "Zed"}) {
    ASSERT_TRUE(call("save_customer", std::string(R"({"customer":{"name":")") + name + "\"}}").ok);
    ASSERT_TRUE(call("save_catalog_item", std::string(R"({"item":{"name":")") + name + "\"}}").ok);
  }
  // Upper-case letters sort before lower-case ones, so bob comes last; omitted fields list as ""
  // and an omitted price as 0.0.
  EXPECT_EQ(call("list_customers"),
            ok(R"([{"id":2,"name":"Alice","email":"","phone":"","address":"","notes":""},)"
               R"({"id":3,"name":"Zed","email":"","phone":"","address":"","notes":""},)"
               R"({"id":1,"name":"bob","email":"","phone":"","address":"","notes":""}])"));
  EXPECT_EQ(call("list_catalog"),
            ok(R"([{"id":2,"name":"Alice","price":0.0},{"id":3,"name":"Zed","price":0.0},)"
               R"({"id":1,"name":"bob","price":0.0}])"));
}

TEST_F(CustomerTest, ProductsLeaveOutUnnamedItems) {
  sql("INSERT INTO catalog (id,name,price) VALUES (1,'',1),(2,NULL,2),(3,'P',NULL),(4,'Q',7)");
  // The NULL name sorts before '' and lists as "", and a NULL price lists as 0.0.
  EXPECT_EQ(call("list_catalog"),
            ok(R"([{"id":2,"name":"","price":2.0},{"id":1,"name":"","price":1.0},)"
               R"({"id":3,"name":"P","price":0.0},{"id":4,"name":"Q","price":7.0}])"));
  EXPECT_EQ(call("get_products"), ok(R"([{"name":"P","price":0.0},{"name":"Q","price":7.0}])"));
}

TEST_F(CustomerTest, EmptyTablesAndMissingIds) {
  for (const char* list : {"list_customers", "list_catalog", "get_products"}) {
    EXPECT_EQ(call(list), ok("[]")) << list;
  }
  // Deleting an id that does not exist still answers null.
  EXPECT_EQ(call("delete_customer", R"({"id":5})"), ok("null"));
  EXPECT_EQ(call("delete_catalog_item", R"({"id":5})"), ok("null"));
}

TEST_F(CustomerTest, DeletesRemoveOneRowAndLeaveInvoices) {
  ASSERT_TRUE(call("save_invoice", R"({"invoice":{"customer_name":"Ann"}})").ok);
  ASSERT_TRUE(call("save_catalog_item", R"({"item":{"name":"W"}})").ok);
  EXPECT_EQ(call("delete_customer", R"({"id":1})"), ok("null"));
  EXPECT_EQ(call("delete_catalog_item", R"({"id":1})"), ok("null"));
  // Deleting the customer leaves the invoice that names it, giving "001".
  EXPECT_EQ(query("SELECT count(*) FROM customers") + query("SELECT count(*) FROM catalog") +
                query("SELECT count(*) FROM invoices"),
            "001");
}

TEST_F(CustomerTest, UnreadableRowsFailTheWholeList) {
  sql("INSERT INTO catalog (name,price) VALUES ('A',1),('B','twelve')");
  // One unreadable price fails the whole list; the index is the column's position in that
  // command's SELECT, 2 for list_catalog and 1 for get_products.
  EXPECT_EQ(call("list_catalog"), err(R"("Invalid column type Text at index: 2, name: price")"));
  EXPECT_EQ(call("get_products"), err(R"("Invalid column type Text at index: 1, name: price")"));
  sql("INSERT INTO customers (name,notes) VALUES ('A',x'01')");
  EXPECT_EQ(call("list_customers"), err(R"("Invalid column type Blob at index: 5, name: notes")"));
}

}  // namespace
}  // namespace bw::testing
