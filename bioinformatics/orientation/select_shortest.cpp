// Shortest-path arc selection.
//
// For a source s and a target t at distance L = d(t) > 0, the arc u->w of
// bi_graph is selected when
//   d(u) + 1 + comp_d(w) = L,  u is s or d(u) > 0,  w is t or comp_d(w) > 0,
// d being the distances from s and comp_d the distances to t, which a
// breadth-first search of the reversed work copy comp_graph (of its compact
// copy, search_graph.hpp) from t gives.
//
// The search from t follows only the arcs of comp_graph that reverse an arc
// u->w with u the source or reached from it and d(w) = d(u) + 1. What it
// reaches is exactly the set of vertices on shortest paths from s to t; the
// distance it records for such a vertex w is L - d(w), its full distance to
// t; and the head of every arc that passes the test above is one of these
// vertices. Testing the in-arcs of the vertices reached therefore flags and
// counts the same arcs as a search of the whole of comp_graph followed by a
// pass over every arc, at the cost of the shortest-path region alone.
//
// comp_graph never changes after the reversal, so the distances to a target
// are the same for every entry that names it: the entries of a source are
// grouped by target, each distinct target is searched once and its arcs are
// counted once per entry. The distances are not kept from one source to the
// next: the restricted search depends on the source, and it costs less than
// one search of the whole network per distinct target of the run would, with
// no memory of distances per target.

#include "orientation/select_shortest.hpp"

#include <map>
#include <stdexcept>
#include <utility>

#include <boost/graph/breadth_first_search.hpp>
#include <boost/graph/filtered_graph.hpp>
#include <boost/graph/visitors.hpp>
#include <boost/property_map/property_map.hpp>

namespace {

// Keeps the arc of comp_graph that reverses the arc u->w of bi_graph when u
// is the source or reached from it and w lies one arc further from it.
struct on_shortest_paths_from_source {
  const search_graph* comp = nullptr;
  const std::vector<int>* d = nullptr;
  search_vertex pair_source = 0;

  bool operator()(const search_edge& e) const {
    search_vertex u = target(e, *comp);
    search_vertex w = source(e, *comp);
    int distance_u = (*d)[u];
    return (u == pair_source || distance_u > 0) && (*d)[w] == distance_u + 1;
  }
};

// Lists the vertices that a search discovers.
struct record_discovered {
  typedef boost::on_discover_vertex event_filter;
  std::vector<search_vertex>* discovered;

  template <class Vertex, class Graph>
  void operator()(Vertex v, const Graph&) {
    discovered->push_back(v);
  }
};

// Labels the k-th arc of comp_graph with the k-th arc of bi_graph, which it
// reverses (the reversal adds them in that order).
std::vector<edge_descriptor> reversed_arcs() {
  std::vector<edge_descriptor> labels = arcs_in_edge_list_order(bi_graph);
  edge_iterator e, e_end;
  std::size_t k = 0;
  for (boost::tie(e, e_end) = edges(comp_graph); e != e_end; ++e, ++k) {
    if (k == labels.size() ||
        get(vertex_comp_myindex_map, source(*e, comp_graph)) !=
            get(vertex_myindex_map, target(labels[k], bi_graph)) ||
        get(vertex_comp_myindex_map, target(*e, comp_graph)) !=
            get(vertex_myindex_map, source(labels[k], bi_graph)))
      throw std::logic_error("comp_graph is not the reverse of bi_graph");
  }
  if (k != labels.size()) throw std::logic_error("comp_graph is not the reverse of bi_graph");
  return labels;
}

}  // namespace

shortest_arc_selection::shortest_arc_selection(IsoMap isoMap)
    : isoMap_(isoMap), comp_search_(make_search_graph(comp_graph, reversed_arcs())) {}

shortest_arc_selection::scratch shortest_arc_selection::make_scratch() const {
  const std::size_t vertices = num_vertices(comp_search_);
  return scratch{std::vector<int>(vertices, 0),
                 std::vector<boost::default_color_type>(vertices, boost::white_color),
                 {},
                 std::vector<bool>(num_edges(comp_search_), false)};
}

