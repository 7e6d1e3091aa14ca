// Preloaded into a run by the tests: the first flush of stdout fails its
// write, as a disk full for a moment or a full non-blocking pipe (EAGAIN)
// would fail it; every later write works. The failing flush writes to
// /dev/full in place of descriptor 1. Should the library fail to set that
// up or to put descriptor 1 back, it aborts, so that the test fails instead
// of passing for another reason.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" int fflush(FILE* stream) {
  using fflush_function = int (*)(FILE*);
  static const auto next = reinterpret_cast<fflush_function>(dlsym(RTLD_NEXT, "fflush"));
  static bool failed = false;
  if (stream != stdout || failed) return next(stream);
  failed = true;
  const int saved = dup(STDOUT_FILENO);
  const int full = open("/dev/full", O_WRONLY);
  if (saved < 0 || full < 0 || dup2(full, STDOUT_FILENO) != STDOUT_FILENO) std::abort();
  close(full);
  const int result = next(stream);
  if (dup2(saved, STDOUT_FILENO) != STDOUT_FILENO) std::abort();
  close(saved);
  return result;
}
