// A failed allocation anywhere after main has started: a preloaded library
// (preload/failing_allocation.cpp) makes the Nth allocation fail and
// reports which one it failed. How a run must end then is the rule of
// bench/allocation_failure_sweep.sh, which fails each allocation of a range
// in turn and checks every run by it.
//
// Two sweeps through that script on a small network. One runs the whole
// program: every allocation before the solver's log begins (reading, the
// first DOT file, the model and its export, loading the solver) and after
// it ends (the result lines, the solved DOT file) fails in turn, those
// inside the solve are sampled. The other writes into an output directory
// that does not exist: the run ends after two ERROR lines without solving,
// and every one of its allocations fails in turn.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <sstream>

#include "support/run_program.hpp"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

const std::string OUT_OF_MEMORY = "ERROR: out of memory\n";
const fs::path FIXTURE = fs::path(TEST_DATA_DIR) / "orient_two_sources";

// What the preload saw in a run of the program. Every process the preload
// is loaded into writes its report to the same file, a shell that starts
// the program or a tool run beside it too, and the last to end keeps it: a
// report that names another executable is read as none.
struct preload_report {
  std::string writer;    // the executable that wrote it; empty: none
  bool written = false;  // by the program
  long allocations = -1;
  long failed = -1;
  std::vector<long> moves;  // of descriptor 1: where the solver's log begins and ends
  long log_new = -1;
  long log_new_without_handler = -1;
};

preload_report read_report(const fs::path& path) {
  preload_report report;
  std::istringstream lines(read_file(path));
  const std::string program = "program ";
  std::string line;
  if (std::getline(lines, line) && line.rfind(program, 0) == 0) report.writer = line.substr(program.size());
  if (report.writer != fs::canonical(SHORTEST_BINARY).string()) return report;
  report.written = true;
  std::string key;
  for (long value; lines >> key >> value;) {
    if (key == "allocations") report.allocations = value;
    if (key == "failed") report.failed = value;
    if (key == "move") report.moves.push_back(value);
    if (key == "log_new") report.log_new = value;
    if (key == "log_new_without_handler") report.log_new_without_handler = value;
  }
  return report;
}

// Options that make the given allocation fail (0: none) and have the
// preload write its report to report_file.
run_options failing(long allocation, const fs::path& report_file) {
  return preloading(FAILING_ALLOCATION, {"FAILING_ALLOCATION=" + std::to_string(allocation),
                                         "FAILING_ALLOCATION_REPORT=" + report_file.string()});
}

// Where a sweep's runs write.
enum class output_directory { holding_earlier_files, missing };

struct plain_run {
  run_result run;
  preload_report report;
};

// A run with no allocation failing, named as the sweep script names its
// runs: in a directory of its own, on the fixture's input linked in as
// input/, into out/.
plain_run run_plain(output_directory directory) {
  temp_dir dir;
  const fs::path report = dir.path() / "report";
  fs::create_directory_symlink(FIXTURE / "input", dir.path() / "input");
  if (directory == output_directory::holding_earlier_files) {
    fs::create_directory(dir.path() / "out");
    for (const char* name : OUTPUT_FILES) write_file(dir.path() / "out" / name, "earlier content\n");
  }
  run_options options = failing(0, report);
  options.cwd = dir.path().string();
  const run_result run = run_program(SHORTEST_BINARY, {"input/", "out/"}, options);
  return {run, read_report(report)};
}

const plain_run& plain(output_directory directory) {
  static const plain_run into_earlier_files = run_plain(output_directory::holding_earlier_files);
  static const plain_run into_a_missing_directory = run_plain(output_directory::missing);
  return directory == output_directory::missing ? into_a_missing_directory : into_earlier_files;
}

// Every process the preload is loaded into writes a report: the test of a
// run must not take a report that a shell or another tool wrote after the
// program for the program's.
TEST(AllocationSweep, TheReportIsTheProgramsOnlyWhenTheProgramWroteItLast) {
  if (SANITIZED_BUILD) GTEST_SKIP() << "the sanitizer's allocator is not the one the program ships with";
  const std::vector<std::pair<std::string, bool>> cases = {
      {"/bin/true && exec \"$0\" input/ \"$1\"", true},
      {"\"$0\" input/ \"$1\"; /bin/true", false},
  };
  for (const auto& [script, by_program] : cases) {
    SCOPED_TRACE(script);
    temp_dir out, reported;
    run_options options = failing(0, reported.path() / "report");
    options.cwd = FIXTURE.string();
    EXPECT_EQ(run_program("/bin/bash", {"-c", script, SHORTEST_BINARY, out.arg()}, options).status, 0);
    const preload_report report = read_report(reported.path() / "report");
    EXPECT_EQ(report.written, by_program) << "written by " << report.writer;
    EXPECT_EQ(report.failed, by_program ? 0 : -1);
  }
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
  int jobs;  // runs at a time
};

