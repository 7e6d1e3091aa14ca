// output_file: the path gets all the bytes at commit() or keeps what it held;
// failures carry their errno; no temporary outlives the object.

#include "output_file.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <climits>
#include <cerrno>
#include <csignal>
#include <functional>
#include <iterator>
#include <cstdlib>
#include <exception>
#include <new>
#include <system_error>

#include "support/failing_new.hpp"
#include "support/run_program.hpp"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

std::size_t entries(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

int error_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::system_error& error) {
    return error.code().value();
  }
  return 0;
}

TEST(OutputFile, CommitPutsTheBytesInPlaceAndUncommittedLeavesTheOldFile) {
  temp_dir dir;
  const fs::path path = dir.path() / "out.txt";
  write_file(path, "old");
  {
    output_file file(path.string());
    file.write("new ");
    file.write(std::string(100000, 'x'));
    EXPECT_EQ(read_file(path), "old");  // nothing shows before the commit
  }
  EXPECT_EQ(read_file(path), "old");
  EXPECT_EQ(entries(dir.path()), 1u);

  output_file file(path.string());
  file.write("new ");
  file.write(std::string(100000, 'x'));
  file.commit();
  EXPECT_EQ(read_file(path), "new " + std::string(100000, 'x'));
  EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(OutputFile, FailuresThrowTheirErrnoAndLeaveNoTemporary) {
  temp_dir dir;
  EXPECT_EQ(error_of([&] { output_file((dir.path() / "missing" / "out.txt").string()); }), ENOENT);

  fs::create_directory(dir.path() / "taken");
  EXPECT_EQ(error_of([&] {
              output_file file((dir.path() / "taken").string());
              file.write("text");
              file.commit();
            }),
            EISDIR);
  EXPECT_TRUE(fs::is_directory(dir.path() / "taken"));
  EXPECT_EQ(entries(dir.path()), 1u);
}

std::size_t open_descriptors() { return entries("/proc/self/fd"); }

// Every allocation of the constructor fails in turn: each failure throws,
// and leaves no descriptor open and no temporary behind.
TEST(OutputFile, FailedAllocationLeavesNoDescriptorAndNoTemporary) {
  temp_dir dir;
  const std::string path = (dir.path() / "out.txt").string();
  const std::size_t descriptors = open_descriptors();
  bool made = false;
  for (long n = 0; !made && n < 100; ++n) {
    test_support::fail_operator_new_after(n);
    try {
      output_file file(path);
      made = true;
    } catch (const std::bad_alloc&) {
    }
    test_support::fail_operator_new_after(-1);
    EXPECT_EQ(open_descriptors(), descriptors) << "allocation " << n;
    EXPECT_EQ(entries(dir.path()), 0u) << "allocation " << n;
  }
  EXPECT_TRUE(made);
}

// A temporary's name that the open could not create may be another
// process's file: here the open fails for want of a descriptor (EMFILE)
// after the directory took the last free one, on the very name the next
// temporary gets.
TEST(OutputFile, FailedOpenRemovesNoFileItDidNotCreate) {
  temp_dir dir;
  const fs::path path = dir.path() / "out.txt";
  std::string last;  // "out.txt.tmp-PID-N", N counting temporaries
  {
    output_file probe(path.string());
    for (const auto& entry : fs::directory_iterator(dir.path())) last = entry.path().filename().string();
  }
  const std::size_t dash = last.rfind('-');
  const std::string next = std::to_string(std::stol(last.substr(dash + 1)) + 1);
  const fs::path foreign = dir.path() / (last.substr(0, dash + 1) + next);
  write_file(foreign, "another process's file");

  // The sanitizer checks an object's type through a pipe the first time it
  // meets the type: a failure met while descriptors are free spares the
  // check one where none are, and the exception is looked at only after.
  EXPECT_EQ(error_of([&] { output_file((dir.path() / "missing" / "out.txt").string()); }), ENOENT);

  const std::size_t descriptors = open_descriptors();
  rlimit limits;
  getrlimit(RLIMIT_NOFILE, &limits);
  const rlimit tight{descriptors + 16, limits.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  std::vector<int> filling;
  for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) filling.push_back(fd);
  close(filling.back());
  filling.pop_back();
  std::exception_ptr failure;
  try {
    output_file file(path.string());
  } catch (...) {
    failure = std::current_exception();
  }
  const int spare = open("/dev/null", O_RDONLY | O_CLOEXEC);  // the directory's, given back
  if (spare >= 0) close(spare);
  for (int fd : filling) close(fd);
  setrlimit(RLIMIT_NOFILE, &limits);
  const int error = error_of([&] {
    if (failure) std::rethrow_exception(failure);
  });

  EXPECT_EQ(error, EMFILE);
  EXPECT_GE(spare, 0);
  EXPECT_EQ(read_file(foreign), "another process's file");
  EXPECT_EQ(entries(dir.path()), 1u);
  EXPECT_EQ(open_descriptors(), descriptors);
}

// A full disk, as a limit on the size of files; run in a child process,
// which ends with status 0 when the write failed with EFBIG and the earlier
// file and the directory are as they were.
[[noreturn]] void write_beyond_the_file_size_limit(const fs::path& dir, const fs::path& path) {
  rlimit limit;
  limit.rlim_cur = limit.rlim_max = 4;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, SIG_IGN);
  output_file file(path.string());
  const int error = error_of([&] { file.write("more than four bytes"); });
  const bool kept = read_file(path) == "old" && entries(dir) == 1;
  std::_Exit(error == EFBIG && kept ? 0 : 1);
}

