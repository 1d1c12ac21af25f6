/*
 * Tests reading argument records from JSON objects and arrays: the exact failure texts, the byte
 * order in which object keys are checked, the skipping of unknown keys, and integer and double
 * ranges. It also round-trips a written invoice and checks the texts written for single records
 * and JsonArrayWriter lists.
 */
#include "service/records.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace bw {
namespace {

using nlohmann::json;

template <class R>
std::string error_of(std::string_view text) {
  // Success is returned as "<ok>", so a case expected to fail shows clearly when it passes.
  auto result = read_record<R>(json::parse(text));
  return result.ok() ? "<ok>" : result.error_text();
}

TEST(ReadRecord, EmptyObjectGivesEveryDefault) {
  auto invoice = read_record<InvoiceInput>(json::parse("{}"));
  ASSERT_TRUE(invoice.ok());
  // Comparing written texts checks all 25 fields in one assertion.
  EXPECT_EQ(write_record(*invoice), write_record(InvoiceInput{}));
  EXPECT_EQ(invoice->id, 0);
  EXPECT_EQ(invoice->discount_value, 0.0);
  // JSON reading ignores null_text: status is empty, not "draft".
  EXPECT_EQ(invoice->status, "");
}

TEST(ReadRecord, FieldErrorsOfEveryKind) {
  // Among the cases, 10.0 and 1e2 are JSON floats and fail as id even though they are whole.
  // 18446744073709551616 does not fit uint64, so nlohmann stores it as a double and the reason is
  // a type error, not a value error.
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"id":12.5})", "invalid type: floating point `12.5`, expected i64"},
      {R"({"id":10.0})", "invalid type: floating point `10.0`, expected i64"},
      {R"({"id":1e2})", "invalid type: floating point `100.0`, expected i64"},
      {R"({"id":"12"})", "invalid type: string \"12\", expected i64"},
      {R"({"id":null})", "invalid type: null, expected i64"},
      {R"({"id":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"id":18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e+19`, expected i64"},
      {R"({"price":null})", "invalid type: null, expected f64"},
      {R"({"price":"12"})", "invalid type: string \"12\", expected f64"},
      {R"({"name":null})", "invalid type: null, expected a string"},
      {R"({"name":5})", "invalid type: integer `5`, expected a string"},
      {R"({"name":-5})", "invalid type: integer `-5`, expected a string"},
      {R"({"name":true})", "invalid type: boolean `true`, expected a string"},
      {R"({"name":[]})", "invalid type: sequence, expected a string"},
      {R"({"name":{}})", "invalid type: map, expected a string"},
      {R"(null)", "invalid type: null, expected struct CatalogInput"},
      {R"(true)", "invalid type: boolean `true`, expected struct CatalogInput"},
      {R"("x\"\\\n")", "invalid type: string \"x\\\"\\\\\\n\", expected struct CatalogInput"},
      {R"([7,"Widget",9.5,1])", "invalid length 4, expected fewer elements in array"},
      {R"([7,"Widget",9.5,{}])", "invalid length 4, expected fewer elements in array"},
      {R"([7,5,9.5,1])", "invalid type: integer `5`, expected a string"},
      {R"(["7"])", "invalid type: string \"7\", expected i64"},
      // keys are read in byte order: "id" < "name" < "price"
      {R"({"price":"x","name":5,"id":1.5})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"price":"x","name":5})", "invalid type: integer `5`, expected a string"},
  };
  // CatalogInput is used throughout because its id, name and price cover all three JSON readers.
  for (const Case& c : cases) {
    EXPECT_EQ(error_of<CatalogInput>(c.json), c.error) << c.json;
  }
}

TEST(ReadRecord, FirstFailingKeyInByteOrderWins) {
  // customer_name sorts before subtotal, so its error wins.
  EXPECT_EQ(error_of<InvoiceInput>(R"({"subtotal":"1","customer_name":5})"),
            "invalid type: integer `5`, expected a string");
  // "Z" sorts first but is unknown and skipped; status sorts before tax, so the integer 7 is
  // reported.
  EXPECT_EQ(error_of<InvoiceInput>(R"({"tax":"1","Z":5,"status":7})"),
            "invalid type: integer `7`, expected a string");
  EXPECT_EQ(error_of<InvoiceInput>(R"(true)"),
            "invalid type: boolean `true`, expected struct InvoiceInput");
  EXPECT_EQ(error_of<BusinessInput>("3"),
            "invalid type: integer `3`, expected struct BusinessInput");
}

