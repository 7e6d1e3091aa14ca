// The state shared by every stage of a run, declared in construction order.
// Everything is defined in globals.cpp, one translation unit, so that the
// objects are constructed exactly in this order before main runs.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <boost/graph/filtered_graph.hpp>
#include <boost/property_map/property_map.hpp>

#include "network/graph.hpp"
#include "orientation/pair_data.hpp"
#include "orientation/shortest_graph.hpp"
#include "solver/modelling.hpp"

// Graphs.
extern bidirected_basic_graph bi_graph;
extern bidirected_basic_graph solution_graph;  // only handed to the DOT edge writer
extern bidirected_basic_graph comp_graph;      // work copy, reversed before the path search

// Property maps. A map holds no graph: it reads the value stored in the
// vertex or arc it is applied to, so it serves every graph of the type.
extern distance_t comp_distances_map;
extern vertex_myindex_map_t vertex_comp_myindex_map;
extern names_map_t names_map;
extern distance_t distances_map;
extern ilp_improve_map_t ilp_improve_map;
extern weight_map_t weightmap;
extern confidence_map_t parallel_confidence_map;
extern myindex_map_t myindex_map;
extern shortest_paths_counter_map_t shortest_paths_counter_map;
extern in_shortest_map_t in_shortest_map;
extern vars_map_t vars_map;
extern constraints_map_t constraints_map;
extern flow2s_map_t flows_map;
extern directions_map_t directions_map;
extern test_map_t test_map;
extern hidden_map_t hidden_map;
extern vertex_myindex_map_t vertex_myindex_map;

// The arcs selected for the current knockout source.
typedef boost::filtered_graph<bidirected_basic_graph, shortest_graph<in_shortest_map_t>,
                              boost::keep_all>
    in_shortest_filtered_t;
typedef boost::graph_traits<in_shortest_filtered_t>::vertex_iterator in_shortest_filter_vertex_iterator;
typedef boost::graph_traits<in_shortest_filtered_t>::edge_iterator in_shortest_filter_edge_iterator;
typedef boost::graph_traits<in_shortest_filtered_t>::in_edge_iterator in_shortest_filter_in_edge_iterator;
typedef boost::graph_traits<in_shortest_filtered_t>::out_edge_iterator in_shortest_filter_out_edge_iterator;
extern shortest_graph<in_shortest_map_t> filter_in_shortest;
extern in_shortest_filtered_t in_shortest_filtered;

// Solver objects and collections.
typedef std::vector<vertex_descriptor> targets;
typedef std::map<vertex_descriptor, targets> sources_t;
extern IloEnv env;
extern IloNumVarArray var;             // every reachability variable
extern IloObjective objective;         // maximise the pairs reached
extern std::vector<long> keep_constraints_Ids;
extern sources_t sources;              // knockout source -> its targets, in "ko" order
extern std::vector<IloNumVar> rational_vars;  // every continuous variable, in order made
extern std::vector<pair_data> pairs;

// The protein name table, sorted by name after reading.
struct protein_name_data {
  vertex_descriptor protein = nullptr;
  std::string name;  // whole line of names.txt, any length, any bytes
};
const int MAX_PROTEIN_ID = 10000;
extern protein_name_data protein_names_map[MAX_PROTEIN_ID];
extern int num_of_proteins;
extern int num_of_pairs;

// Vertex of bi_graph -> its copy in comp_graph, indexed by vertex_index.
typedef boost::iterator_property_map<std::vector<vertex_descriptor>::iterator,
                                     vertex_myindex_map_t>
    IsoMap;

// The entries of sources in the order of their source vertices in the vertex
// list of bi_graph (the order of names.txt), whatever the order of "ko".
std::vector<sources_t::iterator> sources_in_vertex_order();
