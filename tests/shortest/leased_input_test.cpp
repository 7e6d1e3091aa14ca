// An input file under a write lease, as a file server holds one: the run
// waits until the holder gives the lease up, and its standard output and
// output files are those of a run on the same input without a lease.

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

const char* const OUTPUT_FILES[] = {"initial_graph.txt", "shortest.lp", "solution_graph.txt"};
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

struct outputs {
  run_result run;
  std::vector<std::string> files;
};

// A run in dir on dir/input/, written to dir/out/.
outputs run_in(const fs::path& dir) {
  fs::create_directory(dir / "out");
  outputs result{run_program(SHORTEST_BINARY, {"input/", "out/"}, dir.string()), {}};
  for (const char* name : OUTPUT_FILES) result.files.push_back(read_file(dir / "out" / name));
  return result;
}

// dir/input/, a copy of the fixture's input.
void copy_input(const fs::path& dir) {
  fs::copy(fs::path(TEST_DATA_DIR) / FIXTURE / "input", dir / "input", fs::copy_options::recursive);
}

class LeasedInput : public ::testing::TestWithParam<std::string> {};

TEST_P(LeasedInput, WaitedOutAndReadWhole) {
  if (!leases_enabled()) GTEST_SKIP() << "leases are turned off (/proc/sys/fs/leases-enable)";
  const std::string& leased_name = GetParam();
  temp_dir plain, without, leased;
  for (const temp_dir* dir : {&plain, &without, &leased}) copy_input(dir->path());
  const outputs expected = run_in(plain.path());
  // The file matters: a run that found it missing would differ.
  fs::remove(without.path() / "input" / leased_name);
  const outputs missing = run_in(without.path());
  ASSERT_TRUE(missing.run.out != expected.run.out || missing.files != expected.files)
      << "the fixture's result does not depend on " << leased_name;

  outputs got;
  {
    const write_lease lease(leased.path() / "input" / leased_name);
    if (lease.error() == EINVAL || lease.error() == EAGAIN)
      GTEST_SKIP() << "the file system refuses a write lease: " << std::strerror(lease.error());
    ASSERT_EQ(lease.error(), 0) << std::strerror(lease.error());
    got = run_in(leased.path());
  }

  EXPECT_GE(lease_breaks.load(), 1) << "the run did not break the lease";
  EXPECT_EQ(got.run.status, expected.run.status);
  EXPECT_EQ(got.run.out, expected.run.out);
  for (std::size_t i = 0; i < got.files.size(); ++i)
    EXPECT_EQ(got.files[i], expected.files[i]) << "in " << OUTPUT_FILES[i];
}

INSTANTIATE_TEST_SUITE_P(Files, LeasedInput, ::testing::Values("names.txt", "test"),
                         [](const ::testing::TestParamInfo<std::string>& param_info) {
                           std::string name = param_info.param;
                           for (char& c : name)
                             if (c == '.') c = '_';
                           return name;
                         });

}  // namespace
