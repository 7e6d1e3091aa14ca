// Test support: run a program with arguments, capture its standard output,
// discard its standard error (or start it with descriptors closed or an
// environment of its own), and read or compare files, the output files of
// a run among them.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace test_support {

struct run_result {
  int status = -1;  // exit status, or 128 + signal
  std::string out;  // standard output, byte for byte
};

// How the program is started besides its arguments.
struct run_options {
  std::string cwd;  // working directory; empty: the caller's
  // NAME=VALUE entries put into the caller's environment, replacing a
  // variable of the same name.
  std::vector<std::string> environment;
  bool stdin_closed = false;
  bool stderr_closed = false;  // instead of /dev/null
};

namespace detail {

inline std::vector<std::string> merged_environment(const std::vector<std::string>& added) {
  std::vector<std::string> all;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable(*entry);
    const std::string name = variable.substr(0, variable.find('='));
    bool replaced = false;
    for (const std::string& a : added) replaced = replaced || a.compare(0, name.size() + 1, name + "=") == 0;
    if (!replaced) all.push_back(variable);
  }
  all.insert(all.end(), added.begin(), added.end());
  return all;
}

inline std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (auto& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace detail

// The exit status waitpid reported, or 128 + the signal that ended the program.
inline int exit_status(int wstatus) { return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus); }

// Starts the program with standard output on out_fd and returns its pid,
// without waiting. program is a path, or a name looked up in PATH.
inline pid_t start_program(const std::string& program, const std::vector<std::string>& args,
                           const run_options& options, int out_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  if (options.stderr_closed)
    posix_spawn_file_actions_addclose(&actions, STDERR_FILENO);
  else
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (options.stdin_closed) posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());

  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv = detail::pointers(all);
  std::vector<std::string> environment = detail::merged_environment(options.environment);
  std::vector<char*> envp = detail::pointers(environment);

  pid_t pid;
  int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + program);
  return pid;
}

// Runs the program to its end, its standard output captured. The pipe's
// ends are closed on exec, so the program holds only its standard output.
inline run_result run_program(const std::string& program, const std::vector<std::string>& args,
                              const run_options& options) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_t pid;
  try {
    pid = start_program(program, args, options, pipe_fds[1]);
  } catch (...) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    throw;
  }
  close(pipe_fds[1]);
  run_result result;
  char buffer[65536];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, n);
  close(pipe_fds[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  result.status = exit_status(wstatus);
  return result;
}

// cwd, when given, is the working directory of the program.
inline run_result run_program(const std::string& program, const std::vector<std::string>& args,
                              const std::string& cwd = "") {
  run_options options;
  options.cwd = cwd;
  return run_program(program, args, options);
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The files a run writes into its output directory, in the order it
// writes them.
inline constexpr std::array<const char*, 3> OUTPUT_FILES = {"initial_graph.txt", "shortest.lp",
                                                            "solution_graph.txt"};

struct run_outputs {
  run_result run;
  std::vector<std::string> files;  // each of OUTPUT_FILES in the output directory; empty when missing
};

// Runs the program and reads the output files it left in out_dir.
inline run_outputs run_reading_outputs(const std::string& program, const std::vector<std::string>& args,
                                       const run_options& options, const std::filesystem::path& out_dir) {
  run_outputs result{run_program(program, args, options), {}};
  for (const char* name : OUTPUT_FILES) result.files.push_back(read_file(out_dir / name));
  return result;
}

// A fresh empty directory under the system's temporary directory, removed
// when the object goes.
class temp_dir {
 public:
  temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "shortest-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~temp_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // The directory as a program argument: with its final slash.
  std::string arg() const { return path_.string() + "/"; }

 private:
  std::filesystem::path path_;
};

// Whether this program, and so every program of the build, runs under
// AddressSanitizer.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED_BUILD = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED_BUILD = true;
#else
constexpr bool SANITIZED_BUILD = false;
#endif
#else
constexpr bool SANITIZED_BUILD = false;
#endif

// Options that preload a library into the program, with the NAME=VALUE
// settings it reads (ASan would refuse one preloaded ahead of its runtime
// unless told not to check).
inline run_options preloading(const std::string& library, std::vector<std::string> settings = {}) {
  run_options options;
  options.environment = std::move(settings);
  options.environment.push_back("LD_PRELOAD=" + library);
  if (SANITIZED_BUILD) options.environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  return options;
}

// Shell commands (for bash -c) that put descriptor fd on a pipe whose
// reader has gone: a FIFO is opened for reading and writing, then onto fd
// for writing, and the reader is closed, so every write to fd fails with
// EPIPE (or raises SIGPIPE).
inline std::string closed_pipe_onto(int fd) {
  return "f=$(mktemp -u) && mkfifo \"$f\" && exec 3<>\"$f\" " + std::to_string(fd) +
         ">\"$f\" 3<&- && rm \"$f\"";
}

inline bool program_available(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace test_support
