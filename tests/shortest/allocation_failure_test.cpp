// A failed allocation anywhere after main has started: each run of a sweep
// makes one allocation fail (a preloaded library counts them and reports
// which one it failed) and must end in one of two ways, the rule
// bench/allocation_failure_sweep.sh applies as well:
// - as the plain run: the same status, standard output and three files;
// - or with status 2 and standard output equal to the plain run's cut after
//   a whole line (possibly none), followed by the one line "ERROR: out of
//   memory", with each output file either the plain run's or its earlier
//   content.
// Either way nothing is left in the output directory besides the three
// files (and a directory that did not exist still does not), and the
// preload reports that the Nth allocation was the one that failed. Never a
// signal, a cut file, a cut line or a wrong result.
//
// Two sweeps. One runs the whole program on a small network: every
// allocation before the solver's log begins (reading, the first DOT file,
// the model and its export, loading the solver) and after it ends (the
// result lines, the solved DOT file) fails in turn, those inside the solve
// are sampled. The other writes into an output directory that does not
// exist: the run ends after two ERROR lines without solving, and every one
// of its allocations fails in turn. bench/allocation_failure_sweep.sh fails
// every allocation of a run.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <sstream>

#include "support/run_program.hpp"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

const std::array<const char*, 3> OUTPUT_FILES = {"initial_graph.txt", "shortest.lp", "solution_graph.txt"};
const std::string EARLIER = "a file of an earlier run\n";
const std::string OUT_OF_MEMORY = "ERROR: out of memory\n";
const fs::path FIXTURE = fs::path(TEST_DATA_DIR) / "orient_two_sources";

// What the preload saw in one run (see preload/failing_allocation.cpp).
struct preload_report {
  bool written = false;
  long allocations = -1;
  long failed = -1;
  std::vector<long> moves;  // of descriptor 1: where the solver's log begins and ends
  long log_new = -1;
  long log_new_without_handler = -1;
};

preload_report read_report(const fs::path& path) {
  preload_report report;
  std::istringstream lines(read_file(path));
  for (std::string key; lines >> key;) {
    long value = -1;
    lines >> value;
    report.written = true;
    if (key == "allocations") report.allocations = value;
    if (key == "failed") report.failed = value;
    if (key == "move") report.moves.push_back(value);
    if (key == "log_new") report.log_new = value;
    if (key == "log_new_without_handler") report.log_new_without_handler = value;
  }
  return report;
}

using files = std::array<std::optional<std::string>, 3>;  // nullopt: no such file

// Where a sweep's runs write.
enum class output_directory { holding_earlier_files, missing };

struct outputs {
  run_result run;
  files written;
  std::vector<std::string> leftovers;  // besides the three files; the directory itself if it was missing
  preload_report report;
};

// The files as they are before each run.
files files_before(output_directory directory) {
  files before;
  if (directory == output_directory::holding_earlier_files) before.fill(EARLIER);
  return before;
}

// Options that make the given allocation fail (0: none) and have the
// preload write its report to report_file.
run_options failing(long allocation, const fs::path& report_file) {
  return preloading(FAILING_ALLOCATION, {"FAILING_ALLOCATION=" + std::to_string(allocation),
                                         "FAILING_ALLOCATION_REPORT=" + report_file.string()});
}

// Runs with the given allocation failing (0: none), in a directory of its
// own that holds the fixture's input (a link) and the output directory, so
// that every run names them alike: "input/" and "out/".
outputs run_failing(output_directory directory, long allocation) {
  temp_dir dir;
  const fs::path out = dir.path() / "out", report = dir.path() / "report";
  fs::create_directory_symlink(FIXTURE / "input", dir.path() / "input");
  const files before = files_before(directory);
  if (directory == output_directory::holding_earlier_files) {
    fs::create_directory(out);
    for (std::size_t f = 0; f < OUTPUT_FILES.size(); ++f) write_file(out / OUTPUT_FILES[f], *before[f]);
  }
  run_options options = failing(allocation, report);
  options.cwd = dir.path().string();
  outputs result{run_program(SHORTEST_BINARY, {"input/", "out/"}, options), {}, {}, read_report(report)};
  for (std::size_t f = 0; f < OUTPUT_FILES.size(); ++f)
    if (fs::exists(out / OUTPUT_FILES[f])) result.written[f] = read_file(out / OUTPUT_FILES[f]);
  if (directory == output_directory::missing && fs::exists(out)) result.leftovers.push_back("out/");
  if (fs::is_directory(out))
    for (const auto& entry : fs::directory_iterator(out)) {
      const std::string name = entry.path().filename().string();
      if (std::find(OUTPUT_FILES.begin(), OUTPUT_FILES.end(), name) == OUTPUT_FILES.end())
        result.leftovers.push_back(name);
    }
  return result;
}

const outputs& plain(output_directory directory) {
  static const outputs into_earlier_files = run_failing(output_directory::holding_earlier_files, 0);
  static const outputs into_a_missing_directory = run_failing(output_directory::missing, 0);
  return directory == output_directory::missing ? into_a_missing_directory : into_earlier_files;
}

