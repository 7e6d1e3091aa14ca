// shortest IN/ OUT/: orients a protein interaction network so that knockout
// effects are explained by directed shortest paths.
//
// One run: read the input directory, write the network as read, build and
// export the integer program, solve it, apply the solved directions of the
// test interactions and write the network again.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "build_model.hpp"
#include "graphviz_output.hpp"
#include "orientation/compare.hpp"
#include "process_policy.hpp"

#ifdef SHORTEST_PHASE_LOG
#include <chrono>
#endif

namespace {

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
    return process::EXIT_RUN_FAILED;
  }
  clock.done("solve");

  const bool solution_written = write_network(output_directory + "solution_graph.txt");
  clock.done("solution_dot");
  return built.initial_network_written && solution_written ? 0 : process::EXIT_RUN_FAILED;
}

int usage() {
  const char* const line =
      "Invalid arguments for preprocessing. needed 2 arguments: Input directory and output directory";
  std::cout << line << std::endl;
  // Lost with standard output: standard error tells the user what was wrong.
  if (!std::cout) std::cerr << line << std::endl;
  return process::EXIT_USAGE;
}

// What a stage cannot handle (exhausted memory, an error of the solver
// layer) ends the run with one ERROR line. The unwinding has removed the
// temporary of any output file that was being written.
int run_to_the_end(char** argv) {
  try {
    return run(argv);
  } catch (const std::bad_alloc&) {
    process::end_out_of_memory();
  } catch (const std::exception& error) {
    std::cout << "ERROR: " << error.what() << std::endl;
  }
  return process::EXIT_RUN_FAILED;
}

}  // namespace

int main(int argc, char** argv) {
  process::prepare();
  int status = argc == 3 ? run_to_the_end(argv) : usage();
  if (!process::finish_standard_output() && status == 0) status = process::EXIT_RUN_FAILED;
  end_without_teardown(status);
  return status;
}
