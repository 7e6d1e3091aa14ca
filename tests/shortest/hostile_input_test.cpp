// Hostile input directories, output paths and standard outputs: every run
// ends (under a watchdog), and either completes with exit status 0 and all
// three outputs whole (the model read back by cbc with the printed optimum),
// or says what went wrong in an "ERROR" line and ends with a non-zero status.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <random>

#include "shortest/small_networks.hpp"
#include "support/run_program.hpp"
#include "support/solver_programs.hpp"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

const char* const SOLVED_0 = "Solution status = Optimal\nSolution value  = 0\ncplex solver finished\n";
const char* const SOLVED_1 = "Solution status = Optimal\nSolution value  = 1\ncplex solver finished\n";
const int RUN_FAILED = 2;
// Followed by the limit in KiB. The program itself ignores the signal a
// write beyond it raises, so that the write fails with EFBIG instead.
const std::string FILE_LIMIT = "ulimit -f ";

struct arguments {
  std::string in, out;
};

struct hostile_case {
  std::string name;
  // Fills the input and output directories; gives the two arguments.
  std::function<arguments(const fs::path& in, const fs::path& out)> setup;
  int status;
  // Lines that standard output holds, in this order; {in} and {out} stand
  // for the two arguments.
  std::vector<std::string> lines;
  // The result lines standard output holds (at its very end after a
  // complete run); empty: none.
  std::string result;
  std::string redirect = "";  // of standard output, for the shell
  // chmod does not stop root; a limit on memory stops a sanitizer's run at once.
  enum { anyone, not_root, not_sanitized } runs_for = anyone;
  std::string limit = "";  // bash commands run before the program
};

void PrintTo(const hostile_case& c, std::ostream* os) { *os << c.name; }

arguments plain(const fs::path& in, const fs::path& out) {
  return {in.string() + "/", out.string() + "/"};
}

// Bytes of every value, the separators and NUL frequent among them.
std::string garbage(unsigned seed, std::size_t size) {
  std::mt19937 random(seed);
  const std::string frequent("\n \0\r\"\\P1", 8);
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    const unsigned draw = random() % 512;
    c = draw < 256 ? static_cast<char>(draw) : frequent[draw % frequent.size()];
  }
  return bytes;
}