// Whether out is the plain run's standard output cut after a whole line
// (possibly none) and then the out-of-memory line.
bool cut_after_a_line_then_out_of_memory(const std::string& out, const std::string& plain_out) {
  if (out.size() < OUT_OF_MEMORY.size()) return false;
  const std::size_t cut = out.size() - OUT_OF_MEMORY.size();
  return out.compare(cut, std::string::npos, OUT_OF_MEMORY) == 0 && cut <= plain_out.size() &&
         plain_out.compare(0, cut, out, 0, cut) == 0 && (cut == 0 || plain_out[cut - 1] == '\n');
}

// The rule above, for the run with allocation n failing.
void expect_a_clean_end(output_directory directory, long n, const outputs& run) {
  const outputs& reference = plain(directory);
  SCOPED_TRACE("allocation " + std::to_string(n) + ", status " + std::to_string(run.run.status) +
               ", standard output:\n" + run.run.out);
  EXPECT_EQ(run.report.failed, n) << "the preload did not fail that allocation";
  EXPECT_EQ(run.leftovers, std::vector<std::string>{});
  if (run.run.status == reference.run.status && run.run.out == reference.run.out &&
      run.written == reference.written)
    return;
  EXPECT_EQ(run.run.status, 2);
  EXPECT_TRUE(cut_after_a_line_then_out_of_memory(run.run.out, reference.run.out))
      << "not the plain run's whole lines and then the out-of-memory line; the plain run's:\n"
      << reference.run.out;
  const files before = files_before(directory);
  for (std::size_t f = 0; f < OUTPUT_FILES.size(); ++f)
    EXPECT_TRUE(run.written[f] == reference.written[f] || run.written[f] == before[f]) << OUTPUT_FILES[f];
}

// Inside the solve every allocation ends the run through one of two
// mechanisms, each checked for all of them elsewhere: the C-style ones
// through the wrapped functions (the CheckedAllocation tests), operator new
// through the new-handler the solve installs (the log test below sees that
// every call while the log is on finds it). So the sweep only samples the
// solve, for the end to end: this many runs, one every span / runs
// allocations, so that any stretch of the solve longer than that is met,
// at the cost of a few seconds. Every allocation outside it fails in turn.
const long RUNS_IN_THE_SOLVE = 200;

struct sweep {
  const char* name;
  output_directory directory;
  int shards;
};

const std::array<sweep, 2> SWEEPS = {{
    {"solve", output_directory::holding_earlier_files, 4},
    {"missing_output_directory", output_directory::missing, 2},
}};

// The allocations a sweep fails.
std::vector<long> swept_allocations(const sweep& s) {
  const preload_report& report = plain(s.directory).report;
  long log_begins = report.allocations, log_ends = report.allocations, stride = 1;
  if (report.moves.size() == 2) {
    log_begins = report.moves[0];
    log_ends = report.moves[1];
    stride = std::max(1L, (log_ends - log_begins) / RUNS_IN_THE_SOLVE);
  }
  std::vector<long> swept;
  for (long n = 1; n <= report.allocations; ++n)
    if (n <= log_begins || n > log_ends || (n - log_begins) % stride == 0) swept.push_back(n);
  return swept;
}

struct shard {
  const sweep* of;
  int index;
};

std::vector<shard> shards() {
  std::vector<shard> all;
  for (const sweep& s : SWEEPS)
    for (int i = 0; i < s.shards; ++i) all.push_back({&s, i});
  return all;
}

void PrintTo(const shard& s, std::ostream* out) { *out << s.of->name << " shard " << s.index; }

class AllocationSweep : public ::testing::TestWithParam<shard> {};

TEST_P(AllocationSweep, EndsAsThePlainRunOrWithTheErrorLineAfterWholeLines) {
  if (SANITIZED_BUILD) GTEST_SKIP() << "the sanitizer's allocator is not the one the program ships with";
  const sweep& s = *GetParam().of;
  const outputs& reference = plain(s.directory);
  ASSERT_TRUE(reference.report.written) << "the preload wrote no report";
  ASSERT_EQ(reference.report.failed, 0);
  ASSERT_EQ(reference.leftovers, std::vector<std::string>{});
  if (s.directory == output_directory::missing) {
    ASSERT_EQ(reference.run.status, 2);
    ASSERT_EQ(reference.report.moves.size(), 0u) << "the run got to the solve";
  } else {
    ASSERT_EQ(reference.run.status, 0);
    ASSERT_EQ(reference.report.moves.size(), 2u) << "the solver's log did not begin and end once";
  }

  const std::vector<long> swept = swept_allocations(s);
  for (std::size_t i = static_cast<std::size_t>(GetParam().index); i < swept.size();
       i += static_cast<std::size_t>(s.shards))
    expect_a_clean_end(s.directory, swept[i], run_failing(s.directory, swept[i]));
}

