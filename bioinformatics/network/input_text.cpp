#include "network/input_text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_descriptor.hpp"

// Read with plain calls into the string itself: a stream would take its
// buffer from the heap and turn a failure to get it into a file that seems
// missing, and a buffer of our own on the stack would cost the stack.
// std::bad_alloc is left to the caller.
bool read_whole_file(const std::string& path, std::string& text) {
  text.clear();
  // Only a regular file has an end to read up to: a device such as
  // /dev/zero would fill the memory. O_NONBLOCK lets the open of a FIFO
  // return at once instead of waiting for a writer; it is then refused.
  const file_descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat info;
  if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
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
