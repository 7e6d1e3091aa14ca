#include "output_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

namespace {

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

// The temporary's name is unique to this process (its pid and a counter),
// and O_EXCL makes sure it is new, so two runs never write one file; mode
// 0666 lets the umask decide the permissions, as for a plain creation.
output_file::output_file(std::string path) : path_(std::move(path)) {
  static std::atomic<unsigned> counter{0};
  for (;;) {
    temporary_ = path_ + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return;
    if (errno != EEXIST) fail("open");
  }
}

output_file::~output_file() { discard(); }

void output_file::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) discard_and_fail("write");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void output_file::commit() {
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 || std::rename(temporary_.c_str(), path_.c_str()) != 0) discard_and_fail("commit");
  temporary_.clear();
}

void output_file::discard_and_fail(const char* what) {
  const int error = errno;  // discarding may change it
  discard();
  errno = error;
  fail(what);
}

void output_file::discard() noexcept {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}
