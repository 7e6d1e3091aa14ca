// A failed allocation anywhere after main has started: each run of the
// sweep makes one allocation fail (a preloaded library counts them) and
// must end in one of two ways. Either as the plain run: status 0, the same
// standard output and the same three files. Or with exactly one "ERROR: out
// of memory" line, the last on standard output, status 2, no temporary
// left, and each output file either the plain run's or still holding its
// earlier content. Never a signal, a cut file or a wrong result.
//
// The sweep fails every allocation before the solver's log begins (reading,
// the first DOT file, the model and its export, loading the solver) and
// after it ends (the result lines, the solved DOT file), and every 13th
// inside CBC's solve; bench/allocation_failure_sweep.sh fails every one.

#include <gtest/gtest.h>

#include <array>
#include <sstream>

#include "support/run_program.hpp"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

const std::array<const char*, 3> OUTPUT_FILES = {"initial_graph.txt", "shortest.lp", "solution_graph.txt"};
const std::string EARLIER = "a file of an earlier run\n";
const fs::path FIXTURE = fs::path(TEST_DATA_DIR) / "orient_two_sources";
const long SOLVE_STRIDE = 13;
const int SHARDS = 4;

struct outputs {
  run_result run;
  std::array<std::string, 3> files;
  bool temporary_left = false;
};

// Runs in the fixture's directory with the given allocation failing (0:
// none).
run_options failing(long allocation) {
  run_options options = preloading(FAILING_ALLOCATION, {"FAILING_ALLOCATION=" + std::to_string(allocation)});
  options.cwd = FIXTURE.string();
  return options;
}

outputs run_failing(long allocation, const std::string& count_path = "") {
  temp_dir out;
  for (const char* name : OUTPUT_FILES) write_file(out.path() / name, EARLIER);
  run_options options = failing(allocation);
  if (!count_path.empty()) options.environment.push_back("FAILING_ALLOCATION_COUNT=" + count_path);
  outputs result{run_program(SHORTEST_BINARY, {"input/", out.arg()}, options), {}};
  for (std::size_t i = 0; i < OUTPUT_FILES.size(); ++i)
    result.files[i] = read_file(out.path() / OUTPUT_FILES[i]);
  for (const auto& entry : fs::directory_iterator(out.path()))
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) result.temporary_left = true;
  return result;
}

// The plain run, and the allocations it makes: in all, and before each
// move of descriptor 1 around the solver's log.
struct plain_run {
  outputs result;
  std::vector<long> counts;
};

const plain_run& plain() {
  static const plain_run run = [] {
    temp_dir counting;
    const std::string count_path = (counting.path() / "count").string();
    plain_run p{run_failing(0, count_path), {}};
    std::istringstream lines(read_file(count_path));
    for (long n; lines >> n;) p.counts.push_back(n);
    return p;
  }();
  return run;
}

std::vector<long> swept_allocations() {
  const std::vector<long>& counts = plain().counts;
  const long total = counts.at(0), log_begins = counts.at(1), log_ends = counts.at(2);
  std::vector<long> swept;
  for (long n = 1; n <= total; ++n)
    if (n <= log_begins || n > log_ends || n % SOLVE_STRIDE == 0) swept.push_back(n);
  return swept;
}

std::size_t line_count(const std::string& text, const std::string& line) {
  std::size_t found = 0;
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);) found += l == line;
  return found;
}

class AllocationSweep : public ::testing::TestWithParam<int> {};

TEST_P(AllocationSweep, EndsAsThePlainRunOrWithTheErrorLineAndWholeFiles) {
  if (SANITIZED_BUILD) GTEST_SKIP() << "the sanitizer's allocator is not the one the program ships with";
  const plain_run& reference = plain();
  ASSERT_EQ(reference.result.run.status, 0);
  ASSERT_EQ(reference.counts.size(), 3u) << "the solver's log did not begin and end once";

  const std::vector<long> swept = swept_allocations();
  for (std::size_t i = static_cast<std::size_t>(GetParam()); i < swept.size(); i += SHARDS) {
    const long n = swept[i];
    const outputs run = run_failing(n);
    SCOPED_TRACE("allocation " + std::to_string(n) + ", status " + std::to_string(run.run.status) +
                 ", standard output:\n" + run.run.out);
    EXPECT_FALSE(run.temporary_left);
    if (run.run.status == 0) {
      EXPECT_EQ(run.run.out, reference.result.run.out);
      EXPECT_EQ(run.files, reference.result.files);
      continue;
    }
    EXPECT_EQ(run.run.status, 2);
    const std::string line = "ERROR: out of memory\n";
    EXPECT_EQ(line_count(run.run.out, "ERROR: out of memory"), 1u);
    EXPECT_TRUE(run.run.out.size() >= line.size() &&
                run.run.out.compare(run.run.out.size() - line.size(), line.size(), line) == 0);
    for (std::size_t f = 0; f < OUTPUT_FILES.size(); ++f)
      EXPECT_TRUE(run.files[f] == reference.result.files[f] || run.files[f] == EARLIER) << OUTPUT_FILES[f];
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, AllocationSweep, ::testing::Range(0, SHARDS));

// In the middle of the solve descriptor 1 carries the solver's log to
// standard error; the ERROR line still goes to the program's own standard
// output.
TEST(AllocationSweep, InTheSolveTheErrorLineGoesToStandardOutputNotTheLog) {
  if (SANITIZED_BUILD) GTEST_SKIP() << "the sanitizer's allocator is not the one the program ships with";
  const std::vector<long>& counts = plain().counts;
  ASSERT_EQ(counts.size(), 3u);
  const long in_the_solve = counts[2] - 100;  // late: the log has begun
  temp_dir out, log;
  const fs::path log_file = log.path() / "stderr";
  const run_result run = run_program(
      "/bin/sh", {"-c", "exec \"$0\" input/ \"$1\" 2>\"$2\"", SHORTEST_BINARY, out.arg(), log_file.string()},
      failing(in_the_solve));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "ERROR: out of memory\n");
  const std::string solver_log = read_file(log_file);
  EXPECT_NE(solver_log, "");
  EXPECT_EQ(solver_log.find("ERROR"), std::string::npos) << solver_log;
}

}  // namespace
