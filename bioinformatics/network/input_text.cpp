#include "network/input_text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <iterator>
#include <string>

#include "file_descriptor.hpp"

namespace {

const int READ_FLAGS = O_RDONLY | O_NOCTTY | O_CLOEXEC;

int open_retrying(const char* path, int flags) {
  int fd;
  do fd = ::open(path, flags);
  while (fd < 0 && errno == EINTR);
  return fd;
}

bool regular_file(int fd, struct stat& info) {
  return fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// Opens for reading the file that located (an O_PATH descriptor of a
// regular file) refers to. Through /proc it is the very same inode, so the
// open is a blocking one: it waits out a lease, and there is no FIFO or
// device to wait on or to set off. The path is built on the stack, so that
// an open takes no heap allocation.
int open_located(int located, const std::string& path) {
  char proc_path[32] = "/proc/self/fd/";
  char* const digits = proc_path + std::char_traits<char>::length(proc_path);
  *std::to_chars(digits, std::end(proc_path) - 1, located).ptr = '\0';
  const int fd = open_retrying(proc_path, READ_FLAGS);
  if (fd >= 0 || errno != ENOENT) return fd;
  // No /proc: the name again, which may by now be another file (one saved
  // over it, or a FIFO). Non-blocking first, so that a FIFO does not wait
  // for a writer; only a lease (EWOULDBLOCK) is then waited out by a
  // blocking open.
  const int unblocked = open_retrying(path.c_str(), READ_FLAGS | O_NONBLOCK);
  if (unblocked >= 0 || errno != EWOULDBLOCK) return unblocked;
  return open_retrying(path.c_str(), READ_FLAGS);
}

}  // namespace

// Read with plain calls into the string itself: a stream would take its
// buffer from the heap and turn a failure to get it into a file that seems
// missing, and a buffer of our own on the stack would cost the stack.
// std::bad_alloc is left to the caller.
bool read_whole_file(const std::string& path, std::string& text) {
  text.clear();
  // Only a regular file has an end to read up to: a device such as
  // /dev/zero would fill the memory. An O_PATH descriptor tells the type
  // without opening the file itself, so anything else is refused before an
  // open could block (a FIFO) or have effects of its own (a device).
  const file_descriptor located(open_retrying(path.c_str(), O_PATH | O_CLOEXEC));
  struct stat info;
  if (!regular_file(located.get(), info)) return false;
  const file_descriptor file(open_located(located.get(), path));
  // Checked again: without /proc, another file may have taken the name.
  // Whatever regular file holds it now is the input.
  if (!regular_file(file.get(), info)) return false;
  // The size is a hint: the file may grow or shrink while it is read.
  std::size_t size = static_cast<std::size_t>(info.st_size) + 1;
  for (;;) {
    const std::size_t have = text.size();
    text.resize(have < size ? size : 2 * have);
    const ssize_t n = ::read(file.get(), text.data() + have, text.size() - have);
    if (n < 0 && errno == EINTR) {
      text.resize(have);
      continue;
    }
    text.resize(have + static_cast<std::size_t>(n > 0 ? n : 0));
    if (n < 0) return false;
    if (n == 0) return true;
  }
}

bool field_reader::next(char delim, std::string& field) {
  const std::size_t end = text_.find(delim, pos_);
  if (end == std::string_view::npos) {
    field.assign(text_.substr(pos_));
    pos_ = text_.size();
    met_end_ = true;
    return false;
  }
  field.assign(text_.substr(pos_, end - pos_));
  pos_ = end + 1;
  return true;
}
