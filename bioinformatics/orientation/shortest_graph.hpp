// The edge predicate of the filtered view that shows the arcs selected for
// the current knockout source.
#pragma once

#include "network/graph.hpp"

extern in_shortest_map_t in_shortest_map;

template <typename InShortestMap>
struct shortest_graph {
  shortest_graph() {}
  shortest_graph(InShortestMap in_shortest) : m_in_shortest(in_shortest) {}

  // Every map of the property reads the flag stored in the arc itself, so the
  // global map answers for any graph of the type.
  template <typename Edge>
  bool operator()(const Edge& e) const {
    return get(in_shortest_map, e);
  }

  InShortestMap m_in_shortest;
};
