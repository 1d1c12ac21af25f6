/*
 * Reads the argument records from parsed JSON and writes any record as a JSON object, both driven
 * by the record's RecordShape field table. read_field and append_field choose the member pointer
 * by FieldKind. read_record picks the object or the array form, and append_record feeds
 * append_field to append_object. The templates are instantiated at the end for four readable and
 * six writable records only.
 */
#include "service/records.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "base/json_writer.h"
#include "service/json_read.h"

namespace bw {
namespace {

// Converts `value` by the field's kind into `record`.
template <class R>
Status read_field(const Field<R>& field, const nlohmann::json& value, R& record) {
  switch (field.kind) {
    // row_id and integer both go through the int64 member; the not-NULL rule of row_id concerns
    // statement rows only.
    case FieldKind::row_id:
    case FieldKind::integer: {
      auto v = read_json_integer(value);
      if (!v) return v.error();
      record.*field.integer = *v;
      break;
    }
    case FieldKind::number: {
      auto v = read_json_number(value);
      if (!v) return v.error();
      record.*field.number = *v;
      break;
    }
    case FieldKind::text: {
      auto v = read_json_text(value);
      if (!v) return v.error();
      record.*field.text = std::move(*v);
      break;
    }
  }
  return {};
}

template <class R>
void append_field(std::string& out, const Field<R>& field, const R& record) {
  switch (field.kind) {
    case FieldKind::row_id:
    case FieldKind::integer:
      append_json_integer(out, record.*field.integer);
      break;
    case FieldKind::number:
      append_json_number(out, record.*field.number);
      break;
    case FieldKind::text:
      append_json_string(out, record.*field.text);
      break;
  }
}

}  // namespace

template <class R>
Result<R> read_record_object(const nlohmann::json& object) {
  R record{};
  const auto& fields = RecordShape<R>::fields;
  // The parsed object keeps its keys sorted by bytes: the reading order.
  for (const auto& [key, value] : object.items()) {
    auto index = field_index<R>(key);
    // Unknown keys, including ones that differ only in case, are skipped whatever they hold.
    if (!index) continue;
    if (Status s = read_field(fields[*index], value, record); !s) return s.error();
  }
  return record;
}

template <class R>
Result<R> read_record_array(const nlohmann::json& array) {
  R record{};
  const auto& fields = RecordShape<R>::fields;
  // Fields beyond a short array keep their defaults: [7] for CatalogInput sets only id.
  size_t count = std::min(array.size(), fields.size());
  for (size_t i = 0; i < count; ++i) {
    if (Status s = read_field(fields[i], array[i], record); !s) return s.error();
  }
  // The length check comes after the leading elements are read, so [7,5,9.5,1] reports the integer
  // 5 rather than the length.
  if (array.size() > fields.size()) {
    return Error{"invalid length " + std::to_string(array.size()) +
                 ", expected fewer elements in array"};
  }
  return record;
}

template <class R>
Result<R> read_record(const nlohmann::json& value) {
  if (value.is_object()) return read_record_object<R>(value);
  if (value.is_array()) return read_record_array<R>(value);
  return type_error(value, RecordShape<R>::expectation);
}

template <class R>
void append_record(std::string& out, const R& record) {
  // append_field cannot fail, so the lambda answers true and the object is always closed.
  append_object<R>(out, [&](const Field<R>& field, int) {
    append_field(out, field, record);
    return true;
  });
}

#define BW_ARGUMENT_RECORD(R)                                      \
  template Result<R> read_record<R>(const nlohmann::json&);        \
  template Result<R> read_record_object<R>(const nlohmann::json&); \
  template Result<R> read_record_array<R>(const nlohmann::json&);
BW_ARGUMENT_RECORD(InvoiceInput)
BW_ARGUMENT_RECORD(CustomerInput)
BW_ARGUMENT_RECORD(CatalogInput)
BW_ARGUMENT_RECORD(BusinessInput)
#undef BW_ARGUMENT_RECORD

template void append_record<Invoice>(std::string&, const Invoice&);
template void append_record<InvoiceSummary>(std::string&, const InvoiceSummary&);
template void append_record<Business>(std::string&, const Business&);
template void append_record<Customer>(std::string&, const Customer&);
template void append_record<CatalogItem>(std::string&, const CatalogItem&);
template void append_record<Product>(std::string&, const Product&);

}  // namespace bw
