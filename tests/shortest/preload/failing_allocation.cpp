// Preloaded into a run by the tests: one heap allocation fails, as it would
// when memory runs out. FAILING_ALLOCATION=N makes the Nth allocation after
// main has started fail, once; every other one is served by the allocator
// that comes next (jemalloc, or the C library's).
//
// With FAILING_ALLOCATION_REPORT=PATH the library writes what it saw to PATH
// as the process ends, one "key value" line each:
//   program P       the executable of the process that wrote the report
//   allocations T   allocations made after main started
//   failed N        the allocation it made fail (0: none did)
//   move M          one line per move of descriptor 1 (dup2 onto it: where
//                   the solver's log begins and ends), with the number of
//                   allocations made before it
//   log_new C       calls of operator new (every form) between the first
//                   and the second move, while the solver's log is on
//   log_new_without_handler H   of those, the calls that found no
//                   new-handler installed
// A test can so tell a run whose failure was injected from one that merely
// ended well, and see that the solve's allocations all meet the handler
// without having to fail each of them. Every process the library is
// preloaded into writes its own report, a shell or a tool started beside
// the program too; the program line tells the program's from theirs.
//
// Every way in is covered: the C functions, and every form of operator new,
// since the C++ library and jemalloc serve operator new without malloc. A
// failing operator new calls the new-handler first, as the C++ library does,
// and then throws std::bad_alloc (the nothrow forms return null).

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

using malloc_t = void* (*)(std::size_t);
using calloc_t = void* (*)(std::size_t, std::size_t);
using realloc_t = void* (*)(void*, std::size_t);
using posix_memalign_t = int (*)(void**, std::size_t, std::size_t);
using aligned_alloc_t = void* (*)(std::size_t, std::size_t);
using main_t = int (*)(int, char**, char**);

struct next_allocator {
  malloc_t malloc = nullptr;
  calloc_t calloc = nullptr;
  realloc_t realloc = nullptr;
  posix_memalign_t posix_memalign = nullptr;
  aligned_alloc_t aligned_alloc = nullptr;
  aligned_alloc_t memalign = nullptr;
  malloc_t valloc = nullptr;
};

next_allocator next;
bool started = false;  // main has been entered
long count = 0;        // allocations since
long failing = 0;      // the one that fails; 0: none
long failed = 0;       // the one that did
const char* report_path = nullptr;
bool reported = false;
long moves[8];  // allocations before each move of descriptor 1
int move_count = 0;
long log_new = 0;                  // operator new calls while the log is on
long log_new_without_handler = 0;  // those that found no new-handler
main_t program_main = nullptr;

// What dlsym asks for while the functions are being looked up.
alignas(std::max_align_t) char early[4096];
std::size_t early_used = 0;
bool looking_up = false;

