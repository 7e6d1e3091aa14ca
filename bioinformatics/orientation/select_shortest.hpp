// Selection of the arcs of bi_graph that lie on shortest paths from a
// knockout source to its targets.
#pragma once

#include <vector>

#include "network/globals.hpp"
#include "orientation/search_graph.hpp"

// One object serves every source of a run. It takes a compact copy of
// comp_graph, which must by then be the reverse of bi_graph, its k-th arc
// reversing the k-th arc of bi_graph's edge list; neither graph may change
// while the object is used.
class shortest_arc_selection {
 public:
  explicit shortest_arc_selection(IsoMap isoMap);

  // Takes the entries of s_targets from its end, appending each to
  // s_targets_copy, until s_targets is empty. For every entry whose target
  // the source reaches (d at the target above 0), sets edge_in_shortest and
  // edge_ilp_improve on every arc of a shortest path from pair_source to the
  // target and adds 1 to the arc's edge_shortest_paths_counter.
  // d: distances from pair_source, indexed by vertex_index.
  // Returns the arcs flagged for this source, each once, in no set order.
  const std::vector<edge_descriptor>& select(vertex_descriptor pair_source,
                                             const std::vector<int>& d, targets& s_targets,
                                             targets& s_targets_copy);

 private:
  void select_target(vertex_descriptor pair_source, const std::vector<int>& d,
                     vertex_descriptor curr_target_in_bi_graph, int entries);

  IsoMap isoMap_;
  search_graph comp_search_;
  // Distances to the current target; 0 outside the vertices of its search.
  std::vector<int> comp_d_;
  std::vector<search_vertex> searched_;
  // Colours of the search, white outside it: reset vertex by vertex after
  // each search, so a search costs its region, not the whole network.
  std::vector<boost::default_color_type> colors_;
  std::vector<edge_descriptor> flagged_;
};
