// Preloaded into a run by the tests: write() returns 0, having written
// nothing, as a misbehaving file system may. ZERO_WRITE=files makes the
// writes to descriptors above 2 (the output files) return 0; ZERO_WRITE=all
// makes every call of write() do so, which is every write of the program's
// own: the output files, its lines on standard output and its ERROR lines
// on standard error. The C library's stdio (the solver's log, std::cerr)
// writes through a write of its own that a preloaded one does not replace.

#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

extern "C" ssize_t write(int fd, const void* bytes, std::size_t size) {
  using write_function = ssize_t (*)(int, const void*, std::size_t);
  static const auto next = reinterpret_cast<write_function>(dlsym(RTLD_NEXT, "write"));
  static const char* const which = std::getenv("ZERO_WRITE");
  const bool all = which != nullptr && std::strcmp(which, "all") == 0;
  const bool files = which != nullptr && std::strcmp(which, "files") == 0;
  if (size > 0 && (all || (files && fd > STDERR_FILENO))) return 0;
  return next(fd, bytes, size);
}
