// The command line, the output paths and the exit status of a run.

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/run_program.hpp"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

const std::string USAGE =
    "Invalid arguments for preprocessing. needed 2 arguments: Input directory and output "
    "directory\n";

bool is_empty_dir(const fs::path& dir) { return fs::is_empty(dir); }

TEST(CommandLine, WrongArgumentCountPrintsUsageAndCreatesNothing) {
  const std::vector<std::vector<std::string>> cases = {{}, {"in/"}, {"in/", "out/", "extra/"}};
  for (const auto& args : cases) {
    temp_dir cwd;
    fs::create_directory(cwd.path() / "out");
    const run_result run = run_program(SHORTEST_BINARY, args, cwd.path().string());
    EXPECT_EQ(run.status, 1) << args.size() << " arguments";
    EXPECT_EQ(run.out, USAGE) << args.size() << " arguments";
    EXPECT_TRUE(is_empty_dir(cwd.path() / "out")) << args.size() << " arguments";
  }
}

// A standard output that cannot be written: standard error, which is what
// is captured here, says so with the cause. With a wrong argument count
// the usage line goes there too, and the status is still the usage's.
TEST(CommandLine, UnwritableStandardOutputIsReportedWithItsCause) {
  struct failing_output {
    const char* name;
    std::string redirect;  // of standard output, after standard error is put on the pipe
    std::vector<std::string> args;
    int status;
    std::string error_ends_with;
  };
  const fs::path fixture = fs::path(TEST_DATA_DIR) / "orient_two_sources";
  const std::vector<failing_output> cases = {
      {"closed, wrong argument count", ">&-", {"in/"}, 1,
       USAGE + "ERROR: cannot write standard output: Bad file descriptor\n"},
      {"full disk, wrong argument count", ">/dev/full", {}, 1,
       USAGE + "ERROR: cannot write standard output: No space left on device\n"},
      {"full disk, whole run", ">/dev/full", {"input/", "out/"}, 2,
       "ERROR: cannot write standard output: No space left on device\n"},
  };
  for (const failing_output& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir cwd;
    fs::create_directory_symlink(fixture / "input", cwd.path() / "input");
    fs::create_directory(cwd.path() / "out");
    std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" 2>&1 " + c.redirect, SHORTEST_BINARY};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const run_result run = run_program("/bin/bash", args, cwd.path().string());
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(run.out.size() >= c.error_ends_with.size() &&
                run.out.compare(run.out.size() - c.error_ends_with.size(), std::string::npos,
                                c.error_ends_with) == 0)
        << run.out;
    if (c.status == 1) {
      EXPECT_EQ(run.out, c.error_ends_with);
    }
  }
}

// An input directory without any of the five files still gives a complete
// run: the empty model is exported and solved.
TEST(Run, EmptyInputDirectoryWritesAllOutputs) {
  temp_dir in, out;
  const run_result run = run_program(SHORTEST_BINARY, {in.arg(), out.arg()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "ERROR: in file " + in.arg() + "directed not opened\n" +
                         "ERROR: in file " + in.arg() + "undirected not opened\n" +
                         "ERROR: knockout file not opened\n" +
                         "Solution status = Optimal\n"
                         "Solution value  = 0\n"
                         "cplex solver finished\n");
  EXPECT_EQ(read_file(out.path() / "initial_graph.txt"), "digraph G {\n}\n");
  EXPECT_EQ(read_file(out.path() / "solution_graph.txt"), "digraph G {\n}\n");
  const std::string lp = read_file(out.path() / "shortest.lp");
  EXPECT_NE(lp.find("obj"), std::string::npos) << lp;
}

TEST(Run, MissingOutputDirectoryIsAnErrorAndNothingIsSolved) {
  temp_dir in, out;
  const std::string missing = out.arg() + "no/such/dir/";
  const run_result run = run_program(SHORTEST_BINARY, {in.arg(), missing});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.out.find("ERROR: cannot write " + missing + "initial_graph.txt: No such file or directory\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("ERROR: "), std::string::npos);
  EXPECT_NE(run.out.find(missing + "shortest.lp"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Solution status"), std::string::npos) << run.out;
  EXPECT_TRUE(is_empty_dir(out.path()));
}

// The file names are appended to the argument as it stands: without a final
// slash they land beside the directory, prefixed with its last component;
// with an empty argument, in the working directory.
TEST(Run, OutputPathsAreArgumentFollowedByFileName) {
  temp_dir in, cwd;
  const run_result beside = run_program(SHORTEST_BINARY, {in.arg(), "res"}, cwd.path().string());
  EXPECT_EQ(beside.status, 0);
  for (const char* name : OUTPUT_FILES)
    EXPECT_TRUE(fs::exists(cwd.path() / ("res" + std::string(name)))) << name;

  temp_dir here;
  const run_result plain = run_program(SHORTEST_BINARY, {in.arg(), ""}, here.path().string());
  EXPECT_EQ(plain.status, 0);
  for (const char* name : OUTPUT_FILES) EXPECT_TRUE(fs::exists(here.path() / name)) << name;
}

TEST(Run, LongPathsWork) {
  temp_dir in, out;
  fs::path deep_in = in.path(), deep_out = out.path();
  for (int i = 0; i < 6; ++i) {
    deep_in /= std::string(40, 'a' + i);
    deep_out /= std::string(40, 'k' + i);
  }
  fs::create_directories(deep_in);
  fs::create_directories(deep_out);
  write_file(deep_in / "names.txt", "STE11\nFUS3\n");
  write_file(deep_in / "directed", "STE11 FUS3 1\n");
  write_file(deep_in / "undirected", "");
  write_file(deep_in / "ko", "STE11 FUS3 \n");
  const run_result run =
      run_program(SHORTEST_BINARY, {deep_in.string() + "/", deep_out.string() + "/"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Solution status = Optimal\nSolution value  = 1\ncplex solver finished\n");
  EXPECT_EQ(read_file(deep_out / "solution_graph.txt"),
            "digraph G {\n0[label=STE11];\n1[label=FUS3];\n0->1 ;\n}\n");
}

// A second run replaces the files of the first.
TEST(Run, OutputFilesAreReplaced) {
  temp_dir in, out;
  for (const char* name : OUTPUT_FILES) write_file(out.path() / name, std::string(10000, 'x'));
  EXPECT_EQ(run_program(SHORTEST_BINARY, {in.arg(), out.arg()}).status, 0);
  EXPECT_EQ(read_file(out.path() / "initial_graph.txt"), "digraph G {\n}\n");
  EXPECT_EQ(read_file(out.path() / "solution_graph.txt"), "digraph G {\n}\n");
  EXPECT_EQ(read_file(out.path() / "shortest.lp").find('x' + std::string(20, 'x')),
            std::string::npos);
}

// Output names up to the longest the directory takes are written, though
// each file is first written under a longer temporary name.
TEST(Run, OutputNamesOfTheLongestLengthAreWritten) {
  temp_dir in, out;
  const std::size_t name_max = static_cast<std::size_t>(pathconf(out.path().c_str(), _PC_NAME_MAX));
  const std::string prefix(name_max - std::string("solution_graph.txt").size(), 'o');
  const run_result run = run_program(SHORTEST_BINARY, {in.arg(), out.arg() + prefix});
  EXPECT_EQ(run.status, 0) << run.out;
  for (const char* name : OUTPUT_FILES) EXPECT_TRUE(fs::exists(out.path() / (prefix + name))) << name;
}

}  // namespace