TEST(OutputFile, WriteBeyondTheFileSizeLimitFailsWithEfbig) {
  temp_dir dir;
  const fs::path path = dir.path() / "out.txt";
  write_file(path, "old");
  EXPECT_EXIT(write_beyond_the_file_size_limit(dir.path(), path), ::testing::ExitedWithCode(0), "");
}

TEST(OutputFile, SymbolicLinkIsReplacedNotFollowed) {
  temp_dir dir;
  write_file(dir.path() / "target", "target");
  fs::create_symlink(dir.path() / "target", dir.path() / "link");
  output_file file((dir.path() / "link").string());
  file.write("new");
  file.commit();
  EXPECT_FALSE(fs::is_symlink(dir.path() / "link"));
  EXPECT_EQ(read_file(dir.path() / "link"), "new");
  EXPECT_EQ(read_file(dir.path() / "target"), "target");
}

// Two writers of one path each have their own temporary: the path holds
// the complete bytes of whichever committed last.
TEST(OutputFile, WritersOfOnePathDoNotMix) {
  temp_dir dir;
  const std::string path = (dir.path() / "out.txt").string();
  output_file first(path), second(path);
  first.write("first");
  second.write("second, longer");
  first.commit();
  EXPECT_EQ(read_file(path), "first");
  second.commit();
  EXPECT_EQ(read_file(path), "second, longer");
  EXPECT_EQ(entries(dir.path()), 1u);
}

// The temporary's name is longer than the file's, yet wherever the file's
// name and path fit, so does the temporary: a name of the longest length the
// directory takes, and a path of the longest length the system takes, are
// written; a name one byte longer fails for the name itself, leaving nothing
// behind.
TEST(OutputFile, TemporaryFitsWhereverThePathFits) {
  temp_dir dir;
  const std::size_t name_max = static_cast<std::size_t>(pathconf(dir.path().c_str(), _PC_NAME_MAX));
  const std::size_t path_max = PATH_MAX - 1;  // the terminating NUL counts
  fs::path deep = dir.path();
  while (deep.string().size() + 1 + name_max < path_max) deep /= std::string(name_max, 'd');
  fs::create_directories(deep);
  const std::size_t last_name = path_max - deep.string().size() - 1;
  ASSERT_LE(last_name, name_max);

  const struct {
    fs::path path;
    int error;
  } cases[] = {
      {dir.path() / std::string(name_max, 'n'), 0},
      {dir.path() / std::string(name_max + 1, 'n'), ENAMETOOLONG},
      {deep / std::string(last_name, 'p'), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] {
                output_file file(c.path.string());
                file.write("text");
                file.commit();
              }),
              c.error)
        << c.path.string().size() << " bytes";
    if (c.error == 0) {
      EXPECT_EQ(read_file(c.path), "text");
    }
    for (const auto& entry : fs::directory_iterator(c.path.parent_path()))
      EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << "temporary left";
    std::error_code ignored;
    fs::remove(c.path, ignored);
  }
}

}  // namespace
