#include "shell/run.h"

#include <pthread.h>

#include <cstring>
#include <iostream>

#include "service/service.h"

namespace bw {
namespace {

constexpr int kFailureExit = 101;

int fail(const std::string& message) {
  std::cerr << message << std::endl;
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

std::optional<std::string> run_on_thread(std::size_t stack_bytes, const char* name,
                                         const std::function<void()>& task) {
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
  if (err != 0) return std::string(std::strerror(err));
  pthread_join(thread, nullptr);
  return std::nullopt;
}

int run(HostBackend& backend) {
  Builder builder = make_builder();
  AssetTable assets = embedded_asset_table();
  std::optional<AppContext> context;
  bool context_failed = false;
  auto thread_error = run_on_thread(kContextStackBytes, "bw-context", [&] {
    try {
      context.emplace(build_app_context(assets));
    } catch (...) {
      context_failed = true;
    }
  });
  if (thread_error) return fail("unable to create thread with 8MiB stack: " + *thread_error);
  if (context_failed) return fail("the generated application context failed to be created");

  auto built = backend.build(std::move(builder), std::move(*context));
  if (auto* error = std::get_if<std::string>(&built)) {
    return fail("error while running the application: " + *error);
  }
  if (auto failure = std::get<std::unique_ptr<Host>>(built)->run()) {
    return fail("Failed to setup app: " + *failure);
  }
  return 0;
}

}  // namespace bw