void* early_block(std::size_t size) {
  const std::size_t rounded = (size + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
  if (early_used + rounded > sizeof early) return nullptr;
  void* block = early + early_used;
  early_used += rounded;
  return block;
}

bool is_early(const void* block) {
  return block >= static_cast<const void*>(early) && block < static_cast<const void*>(early + sizeof early);
}

template <typename F>
void look_up(F& function, const char* name) {
  function = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool ready() {
  if (next.malloc != nullptr) return true;
  if (looking_up) return false;
  looking_up = true;
  look_up(next.calloc, "calloc");
  look_up(next.realloc, "realloc");
  look_up(next.posix_memalign, "posix_memalign");
  look_up(next.aligned_alloc, "aligned_alloc");
  look_up(next.memalign, "memalign");
  look_up(next.valloc, "valloc");
  look_up(next.malloc, "malloc");
  const char* n = std::getenv("FAILING_ALLOCATION");
  failing = n != nullptr ? std::atol(n) : 0;
  report_path = std::getenv("FAILING_ALLOCATION_REPORT");
  looking_up = false;
  return true;
}

// Whether this allocation is the one that fails.
bool fails() {
  if (!started || ++count != failing) return false;
  failed = count;
  return true;
}

// Once, at the first way out: the return from main, _Exit, or exit (the
// library's destructor).
void write_report() {
  if (report_path == nullptr || reported) return;
  reported = true;
  const int fd = ::open(report_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // readlink, unlike realpath, allocates nothing.
  char program[PATH_MAX];
  const ssize_t program_length = ::readlink("/proc/self/exe", program, sizeof program - 1);
  program[std::max<ssize_t>(program_length, 0)] = '\0';
  char text[PATH_MAX + 512];
  std::size_t length = 0;
  const auto add = [&](int n) {
    if (n > 0) length = std::min(sizeof text - 1, length + static_cast<std::size_t>(n));
  };
  const auto line = [&](const char* key, long value) {
    add(std::snprintf(text + length, sizeof text - length, "%s %ld\n", key, value));
  };
  add(std::snprintf(text, sizeof text, "program %s\n", program));
  line("allocations", count);
  line("failed", failed);
  for (int i = 0; i < move_count; ++i) line("move", moves[i]);
  line("log_new", log_new);
  line("log_new_without_handler", log_new_without_handler);
  if (::write(fd, text, length) < 0) {
  }
  ::close(fd);
}

__attribute__((destructor)) void report_at_exit() { write_report(); }

int counting_main(int argc, char** argv, char** envp) {
  ready();
  started = true;
  const int status = program_main(argc, argv, envp);
  write_report();
  return status;
}

void* failed_c() {
  errno = ENOMEM;
  return nullptr;
}

// operator new's loop: the new-handler may free memory or end the process;
// without one, the request fails.
void* new_block(std::size_t size, std::size_t alignment, bool nothrow) {
  if (size == 0) size = 1;
  if (started && move_count == 1) {
    ++log_new;
    if (std::get_new_handler() == nullptr) ++log_new_without_handler;
  }
  if (fails()) {
    if (!nothrow) {
      if (std::new_handler handler = std::get_new_handler()) handler();
      throw std::bad_alloc();
    }
    try {
      if (std::new_handler handler = std::get_new_handler()) handler();
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
  }
  ready();
  void* block =
      alignment <= alignof(std::max_align_t) ? next.malloc(size) : next.aligned_alloc(alignment, size);
  if (block == nullptr && !nothrow) throw std::bad_alloc();
  return block;
}

}  // namespace

extern "C" {

int __libc_start_main(main_t main, int argc, char** argv, void (*init)(), void (*fini)(), void (*rtld_fini)(),
                      void* stack_end) {
  using start_t = int (*)(main_t, int, char**, void (*)(), void (*)(), void (*)(), void*);
  program_main = main;
  const auto start = reinterpret_cast<start_t>(dlsym(RTLD_NEXT, "__libc_start_main"));
  return start(counting_main, argc, argv, init, fini, rtld_fini, stack_end);
}

// The program ends without returning from main.
[[noreturn]] void _Exit(int status) noexcept {
  write_report();
  _exit(status);
}

int dup2(int old_fd, int new_fd) noexcept {
  using dup2_t = int (*)(int, int);
  static const auto next_dup2 = reinterpret_cast<dup2_t>(dlsym(RTLD_NEXT, "dup2"));
  if (started && new_fd == STDOUT_FILENO && move_count < 8) moves[move_count++] = count;
  return next_dup2(old_fd, new_fd);
}

void* malloc(std::size_t size) noexcept {
  if (!ready()) return early_block(size);
  return fails() ? failed_c() : next.malloc(size);
}

void* calloc(std::size_t count_, std::size_t size) noexcept {
  if (!ready()) return early_block(count_ * size);  // static storage is zeroed
  return fails() ? failed_c() : next.calloc(count_, size);
}

void* realloc(void* block, std::size_t size) noexcept {
  ready();
  return fails() ? failed_c() : next.realloc(block, size);
}

void free(void* block) noexcept {
  using free_t = void (*)(void*);
  static free_t next_free = nullptr;
  if (block == nullptr || is_early(block)) return;
  if (next_free == nullptr) next_free = reinterpret_cast<free_t>(dlsym(RTLD_NEXT, "free"));
  next_free(block);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size) noexcept {
  ready();
  return fails() ? ENOMEM : next.posix_memalign(block, alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  ready();
  return fails() ? failed_c() : next.aligned_alloc(alignment, size);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
  ready();
  return fails() ? failed_c() : next.memalign(alignment, size);
}

void* valloc(std::size_t size) noexcept {
  ready();
  return fails() ? failed_c() : next.valloc(size);
}

}  // extern "C"

// Every form of operator new; delete is left to the allocator that comes
// next, which frees what its own malloc gave.
void* operator new(std::size_t size) { return new_block(size, 0, false); }
void* operator new[](std::size_t size) { return new_block(size, 0, false); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return new_block(size, 0, true); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return new_block(size, 0, true); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return new_block(size, static_cast<std::size_t>(alignment), false);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return new_block(size, static_cast<std::size_t>(alignment), false);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return new_block(size, static_cast<std::size_t>(alignment), true);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return new_block(size, static_cast<std::size_t>(alignment), true);
}
