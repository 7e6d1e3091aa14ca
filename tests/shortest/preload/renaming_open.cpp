// Preloaded into a run by the tests: a regular file takes an input's name
// while the run opens it, as when an editor saves the file. Opens under
// /proc/self/fd/ fail with ENOENT, as on a system without /proc; just before
// an open of the path RENAMING_OPEN gives (as the program names it) that is
// not an O_PATH one, the file RENAMING_OPEN_FROM names is renamed over it.

#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using open_function = int (*)(const char*, int, ...);

int open_renaming(const char* path, int flags, mode_t mode) {
  if (std::strncmp(path, "/proc/self/fd/", std::strlen("/proc/self/fd/")) == 0) {
    errno = ENOENT;
    return -1;
  }
  const char* target = std::getenv("RENAMING_OPEN");
  const char* from = std::getenv("RENAMING_OPEN_FROM");
  if (target != nullptr && from != nullptr && (flags & O_PATH) == 0 && std::strcmp(path, target) == 0)
    std::rename(from, target);
  const auto next = reinterpret_cast<open_function>(dlsym(RTLD_NEXT, "open"));
  return next(path, flags, mode);
}

// The mode is there only when the flags ask for one.
mode_t mode_argument(int flags, va_list arguments) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return open_renaming(path, flags, mode);
}

// The same call under its large-file name; the C library's open64 is its open.
extern "C" int open64(const char* path, int flags, ...) __attribute__((alias("open")));
