// Writes that fail in ways the plain failure paths don't show: writes that
// make no progress, and exhausted memory once standard output cannot be
// written.

#include <gtest/gtest.h>

#include "support/run_program.hpp"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

const fs::path FIXTURE = fs::path(TEST_DATA_DIR) / "orient_two_sources";
const char* const OUTPUT_FILES[] = {"initial_graph.txt", "shortest.lp", "solution_graph.txt"};

// Whatever is in the directory besides files of an earlier run: the output
// files and temporaries it gained.
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct zero_write_case {
  const char* which;        // ZERO_WRITE
  std::string out;          // standard output, OUT standing for the output directory
};

// A write that returns 0 fails like a full disk instead of being retried
// for ever: the run ends with status 2, and no file or temporary is left.
// `timeout` ends a run that hangs.
TEST(ZeroWrite, FailsTheWriteInsteadOfRetryingIt) {
  const std::vector<zero_write_case> cases = {
      {"files",
       "ERROR: cannot write OUT/initial_graph.txt: No space left on device\n"
       "ERROR: cannot write LP file 'OUT/shortest.lp': No space left on device\n"},
      {"all", ""},
  };
  for (const zero_write_case& c : cases) {
    SCOPED_TRACE(c.which);
    temp_dir out;
    run_options options = preloading(ZERO_WRITE, {std::string("ZERO_WRITE=") + c.which});
    options.cwd = FIXTURE.string();
    const run_result run =
        run_program("timeout", {"-s", "KILL", "120", SHORTEST_BINARY, "input/", out.arg()}, options);
    EXPECT_EQ(run.status, 2);
    std::string expected = c.out;
    for (std::size_t at; (at = expected.find("OUT/")) != std::string::npos;)
      expected.replace(at, 4, out.arg());
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(entries(out.path()), std::vector<std::string>{});
  }
}

// Standard output cannot be written (closed, or a pipe whose reader has
// gone) when memory runs out: the ERROR line goes to standard error, after
// the line that says standard output failed. Standard error is what is
// captured here.
TEST(OutOfMemory, GoesToStandardErrorWhenStandardOutputCannotBeWritten) {
  if (SANITIZED_BUILD) GTEST_SKIP() << "the sanitizer's allocator is not the one the program ships with";
  const std::vector<std::pair<const char*, std::string>> outputs = {
      {"closed", "exec \"$0\" \"$@\" 2>&1 >&-"},
      {"a pipe without reader",
       "exec 2>&1 && f=$(mktemp -u) && mkfifo \"$f\" && exec 3<>\"$f\" 1>\"$f\" 3<&- && rm \"$f\" && "
       "exec \"$0\" \"$@\""},
  };
  for (const auto& [name, script] : outputs) {
    SCOPED_TRACE(name);
    temp_dir out;
    run_options options = preloading(FAILING_ALLOCATION, {"FAILING_ALLOCATION=1"});
    options.cwd = FIXTURE.string();
    const run_result run = run_program("/bin/bash", {"-c", script, SHORTEST_BINARY, "input/", out.arg()}, options);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "ERROR: cannot write standard output\nERROR: out of memory\n");
  }
}

}  // namespace
