// Preloaded into a run by the tests: one of the two moves of descriptor 1
// around the solve fails, as it would if the kernel refused it. The
// environment variable FAILING_STDOUT_DUP2 picks which: "redirect" (pointing
// descriptor 1 at standard error, dup2(2, 1)) or "restore" (pointing it back
// at its saved copy, a descriptor above 2). Every other dup2 works.

#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" int dup2(int oldfd, int newfd) {
  const char* failing = std::getenv("FAILING_STDOUT_DUP2");
  const bool restore = oldfd > 2;
  if (newfd == 1 && failing != nullptr && std::strcmp(failing, restore ? "restore" : "redirect") == 0) {
    errno = EBUSY;
    return -1;
  }
  using dup2_function = int (*)(int, int);
  static const auto next = reinterpret_cast<dup2_function>(dlsym(RTLD_NEXT, "dup2"));
  return next(oldfd, newfd);
}
