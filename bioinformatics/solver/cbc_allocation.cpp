// CBC's C-style code takes memory with malloc, calloc, realloc and strdup
// and mostly uses the result unchecked: the two-MIR cut generator, for one,
// writes through the null pointer a failed malloc gives it, and the process
// dies of a segmentation fault. The program is linked with those calls
// redirected here (--wrap in CMakeLists.txt; it reaches CBC's static
// archives and the program's own objects, not shared libraries, so operator
// new still throws std::bad_alloc as before). A request that fails ends the
// process on the spot, as exhausted memory ends any run: one "ERROR: out of
// memory" line on standard output and status 2. No output file is being
// written while CBC runs: the model file is complete before the solve and
// the solved network is written after it.

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "solver/cbc_allocation.hpp"

namespace mip {
namespace {

int out_of_memory_descriptor = STDOUT_FILENO;

[[noreturn]] void end_out_of_memory() {
  // CBC's log still in stdio's buffer goes first, wherever descriptor 1
  // points now; flushing allocates nothing.
  std::fflush(stdout);
  static const char line[] = "ERROR: out of memory\n";
  std::size_t written = 0;
  while (written < sizeof line - 1) {
    const ssize_t n = ::write(out_of_memory_descriptor, line + written, sizeof line - 1 - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  std::_Exit(2);
}

}  // namespace

void set_out_of_memory_descriptor(int fd) { out_of_memory_descriptor = fd; }

}  // namespace mip

extern "C" {

void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* block, std::size_t size);
char* __real_strdup(const char* text);

// A null result for zero bytes is no failure.
void* __wrap_malloc(std::size_t size) {
  void* block = __real_malloc(size);
  if (block == nullptr && size != 0) mip::end_out_of_memory();
  return block;
}

void* __wrap_calloc(std::size_t count, std::size_t size) {
  void* block = __real_calloc(count, size);
  if (block == nullptr && count != 0 && size != 0) mip::end_out_of_memory();
  return block;
}

// realloc(block, 0) frees the block and may return null.
void* __wrap_realloc(void* block, std::size_t size) {
  void* moved = __real_realloc(block, size);
  if (moved == nullptr && size != 0) mip::end_out_of_memory();
  return moved;
}

char* __wrap_strdup(const char* text) {
  char* copy = __real_strdup(text);
  if (copy == nullptr) mip::end_out_of_memory();
  return copy;
}

}  // extern "C"
