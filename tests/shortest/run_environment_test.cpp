// The run as other tools and callers start it: through the dynamic loader,
// under valgrind, with standard descriptors closed or failing, or where no
// thread can be created. Each writes the same three output files as a plain
// run of the same fixture. Where standard output works, the run is like the
// plain one: status 0 and the same standard output (the solver's log on
// standard error is best effort). Where standard output cannot be written,
// the status is 2.

#include <elf.h>
#include <gtest/gtest.h>

#include <functional>

#include "support/run_program.hpp"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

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
  bool stdout_fails = false;    // true: status 2, standard output not compared
  std::string fixture = "orient_two_sources";  // under tests/data
  bool stdout_empty = false;  // true: nothing reaches standard output
};

void PrintTo(const environment_case& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> prepend(std::vector<std::string> front, const std::vector<std::string>& args) {
  front.insert(front.end(), args.begin(), args.end());
  return front;
}

// The program under bash with the given redirections.
start redirected(const std::string& redirections, const std::vector<std::string>& args) {
  return start{"/bin/bash", prepend({"-c", "exec \"$0\" \"$@\" " + redirections, SHORTEST_BINARY}, args), {}};
}

// The program with descriptor fd on a pipe whose reader has gone.
start on_closed_pipe(int fd, const std::vector<std::string>& args) {
  const std::string script = closed_pipe_onto(fd) + " && exec \"$0\" \"$@\"";
  return start{"/bin/bash", prepend({"-c", script, SHORTEST_BINARY}, args), {}};
}

// A library preloaded into the program.
start preloaded(const char* library, const std::vector<std::string>& args) {
  return start{SHORTEST_BINARY, args, preloading(library)};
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
      // completes.
      {"no_thread_can_be_created",
       [](const std::vector<std::string>& args) { return preloaded(FAILING_PTHREAD_CREATE, args); }},
      // A standard error that cannot be written loses the solver's log only.
      {"standard_error_on_a_full_disk",
       [](const std::vector<std::string>& args) { return redirected("2>/dev/full", args); }},
      {"standard_error_open_for_reading",
       [](const std::vector<std::string>& args) { return redirected("2</dev/null", args); }},
      {"standard_error_a_pipe_without_reader",
       [](const std::vector<std::string>& args) { return on_closed_pipe(2, args); }},
      // A standard output that cannot be written fails the run, but only
      // once every file is written.
      {"standard_output_a_pipe_without_reader",
       [](const std::vector<std::string>& args) { return on_closed_pipe(1, args); }, true, true},
      // A closed standard output is one that cannot be written.
      {"standard_output_closed", [](const std::vector<std::string>& args) { return redirected(">&-", args); },
       true, true},
      // The flush before the solve fails (a disk full for a moment): the
      // diagnostic of the missing "directed" file waiting in the buffer is
      // lost, and so is every later line, the result lines too, though
      // later writes would work: the run fails.
      {"standard_output_fails_at_the_flush_before_the_solve",
       [](const std::vector<std::string>& args) { return preloaded(FAILING_STDOUT_WRITE, args); }, true, true,
       "reader_missing_directed", true},
      {"standard_output_and_error_one_pipe_without_reader",
       [](const std::vector<std::string>& args) {
         start how = on_closed_pipe(1, args);
         how.args[1] += " 2>&1";
         return how;
       },
       true, true},
      // Descriptor 1 cannot be pointed at standard error for the solver's
      // log: the solve runs without the log.
      {"standard_output_not_pointed_at_the_log",
       [](const std::vector<std::string>& args) {
         start how = preloaded(FAILING_STDOUT_DUP2, args);
         how.options.environment.push_back("FAILING_STDOUT_DUP2=redirect");
         return how;
       }},
      {"standard_output_not_put_back_after_the_solve",
       [](const std::vector<std::string>& args) {
         start how = preloaded(FAILING_STDOUT_DUP2, args);
         how.options.environment.push_back("FAILING_STDOUT_DUP2=restore");
         return how;
       },
       true, true},
  };
  return all;
}

run_outputs run_on_fixture(start how, const std::string& fixture, const temp_dir& out) {
  how.options.cwd = (fs::path(TEST_DATA_DIR) / fixture).string();
  return run_reading_outputs(how.program, how.args, how.options, out.path());
}

class Environment : public ::testing::TestWithParam<environment_case> {};

TEST_P(Environment, RunsLikeAPlainRun) {
  const environment_case& c = GetParam();
  if (!c.under_sanitizer && SANITIZED_BUILD) GTEST_SKIP() << "the tool cannot run a sanitized binary";
  temp_dir plain_out, out;
  const run_outputs plain =
      run_on_fixture({SHORTEST_BINARY, {"input/", plain_out.arg()}, {}}, c.fixture, plain_out);
  ASSERT_EQ(plain.run.status, 0);

  const run_outputs run = run_on_fixture(c.make({"input/", out.arg()}), c.fixture, out);
  if (c.stdout_fails) {
    EXPECT_EQ(run.run.status, 2);
    if (c.stdout_empty) {
      EXPECT_EQ(run.run.out, "");
    }
  } else {
    EXPECT_EQ(run.run.status, 0);
    EXPECT_EQ(run.run.out, plain.run.out);
  }
  for (std::size_t i = 0; i < plain.files.size(); ++i)
    EXPECT_EQ(run.files[i], plain.files[i]) << OUTPUT_FILES[i];
}

INSTANTIATE_TEST_SUITE_P(Cases, Environment, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<environment_case>& param_info) {
                           return param_info.param.name;
                         });

}  // namespace
