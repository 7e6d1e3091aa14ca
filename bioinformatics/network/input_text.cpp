#include "network/input_text.hpp"

#include <filesystem>
#include <fstream>

bool read_whole_file(const std::string& path, std::string& text) {
  text.clear();
  // Only a regular file has an end to read up to: a FIFO would block the
  // open, and a device such as /dev/zero would fill the memory.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (!in.good()) return false;
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
  return !in.bad();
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
