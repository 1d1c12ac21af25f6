// LD_PRELOAD marker for the start-up and memory benchmarks. It wraps
// WebKitGTK's script-message replies and, once BW_MARK_AFTER replies have
// been sent, writes the monotonic time in nanoseconds to BW_MARK_FILE; with
// BW_MARK_EXIT=1 the process then ends at once, so the process's run time is
// the time to that answer.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

int replies = 0;

void count_reply() {
  const char* after = getenv("BW_MARK_AFTER");
  if (!after || ++replies != atoi(after)) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (const char* file = getenv("BW_MARK_FILE")) {
    if (FILE* f = fopen(file, "w")) {
      fprintf(f, "%lld\n", now.tv_sec * 1000000000LL + now.tv_nsec);
      fclose(f);
    }
  }
  const char* quit = getenv("BW_MARK_EXIT");
  if (quit && quit[0] == '1') _exit(0);
}

template <class Fn>
Fn next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" void webkit_script_message_reply_return_value(void* reply, void* value) {
  static auto real = next<void (*)(void*, void*)>("webkit_script_message_reply_return_value");
  real(reply, value);
  count_reply();
}

extern "C" void webkit_script_message_reply_return_error_message(void* reply, const char* message) {
  static auto real =
      next<void (*)(void*, const char*)>("webkit_script_message_reply_return_error_message");
  real(reply, message);
  count_reply();
}
