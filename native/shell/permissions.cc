/*
 * Builds the permission manifests from static tables, expands a window's grant into flat tables of
 * allowed and denied commands, and tests each page call against them. build_manifests turns each
 * facility's offer into allow and deny entries plus a default set. resolve_grant follows the
 * grant's sets down to single entries; a set ending in ':default' recursively pulls in another
 * manifest's default set. Command entries land under 'plugin:<facility>|<command>' and scope
 * entries merge into their facility's scope; check_call and scope_allows only read that result.
 */
#include "shell/permissions.h"

#include <algorithm>
#include <initializer_list>

#include "core/url_scope.h"

namespace bw {
namespace {

using Names = std::initializer_list<std::string_view>;

// What one built-in facility offers, and which of its commands its default
// set allows.
struct FacilityOffer {
  std::string_view name;  // manifest key
  Names granted;          // in the default set
  Names withheld;         // offered, not in the default set
};

// Every command listed here, granted or withheld, becomes two entries, but only granted ones reach
// a default set. For core:window, 28 granted and 50 withheld commands give 156 entries.
const FacilityOffer kFacilities[] = {
    {"core:app",
     {"bundle_type", "host_version", "identifier", "name", "register_listener",
      "remove_listener", "supports_multiple_windows", "version"},
     {"app_hide", "app_show", "default_window_icon", "fetch_data_store_identifiers",
      "remove_data_store", "set_app_theme", "set_dock_visibility"}},
    {"core:event", {"emit", "emit_to", "listen", "unlisten"}, {}},
    {"core:image", {"from_bytes", "from_path", "new", "rgba", "size"}, {}},
    {"core:menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
      "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
      "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
      "set_checked", "set_enabled", "set_icon", "set_text", "text"},
     {}},
    {"core:path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"},
     {}},
    {"core:resources", {"close"}, {}},
    {"core:tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
      "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"},
     {}},
    {"core:webview",
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"},
     {"clear_all_browsing_data", "create_webview", "create_webview_window", "print",
      "reparent", "set_webview_auto_resize", "set_webview_background_color",
      "set_webview_focus", "set_webview_position", "set_webview_size", "set_webview_zoom",
      "webview_close", "webview_hide", "webview_show"}},
    {"core:window",
     {"activity_name", "available_monitors", "current_monitor", "cursor_position",
      "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
      "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
      "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
      "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
      "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"},
     {"center", "close", "create", "destroy", "hide", "show", "maximize", "minimize",
      "unmaximize", "unminimize", "toggle_maximize", "request_user_attention",
      "start_dragging", "start_resize_dragging", "set_always_on_bottom",
      "set_always_on_top", "set_background_color", "set_badge_count", "set_badge_label",
      "set_closable", "set_content_protected", "set_cursor_grab", "set_cursor_icon",
      "set_cursor_position", "set_cursor_visible", "set_decorations", "set_effects",
      "set_enabled", "set_focus", "set_focusable", "set_fullscreen", "set_icon",
      "set_ignore_cursor_events", "set_max_size", "set_maximizable", "set_min_size",
      "set_minimizable", "set_overlay_icon", "set_position", "set_progress_bar",
      "set_resizable", "set_shadow", "set_simple_fullscreen", "set_size",
      "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title",
      "set_title_bar_style", "set_visible_on_all_workspaces"}},
};

// The order in which the umbrella's default set names the facilities.
constexpr std::string_view kCoreDefaults[] = {
    "core:path:default",      "core:event:default", "core:window:default",
    "core:webview:default",   "core:app:default",   "core:image:default",
    "core:resources:default", "core:menu:default",  "core:tray:default",
};

// Every underscore becomes a hyphen: ('allow', 'is_focused') gives 'allow-is-focused'.
std::string entry_id(std::string_view verb, std::string_view command) {
  std::string id = std::string(verb) + "-" + std::string(command);
  std::replace(id.begin(), id.end(), '_', '-');
  return id;
}

// Offers the command twice, allow first and then deny, both with an empty scope.
void add_command(Manifest& manifest, std::string_view command) {
  manifest.entries.push_back({entry_id("allow", command), std::string(command), true, {}});
  manifest.entries.push_back({entry_id("deny", command), std::string(command), false, {}});
}

// The default set holds only the allow identifiers of granted commands, in table order. Withheld
// commands are offered but not granted by default, and no deny identifier ever enters a default
// set.
Manifest facility_manifest(const FacilityOffer& offer) {
  Manifest manifest{std::string(offer.name), {}, {}};
  for (std::string_view command : offer.granted) {
    add_command(manifest, command);
    manifest.default_set.push_back(entry_id("allow", command));
  }
  for (std::string_view command : offer.withheld) add_command(manifest, command);
  return manifest;
}

// Has seven entries: one scope entry with an empty command, plus an allow and a deny for each
// command. The default set leaves out allow-open-path, so a default grant resolves only open_url
// and reveal_item_in_dir. Each URL pattern is a prefix followed by '*' with an empty program,
// meaning the default handler only.
Manifest opener_manifest() {
  Manifest manifest{"opener", {}, {"allow-open-url", "allow-reveal-item-in-dir",
                                   "allow-default-urls"}};
  Scope urls;
  for (std::string_view prefix : kOpenerUrlPrefixes) {
    urls.allow.push_back({std::string(prefix) + "*", ""});
  }
  manifest.entries.push_back({"allow-default-urls", "", true, std::move(urls)});
  for (std::string_view command : {"open_path", "open_url", "reveal_item_in_dir"}) {
    add_command(manifest, command);
  }
  return manifest;
}

