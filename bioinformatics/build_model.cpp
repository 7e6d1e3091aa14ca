/*
 * Runs the stages before the solve in order, calling phase_done after each one: reading into
 * bi_graph and the model, the DOT file of the network as read, the copy into comp_graph,
 * prepare_ilp, and the LP export.
 */
#include "build_model.hpp"

#include <vector>

#include <boost/graph/copy.hpp>

#include "graphviz_output.hpp"
#include "network/read_data.hpp"
#include "orientation/prepare_ilp.hpp"

built_model build_model(char** argv, const std::string& output_directory,
                        const std::function<void(const char* phase)>& phase_done) {
  IloModel model(env);
  objective.setName("obj");
  keep_constraints_Ids.push_back(objective.getId());

  read_data(argv, model);
  phase_done("reading");

  const bool initial_network_written = write_network(output_directory + "initial_graph.txt");
  phase_done("initial_dot");

  // isoMap maps each bi_graph vertex to its copy through the vertex's vertex_index, so every index
  // must be below the vertex count.
  std::vector<vertex_descriptor> iso_vec(num_vertices(bi_graph));
  IsoMap isoMap(iso_vec.begin(), get(boost::vertex_index, bi_graph));
  boost::copy_graph(bi_graph, comp_graph, boost::orig_to_copy(isoMap));
  phase_done("copy");

  IloCplex cplex(model);
  prepare_ilp(model, true, isoMap);
  phase_done("prepare_ilp");

  cplex.exportModel((output_directory + "shortest.lp").c_str());
  phase_done("export");
  return built_model{model, cplex, initial_network_written};
}
