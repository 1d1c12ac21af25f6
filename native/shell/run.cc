/*
 * Runs start-up: builds the builder and the application context, then hands both to a HostBackend
 * and runs its host. Each failure becomes a message on standard error, a report to the user and
 * exit code 101. The context is built on a thread with a large stack, which run_on_thread creates
 * and then joins.
 */
#include "shell/run.h"

#include <pthread.h>

#include <cstring>
#include <iostream>

#include "service/service.h"

namespace bw {
namespace {

constexpr int kFailureExit = 101;

// Standard error gets the message first, so it is kept even when report_failure can show nothing.
int fail(HostBackend& backend, const std::string& message) {
  std::cerr << message << std::endl;
  backend.report_failure(message);
  return kFailureExit;
}

Builder make_builder() {
  Builder builder;
  builder.facilities.push_back({"opener", true});
  builder.setup = [](AppHandle& app) { return setup_database(app); };
  builder.handler = [](InvokeCall& call) { return invoke_handler(call); };
  return builder;
}

}  // namespace

Status run_on_thread(std::size_t stack_bytes, const char* name,
                     const std::function<void()>& task) {
  // `start` and `task` live on the caller's stack; this works because the caller joins the thread
  // before it returns.
  struct Start {
    const char* name;
    const std::function<void()>* task;
  } start{name, &task};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int err = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  if (err == 0) {
    err = pthread_create(
        &thread, &attr,
        [](void* arg) -> void* {
          auto* s = static_cast<Start*>(arg);
          pthread_setname_np(pthread_self(), s->name);
          (*s->task)();
          return nullptr;
        },
        &start);
  }
  pthread_attr_destroy(&attr);
  // When setting the stack size or creating the thread fails, no thread exists, so nothing is
  // joined.
  if (err != 0) return Error{std::strerror(err)};
  pthread_join(thread, nullptr);
  return {};
}

int run(HostBackend& backend) {
  Builder builder = make_builder();
  AssetTable assets = embedded_asset_table();
  std::optional<AppContext> context;
  bool context_failed = false;
  Status thread = run_on_thread(kContextStackBytes, "bw-context", [&] {
    // Any exception is caught inside the thread, since one escaping the thread function would end
    // the process through std::terminate.
    try {
      context.emplace(build_app_context(assets));
    } catch (...) {
      context_failed = true;
    }
  });
  if (!thread) {
    return fail(backend, "unable to create thread with 8MiB stack: " + thread.error_text());
  }
  if (context_failed) {
    return fail(backend, "the generated application context failed to be created");
  }

  auto host = backend.build(std::move(builder), std::move(*context));
  if (!host) return fail(backend, "error while running the application: " + host.error_text());
  Status ran = (*host)->run();
  host->reset();  // its window goes before the failure is told
  if (!ran) return fail(backend, "Failed to setup app: " + ran.error_text());
  return 0;
}

}  // namespace bw