// "core:window" -> "window"; "opener" stays.
std::string_view facility_name(std::string_view manifest) {
  return manifest.starts_with("core:") ? manifest.substr(5) : manifest;
}

// Appends without removing duplicates, so a scope entry reached twice adds its patterns twice.
void merge_scope(Scope& into, const Scope& from) {
  into.allow.insert(into.allow.end(), from.allow.begin(), from.allow.end());
  into.deny.insert(into.deny.end(), from.deny.begin(), from.deny.end());
}

// Adds everything the set `id` of `manifest` stands for.
void resolve_set(const Manifests& manifests, const Manifest& manifest, std::string_view id,
                 const Grant& grant, ResolvedPermissions& out) {
  // 8 is the length of ':default', so 'core:path:default' names the manifest 'core:path', whose
  // own default set is then walked. Its members are looked up in that manifest, not in `manifest`.
  // An unknown manifest is skipped.
  if (id.ends_with(":default")) {
    auto it = manifests.find(std::string(id.substr(0, id.size() - 8)));
    if (it == manifests.end()) return;
    for (const std::string& member : it->second.default_set) {
      resolve_set(manifests, it->second, member, grant, out);
    }
    return;
  }
  // The first entry with this identifier is used; an unknown identifier adds nothing.
  auto entry = std::find_if(manifest.entries.begin(), manifest.entries.end(),
                            [&](const PermissionEntry& e) { return e.identifier == id; });
  if (entry == manifest.entries.end()) return;
  std::string_view facility = facility_name(manifest.name);
  if (entry->command.empty()) {
    merge_scope(out.facility_scopes[std::string(facility)], entry->scope);
    return;
  }
  // The 'core:' prefix has already been stripped from the facility, so entry 'title' of
  // 'core:window' becomes 'plugin:window|title'. A later set that resolves the same command
  // overwrites the earlier record in that table.
  std::string full = "plugin:" + std::string(facility) + "|" + entry->command;
  auto& table = entry->allow ? out.allowed : out.denied;
  table[full] = {grant.identifier, grant.windows, grant.local_only};
}

}  // namespace

// The umbrella 'core' manifest has no entries, only a default set naming the nine facility
// defaults, so 'core:default' reaches every built-in facility's default set.
Manifests build_manifests() {
  Manifests manifests;
  Manifest core{"core", {}, {}};
  for (std::string_view id : kCoreDefaults) core.default_set.emplace_back(id);
  manifests.emplace(core.name, std::move(core));
  for (const FacilityOffer& offer : kFacilities) {
    manifests.emplace(std::string(offer.name), facility_manifest(offer));
  }
  manifests.emplace("opener", opener_manifest());
  return manifests;
}

Grant main_window_grant() {
  return {"main-window", {"main"}, true, {"core:default", "opener:default"}};
}

// The manifest is named by the set up to its last colon: 'core:default' gives 'core', and
// 'core:window:default' gives 'core:window'. A set naming no known manifest is skipped.
ResolvedPermissions resolve_grant(const Manifests& manifests, const Grant& grant) {
  ResolvedPermissions out;
  for (const std::string& set : grant.sets) {
    auto it = manifests.find(set.substr(0, set.rfind(':')));
    if (it != manifests.end()) resolve_set(manifests, it->second, set, grant, out);
  }
  return out;
}

// The returned views point into `name` and last only as long as its storage. A name with no bar
// gives an empty command, which matches no resolved entry.
std::optional<FacilityCommand> parse_facility_command(std::string_view name) {
  constexpr std::string_view kPrefix = "plugin:";
  if (!name.starts_with(kPrefix)) return std::nullopt;
  std::string_view rest = name.substr(kPrefix.size());
  size_t bar = rest.find('|');
  if (bar == std::string_view::npos) return FacilityCommand{rest, ""};
  return FacilityCommand{rest.substr(0, bar), rest.substr(bar + 1)};
}

// Matches greedily; on a mismatch after a star it retries with the star taking one more character.
// For 'a*c' on 'abc', 'a' matches, the star records text position 1 and 'c' fails against 'b', so
// resume becomes 2 and 'c' then matches 'c'. Trailing stars match empty text, so '*' matches ''.
bool wildcard_match(std::string_view pattern, std::string_view text) {
  size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Program names must be equal, so an empty program matches only patterns that also have an empty
// program. A deny match outweighs any allow match, and an empty allow list allows nothing.
bool scope_allows(const Scope& scope, std::string_view url, std::string_view program) {
  auto matches = [&](const UrlPattern& p) {
    return p.program == program && wildcard_match(p.url, url);
  };
  return std::any_of(scope.allow.begin(), scope.allow.end(), matches) &&
         std::none_of(scope.deny.begin(), scope.deny.end(), matches);
}

// The order of the tests matters. A call from non-local content is refused before anything else,
// even an application command. A name without the plugin prefix then passes to the dispatcher
// unchecked. A denied entry wins over an allowed one, and an allowed command still needs a window
// pattern that matches the label. Every refusal has the same text.
Status check_call(const ResolvedPermissions& permissions, std::string_view name,
                  std::string_view window_label, bool local) {
  auto refusal = [&] { return Error{"Command " + std::string(name) + " not allowed by ACL"}; };
  if (!local) return refusal();
  if (!parse_facility_command(name)) return {};
  std::string key(name);
  if (permissions.denied.contains(key)) return refusal();
  auto it = permissions.allowed.find(key);
  if (it == permissions.allowed.end()) return refusal();
  const ResolvedCommand& grant = it->second;
  bool window_ok = std::any_of(grant.windows.begin(), grant.windows.end(),
                               [&](const std::string& p) { return wildcard_match(p, window_label); });
  if (!window_ok) return refusal();
  return {};
}

}  // namespace bw
