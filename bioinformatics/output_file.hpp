// An output file that is replaced whole or not at all.
#pragma once

#include <string>
#include <string_view>

#include "file_descriptor.hpp"

// The bytes go to a new temporary file beside the path; commit() renames it
// into place once it is complete and closed. Until then a file of that name
// keeps its old content, and a run that fails, is killed or shares the
// directory with another run never leaves it mixed or truncated. A symbolic
// link at the path is replaced, not followed. The file gets the permissions
// of a plain creation (0666 less the umask).
//
// The temporary is named after the file, shortened where the whole would be
// too long, and made in the directory through a descriptor of it: whenever
// the path itself could be written, so can the temporary. So a failure is
// the path's own, and every failure throws std::system_error with the errno
// of the failing call (ENOSPC for a write that makes no progress); a file
// that is not committed removes its temporary.
// Only a name this object created is ever removed, and no descriptor
// outlives the object, whichever way it ends.
class output_file {
 public:
  explicit output_file(std::string path);
  ~output_file();
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  void write(std::string_view bytes);
  void commit();

 private:
  void discard() noexcept;
  // Removes the temporary and throws for the errno of the call that failed.
  [[noreturn]] void discard_and_fail(const char* what);

  std::string name_;  // the file's name in its directory
  file_descriptor directory_;
  file_descriptor fd_;     // the temporary, open for writing
  std::string temporary_;  // the temporary's name, once this object made it; empty once gone
};
