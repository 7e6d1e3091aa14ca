// A failed C-style allocation ends the process with the program's ERROR
// line and status 2: in the wrapped functions themselves, and in CBC's code
// (the two-MIR cut generator writes through what malloc returns, unchecked),
// where it would otherwise end in a segmentation fault. So does a failed
// operator new while CBC runs. While the solver's log is on, what CBC
// writes through std::cout and printf goes to the log.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <CglTwomir.hpp>
#include <CoinWarmStart.hpp>
#include <OsiClpSolverInterface.hpp>
#include <OsiCuts.hpp>

#include "process_policy.hpp"
#include "support/failing_new.hpp"

namespace {

// The address space the process has mapped, in bytes.
rlim_t mapped_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string key; status >> key;) {
    rlim_t kib = 0;
    if (key == "VmSize:" && status >> kib) return kib * 1024;
  }
  return 0;
}

// The generator's first arrays, one entry per column and row: 4 bytes each
// for the first, 8 for the next. With 500,000 columns they are 2 MB and 4
// MB, the warm start it takes before them 125 KB, so 3 MB more address
// space lets the first through and not the second. Run in a child process
// (a death test), which ends with 0 only if the generator got through, with
// 3 or 4 if the setup failed; the ERROR line goes to standard error there,
// where the death test reads it.
[[noreturn]] void run_two_mir_generator_under_a_tight_limit() {
  const int columns = 500000;
  dup2(STDERR_FILENO, STDOUT_FILENO);  // the ERROR line, where the death test reads
  // Large blocks from mmap, each given back to the system when freed, so
  // that no free stretch of the heap serves the generator's arrays.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  OsiClpSolverInterface solver;
  solver.messageHandler()->setLogLevel(0);
  // Binaries at positive costs in one row without a bound: the relaxation
  // is optimal at once, every column at its lower bound.
  std::vector<int> indices(columns);
  std::vector<double> ones(columns, 1.0), lower(columns, 0.0), upper(columns, 1.0), cost(columns, 1.0);
  for (int j = 0; j < columns; ++j) indices[static_cast<std::size_t>(j)] = j;
  CoinPackedMatrix matrix(false, 0, 0);
  matrix.setDimensions(0, columns);
  CoinPackedVector row(columns, indices.data(), ones.data());
  matrix.appendRow(row);
  const double row_lower = -COIN_DBL_MAX, row_upper = COIN_DBL_MAX;
  solver.loadProblem(matrix, lower.data(), upper.data(), cost.data(), &row_lower, &row_upper);
  for (int j = 0; j < columns; ++j) solver.setInteger(j);
  solver.initialSolve();
  if (!solver.isProvenOptimal()) std::_Exit(3);
  solver.getMatrixByRow();  // built now, not under the limit
  delete solver.getWarmStart();
  const rlim_t limit = mapped_bytes() + (3u << 20);
  const rlimit address_space{limit, limit};
  if (setrlimit(RLIMIT_AS, &address_space) != 0) std::_Exit(4);
  CglTwomir generator;
  OsiCuts cuts;
  generator.generateCuts(solver, cuts);
  std::_Exit(0);
}

TEST(CheckedAllocation, TwoMirGeneratorEndsWithTheErrorLine) {
#ifdef SHORTEST_SANITIZE_BUILD
  GTEST_SKIP() << "a limit on the address space stops a sanitizer's run at once";
#endif
  EXPECT_EXIT(run_two_mir_generator_under_a_tight_limit(), ::testing::ExitedWithCode(2),
              "^ERROR: out of memory\n$");
}

// Where results go, so that the compiler keeps every call.
void* volatile kept;

// A request of as many bytes as `big` holds, in each of the wrapped forms.
struct wrapped_call {
  const char* name;
  std::function<void(const std::string& big)> fail;
};

}  // namespace

// The heap's own malloc, past the check (--wrap).
extern "C" void* __real_malloc(std::size_t size);

