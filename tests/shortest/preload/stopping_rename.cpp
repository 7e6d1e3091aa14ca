// Preloaded into a run by the tests: the run stops itself (SIGSTOP) just
// before it renames a temporary onto the name STOPPING_RENAME gives, so
// that a test can act while that file is complete but not yet in place.

#include <dlfcn.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

extern "C" int renameat(int old_directory, const char* old_name, int new_directory,
                        const char* new_name) noexcept {
  const char* stopping = std::getenv("STOPPING_RENAME");
  if (stopping != nullptr && std::strcmp(new_name, stopping) == 0) std::raise(SIGSTOP);
  using renameat_function = int (*)(int, const char*, int, const char*);
  static const auto next = reinterpret_cast<renameat_function>(dlsym(RTLD_NEXT, "renameat"));
  return next(old_directory, old_name, new_directory, new_name);
}
