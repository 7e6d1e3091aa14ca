// shortest IN/ OUT/: orients a protein interaction network so that knockout
// effects are explained by directed shortest paths.
//
// One run: read the input directory, write the network as read, build and
// export the integer program, solve it, apply the solved directions of the
// test interactions and write the network again.

#include <iostream>
#include <string>
#include <vector>

#include <boost/graph/copy.hpp>

#include "graphviz_output.hpp"
#include "network/globals.hpp"
#include "network/read_data.hpp"
#include "orientation/compare.hpp"
#include "orientation/prepare_ilp.hpp"

#ifdef SHORTEST_PHASE_LOG
#include <chrono>
#endif

namespace {

const int EXIT_USAGE = 1;
// An output that could not be written, or a solve without a solution.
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

int run(char** argv) {
  phase_clock clock;
  const std::string output_directory = argv[2];

  IloModel model(env);
  objective.setName("obj");
  keep_constraints_Ids.push_back(objective.getId());

  read_data(argv, model);
  clock.done("reading");

  bool outputs_written = write_network(output_directory + "initial_graph.txt");
  clock.done("initial_dot");

  std::vector<vertex_descriptor> iso_vec(num_vertices(bi_graph));
  IsoMap isoMap(iso_vec.begin(), get(boost::vertex_index, bi_graph));
  boost::copy_graph(bi_graph, comp_graph, boost::orig_to_copy(isoMap));
  clock.done("copy");

  IloCplex cplex(model);
  prepare_ilp(model, true, isoMap);
  clock.done("prepare_ilp");

  const std::string lp_path = output_directory + "shortest.lp";
  try {
    cplex.exportModel(lp_path.c_str());
  } catch (const mip::solver_error& error) {
    std::cout << "ERROR: " << error.what() << std::endl;
    return EXIT_RUN_FAILED;
  }
  clock.done("export");

  try {
    compare(cplex, model, 0);
  } catch (const solve_failed&) {
    return EXIT_RUN_FAILED;
  }
  clock.done("solve");

  outputs_written = write_network(output_directory + "solution_graph.txt") && outputs_written;
  clock.done("solution_dot");
  return outputs_written ? 0 : EXIT_RUN_FAILED;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cout << "Invalid arguments for preprocessing. needed 2 arguments: Input directory and "
                 "output directory"
              << std::endl;
    return EXIT_USAGE;
  }
  return run(argv);
}
