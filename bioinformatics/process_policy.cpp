#include "process_policy.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string_view>

// The heap's settings, read by jemalloc when the program starts (programs
// that are not linked with it ignore them).
//
// A run makes millions of small long-lived objects (graph lists, names, the
// model) and CBC then allocates and frees large arrays throughout the
// solve; most of that time would otherwise go to page faults. So the heap
// lies on transparent huge pages, and freed memory is kept for reuse rather
// than handed back to the system after a delay (the decay settings), since
// a batch run gives everything back when it ends.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "thp:always,metadata_thp:auto,dirty_decay_ms:-1,muzzy_decay_ms:-1";
}

namespace process {
namespace {

const std::string_view OUT_OF_MEMORY_LINE = "ERROR: out of memory\n";

// std::cout's buffer for the program's lines, written with write_all to
// standard output: descriptor 1, or the copy of it that the solver's log
// keeps. After a failed write it drops everything, so that no line whose
// start was lost is finished later, and keeps the first cause.
class standard_output_buffer final : public std::streambuf {
 public:
  standard_output_buffer() noexcept { empty(); }

  bool failed() const noexcept { return error_ != 0; }
  int error() const noexcept { return error_; }
  void fail(int error) noexcept {
    if (error_ == 0) error_ = error != 0 ? error : EIO;
    empty();
  }
  void write_to(int fd) noexcept { fd_ = fd; }
  void line_buffered(bool on) noexcept { line_buffered_ = on; }
  // Writes what is held, then line; false once standard output has failed.
  bool drain(std::string_view line = {}) noexcept {
    const std::string_view held(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    if (!failed() && !(write_all(fd_, held) && write_all(fd_, line))) fail(errno);
    empty();
    return !failed();
  }

 protected:
  int sync() override { return drain() ? 0 : -1; }
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  // The program writes its lines as strings and with std::endl, which
  // flushes; so a line ends here, or at a flush.
  std::streamsize xsputn(const char* text, std::streamsize size) override {
    const std::streamsize put = std::streambuf::xsputn(text, size);
    const bool line_ended =
        line_buffered_ && std::memchr(text, '\n', static_cast<std::size_t>(put)) != nullptr;
    return line_ended && !drain() ? 0 : put;
  }

 private:
  void empty() noexcept { setp(held_, held_ + sizeof held_); }

  char held_[4096];
  int fd_ = STDOUT_FILENO;
  int error_ = 0;  // errno of the first failed write; 0: none failed
  bool line_buffered_ = false;
};

// The buffer, and std::cout's earlier one, which is put back before the
// buffer goes at exit (the C++ library flushes std::cout after that).
struct standard_output {
  standard_output_buffer buffer;
  std::streambuf* stdio = nullptr;

