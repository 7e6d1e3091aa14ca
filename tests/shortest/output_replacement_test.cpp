// The three output files are replaced whole or not at all: a file that
// cannot be written leaves the file of an earlier run as it was, a symbolic
// link at an output path is replaced rather than followed, a new file gets
// 0666 less the umask, and a run within another run's writing into the same
// directory leaves each file as one complete version. No temporary is ever
// left behind.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "shortest/small_networks.hpp"
#include "support/run_program.hpp"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

const std::string EARLIER = "a file of an earlier run\n";

using network_maker = void (*)(const fs::path&);

// The program on in/ and out/, started by bash after the given commands.
run_result run_in_bash(const std::string& commands, const fs::path& in, const fs::path& out) {
  return run_program("/bin/bash", {"-c", commands + "exec \"$0\" \"$1/\" \"$2/\"", SHORTEST_BINARY,
                                   in.string(), out.string()});
}

// The output files of a plain run on the network.
std::vector<std::string> plain_outputs(network_maker network) {
  temp_dir in, out;
  network(in.path());
  const run_outputs plain = run_reading_outputs(SHORTEST_BINARY, {in.arg(), out.arg()}, {}, out.path());
  EXPECT_EQ(plain.run.status, 0);
  return plain.files;
}

std::vector<std::string> temporaries(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp-") != std::string::npos) found.push_back(name);
  }
  return found;
}

// What an output path holds after a failed run.
enum class left { earlier_file, new_file, directory };

struct failure_case {
  std::string name;
  network_maker network;
  std::string file_limit_kib;  // empty: no limit
  int directory_at;            // index into OUTPUT_FILES of a directory in the way; -1: none
  std::array<left, 3> expected;
};

void PrintTo(const failure_case& c, std::ostream* os) { *os << c.name; }

const std::vector<failure_case> FAILURES = {
    {"every_file_beyond_the_size_limit", small_network, "0", -1,
     {left::earlier_file, left::earlier_file, left::earlier_file}},
    {"model_beyond_the_size_limit", model_heavy_network, "1", -1,
     {left::new_file, left::earlier_file, left::earlier_file}},
    {"graph_files_beyond_the_size_limit", graph_heavy_network, "1", -1,
     {left::earlier_file, left::new_file, left::earlier_file}},
    {"directory_at_initial_graph", small_network, "", 0,
     {left::directory, left::new_file, left::new_file}},
    {"directory_at_model", small_network, "", 1, {left::new_file, left::directory, left::earlier_file}},
    {"directory_at_solution_graph", small_network, "", 2,
     {left::new_file, left::new_file, left::directory}},
};

class OutputFailure : public ::testing::TestWithParam<failure_case> {};

