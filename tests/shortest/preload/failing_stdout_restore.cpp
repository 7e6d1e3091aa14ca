// Preloaded into a run by the tests: pointing descriptor 1 back at a saved
// copy (a descriptor above 2) fails, as putting standard output back after
// the solve would if the kernel refused it. Every other dup2 works.

#include <dlfcn.h>

#include <cerrno>

extern "C" int dup2(int oldfd, int newfd) {
  if (newfd == 1 && oldfd > 2) {
    errno = EBUSY;
    return -1;
  }
  using dup2_function = int (*)(int, int);
  static const auto next = reinterpret_cast<dup2_function>(dlsym(RTLD_NEXT, "dup2"));
  return next(oldfd, newfd);
}
