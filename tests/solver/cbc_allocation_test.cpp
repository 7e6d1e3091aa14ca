// A failed allocation in CBC's C-style code (the two-MIR cut generator
// writes through what malloc returns, unchecked) ends the process with the
// program's ERROR line and status 2, not with a segmentation fault.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <CglTwomir.hpp>
#include <CoinWarmStart.hpp>
#include <OsiClpSolverInterface.hpp>
#include <OsiCuts.hpp>

namespace {

struct child_result {
  int status = -1;  // exit status, or 128 + signal
  std::string out;  // standard output
};

// Runs body in a child process with standard output on a pipe; body's
// return value is the child's exit status.
child_result in_child(const std::function<int()>& body) {
  std::fflush(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    std::_Exit(body());
  }
  close(fds[1]);
  child_result result;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) result.out.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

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
// space lets the first through and not the second.
TEST(FailedAllocation, TwoMirGeneratorEndsWithTheErrorLine) {
#ifdef SHORTEST_SANITIZE_BUILD
  GTEST_SKIP() << "a limit on the address space stops a sanitizer's run at once";
#endif
  const int columns = 500000;
  const child_result result = in_child([&] {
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
    if (!solver.isProvenOptimal()) return 3;
    solver.getMatrixByRow();  // built now, not under the limit
    delete solver.getWarmStart();
    const rlim_t limit = mapped_bytes() + (3u << 20);
    const rlimit address_space{limit, limit};
    if (setrlimit(RLIMIT_AS, &address_space) != 0) return 4;
    CglTwomir generator;
    OsiCuts cuts;
    generator.generateCuts(solver, cuts);
    return 0;
  });
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "ERROR: out of memory\n");
}

}  // namespace
