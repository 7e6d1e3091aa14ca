#include "support/failing_new.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> until_failure{-1};

// Whether this request is the one told to fail.
bool injected_failure() {
  long left = until_failure.load();
  while (left >= 0 && !until_failure.compare_exchange_weak(left, left - 1)) {
  }
  return left == 0;
}

}  // namespace

namespace test_support {

void fail_operator_new_after(long allocations) { until_failure = allocations; }

}  // namespace test_support

extern "C" void* __real_malloc(std::size_t size);

// The forms the others (new[], nothrow) are made of in the C++ library; the
// aligned forms are left as they are. Like the library's, it calls the
// new-handler while the heap has nothing to give, and an injected failure is
// the heap giving nothing once: the handler runs and the request is made
// again, or without a handler std::bad_alloc is thrown. It takes the heap's
// own malloc, not the program's checked one, which would end the process
// first.
void* operator new(std::size_t size) {
  for (;;) {
    if (!injected_failure())
      if (void* block = __real_malloc(size == 0 ? 1 : size)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
