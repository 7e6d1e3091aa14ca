// An input file that another process holds or replaces while the run opens
// it. Under a write lease, as a file server holds one, the run waits until
// the holder gives the lease up; with a regular file renamed over the name,
// on a system without /proc, the run reads that file. Either way its
// standard output and output files are those of a plain run on the content
// it reads.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "file_descriptor.hpp"
#include "support/run_program.hpp"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

// A fixture whose names.txt and test both change the result.
const char* const FIXTURE = "orient_test_directions";

// The descriptor that holds the lease, and the breaks of it seen. When told
// of a break, the holder gives the lease up at once.
static_assert(std::atomic<int>::is_always_lock_free, "used in a signal handler");
std::atomic<int> lease_fd{-1};
std::atomic<int> lease_breaks{0};

void give_up_lease(int) {
  const int saved = errno;
  fcntl(lease_fd.load(), F_SETLEASE, F_UNLCK);
  lease_breaks.fetch_add(1);
  errno = saved;
}

// A write lease on a file, held by this process while the object lives.
class write_lease {
 public:
  explicit write_lease(const fs::path& file) {
    struct sigaction action {};
    action.sa_handler = give_up_lease;
    sigemptyset(&action.sa_mask);
    // So that the read of the program's output goes on after the signal.
    action.sa_flags = SA_RESTART;
    sigaction(SIGIO, &action, &saved_);
    lease_breaks = 0;
    fd_.reset(open(file.c_str(), O_RDONLY | O_CLOEXEC));
    lease_fd = fd_.get();
    if (fd_.get() < 0 || fcntl(fd_.get(), F_SETLEASE, F_WRLCK) != 0) error_ = errno;
  }
  ~write_lease() {
    fd_.close();  // also ends a lease still held, without a signal
    lease_fd = -1;
    sigaction(SIGIO, &saved_, nullptr);
  }
  write_lease(const write_lease&) = delete;
  write_lease& operator=(const write_lease&) = delete;

  int error() const { return error_; }  // 0 when the lease is held

 private:
  file_descriptor fd_;
  struct sigaction saved_ {};
  int error_ = 0;
};

bool leases_enabled() {
  std::string setting = read_file("/proc/sys/fs/leases-enable");
  return setting.empty() || setting[0] != '0';
}

// A run in dir on dir/input/, written to dir/out/.
run_outputs run_in(const fs::path& dir, run_options options = {}) {
  fs::create_directory(dir / "out");
  options.cwd = dir.string();
  return run_reading_outputs(SHORTEST_BINARY, {"input/", "out/"}, options, dir / "out");
}

// dir/input/, a copy of the fixture's input.
void copy_input(const fs::path& dir) {
  fs::copy(fs::path(TEST_DATA_DIR) / FIXTURE / "input", dir / "input", fs::copy_options::recursive);
}

void expect_same(const run_outputs& got, const run_outputs& expected) {
  EXPECT_EQ(got.run.status, expected.run.status);
  EXPECT_EQ(got.run.out, expected.run.out);
  for (std::size_t i = 0; i < got.files.size(); ++i)
    EXPECT_EQ(got.files[i], expected.files[i]) << "in " << OUTPUT_FILES[i];
}

std::string test_name(std::string file_name) {
  for (char& c : file_name)
    if (c == '.') c = '_';
  return file_name;
}

class LeasedInput : public ::testing::TestWithParam<std::string> {};

TEST_P(LeasedInput, WaitedOutAndReadWhole) {
  if (!leases_enabled()) GTEST_SKIP() << "leases are turned off (/proc/sys/fs/leases-enable)";
  const std::string& leased_name = GetParam();
  temp_dir plain, without, leased;
  for (const temp_dir* dir : {&plain, &without, &leased}) copy_input(dir->path());
  const run_outputs expected = run_in(plain.path());
  // The file matters: a run that found it missing would differ.
  fs::remove(without.path() / "input" / leased_name);
  const run_outputs missing = run_in(without.path());
  ASSERT_TRUE(missing.run.out != expected.run.out || missing.files != expected.files)
      << "the fixture's result does not depend on " << leased_name;

  run_outputs got;
  {
    const write_lease lease(leased.path() / "input" / leased_name);
    if (lease.error() == EINVAL || lease.error() == EAGAIN)
      GTEST_SKIP() << "the file system refuses a write lease: " << std::strerror(lease.error());
    ASSERT_EQ(lease.error(), 0) << std::strerror(lease.error());
    got = run_in(leased.path());
  }

  EXPECT_GE(lease_breaks.load(), 1) << "the run did not break the lease";
  expect_same(got, expected);
}

INSTANTIATE_TEST_SUITE_P(Files, LeasedInput, ::testing::Values("names.txt", "test"),
                         [](const ::testing::TestParamInfo<std::string>& param_info) {
                           return test_name(param_info.param);
                         });

struct renamed_input {
  std::string name;
  std::string replacement;  // the content of the file renamed over it
};

void PrintTo(const renamed_input& c, std::ostream* os) { *os << c.name; }

class RenamedInput : public ::testing::TestWithParam<renamed_input> {};

TEST_P(RenamedInput, ReadsTheFileThatTookTheName) {
  const renamed_input& c = GetParam();
  temp_dir original, without, plain, renamed;
  for (const temp_dir* dir : {&original, &without, &plain, &renamed}) copy_input(dir->path());
  write_file(plain.path() / "input" / c.name, c.replacement);
  const run_outputs expected = run_in(plain.path());
  // The content read shows: a run that read the original file, or found the
  // name missing, would differ.
  fs::remove(without.path() / "input" / c.name);
  for (const temp_dir* other : {&original, &without}) {
    const run_outputs differing = run_in(other->path());
    ASSERT_TRUE(differing.run.out != expected.run.out || differing.files != expected.files)
        << "the result does not show which " << c.name << " was read";
  }

  write_file(renamed.path() / "replacement", c.replacement);
  const run_outputs got =
      run_in(renamed.path(),
             preloading(RENAMING_OPEN, {"RENAMING_OPEN=input/" + c.name, "RENAMING_OPEN_FROM=replacement"}));

  EXPECT_FALSE(fs::exists(renamed.path() / "replacement")) << "nothing was renamed over " << c.name;
  EXPECT_EQ(read_file(renamed.path() / "input" / c.name), c.replacement);
  expect_same(got, expected);
}

// names.txt in another order (other ids), test without the pair D E.
INSTANTIATE_TEST_SUITE_P(Files, RenamedInput,
                         ::testing::Values(renamed_input{"names.txt", "E\nD\nC\nB\nA\nS\n"},
                                           renamed_input{"test", "S A 0.9\nB C 0.8\n"}),
                         [](const ::testing::TestParamInfo<renamed_input>& param_info) {
                           return test_name(param_info.param.name);
                         });

}  // namespace
