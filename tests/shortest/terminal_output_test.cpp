// On a terminal the program's lines are shown as they are written, as the
// C library's line buffering shows them, while to a pipe or a file they are
// written a buffer at a time. A run that stops itself just before it puts
// its first output file in place has read its input, so the terminal must
// show the diagnostic of the missing file by then; once the run goes on,
// the terminal shows the plain run's lines, each once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "file_descriptor.hpp"
#include "support/run_program.hpp"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

const fs::path FIXTURE = fs::path(TEST_DATA_DIR) / "reader_missing_directed";
const std::string DIAGNOSTIC = "ERROR: in file input/directed not opened\n";

// A new pseudo-terminal in raw mode, so that it passes the bytes as they are.
struct pseudo_terminal {
  file_descriptor controller, terminal;

  pseudo_terminal() {
    controller.reset(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (controller.get() < 0 || grantpt(controller.get()) != 0 || unlockpt(controller.get()) != 0) return;
    terminal.reset(open(ptsname(controller.get()), O_RDWR | O_NOCTTY | O_CLOEXEC));
    termios mode{};
    if (terminal.get() < 0 || tcgetattr(terminal.get(), &mode) != 0) return;
    cfmakeraw(&mode);
    tcsetattr(terminal.get(), TCSANOW, &mode);
  }
};

// Reads what the terminal shows into shown until it holds wanted (true),
// or until it ends or nothing more comes for the given time (false). An
// empty wanted reads to the end.
bool read_until(int controller, std::string& shown, const std::string& wanted, int timeout_ms) {
  char buffer[4096];
  while (wanted.empty() || shown.find(wanted) == std::string::npos) {
    pollfd ready{controller, POLLIN, 0};
    if (poll(&ready, 1, timeout_ms) <= 0) return false;
    const ssize_t n = read(controller, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return wanted.empty();  // EIO: the terminal side is closed
    shown.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

TEST(TerminalOutput, EachLineIsShownAsItIsWritten) {
  const run_result plain = run_program(SHORTEST_BINARY, {"input/", temp_dir().arg()}, FIXTURE.string());
  ASSERT_EQ(plain.out.rfind(DIAGNOSTIC, 0), 0u) << plain.out;

  pseudo_terminal pty;
  ASSERT_GE(pty.terminal.get(), 0) << "no pseudo-terminal: " << std::strerror(errno);
  ASSERT_EQ(isatty(pty.terminal.get()), 1);
  temp_dir out;
  run_options stopping = preloading(STOPPING_RENAME, {"STOPPING_RENAME=initial_graph.txt"});
  stopping.cwd = FIXTURE.string();
  const pid_t pid = start_program(SHORTEST_BINARY, {"input/", out.arg()}, stopping, pty.terminal.get());
  pty.terminal.close();
  int wstatus = 0;
  ASSERT_EQ(waitpid(pid, &wstatus, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(wstatus)) << "the run ended with " << exit_status(wstatus);
  EXPECT_FALSE(fs::exists(out.path() / "initial_graph.txt")) << "the run went past its stop";

  // The terminal passes what was written on at once; ten seconds is only
  // the limit of waiting for a line that was never written.
  std::string shown;
  EXPECT_TRUE(read_until(pty.controller.get(), shown, DIAGNOSTIC, 10000))
      << "the terminal shows only \"" << shown << "\" while the run waits";

  kill(pid, SIGCONT);
  read_until(pty.controller.get(), shown, "", 120000);
  ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  EXPECT_EQ(exit_status(wstatus), 0);
  EXPECT_EQ(shown, plain.out);
}

}  // namespace
