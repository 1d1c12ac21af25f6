/*
 * Checks the permission tables against fixed counts and cases. It covers the number of entries in
 * every manifest, the size and shape of the main window's resolved grant, and the refusals of
 * check_call. It also pins the matching rules of wildcard_match, scope_allows and
 * parse_facility_command.
 */
#include "shell/permissions.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace bw {
namespace {

TEST(Manifests, OfferEveryCommandOnceAllowedAndOnceDenied) {
  Manifests manifests = build_manifests();
  // Each count is twice the facility's number of commands, except for opener, which adds its one
  // scope entry: 3 commands give 7. The counts sum to 333, that is 166 commands times two plus
  // one.
  const std::pair<const char*, size_t> expected[] = {
      {"core", 0},         {"core:app", 30},  {"core:event", 8},     {"core:image", 10},
      {"core:menu", 44},   {"core:path", 16}, {"core:resources", 2}, {"core:tray", 24},
      {"core:webview", 36}, {"core:window", 156}, {"opener", 7}};
  ASSERT_EQ(manifests.size(), std::size(expected));
  size_t total = 0;
  for (auto [name, entries] : expected) {
    ASSERT_TRUE(manifests.contains(name)) << name;
    const Manifest& manifest = manifests.at(name);
    EXPECT_EQ(manifest.entries.size(), entries) << name;
    total += manifest.entries.size();
    for (const PermissionEntry& entry : manifest.entries) {
      // The scope entry has no command, so there is no identifier to derive.
      if (entry.command.empty()) continue;
      std::string id = entry.command;
      std::replace(id.begin(), id.end(), '_', '-');
      EXPECT_EQ(entry.identifier, (entry.allow ? "allow-" : "deny-") + id);
    }
  }
  EXPECT_EQ(total, 333u);

  std::vector<std::string> opener;
  for (const PermissionEntry& entry : manifests.at("opener").entries) opener.push_back(entry.identifier);
  // Sorted because the entries are added scope first, then an allow and a deny for each command.
  std::sort(opener.begin(), opener.end());
  EXPECT_EQ(opener, (std::vector<std::string>{"allow-default-urls", "allow-open-path",
                                              "allow-open-url", "allow-reveal-item-in-dir",
                                              "deny-open-path", "deny-open-url",
                                              "deny-reveal-item-in-dir"}));
  // Checking only the two ends pins the first and last names of kCoreDefaults.
  EXPECT_EQ(manifests.at("core").default_set.front(), "core:path:default");
  EXPECT_EQ(manifests.at("core").default_set.back(), "core:tray:default");
}

TEST(ResolvedPermissions, MainWindowGetsTheDefaultSetsOnly) {
  ResolvedPermissions resolved = resolve_grant(build_manifests(), main_window_grant());
  // 94 is the nine built-in facilities' granted commands (8+4+5+22+8+1+12+4+28 = 92) plus opener's
  // open_url and reveal_item_in_dir.
  EXPECT_EQ(resolved.allowed.size(), 94u);
  std::map<std::string, int> per_facility;
  for (const auto& [name, grant] : resolved.allowed) {
    per_facility[std::string(parse_facility_command(name)->facility)]++;
    EXPECT_EQ(grant.windows, std::vector<std::string>{"main"}) << name;
    EXPECT_TRUE(grant.local_only) << name;
  }
  EXPECT_EQ(per_facility, (std::map<std::string, int>{
                              {"app", 8}, {"event", 4}, {"image", 5}, {"menu", 22},
                              {"opener", 2}, {"path", 8}, {"resources", 1}, {"tray", 12},
                              {"webview", 4}, {"window", 28}}));
  // Default sets name only allow identifiers, so nothing is denied.
  EXPECT_TRUE(resolved.denied.empty());
  EXPECT_TRUE(resolved.command_scopes.empty());
  EXPECT_FALSE(resolved.app_declares_permissions);
  ASSERT_EQ(resolved.facility_scopes.size(), 1u);
  const Scope& urls = resolved.facility_scopes.at("opener");
  std::vector<std::string> patterns;
  for (const UrlPattern& p : urls.allow) {
    patterns.push_back(p.url);
    EXPECT_TRUE(p.program.empty());
  }
  // The order follows kOpenerUrlPrefixes.
  EXPECT_EQ(patterns, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
  EXPECT_TRUE(urls.deny.empty());
}

TEST(CheckCall, FollowsTheWindowsGrant) {
  ResolvedPermissions resolved = resolve_grant(build_manifests(), main_window_grant());
  struct Case {
    const char* name;
    const char* window;
    bool local;
    bool allowed;
  };
  // Application names pass whenever the call is local, whatever the name. Withheld commands,
  // changes of case in facility or command, a missing bar, another window and non-local content
  // are all refused.
  const Case cases[] = {
      {"save_invoice", "main", true, true},
      {"no_such_command", "main", true, true},  // the dispatcher answers it
      {"plugin:window|title", "main", true, true},
      {"plugin:opener|open_url", "main", true, true},
      {"plugin:opener|reveal_item_in_dir", "main", true, true},
      {"plugin:tray|new", "main", true, true},
      {"plugin:window|close", "main", true, false},
      {"plugin:window|set_title", "main", true, false},
      {"plugin:window|start_dragging", "main", true, false},
      {"plugin:webview|print", "main", true, false},
      {"plugin:opener|open_path", "main", true, false},
      {"plugin:Window|title", "main", true, false},
      {"plugin:window|Title", "main", true, false},
      {"plugin:window", "main", true, false},
      {"plugin:window|title", "other", true, false},
      {"plugin:window|title", "main", false, false},
      {"save_invoice", "main", false, false},
      {"list_invoices", "main", false, false},
  };
  for (const Case& c : cases) {
    Status checked = check_call(resolved, c.name, c.window, c.local);
    if (c.allowed) {
      EXPECT_TRUE(checked) << c.name;
    } else {
      ASSERT_FALSE(checked) << c.name;
      EXPECT_EQ(checked.error_text(), "Command " + std::string(c.name) + " not allowed by ACL")
          << c.name << " " << c.window << " " << c.local;
    }
  }
}

TEST(WildcardMatch, StarMatchesAnyRunCaseSensitively) {
  EXPECT_TRUE(wildcard_match("main", "main"));
  EXPECT_FALSE(wildcard_match("main", "Main"));
  EXPECT_FALSE(wildcard_match("main", "main2"));
  EXPECT_TRUE(wildcard_match("mailto:*", "mailto:"));
  EXPECT_TRUE(wildcard_match("https://*", "https://a.example/x/y/z"));
  EXPECT_FALSE(wildcard_match("https://*", "HTTPS://a.example/"));
  EXPECT_TRUE(wildcard_match("a*b*c", "aXXbYYc"));
  // Backtracking alone cannot rescue this: no 'c' is left after the second star.
  EXPECT_FALSE(wildcard_match("a*b*c", "aXXbYY"));
  EXPECT_TRUE(wildcard_match("*", ""));
}

TEST(ScopeAllows, AnAllowMatchOfAddressAndProgramAndNoDenyMatch) {
  // Allows any https address for the default handler and mailto addresses only with the program
  // 'mail', but denies bad.example; http has no allow pattern at all.
  const Scope scope{{{"https://*", ""}, {"mailto:*", "mail"}}, {{"https://bad.example/*", ""}}};
  struct Case {
    const char* url;
    const char* program;
    bool allowed;
  };
  const Case cases[] = {
      {"https://a.example/", "", true},         {"https://a.example/", "browser", false},
      {"https://bad.example/x", "", false},     {"mailto:a@b.example", "mail", true},
      {"mailto:a@b.example", "", false},        {"http://a.example/", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scope_allows(scope, c.url, c.program), c.allowed) << c.url << " " << c.program;
  }
}

TEST(ParseFacilityCommand, SplitsAtTheFirstBar) {
  EXPECT_FALSE(parse_facility_command("list_invoices"));
  // Only the first bar splits; the rest stays in the command.
  auto parsed = parse_facility_command("plugin:opener|open_url|x");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->facility, "opener");
  EXPECT_EQ(parsed->command, "open_url|x");
}

}  // namespace
}  // namespace bw
