// Builds a network in the process's global graphs, the way reading and the
// driver leave them before prepare_ilp: numbered vertices and arcs, one
// binary orientation variable per arc, the knockout map, and comp_graph as a
// copy of bi_graph. Every test program shares these globals, so each build
// starts by clearing what an earlier test left.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <boost/graph/copy.hpp>

#include "network/globals.hpp"
#include "support/run_state.hpp"

namespace orientation_test {

struct built_network {
  std::vector<vertex_descriptor> vertex;  // by vertex_index
  std::vector<edge_descriptor> arc;       // by edge_index
  std::vector<vertex_descriptor> iso;     // storage of isoMap
  IsoMap isoMap() { return IsoMap(iso.begin(), vertex_myindex_map); }
};

// Vertices P0 .. P<n-1>; arcs in the given order; ko entries (source,
// target) in the given order.
inline built_network build_network(int n, const std::vector<std::pair<int, int>>& arcs,
                                   const std::vector<std::pair<int, int>>& ko) {
  reset_run_state();

  built_network net;
  for (int i = 0; i < n; ++i) {
    vertex_descriptor v = add_vertex(bi_graph);
    put(names_map, v, "P" + std::to_string(i));
    put(vertex_myindex_map, v, i);
    net.vertex.push_back(v);
  }
  for (const auto& a : arcs) {
    edge_descriptor e = add_edge(net.vertex[a.first], net.vertex[a.second], bi_graph).first;
    put(myindex_map, e, static_cast<int>(net.arc.size()));
    put(weightmap, e, 1);
    const std::string name = "o_" + get(names_map, net.vertex[a.first]) + "_" +
                             get(names_map, net.vertex[a.second]);
    put(vars_map, e, IloNumVar(env, 0.0, 1.0, IloNumVar::Bool, name.c_str()));
    net.arc.push_back(e);
  }
  for (const auto& pair : ko) {
    sources[net.vertex[pair.first]].push_back(net.vertex[pair.second]);
    ++num_of_pairs;
  }
  net.iso.resize(n);
  boost::copy_graph(bi_graph, comp_graph, boost::orig_to_copy(net.isoMap()));
  return net;
}

}  // namespace orientation_test
