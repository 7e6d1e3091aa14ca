#include "output_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <system_error>
#include <utility>

namespace {

// error is the errno of the failing call, read before anything allocates:
// the exception object's allocation may fail and set errno to ENOMEM.
[[noreturn]] void fail(int error, const char* what) {
  throw std::system_error(error, std::generic_category(), what);
}

// The longest name the directory takes.
std::size_t name_max(int directory) {
  const long max = ::fpathconf(directory, _PC_NAME_MAX);
  return max > 0 ? static_cast<std::size_t>(max) : NAME_MAX;
}

}  // namespace

// The temporary's name is unique to this process (its pid and a counter),
// and O_EXCL makes sure it is new, so two runs never write one file; mode
// 0666 lets the umask decide the permissions, as for a plain creation. The
// name and the file's are both taken relative to the directory, so the
// temporary's longer name never meets the limit on whole paths. The name is
// kept only once the open has created it: a name that failed to open may
// belong to another process.
output_file::output_file(std::string path) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  name_ = path.substr(slash == std::string::npos ? 0 : slash + 1);
  directory_.reset(::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (directory_.get() < 0) fail(errno, "open");
  const std::size_t max = name_max(directory_.get());
  static std::atomic<unsigned> counter{0};
  for (;;) {
    const std::string suffix = ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    std::string candidate = name_.substr(0, max > suffix.size() ? max - suffix.size() : 0) + suffix;
    fd_.reset(::openat(directory_.get(), candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd_.get() >= 0) {
      temporary_ = std::move(candidate);  // moving allocates nothing
      return;
    }
    if (errno != EEXIST) fail(errno, "open");
  }
}

output_file::~output_file() { discard(); }

void output_file::write(std::string_view bytes) {
  if (!write_all(fd_.get(), bytes)) discard_and_fail("write");
}

void output_file::commit() {
  const int directory = directory_.get();
  if (fd_.close() != 0 || ::renameat(directory, temporary_.c_str(), directory, name_.c_str()) != 0)
    discard_and_fail("commit");
  temporary_.clear();
  discard();
}

void output_file::discard_and_fail(const char* what) {
  const int error = errno;  // discarding may change it
  discard();
  fail(error, what);
}

void output_file::discard() noexcept {
  fd_.close();
  if (!temporary_.empty()) ::unlinkat(directory_.get(), temporary_.c_str(), 0);
  temporary_.clear();
  directory_.close();
}
