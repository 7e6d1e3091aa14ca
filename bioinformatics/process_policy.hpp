// What a run does about its own process, in one place: its heap, the end of
// a run that runs out of memory, its standard descriptors and the signals
// of a failing write, and its exit statuses.
#pragma once

#include <streambuf>

namespace process {

// Exit statuses besides 0 for a complete run.
constexpr int EXIT_USAGE = 1;
// An output that could not be written (a file or standard output), a solve
// without a solution, exhausted memory or an error of the solver layer.
constexpr int EXIT_RUN_FAILED = 2;

// Run first in main. Descriptors 0 and 2 that the caller left closed are
// opened onto /dev/null, so that no file the run opens takes their number
// (the solver's log, which goes to descriptor 2, would land in it). A closed
// descriptor 1 is opened onto /dev/null as well and standard output counts
// as failed, so the run ends as with any standard output that cannot be
// written. A reader that has gone or a limit on the size of files makes a
// write fail instead of ending the process by a signal.
//
// From here on std::cout writes the program's lines to descriptor 1 itself
// (write_all): the C library's stdout would retry a write that makes no
// progress for ever. Once a write of it has failed, nothing more is written
// to standard output.
void prepare();

// Marks standard output as failed: std::cout drops every later line, and
// finish_standard_output() reports it.
void fail_standard_output() noexcept;

// The buffer std::cout wrote through before prepare(): the C library's
// stdout, which the solver's own printf shares. The solve points std::cout
// at it, so that the lines of the solver's log keep their order.
std::streambuf* stdio_buffer() noexcept;

// Run last in main: writes out the program's lines. When standard output
// failed at any point, says so on standard error ("ERROR: cannot write
// standard output") and returns false.
bool finish_standard_output() noexcept;

// Ends the process for exhausted memory: the lines held for standard
// output and the solver's log are written, one "ERROR: out of memory" line
// goes to the out-of-memory descriptor, and the status is EXIT_RUN_FAILED.
// When standard output has failed or that line cannot be written, standard
// error gets "ERROR: cannot write standard output" and the line instead.
// Allocates nothing. A failed malloc, calloc, realloc or strdup of the
// program's own objects and of CBC's static archives ends here (they are
// linked with --wrap), wherever it happens.
[[noreturn]] void end_out_of_memory() noexcept;

// Where end_out_of_memory writes its line: descriptor 1 unless set here.
// The solve points descriptor 1 at standard error for CBC's log and names
// here the copy of the program's own standard output.
void set_out_of_memory_descriptor(int fd) noexcept;

// While one exists, a failed operator new ends the process through
// end_out_of_memory instead of throwing std::bad_alloc. CBC's C++ code is
// not safe to unwind: a std::bad_alloc through it ends in a crash. Only
// code that holds no output file open may run under it, since the process
// then ends without removing a temporary.
class out_of_memory_ends_process {
 public:
  out_of_memory_ends_process() noexcept;
  ~out_of_memory_ends_process();
  out_of_memory_ends_process(const out_of_memory_ends_process&) = delete;
  out_of_memory_ends_process& operator=(const out_of_memory_ends_process&) = delete;

 private:
  void (*previous_)();
};

}  // namespace process
