// Selection of the arcs of bi_graph that lie on shortest paths from a
// knockout source to its targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <boost/graph/properties.hpp>

#include "network/globals.hpp"
#include "orientation/search_graph.hpp"

// What the target entries of one source select, found without writing to
// the network; apply_selection then writes it.
struct source_selection {
  // Distances from the source, indexed by vertex_index, 0 where not reached;
  // exact up to the farthest target, 0 beyond it where the search stopped.
  std::vector<int> d;
  // Selected arcs, each with a number of entries whose target it leads to
  // along a shortest path; an arc may appear more than once, and its counts
  // then add up.
  std::vector<std::pair<edge_descriptor, int>> counted;
  std::vector<edge_descriptor> flagged;  // each selected arc once, in no set order
};

// One object serves every source of a run. It takes compact copies of
// bi_graph and of comp_graph, which must by then be the reverse of bi_graph,
// its k-th arc reversing the k-th arc of bi_graph's edge list; neither graph
// may change while the object is used.
class shortest_arc_selection {
 public:
  // Working memory of one search at a time; left clean by every search.
  struct scratch {
    // Per vertex, the targets of the current walk it leads to, one bit each;
    // 0 outside the walk.
    std::vector<std::uint64_t> mask;
    std::vector<std::vector<search_vertex>> layers;  // vertices of the walk by d
    std::vector<bool> flagged;  // by edge_index, for the current source
    std::vector<bool> pending;  // targets not yet reached by the distance search
  };

  explicit shortest_arc_selection(IsoMap isoMap);

  scratch make_scratch() const;

  // The arcs on shortest paths from pair_source to each target of `entries`
  // that the source reaches. Only reads the graphs.
  source_selection search(vertex_descriptor pair_source, const targets& entries, scratch& work) const;

 private:
  static constexpr std::size_t mask_bits = 64;
  typedef std::vector<std::pair<search_vertex, int>> target_counts;

  // Distances from the source along bi_graph's arcs until every one of the
  // distinct targets is found (or all it reaches is searched).
  std::vector<int> distances_until_found(search_vertex source_index, const target_counts& distinct,
                                         scratch& work) const;

  // Selects the arcs of the shortest paths to the distinct targets
  // [first, last), at most mask_bits of them, each with its number of
  // entries.
  void walk_back(search_vertex source_index, const std::pair<search_vertex, int>* first,
                 const std::pair<search_vertex, int>* last, source_selection& found, scratch& work) const;

  IsoMap isoMap_;
  search_graph network_;
  search_graph comp_search_;
};

// Takes the entries of s_targets from its end, appending each to
// s_targets_copy, until s_targets is empty; sets edge_in_shortest and
// edge_ilp_improve on every arc `found` selected and adds to its
// edge_shortest_paths_counter one for every entry whose shortest paths use it.
void apply_selection(const source_selection& found, targets& s_targets, targets& s_targets_copy);