void PrintTo(const sweep& s, std::ostream* out) { *out << s.name; }

const std::array<sweep, 2> SWEEPS = {{
    {"solve", output_directory::holding_earlier_files, 4},
    {"missing_output_directory", output_directory::missing, 2},
}};

struct allocation_range {
  long from, to, step;
};

// The allocations a sweep fails, given its plain run's report.
std::vector<allocation_range> swept(const preload_report& report) {
  if (report.moves.size() != 2) return {{1, report.allocations, 1}};
  const long log_begins = report.moves[0], log_ends = report.moves[1];
  const long stride = std::max(1L, (log_ends - log_begins) / RUNS_IN_THE_SOLVE);
  return {{1, log_begins, 1}, {log_begins + stride, log_ends, stride}, {log_ends + 1, report.allocations, 1}};
}

class AllocationSweep : public ::testing::TestWithParam<sweep> {};

TEST_P(AllocationSweep, EndsAsThePlainRunOrWithTheErrorLineAfterWholeLines) {
  if (SANITIZED_BUILD) GTEST_SKIP() << "the sanitizer's allocator is not the one the program ships with";
  const sweep& s = GetParam();
  const bool missing = s.directory == output_directory::missing;
  const preload_report& report = plain(s.directory).report;
  ASSERT_EQ(plain(s.directory).run.status, missing ? 2 : 0);
  ASSERT_TRUE(report.written) << "no report of the program; written by '" << report.writer << "'";
  ASSERT_EQ(report.moves.size(), missing ? 0u : 2u) << "the solver's log did not begin and end as it should";

  std::vector<std::string> args = {"-c", "exec bash \"$0\" \"$@\" 2>&1", ALLOCATION_FAILURE_SWEEP,
                                   (FIXTURE / "input").string()};
  long runs = 0;
  for (const allocation_range& r : swept(report)) {
    for (const long bound : {r.from, r.to, r.step}) args.push_back(std::to_string(bound));
    if (r.from <= r.to) runs += (r.to - r.from) / r.step + 1;
  }
  temp_dir work;
  run_options options;
  options.environment = {std::string("PROGRAM=") + SHORTEST_BINARY,
                         std::string("PRELOAD=") + FAILING_ALLOCATION, "WORK_DIR=" + work.path().string(),
                         "JOBS=" + std::to_string(s.jobs), missing ? "MISSING_OUT=1" : "MISSING_OUT=0"};
  const run_result sweep = run_program("/bin/bash", args, options);

  // A line per run, "N OUTCOME STAGE".
  long run_lines = 0, clean = 0;
  std::istringstream lines(sweep.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
    std::istringstream words(line);
    long n = 0;
    std::string outcome;
    words >> n >> outcome;
    ++run_lines;
    if (outcome == "plain" || outcome == "out-of-memory") ++clean;
  }
  EXPECT_TRUE(sweep.status == 0 && run_lines == runs && clean == runs)
      << "status " << sweep.status << ", " << run_lines << " runs of " << runs << ", " << clean << " clean:\n"
      << sweep.out;
}

INSTANTIATE_TEST_SUITE_P(Sweeps, AllocationSweep, ::testing::ValuesIn(SWEEPS),
                         [](const ::testing::TestParamInfo<sweep>& param_info) {
                           return param_info.param.name;
                         });

// The plain run into a missing directory, which that sweep compares with:
// both files fail for want of the directory.
TEST(AllocationSweep, IntoAMissingDirectoryThePlainRunReportsBothFiles) {
  if (SANITIZED_BUILD) GTEST_SKIP() << "the sanitizer's allocator is not the one the program ships with";
  const plain_run& reference = plain(output_directory::missing);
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
// which is what is captured here, says so with the cause and then gives
// the ERROR line.
TEST(AllocationSweep, WithStandardOutputUnwritableTheErrorLineGoesToStandardError) {
  if (SANITIZED_BUILD) GTEST_SKIP() << "the sanitizer's allocator is not the one the program ships with";
  const preload_report& report = plain(output_directory::holding_earlier_files).report;
  ASSERT_EQ(report.moves.size(), 2u);
  struct unwritable {
    const char* name;
    std::string script;
    std::string cause;
  };
  const std::vector<unwritable> outputs = {
      {"closed", "exec \"$0\" \"$@\" 2>&1 >&-", "Bad file descriptor"},
      {"a pipe without reader", "exec 2>&1 && " + closed_pipe_onto(1) + " && exec \"$0\" \"$@\"",
       "Broken pipe"},
  };
  for (const long n : {1L, report.moves[1]}) {
    for (const auto& [name, script, cause] : outputs) {
      SCOPED_TRACE(std::string(name) + ", allocation " + std::to_string(n));
      const std::string ending = "ERROR: cannot write standard output: " + cause + "\n" + OUT_OF_MEMORY;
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
