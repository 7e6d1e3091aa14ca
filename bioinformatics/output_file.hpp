// An output file that is replaced whole or not at all.
#pragma once

#include <string>
#include <string_view>

// The bytes go to a new temporary file beside the path; commit() renames it
// into place once it is complete and closed. Until then a file of that name
// keeps its old content, and a run that fails, is killed or shares the
// directory with another run never leaves it mixed or truncated. A symbolic
// link at the path is replaced, not followed. The file gets the permissions
// of a plain creation (0666 less the umask).
//
// Every failure throws std::system_error with the errno of the failing call;
// a file that is not committed removes its temporary.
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

  std::string path_;
  std::string temporary_;
  int fd_ = -1;
};