TEST_P(OutputFailure, LeavesEarlierFilesAndNoTemporary) {
  const failure_case& c = GetParam();
  const std::vector<std::string> fresh = plain_outputs(c.network);
  temp_dir in, out;
  c.network(in.path());
  for (std::size_t i = 0; i < OUTPUT_FILES.size(); ++i) {
    const fs::path path = out.path() / OUTPUT_FILES[i];
    if (static_cast<int>(i) == c.directory_at) {
      fs::create_directory(path);
      write_file(path / "inside", EARLIER);
    } else {
      write_file(path, EARLIER);
    }
  }
  // The program ignores the signal of a write beyond the limit itself.
  const std::string limit = c.file_limit_kib.empty() ? "" : "ulimit -f " + c.file_limit_kib + "; ";

  const run_result run = run_in_bash(limit, in.path(), out.path());
  EXPECT_EQ(run.status, 2) << run.out;
  for (std::size_t i = 0; i < OUTPUT_FILES.size(); ++i) {
    const fs::path path = out.path() / OUTPUT_FILES[i];
    switch (c.expected[i]) {
      case left::earlier_file:
        EXPECT_EQ(read_file(path), EARLIER) << OUTPUT_FILES[i];
        break;
      case left::new_file:
        EXPECT_EQ(read_file(path), fresh[i]) << OUTPUT_FILES[i];
        break;
      case left::directory:
        EXPECT_EQ(read_file(path / "inside"), EARLIER) << OUTPUT_FILES[i];
        break;
    }
  }
  EXPECT_EQ(temporaries(out.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputFailure, ::testing::ValuesIn(FAILURES),
                         [](const ::testing::TestParamInfo<failure_case>& param_info) {
                           return param_info.param.name;
                         });

class OutputPath : public ::testing::TestWithParam<const char*> {};

TEST_P(OutputPath, SymbolicLinkIsReplacedAndItsTargetKept) {
  const std::string file = GetParam();
  const std::vector<std::string> fresh = plain_outputs(small_network);
  temp_dir in, out, elsewhere;
  small_network(in.path());
  write_file(elsewhere.path() / "target", EARLIER);
  fs::create_symlink(elsewhere.path() / "target", out.path() / file);

  EXPECT_EQ(run_program(SHORTEST_BINARY, {in.arg(), out.arg()}).status, 0);
  EXPECT_FALSE(fs::is_symlink(out.path() / file));
  const std::size_t i = static_cast<std::size_t>(
      std::find(OUTPUT_FILES.begin(), OUTPUT_FILES.end(), file) - OUTPUT_FILES.begin());
  EXPECT_EQ(read_file(out.path() / file), fresh[i]);
  EXPECT_EQ(read_file(elsewhere.path() / "target"), EARLIER);
}

INSTANTIATE_TEST_SUITE_P(Files, OutputPath, ::testing::ValuesIn(OUTPUT_FILES),
                         [](const ::testing::TestParamInfo<const char*>& param_info) {
                           std::string name = param_info.param;
                           for (char& ch : name)
                             if (ch == '.') ch = '_';
                           return name;
                         });

TEST(OutputFiles, NewFileModeIsPlainCreationLessUmask) {
  const std::vector<std::pair<std::string, fs::perms>> cases = {
      {"022", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read},
      {"077", fs::perms::owner_read | fs::perms::owner_write}};
  for (const auto& [umask, mode] : cases) {
    temp_dir in, out;
    small_network(in.path());
    EXPECT_EQ(run_in_bash("umask " + umask + "; ", in.path(), out.path()).status, 0);
    for (const char* file : OUTPUT_FILES)
      EXPECT_EQ(fs::status(out.path() / file).permissions(), mode) << "umask " << umask << ", " << file;
  }
}

// A chain of 2,000 proteins with shortcuts and 441 knockout pairs along it:
// a model of 0.4 MB.
void long_model_network(const fs::path& in) {
  const int n = 2000;
  std::string names, directed, undirected, ko;
  for (int i = 0; i < n; ++i) names += "P" + std::to_string(i) + "\n";
  for (int i = 0; i + 1 < n; ++i) directed += "P" + std::to_string(i) + " P" + std::to_string(i + 1) + " 1\n";
  for (int i = 0; i + 3 < n; i += 2)
    undirected += "P" + std::to_string(i) + " P" + std::to_string(i + 3) + " 1\n";
  for (int source = 0; source + 50 < n; source += 40)
    for (int step = 5; step < 50; step += 5)
      ko += "P" + std::to_string(source) + " P" + std::to_string(source + step) + " x\n";
  write_file(in / "names.txt", names);
  write_file(in / "test", "");
  write_file(in / "directed", directed);
  write_file(in / "undirected", undirected);
  write_file(in / "ko", ko);
}

bool has_temporary_of(const fs::path& dir, const std::string& file) {
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().rfind(file + ".tmp-", 0) == 0) return true;
  return false;
}

// Two runs with different outputs into one directory, the second entirely
// within the first while the first is writing its model: the first run
// stops itself just before it renames its complete temporary of
// shortest.lp into place (a preloaded library), the second runs from start
// to end, and then the first continues.
TEST(OutputFiles, RunWithinAnotherRunsWritingLeavesOneCompleteVersionOfEachFile) {
  const std::vector<std::string> first = plain_outputs(long_model_network);
  const std::vector<std::string> second = plain_outputs(small_network);
  temp_dir in_first, in_second, out;
  long_model_network(in_first.path());
  small_network(in_second.path());

  const run_options stopping = preloading(STOPPING_RENAME, {"STOPPING_RENAME=shortest.lp"});
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = start_program(SHORTEST_BINARY, {in_first.arg(), out.arg()}, stopping, null);
  close(null);
  int wstatus = 0;
  ASSERT_EQ(waitpid(pid, &wstatus, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(wstatus)) << "the first run ended with " << exit_status(wstatus);
  EXPECT_TRUE(has_temporary_of(out.path(), "shortest.lp"));
  EXPECT_FALSE(fs::exists(out.path() / "shortest.lp"));

  const run_result within = run_program(SHORTEST_BINARY, {in_second.arg(), out.arg()});
  EXPECT_EQ(within.status, 0);
  for (std::size_t i = 0; i < OUTPUT_FILES.size(); ++i)
    EXPECT_EQ(read_file(out.path() / OUTPUT_FILES[i]), second[i]) << OUTPUT_FILES[i];

  kill(pid, SIGCONT);
  ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  EXPECT_EQ(exit_status(wstatus), 0);
  EXPECT_EQ(read_file(out.path() / "initial_graph.txt"), second[0]);
  EXPECT_EQ(read_file(out.path() / "shortest.lp"), first[1]);
  EXPECT_EQ(read_file(out.path() / "solution_graph.txt"), first[2]);
  EXPECT_EQ(temporaries(out.path()), std::vector<std::string>{});
}

}  // namespace
