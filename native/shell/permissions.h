// The command permissions of the window: the facilities' offers
// (manifests), the window's resolved grant, and the test every page call
// passes before anything runs.
//
// Plain values, built once on the context thread and read-only afterwards.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace bw {

// One address pattern of a scope ("mailto:*"); `program` names the program
// the address may be opened with, empty for the default handler.
struct UrlPattern {
  std::string url;
  std::string program;
};

struct Scope {
  std::vector<UrlPattern> allow;
  std::vector<UrlPattern> deny;
};

// One permission a facility offers: allowing or denying one command, or
// carrying a scope ("allow-default-urls"); `command` is empty for a scope.
struct PermissionEntry {
  std::string identifier;  // "allow-is-focused"
  std::string command;     // "is_focused"
  bool allow = true;
  Scope scope;
};

struct Manifest {
  std::string name;  // "core:window", "opener"
  std::vector<PermissionEntry> entries;
  // Entry identifiers of this manifest, or "<manifest>:default" to take in
  // another manifest's default set.
  std::vector<std::string> default_set;
};

using Manifests = std::map<std::string, Manifest>;

// The eleven manifests: the umbrella "core", the nine built-in facilities
// and the URL opener.
Manifests build_manifests();

// A grant of permission sets to windows and content.
struct Grant {
  std::string identifier;
  std::vector<std::string> windows;  // wildcard patterns of window labels
  bool local_only = true;
  std::vector<std::string> sets;  // "core:default", "opener:default"
};

// The grant of window `main`.
Grant main_window_grant();

struct ResolvedCommand {
  std::string grant;  // read by no code
  std::vector<std::string> windows;
  bool local_only = true;
};

struct ResolvedPermissions {
  // Keyed by the full name: "plugin:window|title".
  std::map<std::string, ResolvedCommand> allowed;
  std::map<std::string, ResolvedCommand> denied;
  std::map<std::string, Scope> command_scopes;  // read by no code
  std::map<std::string, Scope> facility_scopes;  // keyed by facility name
  bool app_declares_permissions = false;        // read by no code
};

// Expands `grant` over `manifests`. Unknown sets or entries are skipped.
ResolvedPermissions resolve_grant(const Manifests& manifests, const Grant& grant);

// "plugin:<facility>|<command>" split into its parts; nullopt for an
// application command (no "plugin:" prefix).
struct FacilityCommand {
  std::string_view facility;
  std::string_view command;
};
std::optional<FacilityCommand> parse_facility_command(std::string_view name);

// Case-sensitive wildcard match in which "*" matches any run of characters.
bool wildcard_match(std::string_view pattern, std::string_view text);

// True when `scope` lets `url` be opened with `program` (empty: the
// default handler): an allow pattern matches both and no deny pattern does.
bool scope_allows(const Scope& scope, std::string_view url, std::string_view program);

// The permission test of one call: succeeds when it may go on to its
// facility or to the dispatcher, else the refusal text
// ("Command <name> not allowed by ACL"). `local` tells whether the sending
// page is the program's own content.
Status check_call(const ResolvedPermissions& permissions, std::string_view name,
                  std::string_view window_label, bool local);

}  // namespace bw
