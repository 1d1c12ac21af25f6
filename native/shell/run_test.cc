/*
 * Drives run() through a fake backend and host that record what start-up hands over, which
 * failures it reports, and whether a host was still alive at the time. It also checks
 * run_on_thread's thread name and stack size, and its refusal of a stack that is too small.
 */
#include "shell/run.h"

#include <gtest/gtest.h>
#include <pthread.h>

namespace bw {
namespace {

class FakeHost : public Host {
 public:
  // Sets the shared flag on construction and clears it in the destructor, so the backend can tell
  // whether run() had already destroyed the host when it reported a failure.
  FakeHost(std::optional<std::string> outcome, bool& alive)
      : outcome_(std::move(outcome)), alive_(alive) {
    alive_ = true;
  }
  ~FakeHost() override { alive_ = false; }
  Status run() override {
    if (outcome_) return Error{*outcome_};
    return {};
  }

 private:
  std::optional<std::string> outcome_;
  bool& alive_;
};

// Records what start-up hands over, then builds a host whose run ends with
// `run_outcome`, or fails with `build_error`; records each failure it is
// asked to show, with whether a host was still alive then.
class FakeBackend : public HostBackend {
 public:
  Result<std::unique_ptr<Host>> build(Builder b, AppContext c) override {
    builder = std::move(b);
    context.emplace(std::move(c));
    // The builder and context are recorded even when the build fails.
    if (build_error) return Error{*build_error};
    return std::unique_ptr<Host>(std::make_unique<FakeHost>(run_outcome, host_alive));
  }
  void report_failure(const std::string& text) override {
    reported.push_back(text);
    reported_while_host_alive = host_alive;
  }
  std::optional<std::string> build_error;
  std::optional<std::string> run_outcome;
  Builder builder;
  std::optional<AppContext> context;
  bool host_alive = false;
  std::vector<std::string> reported;
  bool reported_while_host_alive = false;
};

TEST(Run, HandsTheHostTheBuilderAndTheContext) {
  FakeBackend backend;
  EXPECT_EQ(run(backend), 0);
  EXPECT_TRUE(backend.reported.empty());
  ASSERT_EQ(backend.builder.facilities.size(), 1u);
  EXPECT_EQ(backend.builder.facilities[0].name, "opener");
  EXPECT_TRUE(backend.builder.facilities[0].link_click_routing);
  EXPECT_TRUE(backend.builder.setup);
  ASSERT_TRUE(backend.builder.handler);
  ASSERT_TRUE(backend.context);
  EXPECT_EQ(backend.context->config.identifier, "com.brindlewick.invoice");
  EXPECT_TRUE(backend.context->assets.get("/index.html"));
}

// The same message goes to standard error and, once the host is gone, to
// the user.
TEST(Run, StartUpFailuresEndWith101AndTheirMessage) {
  struct Case {
    std::optional<std::string> build_error, run_outcome;
    const char* message;
  };
  // The first case fails in the host's run and the second in build; each message is the prefix
  // run() adds followed by the backend's text.
  const Case cases[] = {
      {std::nullopt, "error encountered during setup hook: Not a directory",
       "Failed to setup app: error encountered during setup hook: Not a directory\n"},
      {"cannot open the display", std::nullopt,
       "error while running the application: cannot open the display\n"},
  };
  for (const Case& c : cases) {
    FakeBackend backend;
    backend.build_error = c.build_error;
    backend.run_outcome = c.run_outcome;
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(backend), 101);
    std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, c.message);
    // The captured text ends with the newline that std::endl writes; the reported text has none.
    EXPECT_EQ(backend.reported, std::vector<std::string>{written.substr(0, written.size() - 1)});
    // Fails unless run() resets the host before it reports a run failure.
    EXPECT_FALSE(backend.reported_while_host_alive);
  }
}

TEST(RunOnThread, GivesTheTaskItsOwnNamedThreadWithThatStack) {
  size_t stack = 0;
  char name[16] = {};
  pthread_t caller = pthread_self(), worker{};
  Status started = run_on_thread(kContextStackBytes, "bw-context", [&] {
    worker = pthread_self();
    pthread_attr_t attr;
    pthread_getattr_np(worker, &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    pthread_getname_np(worker, name, sizeof name);
  });
  ASSERT_TRUE(started) << started.error_text();
  EXPECT_FALSE(pthread_equal(caller, worker));
  // Tests for at least, not equal, since the system may round the requested stack size up.
  EXPECT_GE(stack, 8u * 1024 * 1024);
  EXPECT_STREQ(name, "bw-context");
}

TEST(RunOnThread, ReportsAThreadThatCannotBeCreated) {
  bool ran = false;
  // pthread_attr_setstacksize rejects this size, so no thread is created and the task never runs.
  Status started = run_on_thread(1, "tiny", [&] { ran = true; });  // below the minimum stack
  EXPECT_FALSE(started);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace bw
