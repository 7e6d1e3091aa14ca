// What a run does about its own process, in one place: its heap, the end of
// a run that runs out of memory, its standard descriptors and the signals
// of a failing write, and its exit statuses.
#pragma once

#include <ios>
#include <streambuf>

#include "file_descriptor.hpp"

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
// From here on std::cout writes the program's lines to standard output
// itself (write_all): the C library's stdout would retry a write that makes
// no progress for ever. On a terminal each line is written as it ends, as
// the C library's line buffering does; to a pipe or a file what is held is
// written when the buffer fills or is flushed (std::endl). Once a write of
// it has failed, nothing more is written to standard output.
void prepare();

// Run last in main: writes out the program's lines. When standard output
// failed at any point, says so on standard error ("ERROR: cannot write
// standard output: " and the cause) and returns false.
bool finish_standard_output() noexcept;

// Ends the process for exhausted memory: the lines held for standard
// output and the solver's log are written, then one "ERROR: out of memory"
// line on standard output, and the status is EXIT_RUN_FAILED. When standard
// output has failed or that line cannot be written, standard error gets
// "ERROR: cannot write standard output: " with the cause and then the line.
// Allocates nothing. A failed malloc, calloc, realloc or strdup of the
// program's own objects and of CBC's static archives ends here (they are
// linked with --wrap), wherever it happens.
[[noreturn]] void end_out_of_memory() noexcept;

// The solver's log, for the life of the object. CBC logs with printf and
// std::cout as well as through its message handlers, while standard output
// belongs to the program's own lines. So descriptor 1 is pointed at
// standard error (at /dev/null when descriptor 2 is closed), and std::cout
// writes through the C library's stdout, as printf does, so that the lines
// of the log keep their order. The program's own standard output is kept
// in a descriptor of its own meanwhile, where its lines, and the ERROR line
// of exhausted memory, are written. The destructor flushes the log and puts
// all of it back, also when the solve throws. When descriptor 1 cannot be
// pointed elsewhere it is left alone (on() is false), and the solve must be
// run without its log.
class solver_log {
 public:
  solver_log() noexcept;
  ~solver_log();
  solver_log(const solver_log&) = delete;
  solver_log& operator=(const solver_log&) = delete;

  // Descriptor 1 carries the log.
  bool on() const noexcept { return standard_output_.get() >= 0; }

 private:
  file_descriptor standard_output_;
  std::streambuf* program_buffer_ = nullptr;
  std::ios::iostate program_state_ = std::ios::goodbit;
};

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
