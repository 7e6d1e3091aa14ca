// The run as other tools and callers start it: through the dynamic loader,
// under valgrind, with standard descriptors closed, or where no thread can be
// created. Each completes like a plain run of the same fixture: status 0,
// the same standard output and the same three output files.

#include <elf.h>
#include <gtest/gtest.h>

#include <functional>

#include "support/run_program.hpp"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

const char* const OUTPUT_FILES[] = {"initial_graph.txt", "shortest.lp", "solution_graph.txt"};
const fs::path FIXTURE = fs::path(TEST_DATA_DIR) / "orient_two_sources";

// The dynamic loader named in the binary's PT_INTERP header.
std::string program_interpreter(const std::string& binary) {
  const std::string image = read_file(binary);
  Elf64_Ehdr header;
  if (image.size() < sizeof header) return "";
  image.copy(reinterpret_cast<char*>(&header), sizeof header);
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment;
    const std::size_t at = header.e_phoff + static_cast<std::size_t>(i) * header.e_phentsize;
    if (at + sizeof segment > image.size()) break;
    image.copy(reinterpret_cast<char*>(&segment), sizeof segment, at);
    if (segment.p_type == PT_INTERP) return image.substr(segment.p_offset, segment.p_filesz - 1);
  }
  return "";
}

struct start {
  std::string program;
  std::vector<std::string> args;
  run_options options;
};

struct environment_case {
  std::string name;
  // How to start the program on the fixture, given its usual arguments.
  std::function<start(const std::vector<std::string>& args)> make;
  bool under_sanitizer = true;  // false: cannot run a sanitized binary
};

void PrintTo(const environment_case& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> prepend(std::vector<std::string> front, const std::vector<std::string>& args) {
  front.insert(front.end(), args.begin(), args.end());
  return front;
}

const std::vector<environment_case>& cases() {
  static const std::vector<environment_case> all = {
      {"through_the_dynamic_loader",
       [](const std::vector<std::string>& args) {
         return start{program_interpreter(SHORTEST_BINARY), prepend({SHORTEST_BINARY}, args), {}};
       }},
      // valgrind is required, not optional: a missing one fails to start.
      {"under_valgrind",
       [](const std::vector<std::string>& args) {
         return start{"valgrind", prepend({"--error-exitcode=99", "-q", SHORTEST_BINARY}, args), {}};
       },
       false},
      // The solver's log goes to descriptor 2: it must not reach standard
      // output or an output file that took the free number.
      {"standard_error_closed",
       [](const std::vector<std::string>& args) {
         run_options options;
         options.stderr_closed = true;
         return start{SHORTEST_BINARY, args, options};
       }},
      {"standard_input_and_error_closed",
       [](const std::vector<std::string>& args) {
         run_options options;
         options.stdin_closed = true;
         options.stderr_closed = true;
         return start{SHORTEST_BINARY, args, options};
       }},
      // No thread of its own is needed: a run where none can be created
      // completes. (ASan would refuse a library preloaded ahead of its runtime.)
      {"no_thread_can_be_created",
       [](const std::vector<std::string>& args) {
         run_options options;
         options.environment = {std::string("LD_PRELOAD=") + FAILING_PTHREAD_CREATE};
         if (SANITIZED_BUILD) options.environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
         return start{SHORTEST_BINARY, args, options};
       }},
  };
  return all;
}

struct outputs {
  run_result run;
  std::vector<std::string> files;
};

outputs run_on_fixture(start how, const temp_dir& out) {
  how.options.cwd = FIXTURE.string();
  outputs result{run_program(how.program, how.args, how.options), {}};
  for (const char* name : OUTPUT_FILES) result.files.push_back(read_file(out.path() / name));
  return result;
}

class Environment : public ::testing::TestWithParam<environment_case> {};

TEST_P(Environment, RunsLikeAPlainRun) {
  const environment_case& c = GetParam();
  if (!c.under_sanitizer && SANITIZED_BUILD) GTEST_SKIP() << "the tool cannot run a sanitized binary";
  temp_dir plain_out, out;
  const outputs plain = run_on_fixture({SHORTEST_BINARY, {"input/", plain_out.arg()}, {}}, plain_out);
  ASSERT_EQ(plain.run.status, 0);

  const outputs run = run_on_fixture(c.make({"input/", out.arg()}), out);
  EXPECT_EQ(run.run.status, 0);
  EXPECT_EQ(run.run.out, plain.run.out);
  for (std::size_t i = 0; i < plain.files.size(); ++i)
    EXPECT_EQ(run.files[i], plain.files[i]) << OUTPUT_FILES[i];
}

INSTANTIATE_TEST_SUITE_P(Cases, Environment, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<environment_case>& param_info) {
                           return param_info.param.name;
                         });

}  // namespace