INSTANTIATE_TEST_SUITE_P(Shards, AllocationSweep, ::testing::ValuesIn(shards()),
                         [](const ::testing::TestParamInfo<shard>& param_info) {
                           const shard& s = param_info.param;
                           return std::string(s.of->name) + "_" + std::to_string(s.index);
                         });

// The plain run into a missing directory, which that sweep compares with:
// both files fail for want of the directory.
TEST(AllocationSweep, IntoAMissingDirectoryThePlainRunReportsBothFiles) {
  if (SANITIZED_BUILD) GTEST_SKIP() << "the sanitizer's allocator is not the one the program ships with";
  const outputs& reference = plain(output_directory::missing);
  EXPECT_EQ(reference.run.status, 2);
  EXPECT_EQ(reference.run.out,
            "ERROR: cannot write out/initial_graph.txt: No such file or directory\n"
            "ERROR: cannot open LP file 'out/shortest.lp' for writing: No such file or directory\n");
}

// A failed operator new in the solve must end the run, not unwind through
// CBC: the solve installs a new-handler for that. Every call of operator
// new while the solver's log is on must find it, whichever of them CBC
// happens to make.
TEST(AllocationSweep, EveryOperatorNewWhileTheSolverLogsFindsTheNewHandler) {
  if (SANITIZED_BUILD) GTEST_SKIP() << "the sanitizer's allocator is not the one the program ships with";
  const preload_report& report = plain(output_directory::holding_earlier_files).report;
  ASSERT_EQ(report.moves.size(), 2u) << "the solver's log did not begin and end once";
  EXPECT_GT(report.log_new, 0);
  EXPECT_EQ(report.log_new_without_handler, 0) << "of " << report.log_new;
}

// While the solver runs descriptor 1 carries its log to standard error; the
// ERROR line still goes to the program's own standard output, and alone:
// the result lines come after the solve.
TEST(AllocationSweep, InTheSolveTheErrorLineGoesToStandardOutputNotTheLog) {
  if (SANITIZED_BUILD) GTEST_SKIP() << "the sanitizer's allocator is not the one the program ships with";
  const preload_report& report = plain(output_directory::holding_earlier_files).report;
  ASSERT_EQ(report.moves.size(), 2u);
  // The last allocation before descriptor 1 is put back: CBC has written
  // its whole log by then (on a small model its first line, the root's,
  // comes only past the middle of the solve's allocations), and the log
  // is still on.
  const long in_the_solve = report.moves[1];
  temp_dir out, log;
  const fs::path log_file = log.path() / "stderr", report_file = log.path() / "report";
  run_options options = failing(in_the_solve, report_file);
  options.cwd = FIXTURE.string();
  const run_result run = run_program(
      "/bin/sh", {"-c", "exec \"$0\" input/ \"$1\" 2>\"$2\"", SHORTEST_BINARY, out.arg(), log_file.string()},
      options);
  EXPECT_EQ(read_report(report_file).failed, in_the_solve);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, OUT_OF_MEMORY);
  const std::string solver_log = read_file(log_file);
  EXPECT_NE(solver_log, "");
  EXPECT_EQ(solver_log.find("ERROR"), std::string::npos) << solver_log;
}

// Standard output cannot be written (closed, or a pipe whose reader has
// gone) when memory runs out, before the solve or in it: standard error,
// which is what is captured here, says so and then gives the ERROR line.
TEST(AllocationSweep, WithStandardOutputUnwritableTheErrorLineGoesToStandardError) {
  if (SANITIZED_BUILD) GTEST_SKIP() << "the sanitizer's allocator is not the one the program ships with";
  const preload_report& report = plain(output_directory::holding_earlier_files).report;
  ASSERT_EQ(report.moves.size(), 2u);
  const std::vector<std::pair<const char*, std::string>> outputs = {
      {"closed", "exec \"$0\" \"$@\" 2>&1 >&-"},
      {"a pipe without reader", "exec 2>&1 && " + closed_pipe_onto(1) + " && exec \"$0\" \"$@\""},
  };
  const std::string ending = "ERROR: cannot write standard output\n" + OUT_OF_MEMORY;
  for (const long n : {1L, report.moves[1]}) {
    for (const auto& [name, script] : outputs) {
      SCOPED_TRACE(std::string(name) + ", allocation " + std::to_string(n));
      temp_dir out, reported;
      const fs::path report_file = reported.path() / "report";
      run_options options = failing(n, report_file);
      options.cwd = FIXTURE.string();
      const run_result run =
          run_program("/bin/bash", {"-c", script, SHORTEST_BINARY, "input/", out.arg()}, options);
      EXPECT_EQ(read_report(report_file).failed, n);
      EXPECT_EQ(run.status, 2);
      EXPECT_TRUE(run.out.size() >= ending.size() &&
                  run.out.compare(run.out.size() - ending.size(), ending.size(), ending) == 0)
          << run.out;
    }
  }
}

}  // namespace
