// shortest IN/ OUT/: orients a protein interaction network so that knockout
// effects are explained by directed shortest paths.
//
// One run: read the input directory, write the network as read, build and
// export the integer program, solve it, apply the solved directions of the
// test interactions and write the network again.

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <boost/graph/copy.hpp>
#include <boost/graph/graphviz.hpp>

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

}  // namespace

// Edge attribute writer: the arcs of test interactions are drawn blue.
struct epw {
  explicit epw(const bidirected_basic_graph& g_) : g(g_) {}
  void operator()(std::ostream& out, edge_descriptor e) const {
    if (get(hidden_map, e) != 0) out << "[color=blue]";
  }
  const bidirected_basic_graph& g;
};

namespace {

// Writes bi_graph as a DOT digraph, replacing the file. The text is built in
// memory first: the graph writer flushes after every line.
bool write_network(const std::string& path) {
  std::ostringstream text;
  boost::write_graphviz(text, bi_graph, boost::make_label_writer(names_map), epw(solution_graph));
  std::ofstream file(path, std::ios::out | std::ios::trunc | std::ios::binary);
  if (file) {
    const std::string& bytes = text.str();
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
  }
  if (!file) {
    std::cout << "ERROR: cannot write " << path << std::endl;
    return false;
  }
  return true;
}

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