std::string substitute(std::string text, const arguments& args) {
  for (const auto& [key, value] : {std::pair{"{in}", args.in}, std::pair{"{out}", args.out}}) {
    const std::string_view k(key);
    for (std::size_t at; (at = text.find(k)) != std::string::npos;) text.replace(at, k.size(), value);
  }
  return text;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const std::vector<hostile_case>& cases() {
  static const std::vector<hostile_case> all = {
      {"garbage_and_nul_bytes_in_every_file",
       [](const fs::path& in, const fs::path& out) {
         unsigned seed = 1;
         for (const char* name : {"names.txt", "test", "directed", "undirected", "ko"})
           write_file(in / name, garbage(seed++, 20000));
         return plain(in, out);
       },
       0, {}, SOLVED_0},
      {"crlf_line_ends_in_every_file",
       [](const fs::path& in, const fs::path& out) {
         write_file(in / "names.txt", "P1\r\nP2\r\nP3\r\n");
         write_file(in / "test", "P1 P2 0.5\r\n");
         write_file(in / "directed", "P2 P3 1\r\n");
         write_file(in / "undirected", "P3 P1 1\r\n");
         write_file(in / "ko", "P1 P3 x\r\n");
         return plain(in, out);
       },
       0,
       // The names end in a carriage return, the fields of the other files
       // do not: nothing matches.
       {"ERROR: protein P1 not found in the list ", "ERROR: protein P2 not found in the list ",
        "ERROR: protein P2 not found in the list (in file = 1)",
        "ERROR: protein P3 not found in the list (in file = 1)",
        "ERROR: protein P3 not found in the list (in file = 2)",
        "ERROR: protein P1 not found in the list (in file = 2)",
        "ERROR : a knouckout pair with unrecognized proteins: P1koP3"},
       SOLVED_0},
      {"ten_megabyte_lines",
       [](const fs::path& in, const fs::path& out) {
         const std::string line(10 << 20, 'A');
         small_network(in);
         write_file(in / "names.txt", "P1\n" + line + "\nP2\n");
         write_file(in / "test", line);  // no newline: not taken
         write_file(in / "ko", "P1 P2 " + line + "\n" + line + " P2 x\nP1 P2 x\n");
         return plain(in, out);
       },
       0, {}, "Solution status = Optimal\nSolution value  = 2\ncplex solver finished\n"},
      // A regular file larger than the memory the run may take.
      {"input_larger_than_memory",
       [](const fs::path& in, const fs::path& out) {
         small_network(in);
         fs::resize_file(in / "names.txt", 1ull << 29);  // sparse: takes no disk
         return plain(in, out);
       },
       RUN_FAILED, {"ERROR: out of memory"}, "", "", hostile_case::not_sanitized,
       "ulimit -v 300000; "},
      // Memory runs out after a diagnostic: the line written before is kept.
      {"input_larger_than_memory_after_a_diagnostic",
       [](const fs::path& in, const fs::path& out) {
         small_network(in);
         fs::remove(in / "directed");
         fs::resize_file(in / "undirected", 2ull << 30);
         return plain(in, out);
       },
       RUN_FAILED, {"ERROR: in file {in}directed not opened", "ERROR: out of memory"}, "", "",
       hostile_case::not_sanitized, "ulimit -v 400000; "},
      {"fifos_as_input_files",
       [](const fs::path& in, const fs::path& out) {
         small_network(in);
         for (const char* name : {"names.txt", "directed", "ko"}) {
           fs::remove(in / name);
           mkfifo((in / name).c_str(), 0600);
         }
         return plain(in, out);
       },
       0, {"ERROR: in file {in}directed not opened", "ERROR: knockout file not opened"}, SOLVED_0},
      {"endless_devices_as_input_files",
       [](const fs::path& in, const fs::path& out) {
         small_network(in);
         fs::remove(in / "ko");
         fs::remove(in / "test");
         fs::create_symlink("/dev/zero", in / "ko");
         fs::create_symlink("/dev/urandom", in / "test");
         return plain(in, out);
       },
       0, {"ERROR: knockout file not opened"}, SOLVED_0},
      {"unreadable_input_file",
       [](const fs::path& in, const fs::path& out) {
         small_network(in);
         chmod((in / "directed").c_str(), 0);
         return plain(in, out);
       },
       0, {"ERROR: in file {in}directed not opened"}, SOLVED_0, "", hostile_case::not_root},
      {"input_path_beyond_path_max",
       [](const fs::path& in, const fs::path& out) {
         return arguments{in.string() + "/" + std::string(5000, 'd') + "/", out.string() + "/"};
       },
       0,
       {"ERROR: in file {in}directed not opened", "ERROR: in file {in}undirected not opened",
        "ERROR: knockout file not opened"},
       SOLVED_0},
      {"output_directory_not_writable",
       [](const fs::path& in, const fs::path& out) {
         small_network(in);
         chmod(out.c_str(), 0555);
         return plain(in, out);
       },
       RUN_FAILED,
       {"ERROR: cannot write {out}initial_graph.txt: Permission denied",
        "ERROR: cannot open LP file '{out}shortest.lp' for writing: Permission denied"},
       "", "", hostile_case::not_root},
      {"output_directory_is_a_regular_file",
       [](const fs::path& in, const fs::path& out) {
         small_network(in);
         write_file(out / "file", "");
         return arguments{in.string() + "/", (out / "file").string() + "/"};
       },
       RUN_FAILED,
       {"ERROR: cannot write {out}initial_graph.txt: Not a directory",
        "ERROR: cannot open LP file '{out}shortest.lp' for writing: Not a directory"},
       ""},
      {"output_path_beyond_path_max",
       [](const fs::path& in, const fs::path& out) {
         small_network(in);
         return arguments{in.string() + "/", out.string() + "/" + std::string(5000, 'o') + "/"};
       },
       RUN_FAILED,
       {"ERROR: cannot write {out}initial_graph.txt: File name too long",
        "ERROR: cannot open LP file '{out}shortest.lp' for writing: File name too long"},
       ""},
      // One output file that cannot be written: the DOT files let the run go
      // on, the model stops it before the solve.
      {"initial_graph_is_a_directory",
       [](const fs::path& in, const fs::path& out) {
         small_network(in);
         fs::create_directory(out / "initial_graph.txt");
         return plain(in, out);
       },
       RUN_FAILED, {"ERROR: cannot write {out}initial_graph.txt: Is a directory"}, SOLVED_1},
      {"model_is_a_directory",
       [](const fs::path& in, const fs::path& out) {
         small_network(in);
         fs::create_directory(out / "shortest.lp");
         return plain(in, out);
       },
       RUN_FAILED, {"ERROR: cannot write LP file '{out}shortest.lp': Is a directory"}, ""},
      {"solution_graph_is_a_directory",
       [](const fs::path& in, const fs::path& out) {
         small_network(in);
         fs::create_directory(out / "solution_graph.txt");
         return plain(in, out);
       },
       RUN_FAILED, {"cplex solver finished", "ERROR: cannot write {out}solution_graph.txt: Is a directory"},
       SOLVED_1},
      // A full disk: a limit on the size of files (bash counts it in KiB)
      // makes every write beyond it fail, the DOT files or the model
      // according to which are larger.
      {"every_output_file_on_a_full_disk",
       [](const fs::path& in, const fs::path& out) {
         small_network(in);
         return plain(in, out);
       },
       RUN_FAILED,
       {"ERROR: cannot write {out}initial_graph.txt: File too large",
        "ERROR: cannot write LP file '{out}shortest.lp': File too large"},
       "", "", hostile_case::anyone, FILE_LIMIT + "0; "},
      {"model_on_a_full_disk",
       [](const fs::path& in, const fs::path& out) {
         model_heavy_network(in);
         return plain(in, out);
       },
       RUN_FAILED, {"ERROR: cannot write LP file '{out}shortest.lp': File too large"}, "", "",
       hostile_case::anyone, FILE_LIMIT + "1; "},
      {"graph_files_on_a_full_disk",
       [](const fs::path& in, const fs::path& out) {
         graph_heavy_network(in);
         return plain(in, out);
       },
       RUN_FAILED,
       {"ERROR: cannot write {out}initial_graph.txt: File too large", "cplex solver finished",
        "ERROR: cannot write {out}solution_graph.txt: File too large"},
       SOLVED_1, "", hostile_case::anyone, FILE_LIMIT + "1; "},
      // The result lines cannot be printed: the message goes to standard error.
      {"standard_output_on_a_full_disk",
       [](const fs::path& in, const fs::path& out) {
         small_network(in);
         return plain(in, out);
       },
       RUN_FAILED, {}, "", ">/dev/full"},
      {"standard_output_closed",
       [](const fs::path& in, const fs::path& out) {
         small_network(in);
         return plain(in, out);
       },
       RUN_FAILED, {}, "", ">&-"},
  };
  return all;
}

// The program under a watchdog: a run that hangs ends with status 124.
run_result run_guarded(const arguments& args, const hostile_case& c) {
  return run_program("/bin/bash", {"-c", c.limit + "exec timeout 120 \"$0\" \"$1\" \"$2\" " + c.redirect,
                                 SHORTEST_BINARY, args.in, args.out});
}

class Hostile : public ::testing::TestWithParam<hostile_case> {};

TEST_P(Hostile, RunEndsCompleteOrWithAnError) {
  const hostile_case& c = GetParam();
  if (c.runs_for == hostile_case::not_root && geteuid() == 0)
    GTEST_SKIP() << "root reads and writes regardless";
  if (c.runs_for == hostile_case::not_sanitized && SANITIZED_BUILD)
    GTEST_SKIP() << "a sanitizer reserves more address space than the limit";
  temp_dir in, out, work;
  const arguments args = c.setup(in.path(), out.path());
  const run_result run = run_guarded(args, c);
  chmod(out.path().c_str(), 0755);  // so that the directory can be removed

  ASSERT_NE(run.status, 124) << "the run hung";
  for (const auto& entry : fs::directory_iterator(out.path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
        << "temporary left: " << entry.path();
  EXPECT_EQ(run.status, c.status);
  std::size_t from = 0;
  for (const std::string& line : c.lines) {
    const std::size_t at = run.out.find(substitute(line, args) + "\n", from);
    EXPECT_TRUE(at != std::string::npos && (at == 0 || run.out[at - 1] == '\n'))
        << "no line \"" << line << "\" (in order) in:\n" << run.out.substr(0, 2000);
    if (at != std::string::npos) from = at;
  }
  if (c.result.empty()) {
    EXPECT_EQ(run.out.find("Solution status"), std::string::npos) << run.out.substr(0, 2000);
  } else if (c.status == 0) {
    EXPECT_TRUE(ends_with(run.out, c.result)) << run.out.substr(0, 2000);
  } else {
    EXPECT_NE(run.out.find(c.result), std::string::npos) << run.out.substr(0, 2000);
  }
  if (c.status != 0) {
    if (c.redirect.empty()) {
      EXPECT_NE(run.out.find("ERROR"), std::string::npos);
    }
    return;
  }

  // A complete run: three whole files, and a model with the printed optimum.
  EXPECT_TRUE(ends_with(read_file(out.path() / "initial_graph.txt"), "\n}\n"));
  EXPECT_TRUE(ends_with(read_file(out.path() / "solution_graph.txt"), "\n}\n"));
  EXPECT_TRUE(ends_with(read_file(out.path() / "shortest.lp"), "\nEnd\n"));
  const std::optional<double> optimum = printed_optimum(run.out);
  ASSERT_TRUE(optimum.has_value());
  const std::optional<double> read_back = cbc_optimum(out.path() / "shortest.lp", work.path());
  ASSERT_TRUE(read_back.has_value()) << "cbc cannot solve the exported model";
  EXPECT_NEAR(*read_back, *optimum, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Cases, Hostile, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<hostile_case>& param_info) {
                           return param_info.param.name;
                         });

}  // namespace