namespace {

// Takes the smallest blocks until the heap has none left, so that even a
// request for zero bytes finds none.
void exhaust_the_heap() {
  while (__real_malloc(1) != nullptr) {
  }
}

const std::vector<wrapped_call>& wrapped_calls() {
  static const std::vector<wrapped_call> all = {
      {"malloc", [](const std::string& big) { kept = std::malloc(big.size()); }},
      {"calloc", [](const std::string& big) { kept = std::calloc(big.size() / 8, 8); }},
      {"malloc of zero bytes",
       [](const std::string&) {
         exhaust_the_heap();
         kept = std::malloc(0);
       }},
      {"calloc of zero bytes",
       [](const std::string&) {
         exhaust_the_heap();
         kept = std::calloc(0, 8);
       }},
      {"realloc", [](const std::string& big) { kept = std::realloc(std::malloc(16), big.size()); }},
      {"strdup", [](const std::string& big) { kept = strdup(big.c_str()); }},
  };
  return all;
}

// Runs the call on a text of 64 MB under a limit on the address space that
// leaves 16 MB, with the ERROR line on standard error; exits 0 when the call
// returns.
[[noreturn]] void under_a_tight_limit(const std::function<void(const std::string&)>& call) {
  dup2(STDERR_FILENO, STDOUT_FILENO);  // the ERROR line, where the death test reads
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  const std::string big(std::size_t{64} << 20, 'x');
  const rlim_t limit = mapped_bytes() + (std::size_t{16} << 20);
  const rlimit address_space{limit, limit};
  if (setrlimit(RLIMIT_AS, &address_space) != 0) std::_Exit(4);
  call(big);
  std::_Exit(0);
}

// A null block is a failure also for zero bytes, which the heap serves
// with a block of its own; but realloc(block, 0) frees the block and
// returns null, which is no failure.
TEST(CheckedAllocation, EveryWrappedFunctionEndsWithTheErrorLineAndReallocToZeroDoesNot) {
#ifdef SHORTEST_SANITIZE_BUILD
  GTEST_SKIP() << "a limit on the address space stops a sanitizer's run at once";
#endif
  for (const wrapped_call& call : wrapped_calls()) {
    SCOPED_TRACE(call.name);
    EXPECT_EXIT(under_a_tight_limit(call.fail), ::testing::ExitedWithCode(2), "^ERROR: out of memory\n$");
  }
  EXPECT_EXIT(under_a_tight_limit([](const std::string&) { kept = std::realloc(std::malloc(16), 0); }),
              ::testing::ExitedWithCode(0), "^$");
}

// While CBC runs, a failed operator new ends the process like a failed
// malloc; outside, it throws std::bad_alloc as usual.
TEST(CheckedAllocation, OperatorNewEndsTheProcessOnlyWhileTheSolverRuns) {
#ifdef SHORTEST_SANITIZE_BUILD
  GTEST_SKIP() << "a sanitizer ends the process on a request it cannot serve";
#endif
  const std::size_t too_big = std::size_t{1} << 62;
  EXPECT_THROW(kept = ::operator new(too_big), std::bad_alloc);
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);  // the ERROR line, where the death test reads
        const process::out_of_memory_ends_process during_the_solve;
        kept = ::operator new(too_big);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(2), "^ERROR: out of memory\n$");
  EXPECT_THROW(kept = ::operator new(too_big), std::bad_alloc);
}

int handler_calls = 0;

// This program's operator new (support/failing_new.cpp) fails when told to
// as the heap would: the new-handler runs and the request is made again, so
// a guard like the solve's meets an injected failure as it meets a real one.
TEST(CheckedAllocation, InjectedOperatorNewFailureMeetsTheNewHandler) {
  handler_calls = 0;
  const std::new_handler previous = std::set_new_handler([] { ++handler_calls; });
  std::unique_ptr<int> retried;
  EXPECT_NO_THROW({
    test_support::fail_operator_new_after(0);
    retried.reset(new int(7));
  });
  test_support::fail_operator_new_after(-1);
  std::set_new_handler(previous);
  EXPECT_EQ(handler_calls, 1);

  // Without a handler it throws.
  EXPECT_THROW(
      {
        test_support::fail_operator_new_after(0);
        kept = ::operator new(16);
      },
      std::bad_alloc);
  test_support::fail_operator_new_after(-1);

  // Under the solve's guard it ends the process.
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);  // the ERROR line, where the death test reads
        const process::out_of_memory_ends_process during_the_solve;
        test_support::fail_operator_new_after(0);
        kept = ::operator new(16);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(2), "^ERROR: out of memory\n$");
}

// Inside the solver's log, CBC writes through both std::cout and printf:
// both reach the log (standard error, where the death test reads) in the
// order written, and none of it the program's standard output (a file
// here), which holds only the program's lines from before and after.
[[noreturn]] void log_between_two_lines_of_the_program() {
  char path[] = "/tmp/shortest-stdout-XXXXXX";
  const int file = mkstemp(path);
  if (file < 0 || unlink(path) != 0 || dup2(file, STDOUT_FILENO) != STDOUT_FILENO) std::_Exit(3);
  process::prepare();
  std::cout << "before\n";
  {
    const process::solver_log log;
    if (!log.on()) std::_Exit(4);
    std::cout << "through cout\n";
    std::printf("through printf\n");
    std::cout << "through cout again" << std::endl;
  }
  std::cout << "after\n";
  if (!process::finish_standard_output()) std::_Exit(5);
  const std::string expected = "before\nafter\n";
  std::string out(64, '\0');
  const ssize_t n = pread(file, out.data(), out.size(), 0);
  std::_Exit(n == static_cast<ssize_t>(expected.size()) && out.compare(0, expected.size(), expected) == 0 ? 0
                                                                                                        : 6);
}

TEST(SolverLog, CoutAndPrintfReachTheLogInOrderAndNotStandardOutput) {
  EXPECT_EXIT(log_between_two_lines_of_the_program(), ::testing::ExitedWithCode(0),
              "^through cout\nthrough printf\nthrough cout again\n$");
}

}  // namespace