  ~standard_output() {
    if (stdio == nullptr) return;
    buffer.drain();
    std::cout.rdbuf(stdio);
  }
} program_output;

// std::cout drops every later line, and finish_standard_output() reports
// the cause.
void fail_standard_output(int error) noexcept {
  program_output.buffer.fail(error);
  std::cout.setstate(std::ios::badbit);
}

// The C library's stdout, which std::cout wrote through before prepare()
// and which the solver's printf shares.
std::streambuf* stdio_buffer() noexcept {
  return program_output.stdio != nullptr ? program_output.stdio : std::cout.rdbuf();
}

// "ERROR: cannot write standard output: " with the cause, and then rest, on
// standard error. Built on the stack: it allocates nothing.
void report_failed_standard_output(std::string_view rest) noexcept {
  const char* cause = strerrordesc_np(program_output.buffer.error());
  char text[256];
  std::size_t length = 0;
  for (const std::string_view part : {std::string_view("ERROR: cannot write standard output: "),
                                      std::string_view(cause != nullptr ? cause : "Unknown error"),
                                      std::string_view("\n"), rest}) {
    const std::size_t n = std::min(part.size(), sizeof text - length);
    std::memcpy(text + length, part.data(), n);
    length += n;
  }
  write_all(STDERR_FILENO, std::string_view(text, length));
}

// Opens /dev/null onto a closed descriptor; false when it was open.
bool open_if_closed(int fd, int flags) {
  if (::fcntl(fd, F_GETFD) != -1) return false;
  const int opened = ::open("/dev/null", flags);
  if (opened >= 0 && opened != fd) {
    ::dup2(opened, fd);
    ::close(opened);
  }
  return true;
}

}  // namespace

void prepare() {
  open_if_closed(STDIN_FILENO, O_RDONLY);
  open_if_closed(STDERR_FILENO, O_WRONLY);
  const bool stdout_closed = open_if_closed(STDOUT_FILENO, O_WRONLY);
  program_output.buffer.line_buffered(::isatty(STDOUT_FILENO) == 1);
  program_output.stdio = std::cout.rdbuf(&program_output.buffer);
  if (stdout_closed) fail_standard_output(EBADF);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

bool finish_standard_output() noexcept {
  std::cout.flush();
  if (!std::cout) program_output.buffer.fail(EIO);
  if (!program_output.buffer.failed()) return true;
  report_failed_standard_output("");
  return false;
}

void end_out_of_memory() noexcept {
  // The solver's log that stdio holds goes first, then the program's lines
  // and the ERROR line; none of it allocates.
  std::fflush(stdout);
  if (!program_output.buffer.drain(OUT_OF_MEMORY_LINE)) report_failed_standard_output(OUT_OF_MEMORY_LINE);
  std::_Exit(EXIT_RUN_FAILED);
}

solver_log::solver_log() noexcept {
  std::cout.flush();  // the program's lines so far come before the log
  standard_output_.reset(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3));  // never onto 0..2, which may be closed
  if (!on()) return;
  const file_descriptor null(::fcntl(STDERR_FILENO, F_GETFD) < 0 ? ::open("/dev/null", O_WRONLY | O_CLOEXEC)
                                                                  : -1);
  if (::dup2(null.get() >= 0 ? null.get() : STDERR_FILENO, STDOUT_FILENO) != STDOUT_FILENO) {
    standard_output_.close();
    return;
  }
  program_output.buffer.write_to(standard_output_.get());
  program_state_ = std::cout.rdstate();
  program_buffer_ = std::cout.rdbuf(stdio_buffer());  // clears the state for the log
}

// The log is best effort: a standard error that fails (full, read-only, a
// closed pipe) sets the error states of std::cout and stdout. std::cout
// gets back the program's buffer and the state it had before the solve;
// stdout carries nothing but the log, so its error flag is cleared. Should
// descriptor 1 not come back, standard output fails for good: its lines
// would go to the log.
solver_log::~solver_log() {
  if (!on()) return;
  std::cout.flush();
  std::fflush(stdout);
  int restored;
  while ((restored = ::dup2(standard_output_.get(), STDOUT_FILENO)) < 0 && errno == EINTR) {
  }
  const int error = errno;
  program_output.buffer.write_to(STDOUT_FILENO);
  standard_output_.close();
  std::clearerr(stdout);
  std::cout.rdbuf(program_buffer_);
  std::cout.clear(program_state_);
  if (restored != STDOUT_FILENO) fail_standard_output(error);
}

out_of_memory_ends_process::out_of_memory_ends_process() noexcept
    : previous_(std::set_new_handler([] { end_out_of_memory(); })) {}

out_of_memory_ends_process::~out_of_memory_ends_process() { std::set_new_handler(previous_); }

}  // namespace process

// The C-style allocations of the objects and static archives the program is
// linked from go through these (--wrap in CMakeLists.txt). CBC's code mostly
// uses what malloc returns unchecked (the two-MIR cut generator writes
// through a null pointer), so a request that fails ends the run here. Shared
// libraries are not linked this way: operator new still throws
// std::bad_alloc, and glibc checks its own calls.
extern "C" {

void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* block, std::size_t size);
char* __real_strdup(const char* text);

// The heaps the program runs on (jemalloc, the C library's, a sanitizer's)
// give a block of its own for zero bytes, so null is a failure there too.
void* __wrap_malloc(std::size_t size) {
  void* block = __real_malloc(size);
  if (block == nullptr) process::end_out_of_memory();
  return block;
}

void* __wrap_calloc(std::size_t count, std::size_t size) {
  void* block = __real_calloc(count, size);
  if (block == nullptr) process::end_out_of_memory();
  return block;
}

// realloc(block, 0) frees the block and may return null.
void* __wrap_realloc(void* block, std::size_t size) {
  void* moved = __real_realloc(block, size);
  if (moved == nullptr && size != 0) process::end_out_of_memory();
  return moved;
}

char* __wrap_strdup(const char* text) {
  char* copy = __real_strdup(text);
  if (copy == nullptr) process::end_out_of_memory();
  return copy;
}

}  // extern "C"
