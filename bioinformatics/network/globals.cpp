/*
 * Defines every shared object of a run in one translation unit, so they are constructed top to
 * bottom before main. The graphs come first, then the property maps taken from them, the filtered
 * view, the solver environment with the objects made in it, and the protein name table.
 */
#include "network/globals.hpp"


using boost::get;

bidirected_basic_graph bi_graph;
bidirected_basic_graph solution_graph;
bidirected_basic_graph comp_graph;

// The first two maps are taken from comp_graph, the rest from bi_graph.
distance_t comp_distances_map = get(boost::vertex_distance, comp_graph);
vertex_myindex_map_t vertex_comp_myindex_map = get(boost::vertex_index, comp_graph);
names_map_t names_map = get(boost::vertex_name, bi_graph);
distance_t distances_map = get(boost::vertex_distance, bi_graph);
ilp_improve_map_t ilp_improve_map = get(edge_ilp_improve, bi_graph);
weight_map_t weightmap = get(boost::edge_weight, bi_graph);
confidence_map_t parallel_confidence_map = get(edge_confidence, bi_graph);
myindex_map_t myindex_map = get(boost::edge_index, bi_graph);
shortest_paths_counter_map_t shortest_paths_counter_map = get(edge_shortest_paths_counter, bi_graph);
in_shortest_map_t in_shortest_map = get(edge_in_shortest, bi_graph);
vars_map_t vars_map = get(edge_var, bi_graph);
constraints_map_t constraints_map = get(edge_constraint, bi_graph);
flow2s_map_t flows_map = get(edge_flow2, bi_graph);
directions_map_t directions_map = get(edge_direction, bi_graph);
test_map_t test_map = get(edge_test, bi_graph);
hidden_map_t hidden_map = get(edge_hidden, bi_graph);
vertex_myindex_map_t vertex_myindex_map = get(boost::vertex_index, bi_graph);

shortest_graph<in_shortest_map_t> filter_in_shortest(in_shortest_map);
// Needs filter_in_shortest, defined just above, to be constructed first.
in_shortest_filtered_t in_shortest_filtered(bi_graph, filter_in_shortest, boost::keep_all());

// env precedes var and objective, which are made in it.
IloEnv env;
IloNumVarArray var(env, 0);
IloObjective objective(env, 0.0, IloObjective::Maximize);
std::vector<long> keep_constraints_Ids;
sources_t sources;
std::vector<IloNumVar> rational_vars;
std::vector<pair_data> pairs;

protein_name_data protein_names_map[MAX_PROTEIN_ID];
int num_of_proteins = 0;
int num_of_pairs = 0;

// One walk of the vertex list, so the order holds however the map orders its
// vertex handles.
std::vector<sources_t::iterator> sources_in_vertex_order() {
  std::vector<sources_t::iterator> ordered;
  ordered.reserve(sources.size());
  vertex_iterator v, v_end;
  // The walk stops once every source has been found, so it ends early when the sources lie near
  // the front of the list. A source that is not a vertex of bi_graph is left out.
  for (boost::tie(v, v_end) = boost::vertices(bi_graph); v != v_end && ordered.size() < sources.size(); ++v) {
    auto entry = sources.find(*v);
    if (entry != sources.end()) ordered.push_back(entry);
  }
  return ordered;
}