source_selection shortest_arc_selection::search(vertex_descriptor pair_source, std::vector<int> d,
                                                const targets& entries, scratch& work) const {
  source_selection found;
  found.d = std::move(d);
  // Entries per distinct reached target; the order of the targets changes no
  // result (the flags form a union, the counters a sum).
  std::map<int, std::pair<vertex_descriptor, int>> entries_by_target;
  for (vertex_descriptor curr_target_in_bi_graph : entries) {
    int target_index = get(vertex_myindex_map, curr_target_in_bi_graph);
    if (found.d[target_index] <= 0) continue;  // the source itself, or not reached
    auto& entry = entries_by_target[target_index];
    entry.first = curr_target_in_bi_graph;
    ++entry.second;
  }
  const search_vertex source_index = get(vertex_myindex_map, pair_source);
  for (const auto& target_entries : entries_by_target)
    search_target(source_index, target_entries.second.first, target_entries.second.second, found, work);
  for (const edge_descriptor& arc : found.flagged) work.flagged[get(myindex_map, arc)] = false;
  return found;
}

void shortest_arc_selection::search_target(search_vertex source_index, vertex_descriptor curr_target_in_bi_graph,
                                           int entries, source_selection& found, scratch& work) const {
  const std::vector<int>& d = found.d;
  const search_vertex curr_target = get(vertex_comp_myindex_map, get(isoMap_, curr_target_in_bi_graph));

  boost::filtered_graph<search_graph, on_shortest_paths_from_source> toward_source(
      comp_search_, on_shortest_paths_from_source{&comp_search_, &d, source_index});
  auto comp_distances = boost::make_iterator_property_map(work.comp_d.begin(), get(boost::vertex_index, comp_search_));
  auto colors = boost::make_iterator_property_map(work.colors.begin(), get(boost::vertex_index, comp_search_));
  work.searched.clear();
  boost::queue<search_vertex> queue;
  breadth_first_visit(toward_source, curr_target, queue,
                      boost::make_bfs_visitor(std::make_pair(
                          boost::record_distances(comp_distances, boost::on_tree_edge()),
                          record_discovered{&work.searched})),
                      colors);

  const int minimum_distance_per_pair = work.comp_d[source_index];
  for (search_vertex edge_target : work.searched) {
    const int distance_from_target = work.comp_d[edge_target];
    // The arcs of comp_graph out of the head are the arcs of bi_graph into it.
    boost::graph_traits<search_graph>::out_edge_iterator e, e_end;
    for (boost::tie(e, e_end) = out_edges(edge_target, comp_search_); e != e_end; ++e) {
      search_vertex edge_source = target(*e, comp_search_);
      const int distance_from_source = d[edge_source];
      if (distance_from_source + 1 + distance_from_target == minimum_distance_per_pair &&
          (edge_source == source_index || distance_from_source > 0) &&
          (edge_target == curr_target || distance_from_target > 0)) {
        const edge_descriptor arc = comp_search_[*e];
        found.counted.emplace_back(arc, entries);
        auto seen = work.flagged[get(myindex_map, arc)];
        if (!seen) found.flagged.push_back(arc);
        seen = true;
      }
    }
  }
  for (search_vertex x : work.searched) {
    work.comp_d[x] = 0;
    work.colors[x] = boost::white_color;
  }
}

void apply_selection(const source_selection& found, targets& s_targets, targets& s_targets_copy) {
  while (!s_targets.empty()) {
    s_targets_copy.push_back(s_targets.back());
    s_targets.pop_back();
  }
  for (const auto& [arc, entries] : found.counted) {
    put(in_shortest_map, arc, true);
    put(shortest_paths_counter_map, arc, get(shortest_paths_counter_map, arc) + entries);
    put(ilp_improve_map, arc, true);
  }
}
