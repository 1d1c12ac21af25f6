/*
 * Answers one call of the page. route_call first has check_call test the permissions for the
 * command, window and content origin, then splits facility commands from the application's own.
 * run_facility answers a few app, window and opener commands from the context and HostFacilities.
 * The application's handler is tried only for names that are not facility commands, and every
 * branch replies once.
 */
#include "shell/facilities.h"

#include <nlohmann/json.hpp>

#include "base/arg_error.h"
#include "base/json_writer.h"
#include "shell/permissions.h"

namespace bw {
namespace {

using nlohmann::json;

// A pending reply: the success flag and the JSON text sent back. A failure carries its message as
// a JSON string.
struct Outcome {
  bool ok;
  std::string json;
};

Outcome failure(std::string_view text) { return {false, json_string(text)}; }

// The argument error of a facility command, in the dispatcher's form.
Outcome argument_error(std::string_view command, std::string_view key, std::string_view reason) {
  return failure(invalid_args_text(command, key, reason));
}

Outcome missing_key(std::string_view command, std::string_view key) {
  return argument_error(command, key, missing_key_text(command, key));
}

// Unlike the dispatcher's reader, which names the value met ("integer `7`")
// and refuses arguments that are not JSON, a facility names only the JSON
// type ("number") and reads unparsable arguments as an empty object. The
// dispatcher's texts are those of the page's commands; these are the host's.
std::string wrong_type(const json& value, std::string_view expected) {
  return "invalid type: " + std::string(value.type_name()) + ", expected " + std::string(expected);
}

json parse_args(std::string_view text) {
  // Parsing without exceptions gives a discarded value on bad JSON. That, or any non-object such
  // as an array, becomes {}, so the call then fails with a missing-key error.
  json args = json::parse(text, nullptr, false);
  return args.is_object() ? args : json::object();
}

Outcome opener_open_url(const json& args, AppHandle& app,
                        const ResolvedPermissions& permissions) {
  constexpr std::string_view kCommand = "open_url";
  if (!args.contains("url")) return missing_key(kCommand, "url");
  const json& url = args["url"];
  if (!url.is_string()) return argument_error(kCommand, "url", wrong_type(url, "a string"));
  std::string program;
  // A null "with" counts as absent, so only the default handler is asked for.
  if (args.contains("with") && !args["with"].is_null()) {
    const json& with = args["with"];
    if (!with.is_string()) return argument_error(kCommand, "with", wrong_type(with, "a string"));
    program = with.get<std::string>();
  }
  std::string text = url.get<std::string>();
  // The window's resolved scope decides; it grants only the default handler.
  auto scope = permissions.facility_scopes.find("opener");
  // Without an opener scope nothing may be opened. The refusal names the program only when one was
  // given.
  if (scope == permissions.facility_scopes.end() || !scope_allows(scope->second, text, program)) {
    return failure("Not allowed to open url " + text +
                   (program.empty() ? "" : " with " + program));
  }
  Status opened = app.url_opener.open(text);
  return opened ? Outcome{true, "null"} : failure(opened.error_text());
}

Outcome opener_reveal(const json& args, HostFacilities& host) {
  constexpr std::string_view kCommand = "reveal_item_in_dir";
  if (!args.contains("paths")) return missing_key(kCommand, "paths");
  const json& list = args["paths"];
  if (!list.is_array()) return argument_error(kCommand, "paths", wrong_type(list, "a sequence"));
  std::vector<std::string> paths;
  // The first non-string item fails the whole call before any path reaches the host.
  for (const json& item : list) {
    if (!item.is_string()) return argument_error(kCommand, "paths", wrong_type(item, "a string"));
    paths.push_back(item.get<std::string>());
  }
  Status revealed = host.reveal_items(paths);
  return revealed ? Outcome{true, "null"} : failure(revealed.error_text());
}

std::string version_text(const SemVer& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

// The facility commands this host implements; nullopt for the others.
std::optional<Outcome> run_facility(const AppContext& context, HostFacilities& host,
                                    const FacilityCommand& name, InvokeCall& call) {
  // These answers come straight from the built context; the window title is asked of the host on
  // each call.
  if (name.facility == "app") {
    if (name.command == "name") return Outcome{true, json_string(context.package.product_name)};
    if (name.command == "version") {
      return Outcome{true, json_string(version_text(context.package.version))};
    }
    if (name.command == "identifier") return Outcome{true, json_string(context.config.identifier)};
  } else if (name.facility == "window" && name.command == "title") {
    return Outcome{true, json_string(host.window_title())};
  } else if (name.facility == "opener") {
    if (name.command == "open_url") {
      return opener_open_url(parse_args(call.args_json), call.app, context.permissions);
    }
    if (name.command == "reveal_item_in_dir") {
      return opener_reveal(parse_args(call.args_json), host);
    }
  }
  // Known facilities with unimplemented commands land here too, and route_call then reports them
  // as not found.
  return std::nullopt;
}

}  // namespace

void route_call(const AppContext& context, HostFacilities& host, const InvokeHandler& handler,
                const CallSource& source, InvokeCall& call) {
  // The permission check comes before any lookup, so a refused command is reported as not allowed
  // even when nothing implements it.
  Status allowed = check_call(context.permissions, call.command, source.window_label, source.local);
  if (!allowed) {
    call.reply(false, json_string(allowed.error_text()));
    return;
  }
  // A facility name never reaches the handler: when run_facility has no answer, control falls
  // through to the not-found reply.
  if (auto facility = parse_facility_command(call.command)) {
    if (auto outcome = run_facility(context, host, *facility, call)) {
      call.reply(outcome->ok, std::move(outcome->json));
      return;
    }
  } else if (handler(call)) {
    return;
  }
  call.reply(false, json_string("Command " + std::string(call.command) + " not found"));
}

}  // namespace bw
