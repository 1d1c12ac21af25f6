/*
 * Exercises route_call through a fixture that builds the context from an empty asset table and
 * fakes the host, URL opener and save dialog. The fixture records every reply and every command
 * the application's handler sees. Tests cover the refusal of non-local content, the implemented
 * facility answers, allowed but unimplemented facilities, the opener's scope and argument errors,
 * and the reveal command.
 */
#include "shell/facilities.h"

#include <gtest/gtest.h>

namespace bw {
namespace {

class FakeHost : public HostFacilities {
 public:
  std::string window_title() override { return "Brindlewick Invoice"; }
  Status reveal_items(const std::vector<std::string>& paths) override {
    revealed = paths;
    return {};
  }
  std::vector<std::string> revealed;
};

class FakeOpener : public UrlOpener {
 public:
  // Every address is recorded, even when the set error is then returned, so a count of one also
  // covers a failed open.
  Status open(const std::string& url) override {
    opened.push_back(url);
    if (error) return Error{*error};
    return {};
  }
  std::vector<std::string> opened;
  std::optional<std::string> error;
};

class NoDialog : public SaveDialog {
 public:
  // Always reports that nothing was chosen.
  std::optional<std::string> choose(const SaveDialogOptions&) override { return std::nullopt; }
};

struct Answer {
  int replies = 0;
  bool ok = false;
  std::string json;
};

class RouteCallTest : public testing::Test {
 protected:
  // Routes one call; the handler knows only "list_invoices".
  Answer route(std::string_view command, std::string_view args = "{}", bool local = true) {
    Answer answer;
    // The reply callback counts its calls, so the EXPECT below checks that route_call answered
    // exactly once.
    InvokeCall call{command, args, false, app_, [&](bool ok, std::string json) {
                      ++answer.replies;
                      answer.ok = ok;
                      answer.json = std::move(json);
                    }};
    // Records every command that reaches it, so tests can show that facility and refused calls
    // never do.
    InvokeHandler handler = [&](InvokeCall& c) {
      handled_.emplace_back(c.command);
      if (c.command != "list_invoices") return false;
      c.reply(true, "[]");
      return true;
    };
    route_call(context_, host_, handler, CallSource{"main", local}, call);
    EXPECT_EQ(answer.replies, 1) << command;
    return answer;
  }

  AppContext context_ = build_app_context(AssetTable({}, {}));
  StateRegistry state_;
  NoDialog dialog_;
  FakeOpener opener_;
  // Members are built in declaration order, so state_, dialog_ and opener_ exist before app_ takes
  // them.
  AppHandle app_{"com.brindlewick.invoice", state_, dialog_, opener_};
  FakeHost host_;
  std::vector<std::string> handled_;
};

TEST_F(RouteCallTest, ApplicationCommandsReachTheHandlerOnlyFromLocalContent) {
  Answer listed = route("list_invoices");
  EXPECT_TRUE(listed.ok);
  EXPECT_EQ(listed.json, "[]");

  // Command names are matched exactly; a change of case is not found.
  Answer unknown = route("List_invoices");
  EXPECT_FALSE(unknown.ok);
  EXPECT_EQ(unknown.json, "\"Command List_invoices not found\"");

  handled_.clear();
  // From non-local content the call is refused before the handler is consulted.
  Answer remote = route("list_invoices", "{}", false);
  EXPECT_EQ(remote.json, "\"Command list_invoices not allowed by ACL\"");
  EXPECT_TRUE(handled_.empty());
}

TEST_F(RouteCallTest, AnswersTheImplementedFacilityCommands) {
  const std::pair<const char*, const char*> cases[] = {
      {"plugin:app|name", "\"Brindlewick Invoice\""},
      {"plugin:app|version", "\"0.1.0\""},
      {"plugin:app|identifier", "\"com.brindlewick.invoice\""},
      {"plugin:window|title", "\"Brindlewick Invoice\""},
  };
  for (auto [command, json] : cases) {
    Answer answer = route(command);
    EXPECT_TRUE(answer.ok) << command;
    EXPECT_EQ(answer.json, json) << command;
  }
  EXPECT_TRUE(handled_.empty());
}

TEST_F(RouteCallTest, AllowedButUnimplementedFacilityCommandsAreNotFound) {
  // These pass the permission check but have no branch in run_facility, while window close is
  // refused outright.
  for (const char* command : {"plugin:tray|new", "plugin:app|bundle_type", "plugin:path|join"}) {
    Answer answer = route(command);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json, "\"Command " + std::string(command) + " not found\"");
  }
  Answer refused = route("plugin:window|close");
  EXPECT_EQ(refused.json, "\"Command plugin:window|close not allowed by ACL\"");
  EXPECT_TRUE(handled_.empty());
}

TEST_F(RouteCallTest, OpenerOpensOnlyAddressesInItsScope) {
  struct Case {
    const char* args;
    bool opens;
    const char* json;  // the answer
  };
  // Allowed schemes open through the fake. A file address, an upper-case scheme and any named
  // program are refused, and a null program counts as none. Argument errors name the key and the
  // expected type.
  const Case cases[] = {
      {R"({"url":"mailto:a@b.example?subject=Hi%20there"})", true, "null"},
      {R"({"url":"https://a.example/x/y/z"})", true, "null"},
      {R"({"url":"tel:+15550100"})", true, "null"},
      {R"({"url":"file:///etc/passwd"})", false, "\"Not allowed to open url file:///etc/passwd\""},
      {R"({"url":"HTTPS://a.example/"})", false, "\"Not allowed to open url HTTPS://a.example/\""},
      {R"({"url":"https://a.example/","with":"firefox"})", false,
       "\"Not allowed to open url https://a.example/ with firefox\""},
      {R"({"url":"https://a.example/","with":null})", true, "null"},
      {R"({})", false,
       "\"invalid args `url` for command `open_url`: command open_url missing required key url\""},
      {R"({"url":7})", false,
       "\"invalid args `url` for command `open_url`: invalid type: number, expected a string\""},
  };
  for (const Case& c : cases) {
    opener_.opened.clear();
    Answer answer = route("plugin:opener|open_url", c.args);
    EXPECT_EQ(answer.ok, c.opens) << c.args;
    EXPECT_EQ(answer.json, c.json) << c.args;
    EXPECT_EQ(opener_.opened.size(), c.opens ? 1u : 0u) << c.args;
  }
  // An opener error is passed back as the answer text.
  opener_.error = "Operation not supported";
  Answer failed = route("plugin:opener|open_url", R"({"url":"mailto:x@y.example"})");
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.json, "\"Operation not supported\"");
}

TEST_F(RouteCallTest, RevealHandsOnEveryPath) {
  Answer answer = route("plugin:opener|reveal_item_in_dir", R"({"paths":["/tmp/a.csv","/tmp/b"]})");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(host_.revealed, (std::vector<std::string>{"/tmp/a.csv", "/tmp/b"}));

  // A single string where a list is expected fails with the JSON type name.
  Answer bad = route("plugin:opener|reveal_item_in_dir", R"({"paths":"/tmp/a.csv"})");
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.json,
            "\"invalid args `paths` for command `reveal_item_in_dir`: invalid type: string, "
            "expected a sequence\"");
}

}  // namespace
}  // namespace bw
