// shortest IN/ OUT/: orients a protein interaction network so that knockout
// effects are explained by directed shortest paths.
//
// One run: read the input directory, write the network as read, build and
// export the integer program, solve it, apply the solved directions of the
// test interactions and write the network again.

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "build_model.hpp"
#include "graphviz_output.hpp"
#include "orientation/compare.hpp"

#ifdef SHORTEST_PHASE_LOG
#include <chrono>
#endif

namespace {

const int EXIT_USAGE = 1;
// An output that could not be written (a file or standard output), or a
// solve without a solution.
const int EXIT_RUN_FAILED = 2;

// Benchmark builds report the time of each stage on standard error.
#ifdef SHORTEST_PHASE_LOG
class phase_clock {
 public:
  void done(const char* phase) {
    auto now = std::chrono::steady_clock::now();
    std::cerr << "phase " << phase << ' ' << std::chrono::duration<double>(now - last_).count()
              << std::endl;
    last_ = now;
  }

 private:
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};
#else
struct phase_clock {
  void done(const char*) {}
};
#endif

// Descriptors 0 and 2 that the caller left closed are opened onto
// /dev/null. Otherwise the first file the run opens would take the number,
// and the solver's log, which goes to descriptor 2, would land in that file
// or in standard output. A closed descriptor 1 stays closed (main reports it).
void open_closed_standard_descriptors() {
  for (const int fd : {STDIN_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened < 0 || opened == fd) continue;
    dup2(opened, fd);
    close(opened);
  }
}

// A reader that closed standard output or error early, or a limit on the
// size of files, would end the run by a signal in the middle of a write.
// Ignored, they make the write fail instead: an output file is then reported
// and its temporary removed, and the other files are still written.
void ignore_write_signals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

// Every output is written and flushed by now. Destroying the network and the
// model object by object would only give their memory back to a process
// that is ending, at the cost of a pass over millions of objects, so the
// process ends here. Sanitizer builds end normally, so that their exit
// checks still run.
void end_without_teardown(int status) {
#ifndef SHORTEST_SANITIZE_BUILD
  std::fflush(nullptr);
  std::_Exit(status);
#else
  (void)status;
#endif
}

int run(char** argv) {
  phase_clock clock;
  const std::string output_directory = argv[2];
  // A failed export throws: the run ends in main without a solve.
  built_model built = build_model(argv, output_directory, [&](const char* phase) { clock.done(phase); });

  try {
    compare(built.cplex, built.model, 0);
  } catch (const solve_failed&) {
    return EXIT_RUN_FAILED;
  }
  clock.done("solve");

  const bool solution_written = write_network(output_directory + "solution_graph.txt");
  clock.done("solution_dot");
  return built.initial_network_written && solution_written ? 0 : EXIT_RUN_FAILED;
}

}  // namespace

int main(int argc, char** argv) {
  open_closed_standard_descriptors();
  ignore_write_signals();
  if (argc != 3) {
    std::cout << "Invalid arguments for preprocessing. needed 2 arguments: Input directory and "
                 "output directory"
              << std::endl;
    return EXIT_USAGE;
  }
  // The result lines go to standard output. Were it closed, the first file
  // the run opens would take its descriptor and receive them.
  if (fcntl(STDOUT_FILENO, F_GETFD) == -1) {
    std::cerr << "ERROR: standard output is closed" << std::endl;
    return EXIT_RUN_FAILED;
  }
  // What a stage cannot handle (exhausted memory, an error of the solver
  // layer) ends the run with one ERROR line.
  int status = EXIT_RUN_FAILED;
  try {
    status = run(argv);
  } catch (const std::bad_alloc&) {
    std::cout << "ERROR: out of memory" << std::endl;
  } catch (const std::exception& error) {
    std::cout << "ERROR: " << error.what() << std::endl;
  }
  if (!(std::cout << std::flush)) {
    std::cerr << "ERROR: cannot write standard output" << std::endl;
    if (status == 0) status = EXIT_RUN_FAILED;
  }
  end_without_teardown(status);
  return status;
}
