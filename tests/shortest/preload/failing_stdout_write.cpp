// Preloaded into a run by the tests: the first write to descriptor 1 fails
// with EAGAIN, as a full non-blocking pipe or a disk full for a moment
// would fail it; every later write works.

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

extern "C" ssize_t write(int fd, const void* bytes, std::size_t size) {
  using write_function = ssize_t (*)(int, const void*, std::size_t);
  static const auto next = reinterpret_cast<write_function>(dlsym(RTLD_NEXT, "write"));
  static bool failed = false;
  if (fd != STDOUT_FILENO || failed) return next(fd, bytes, size);
  failed = true;
  errno = EAGAIN;
  return -1;
}
