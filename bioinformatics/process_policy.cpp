#include "process_policy.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <string_view>

#include "file_descriptor.hpp"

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

// std::cout's buffer for the program's lines, written to descriptor 1 with
// write_all. After a failed write it drops everything, so that no line
// whose start was lost is finished later.
class standard_output_buffer final : public std::streambuf {
 public:
  standard_output_buffer() noexcept { empty(); }

  bool failed() const noexcept { return failed_; }
  void fail() noexcept {
    failed_ = true;
    empty();
  }
  // Writes what is held; false once standard output has failed.
  bool drain() noexcept {
    const std::string_view held(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    if (!failed_ && !write_all(STDOUT_FILENO, held)) failed_ = true;
    empty();
    return !failed_;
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

 private:
  void empty() noexcept { setp(held_, held_ + sizeof held_); }

  char held_[4096];
  bool failed_ = false;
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

int out_of_memory_descriptor = STDOUT_FILENO;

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
  program_output.stdio = std::cout.rdbuf(&program_output.buffer);
  if (stdout_closed) fail_standard_output();
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

void fail_standard_output() noexcept {
  program_output.buffer.fail();
  std::cout.setstate(std::ios::badbit);
}

std::streambuf* stdio_buffer() noexcept {
  return program_output.stdio != nullptr ? program_output.stdio : std::cout.rdbuf();
}

bool finish_standard_output() noexcept {
  std::cout.flush();
  if (std::cout && !program_output.buffer.failed()) return true;
  write_all(STDERR_FILENO, "ERROR: cannot write standard output\n");
  return false;
}

void end_out_of_memory() noexcept {
  // The program's lines go first, then the solver's log that stdio holds,
  // wherever descriptor 1 points now; neither allocates.
  program_output.buffer.drain();
  std::fflush(stdout);
  if (program_output.buffer.failed() || !write_all(out_of_memory_descriptor, "ERROR: out of memory\n"))
    write_all(STDERR_FILENO, "ERROR: cannot write standard output\nERROR: out of memory\n");
  std::_Exit(EXIT_RUN_FAILED);
}

void set_out_of_memory_descriptor(int fd) noexcept { out_of_memory_descriptor = fd; }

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

// A null result for zero bytes is no failure.
void* __wrap_malloc(std::size_t size) {
  void* block = __real_malloc(size);
  if (block == nullptr && size != 0) process::end_out_of_memory();
  return block;
}

void* __wrap_calloc(std::size_t count, std::size_t size) {
  void* block = __real_calloc(count, size);
  if (block == nullptr && count != 0 && size != 0) process::end_out_of_memory();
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
