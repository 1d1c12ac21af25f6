// The ten records that cross the command bridge, their field tables, and
// their JSON forms.
//
// A record's field table gives each field's key, kind and member, in the
// record's field order: the key order of a written object, the element
// order of the array form that is read, and the column order of the
// statements that fill the record.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "service/answer_buffer.h"

namespace bw {

// row_id: an integer that must not be NULL when read from a row.
enum class FieldKind { row_id, integer, number, text };

template <class R>
struct Field {
  std::string_view name;
  FieldKind kind;
  int64_t R::*integer = nullptr;
  double R::*number = nullptr;
  std::string R::*text = nullptr;
  std::string_view null_text = {};  // what a NULL column gives (text only)
};

template <class R>
constexpr Field<R> id_field(std::string_view name, int64_t R::*m) {
  return {name, FieldKind::row_id, m, nullptr, nullptr, {}};
}
template <class R>
constexpr Field<R> integer_field(std::string_view name, int64_t R::*m) {
  return {name, FieldKind::integer, m, nullptr, nullptr, {}};
}
template <class R>
constexpr Field<R> number_field(std::string_view name, double R::*m) {
  return {name, FieldKind::number, nullptr, m, nullptr, {}};
}
template <class R>
constexpr Field<R> text_field(std::string_view name, std::string R::*m,
                              std::string_view null_text = {}) {
  return {name, FieldKind::text, nullptr, nullptr, m, null_text};
}

// The argument of save_invoice; also the result of get_invoice.
struct InvoiceInput {
  int64_t id = 0;
  std::string invoice_number, customer_name, customer_email, customer_phone,
      customer_address, invoice_date, due_date, items;
  double subtotal = 0.0, tax = 0.0, total = 0.0;
  std::string notes, warranty_serial, warranty_start, warranty_end, status,
      currency, paid_date, payment_terms, discount_type;
  double discount_value = 0.0;
  std::string payment_link;
  int64_t recurring = 0;
  std::string recurring_frequency;
};
using Invoice = InvoiceInput;

struct InvoiceSummary {
  int64_t id = 0;
  std::string invoice_number, customer_name, invoice_date, due_date;
  double total = 0.0;
  std::string status, currency, paid_date;
};

struct BusinessInput {
  std::string name, email, phone, address, currency, invoice_prefix;
};

struct Business {
  std::string name, email, phone, address, logo, currency, invoice_prefix;
};

struct CustomerInput {
  int64_t id = 0;
  std::string name, email, phone, address, notes;
};
using Customer = CustomerInput;

struct CatalogInput {
  int64_t id = 0;
  std::string name;
  double price = 0.0;
};
using CatalogItem = CatalogInput;

struct Product {
  std::string name;
  double price = 0.0;
};

// Field table and expectation text of each record.
template <class R>
struct RecordShape;

template <>
struct RecordShape<InvoiceInput> {
  using R = InvoiceInput;
  static constexpr std::string_view expectation = "struct InvoiceInput";
  static constexpr std::array<Field<R>, 25> fields = {{
      id_field("id", &R::id),
      text_field("invoice_number", &R::invoice_number),
      text_field("customer_name", &R::customer_name),
      text_field("customer_email", &R::customer_email),
      text_field("customer_phone", &R::customer_phone),
      text_field("customer_address", &R::customer_address),
      text_field("invoice_date", &R::invoice_date),
      text_field("due_date", &R::due_date),
      text_field("items", &R::items),
      number_field("subtotal", &R::subtotal),
      number_field("tax", &R::tax),
      number_field("total", &R::total),
      text_field("notes", &R::notes),
      text_field("warranty_serial", &R::warranty_serial),
      text_field("warranty_start", &R::warranty_start),
      text_field("warranty_end", &R::warranty_end),
      text_field("status", &R::status, "draft"),
      text_field("currency", &R::currency, "USD"),
      text_field("paid_date", &R::paid_date),
      text_field("payment_terms", &R::payment_terms),
      text_field("discount_type", &R::discount_type, "percent"),
      number_field("discount_value", &R::discount_value),
      text_field("payment_link", &R::payment_link),
      integer_field("recurring", &R::recurring),
      text_field("recurring_frequency", &R::recurring_frequency),
  }};
};

template <>
struct RecordShape<InvoiceSummary> {
  using R = InvoiceSummary;
  static constexpr std::array<Field<R>, 9> fields = {{
      id_field("id", &R::id),
      text_field("invoice_number", &R::invoice_number),
      text_field("customer_name", &R::customer_name),
      text_field("invoice_date", &R::invoice_date),
      text_field("due_date", &R::due_date),
      number_field("total", &R::total),
      text_field("status", &R::status, "draft"),
      text_field("currency", &R::currency, "USD"),
      text_field("paid_date", &R::paid_date),
  }};
};

template <>
struct RecordShape<BusinessInput> {
  using R = BusinessInput;
  static constexpr std::string_view expectation = "struct BusinessInput";
  static constexpr std::array<Field<R>, 6> fields = {{
      text_field("name", &R::name),
      text_field("email", &R::email),
      text_field("phone", &R::phone),
      text_field("address", &R::address),
      text_field("currency", &R::currency),
      text_field("invoice_prefix", &R::invoice_prefix),
  }};
};

template <>
struct RecordShape<Business> {
  using R = Business;
  static constexpr std::array<Field<R>, 7> fields = {{
      text_field("name", &R::name),
      text_field("email", &R::email),
      text_field("phone", &R::phone),
      text_field("address", &R::address),
      text_field("logo", &R::logo),
      text_field("currency", &R::currency, "USD"),
      text_field("invoice_prefix", &R::invoice_prefix, "INV-"),
  }};
};

template <>
struct RecordShape<CustomerInput> {
  using R = CustomerInput;
  static constexpr std::string_view expectation = "struct CustomerInput";
  static constexpr std::array<Field<R>, 6> fields = {{
      id_field("id", &R::id),
      text_field("name", &R::name),
      text_field("email", &R::email),
      text_field("phone", &R::phone),
      text_field("address", &R::address),
      text_field("notes", &R::notes),
  }};
};

template <>
struct RecordShape<CatalogInput> {
  using R = CatalogInput;
  static constexpr std::string_view expectation = "struct CatalogInput";
  static constexpr std::array<Field<R>, 3> fields = {{
      id_field("id", &R::id),
      text_field("name", &R::name),
      number_field("price", &R::price),
  }};
};

template <>
struct RecordShape<Product> {
  using R = Product;
  static constexpr std::array<Field<R>, 2> fields = {{
      text_field("name", &R::name),
      number_field("price", &R::price),
  }};
};

// Reading an argument record from a parsed JSON value: an object by its
// keys (in ascending byte order; unknown keys skipped), an array by
// position; anything else is a type error. The error is the reason alone.
// Defined for the four argument records.
template <class R>
Result<R> read_record(const nlohmann::json& value);

// The two forms on their own (the value must be an object, resp. array).
template <class R>
Result<R> read_record_object(const nlohmann::json& object);
template <class R>
Result<R> read_record_array(const nlohmann::json& array);

// Position of the field named exactly `key`, or nullopt to skip the key.
template <class R>
std::optional<size_t> field_index(std::string_view key) {
  const auto& fields = RecordShape<R>::fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name == key) return i;
  }
  return std::nullopt;
}

