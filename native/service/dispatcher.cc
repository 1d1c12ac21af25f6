// The command table: each command's name, its host parameter and page
// argument, and the body that answers it.
#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "base/arg_error.h"
#include "base/json_writer.h"
#include "service/business_commands.h"
#include "service/csv_export.h"
#include "service/customer_commands.h"
#include "service/invoice_commands.h"
#include "service/json_read.h"
#include "service/open_url.h"
#include "service/records.h"
#include "service/service.h"

namespace bw {
namespace {

// Reads the parameters of one call. The argument object is parsed only
// when a page argument is asked for.
class CallArgs {
 public:
  // CallArgs holds a reference to the call, so it must not outlive it; one is made per invocation.
  explicit CallArgs(InvokeCall& call) : call_(call) {}

  AppHandle& app() { return call_.app; }

  // The DbState comes from the host's state registry; when none is registered, the failure is
  // worded as an argument error for "db".
  Result<DbState*> db() {
    DbState* db = call_.app.state.try_get<DbState>();
    if (db == nullptr) return arg_error("db", "the database state is not registered");
    return db;
  }

  template <class T>
  Result<T> read(std::string_view key) {
    auto value = lookup(key);
    if (!value) return value.error();
    // A conversion failure is rewrapped with the key and the command name, so the page sees which
    // argument was wrong.
    Result<T> converted = convert<T>(**value);
    if (!converted) return arg_error(key, converted.error_text());
    return converted;
  }

 private:
  Result<const nlohmann::json*> lookup(std::string_view key) {
    if (call_.bytes_payload) {
      return arg_error(key, "a value was expected for key " + std::string(key) +
                                " but the call used a bytes payload");
    }
    // The arguments are parsed at most once per call and cached; with exceptions off, bad JSON
    // yields a discarded value instead of a throw.
    if (!parsed_) parsed_ = nlohmann::json::parse(call_.args_json, nullptr, false);
    if (parsed_->is_discarded()) return arg_error(key, "the arguments are not valid JSON");
    // A non-object argument and an absent key both give the missing-key message.
    if (parsed_->is_object()) {
      auto it = parsed_->find(key);
      if (it != parsed_->end()) return &*it;
    }
    return arg_error(key, missing_key_text(call_.command, key));
  }

  template <class T>
  static Result<T> convert(const nlohmann::json& value) {
    // Integers and text have their own readers, and every other T is read as a record through
    // read_record.
    if constexpr (std::is_same_v<T, int64_t>) {
      return read_json_integer(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
      return read_json_text(value);
    } else {
      return read_record<T>(value);
    }
  }

  Error arg_error(std::string_view key, std::string_view reason) const {
    return Error{invalid_args_text(call_.command, key, reason)};
  }

  InvokeCall& call_;
  std::optional<nlohmann::json> parsed_;
};

using Runner = Result<std::string> (*)(CallArgs&);

struct Command {
  std::string_view name;
  Runner run;
};

// Commands without an argument only need the database.
Result<std::string> with_db(CallArgs& args, Result<std::string> (*body)(DbState&)) {
  auto db = args.db();
  if (!db) return db.error();
  return body(**db);
}

template <class T, class Arg>
Result<std::string> with_db_and(CallArgs& args, std::string_view key,
                                Result<std::string> (*body)(DbState&, Arg)) {
  // The database is looked up before the argument, so a missing DbState is reported even when the
  // argument is also bad.
  auto db = args.db();
  if (!db) return db.error();
  auto value = args.read<T>(key);
  if (!value) return value.error();
  return body(**db, *value);
}

// Captureless lambdas convert to the Runner function pointer, which lets the table be constexpr;
// export_csv needs the save dialog as well as the database, and open_url needs no database at all.
constexpr Command kCommands[] = {
    {"list_invoices", [](CallArgs& a) { return with_db(a, list_invoices); }},
    {"get_invoice", [](CallArgs& a) { return with_db_and<int64_t>(a, "id", get_invoice); }},
    {"save_invoice",
     [](CallArgs& a) { return with_db_and<InvoiceInput>(a, "invoice", save_invoice); }},
    {"delete_invoice",
     [](CallArgs& a) { return with_db_and<int64_t>(a, "id", delete_invoice); }},
    {"duplicate_invoice",
     [](CallArgs& a) { return with_db_and<int64_t>(a, "id", duplicate_invoice); }},
    {"get_business", [](CallArgs& a) { return with_db(a, get_business); }},
    {"save_business",
     [](CallArgs& a) { return with_db_and<BusinessInput>(a, "business", save_business); }},
    {"save_logo", [](CallArgs& a) { return with_db_and<std::string>(a, "logo", save_logo); }},
    {"remove_logo", [](CallArgs& a) { return with_db(a, remove_logo); }},
    {"list_customers", [](CallArgs& a) { return with_db(a, list_customers); }},
    {"save_customer",
     [](CallArgs& a) { return with_db_and<CustomerInput>(a, "customer", save_customer); }},
    {"delete_customer",
     [](CallArgs& a) { return with_db_and<int64_t>(a, "id", delete_customer); }},
    {"list_catalog", [](CallArgs& a) { return with_db(a, list_catalog); }},
    {"save_catalog_item",
     [](CallArgs& a) { return with_db_and<CatalogInput>(a, "item", save_catalog_item); }},
    {"delete_catalog_item",
     [](CallArgs& a) { return with_db_and<int64_t>(a, "id", delete_catalog_item); }},
    {"get_products", [](CallArgs& a) { return with_db(a, get_products); }},
    {"export_csv",
     [](CallArgs& a) -> Result<std::string> {
       auto db = a.db();
       if (!db) return db.error();
       return export_csv(**db, a.app().save_dialog);
     }},
    {"open_url",
     [](CallArgs& a) -> Result<std::string> {
       auto url = a.read<std::string>("url");
       if (!url) return url.error();
       return open_url(a.app().url_opener, *url);
     }},
};

const Command* find_command(std::string_view name) {
  // A linear search over the 18 entries, where the first matching name wins.
  for (const Command& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

}  // namespace

bool invoke_handler(InvokeCall& call) {
  const Command* command = find_command(call.command);
  // An unknown name returns false without any reply, leaving the call to the caller.
  if (command == nullptr) return false;
  std::optional<Result<std::string>> outcome;
  // Exceptions, including one that leaves lock_db after poisoning the lock, become error answers
  // instead of escaping the handler.
  try {
    CallArgs args(call);
    outcome = command->run(args);
  } catch (const std::exception& e) {
    outcome = Error{e.what()};
  } catch (...) {
    outcome = Error{"command failed"};
  }
  // Every path through the try assigns outcome, so it always holds a value here.
  if (outcome->ok()) {
    call.reply(true, std::move(**outcome));
  } else {
    // A success payload is already JSON and goes out as is, while an error's text is wrapped as a
    // JSON string, so the message no such table: invoices arrives in quotes.
    call.reply(false, json_string(outcome->error_text()));
  }
  return true;
}

}  // namespace bw
