// Whole-file reading: what is not a regular file is refused at once, and
// without being opened, which an inotify watch on the path would see.

#include "network/input_text.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <stdexcept>

#include "file_descriptor.hpp"
#include "support/run_program.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::temp_dir;
using test_support::write_file;

struct input_case {
  std::string name;
  std::function<void(const fs::path&)> make;  // puts the file at the path
  bool read;                                  // read_whole_file's result, and the path opened
};

void PrintTo(const input_case& c, std::ostream* os) { *os << c.name; }

// A unix socket bound at path; the socket itself is closed, its file stays.
void make_socket(const fs::path& path) {
  const file_descriptor s(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(s.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
}

const input_case CASES[] = {
    // Shows that the watch sees an open at all.
    {"regular_file", [](const fs::path& p) { write_file(p, "P1\n"); }, true},
    {"fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, false},
    {"directory", [](const fs::path& p) { fs::create_directory(p); }, false},
    {"unix_socket", make_socket, false},
};

// The opens of one path, as inotify reports them.
class open_watch {
 public:
  explicit open_watch(const fs::path& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_.get() < 0 || inotify_add_watch(fd_.get(), path.c_str(), IN_OPEN) < 0)
      throw std::runtime_error("cannot watch " + path.string() + ": " + std::strerror(errno));
  }
  // Whether an open has been reported since the watch began.
  bool opened() const {
    alignas(inotify_event) char events[4096];
    return read(fd_.get(), events, sizeof events) > 0;
  }

 private:
  file_descriptor fd_;
};

// Older kernels report an O_PATH open to inotify as well; there the watch
// cannot tell a refused file from an opened one.
bool path_only_open_reported() {
  temp_dir dir;
  write_file(dir.path() / "file", "");
  const open_watch watch(dir.path() / "file");
  const file_descriptor located(open((dir.path() / "file").c_str(), O_PATH | O_CLOEXEC));
  return watch.opened();
}

class ReadWholeFile : public ::testing::TestWithParam<input_case> {};

TEST_P(ReadWholeFile, OpensOnlyARegularFile) {
  const input_case& c = GetParam();
  temp_dir dir;
  const fs::path path = dir.path() / "names.txt";
  c.make(path);
  if (HasFatalFailure()) return;
  const open_watch watch(path);

  auto reading = std::async(std::launch::async, [&] {
    std::string text;
    return read_whole_file(path.string(), text);
  });
  // A guard against a hang, not a measure of speed: a read blocked in the
  // open of a FIFO is let go by a writer, and the test fails.
  if (reading.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    const file_descriptor writer(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    ADD_FAILURE() << "read_whole_file blocked";
  }
  EXPECT_EQ(reading.get(), c.read);

  if (path_only_open_reported())
    GTEST_SKIP() << "this kernel reports O_PATH opens to inotify: whether the path was opened is not checked";
  EXPECT_EQ(watch.opened(), c.read) << (c.read ? "no open seen" : "the path was opened");
}

INSTANTIATE_TEST_SUITE_P(FileTypes, ReadWholeFile, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<input_case>& param_info) {
                           return param_info.param.name;
                         });

}  // namespace
