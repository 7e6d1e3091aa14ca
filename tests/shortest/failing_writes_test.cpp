// Writes that make no progress: they fail like a full disk instead of
// being retried for ever.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/run_program.hpp"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

const fs::path FIXTURE = fs::path(TEST_DATA_DIR) / "orient_two_sources";

// What the directory holds: output files or temporaries a run left.
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct zero_write_case {
  const char* which;  // ZERO_WRITE
  std::string out;    // standard output, OUT standing for the output directory
};

// The run ends with status 2, and no file or temporary is left. `timeout`
// ends a run that hangs.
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

}  // namespace
