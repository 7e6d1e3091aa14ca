// Runs the program on every fixture directory under tests/data and compares
// its outputs byte for byte. The program runs in <case> with the arguments
// input/ and a fresh output directory, so messages that name input paths
// read the same on every machine. A fixture is <case>/input/ (any of the
// five input files; a .keep file holds an otherwise empty one) and
// <case>/expected/ holding:
//   stdout      the exact standard output
//   status      the exit status (0 when absent)
//   initial_graph.txt, shortest.lp, solution_graph.txt   compared when present
//   absent      output file names, one per line, that must not exist
// Every model the program exports is read back by the cbc and glpsol
// programs, which must find the optimum the program printed, and every DOT
// file it writes by Graphviz's dot, which must read it as a graph.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "support/run_program.hpp"
#include "support/solver_programs.hpp"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

std::vector<std::string> fixture_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(TEST_DATA_DIR)) {
    if (fs::is_directory(entry.path() / "input") && fs::is_directory(entry.path() / "expected"))
      names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool has_rows(const std::string& lp_text) {
  const auto rows = lp_text.find("Subject To\n");
  return rows != std::string::npos && lp_text.compare(rows + 11, 1, " ") == 0;
}

// Graphviz's dot reading the file: its status and what it printed.
run_result read_by_graphviz(const fs::path& dot_file) {
  require_program("dot");
  return run_program("/bin/sh", {"-c", "dot -Tcanon \"$0\" 2>&1 >/dev/null", dot_file.string()});
}

class Fixture : public ::testing::TestWithParam<std::string> {};

TEST_P(Fixture, OutputsMatch) {
  const fs::path root = fs::path(TEST_DATA_DIR) / GetParam();
  const fs::path expected = root / "expected";
  temp_dir out;

  const run_result run = run_program(SHORTEST_BINARY, {"input/", out.arg()}, root.string());

  const int want_status =
      fs::exists(expected / "status") ? std::stoi(read_file(expected / "status")) : 0;
  EXPECT_EQ(run.status, want_status);
  EXPECT_EQ(run.out, read_file(expected / "stdout"));
  for (const char* name : OUTPUT_FILES) {
    if (!fs::exists(expected / name)) continue;
    ASSERT_TRUE(fs::exists(out.path() / name)) << name << " was not written";
    EXPECT_EQ(read_file(out.path() / name), read_file(expected / name)) << "in " << name;
  }
  // DOT has no way to write a NUL byte, so a name holding one is written as
  // it stands and such a file is not Graphviz's to read.
  for (const char* name : {"initial_graph.txt", "solution_graph.txt"}) {
    const fs::path file = out.path() / name;
    if (!fs::exists(file) || read_file(file).find('\0') != std::string::npos) continue;
    const run_result graphviz = read_by_graphviz(file);
    EXPECT_EQ(graphviz.status, 0) << name << " as Graphviz reads it: " << graphviz.out;
  }
  std::istringstream absent(read_file(expected / "absent"));
  for (std::string name; std::getline(absent, name);) {
    if (!name.empty()) {
      EXPECT_FALSE(fs::exists(out.path() / name)) << name << " was written";
    }
  }

  // The exported model reads back and has the optimum the program printed.
  const fs::path lp = out.path() / "shortest.lp";
  const std::optional<double> optimum = printed_optimum(run.out);
  if (!optimum || !fs::exists(lp)) return;
  temp_dir work;
  const auto cbc = cbc_optimum(lp, work.path());
  ASSERT_TRUE(cbc.has_value()) << "cbc could not solve the exported model";
  EXPECT_NEAR(*cbc, *optimum, 1e-6) << "cbc";
  if (has_rows(read_file(lp))) {
    const auto glpsol = glpsol_optimum(lp, work.path());
    ASSERT_TRUE(glpsol.has_value()) << "glpsol could not solve the exported model";
    EXPECT_NEAR(*glpsol, *optimum, 1e-6) << "glpsol";
  }
}

INSTANTIATE_TEST_SUITE_P(Data, Fixture, ::testing::ValuesIn(fixture_names()),
                         [](const ::testing::TestParamInfo<std::string>& param_info) {
                           std::string name = param_info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Fixture);

}  // namespace
