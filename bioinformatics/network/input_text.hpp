// Whole-file reading and the delimiter-ended fields of the input formats.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

// Reads the whole file into text. False when it is not a regular file (a
// directory, a FIFO, a device, a socket), which is refused without being
// opened, or when it cannot be opened or read. A regular file is opened as a
// blocking open opens it: a lease on it is waited out.
bool read_whole_file(const std::string& path, std::string& text);

// The number of line feeds in text.
inline std::size_t line_count(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Walks a file's text one field at a time. A field ends at its delimiter,
// which is consumed; every other byte, a line feed included, belongs to it,
// and there is no limit on its length.
class field_reader {
 public:
  explicit field_reader(std::string_view text) : text_(text) {}

  // Reads up to the next delim. When the text ends first, the rest is taken
  // as the field, the reader is at its end, and the result is false.
  bool next(char delim, std::string& field);

  // The end of the text has been met by a read.
  bool met_end() const { return met_end_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  bool met_end_ = false;
};