// Writing: one JSON object with every field in order, or an array of them.
// Defined for every record.
template <class R>
void append_record(std::string& out, const R& record);

template <class R>
std::string write_record(const R& record) {
  std::string out;
  append_record(out, record);
  return out;
}

// The key texts of R's object as written: {"id": before the first field,
// ,"name": before each other one.
template <class R>
const auto& object_keys() {
  static const auto keys = [] {
    const auto& fields = RecordShape<R>::fields;
    std::array<std::string, RecordShape<R>::fields.size()> out;
    for (size_t i = 0; i < fields.size(); ++i) {
      out[i] = (i == 0 ? "{\"" : ",\"") + std::string(fields[i].name) + "\":";
    }
    return out;
  }();
  return keys;
}

// Writes one JSON object of R: each field's key, then whatever
// append_value(field, index) appends as its value. Stops, leaving the
// object unfinished, at the first append_value that answers false.
template <class R, class AppendValue>
bool append_object(std::string& out, AppendValue&& append_value) {
  const auto& fields = RecordShape<R>::fields;
  const auto& keys = object_keys<R>();
  for (size_t i = 0; i < fields.size(); ++i) {
    out.append(keys[i]);
    if (!append_value(fields[i], static_cast<int>(i))) return false;
  }
  out.push_back('}');
  return true;
}

// Builds one JSON array text from elements added in order: "[]" when none.
class JsonArrayWriter {
 public:
  template <class R>
  void add(const R& record) {
    append_record(next(), record);
  }
  // The text so far, ready for one more element: the caller appends
  // exactly one JSON value to it.
  std::string& next() {
    reserve_more(out_, kHeadroom);
    if (out_.size() > 1) out_.push_back(',');
    return out_;
  }
  std::string finish() && {
    out_.push_back(']');
    return std::move(out_);
  }

 private:
  static constexpr size_t kHeadroom = 4096;
  std::string out_ = "[";
};

}  // namespace bw