TEST(ReadRecord, UnknownKeysAreSkippedWhateverTheyHold) {
  auto item = read_record<CatalogInput>(
      json::parse(R"({"ID":"x","Name":null,"name":"Widget","price":12,"extra":{"a":[1]}})"));
  ASSERT_TRUE(item.ok());
  EXPECT_EQ(item->id, 0);
  EXPECT_EQ(item->name, "Widget");
  EXPECT_EQ(item->price, 12.0);

  auto business = read_record<BusinessInput>(
      json::parse(R"({"name":"B","logo":null,"currency":"EUR"})"));
  ASSERT_TRUE(business.ok());
  EXPECT_EQ(business->currency, "EUR");
  EXPECT_FALSE(field_index<BusinessInput>("logo"));
  // 24 is the last position of the 25-entry invoice table.
  EXPECT_EQ(field_index<InvoiceInput>("recurring_frequency"), 24u);
  EXPECT_EQ(field_index<CustomerInput>("notes"), 5u);
  EXPECT_FALSE(field_index<CustomerInput>("Notes"));
}

TEST(ReadRecord, ArrayFormFillsFieldsInOrder) {
  auto full = read_record<CatalogInput>(json::parse(R"([7,"Widget",9.5])"));
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(write_record(*full), R"({"id":7,"name":"Widget","price":9.5})");
  auto short_one = read_record<CatalogInput>(json::parse("[7]"));
  ASSERT_TRUE(short_one.ok());
  // Unset fields keep their defaults, and the price is written as 0.0.
  EXPECT_EQ(write_record(*short_one), R"({"id":7,"name":"","price":0.0})");
  auto empty = read_record<CatalogInput>(json::parse("[]"));
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->id, 0);
  // An array exactly as long as the field table is accepted.
  EXPECT_TRUE(read_record_array<CustomerInput>(json::parse(R"([1,"a","b","c","d","e"])")).ok());
  EXPECT_TRUE(read_record_array<BusinessInput>(json::parse(R"(["a","b"])")).ok());
  EXPECT_TRUE(read_record_array<InvoiceInput>(json::parse("[-3]")).ok());
}

TEST(ReadRecord, IntegersAndNumbersAcrossTheirRanges) {
  // The extremes of int64 and the largest double pass; nlohmann stores 9223372036854775807 as
  // unsigned, so it goes through the range check in read_json_integer.
  struct Case {
    const char* json;
    int64_t id;
    double price;
  } cases[] = {
      {R"({"id":12,"price":12})", 12, 12.0},
      {R"({"id":-3,"price":-4})", -3, -4.0},
      {R"({"id":9223372036854775807,"price":1.7976931348623157e308})", INT64_MAX, 1.7976931348623157e308},
      {R"({"id":-9223372036854775808,"price":0.1})", INT64_MIN, 0.1},
  };
  for (const Case& c : cases) {
    auto item = read_record_object<CatalogInput>(json::parse(c.json));
    ASSERT_TRUE(item.ok()) << c.json << item.error_text();
    EXPECT_EQ(item->id, c.id);
    EXPECT_EQ(item->price, c.price);
  }
}

TEST(ReadRecord, WrittenInvoiceReadsBackFieldForField) {
  InvoiceInput invoice;
  invoice.id = 42;
  invoice.invoice_number = "INV-0042";
  // items holds JSON text inside a string, so its quotes must survive escaping and reading back.
  invoice.items = R"([{"description":"a \"b\"","qty":1,"price":2.5}])";
  invoice.total = 1e16;
  invoice.recurring = 1;
  // A newline and a control byte exercise string escaping in the round trip.
  invoice.notes = "line\nbreak \x01";
  std::string text = write_record(invoice);
  auto back = read_record_object<InvoiceInput>(json::parse(text));
  ASSERT_TRUE(back.ok()) << back.error_text();
  EXPECT_EQ(write_record(*back), text);
}

TEST(WriteRecord, ObjectsAndListsInFieldOrder) {
  // Quotes are escaped and the slash is left as it is.
  EXPECT_EQ(write_record(CatalogItem{3, "a/\"b\"", 10.0}),
            R"({"id":3,"name":"a/\"b\"","price":10.0})");
  // A NaN price is written as null.
  EXPECT_EQ(write_record(CatalogItem{3, "x", NAN}), R"({"id":3,"name":"x","price":null})");
  EXPECT_EQ(write_record(Business{"B", "", "", "", "", "USD", "INV-"}),
            R"({"name":"B","email":"","phone":"","address":"","logo":"","currency":"USD","invoice_prefix":"INV-"})");
  EXPECT_EQ(JsonArrayWriter().finish(), "[]");
  JsonArrayWriter one;
  one.add(Product{"p", 0.1});
  EXPECT_EQ(std::move(one).finish(), R"([{"name":"p","price":0.1}])");
  JsonArrayWriter two;
  two.add(Product{"p", 1e16});
  two.add(Product{"q", -0.0});
  // Elements are joined by commas, 1e16 takes scientific form and -0.0 keeps its sign.
  EXPECT_EQ(std::move(two).finish(), R"([{"name":"p","price":1e+16},{"name":"q","price":-0.0}])");
}

}  // namespace
}  // namespace bw
