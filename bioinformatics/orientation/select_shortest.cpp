// Shortest-path arc selection.
//
// For a source s and a target t at distance L = d(t) > 0, the arc u->w of
// bi_graph is selected when
//   d(u) + 1 + comp_d(w) = L,  u is s or d(u) > 0,  w is t or comp_d(w) > 0,
// d being the distances from s and comp_d the distances to t in the
// reversed work copy comp_graph (searched as its compact copy,
// search_graph.hpp). These are the arcs of the shortest paths from s to t:
// u is reached, d(w) = d(u) + 1, and a path of d(t) - d(w) arcs leads from w
// to t along arcs that each go one step further from s.
//
// All targets of a source are therefore served by one walk back from them
// through the layers of d: a vertex w carries the set of targets it lies on
// a shortest path to, as a bit mask; layer by layer, from the farthest down,
// every in-arc u->w with d(u) = d(w) - 1 and u reached is selected for the
// targets in w's mask and passes them on to u. The walk touches only the
// union of the shortest-path regions, once for up to 64 distinct targets,
// where a search per target would cover the shared region again for each.
// An arc's count is the number of entries naming a target in the mask.

#include "orientation/select_shortest.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include <boost/graph/breadth_first_search.hpp>
#include <boost/graph/visitors.hpp>
#include <boost/property_map/property_map.hpp>

namespace {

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

// Ends a distance search once each of its targets has been discovered.
struct all_targets_discovered {};

struct stop_at_last_target {
  typedef boost::on_discover_vertex event_filter;
  std::vector<bool>* pending;  // by vertex_index
  std::size_t* left;

  template <class Vertex, class Graph>
  void operator()(Vertex v, const Graph&) {
    if (!(*pending)[v]) return;
    (*pending)[v] = false;
    if (--*left == 0) throw all_targets_discovered{};
  }
};

}  // namespace

shortest_arc_selection::shortest_arc_selection(IsoMap isoMap)
    : isoMap_(isoMap),
      network_(make_search_graph(bi_graph, arcs_in_edge_list_order(bi_graph))),
      comp_search_(make_search_graph(comp_graph, reversed_arcs())) {}

shortest_arc_selection::scratch shortest_arc_selection::make_scratch() const {
  return scratch{std::vector<std::uint64_t>(num_vertices(comp_search_), 0), {},
                 std::vector<bool>(num_edges(comp_search_), false),
                 std::vector<bool>(num_vertices(network_), false)};
}

source_selection shortest_arc_selection::search(vertex_descriptor pair_source, const targets& entries,
                                                scratch& work) const {
  const search_vertex source_index = get(vertex_myindex_map, pair_source);
  // Distinct targets other than the source (which selects nothing) with
  // their number of entries; their order changes no result, as the flags
  // form a union and the counters a sum.
  target_counts all;
  for (vertex_descriptor t : entries) {
    const search_vertex v = get(vertex_comp_myindex_map, get(isoMap_, t));
    if (v != source_index) all.emplace_back(v, 1);
  }
  std::sort(all.begin(), all.end());
  target_counts distinct;
  for (const auto& t : all) {
    if (!distinct.empty() && distinct.back().first == t.first)
      ++distinct.back().second;
    else
      distinct.push_back(t);
  }

  source_selection found;
  found.d = distances_until_found(source_index, distinct, work);
  distinct.erase(std::remove_if(distinct.begin(), distinct.end(),
                                [&](const std::pair<search_vertex, int>& t) { return found.d[t.first] == 0; }),
                 distinct.end());
  for (std::size_t first = 0; first < distinct.size(); first += mask_bits) {
    const std::size_t last = std::min(distinct.size(), first + mask_bits);
    walk_back(source_index, distinct.data() + first, distinct.data() + last, found, work);
  }
  for (const edge_descriptor& arc : found.flagged) work.flagged[get(myindex_map, arc)] = false;
  return found;
}

// The search visits vertices in order of distance, so when the last target
// is found every vertex closer than it has its distance, and the walk back
// reads no other.
std::vector<int> shortest_arc_selection::distances_until_found(search_vertex source_index,
                                                               const target_counts& distinct,
                                                               scratch& work) const {
  std::vector<int> d(num_vertices(network_), 0);
  std::size_t left = distinct.size();
  if (left == 0) return d;
  for (const auto& t : distinct) work.pending[t.first] = true;
  auto distances = boost::make_iterator_property_map(d.begin(), get(boost::vertex_index, network_));
  try {
    breadth_first_search(network_, source_index,
                         boost::visitor(boost::make_bfs_visitor(
                             std::make_pair(boost::record_distances(distances, boost::on_tree_edge()),
                                            stop_at_last_target{&work.pending, &left}))));
  } catch (const all_targets_discovered&) {
  }
  for (const auto& t : distinct) work.pending[t.first] = false;  // those never reached
  return d;
}

void shortest_arc_selection::walk_back(search_vertex source_index, const std::pair<search_vertex, int>* first,
                                       const std::pair<search_vertex, int>* last, source_selection& found,
                                       scratch& work) const {
  const std::vector<int>& d = found.d;
  std::vector<std::vector<search_vertex>>& layers = work.layers;
  std::vector<std::uint64_t>& mask = work.mask;
  std::vector<int> entries_of_bit;
  for (const auto* t = first; t != last; ++t) {
    const std::size_t layer = static_cast<std::size_t>(d[t->first]);
    if (layers.size() <= layer) layers.resize(layer + 1);
    layers[layer].push_back(t->first);
    mask[t->first] = std::uint64_t{1} << entries_of_bit.size();
    entries_of_bit.push_back(t->second);
  }

  // A vertex joins the layer below when its first selected out-arc is met,
  // so every layer is complete before it is walked.
  for (std::size_t layer = layers.size(); layer-- > 1;) {
    for (search_vertex w : layers[layer]) {
      int entries = 0;
      for (std::uint64_t bits = mask[w]; bits != 0; bits &= bits - 1)
        entries += entries_of_bit[static_cast<std::size_t>(__builtin_ctzll(bits))];
      // The arcs of comp_graph out of w are the arcs of bi_graph into it.
      boost::graph_traits<search_graph>::out_edge_iterator e, e_end;
      for (boost::tie(e, e_end) = out_edges(w, comp_search_); e != e_end; ++e) {
        const search_vertex u = target(*e, comp_search_);
        if (static_cast<std::size_t>(d[u]) + 1 != layer || (u != source_index && d[u] == 0)) continue;
        const edge_descriptor arc = comp_search_[*e];
        found.counted.emplace_back(arc, entries);
        auto seen = work.flagged[get(myindex_map, arc)];
        if (!seen) found.flagged.push_back(arc);
        seen = true;
        if (mask[u] == 0) layers[layer - 1].push_back(u);
        mask[u] |= mask[w];
      }
    }
  }
  for (std::vector<search_vertex>& layer : layers) {
    for (search_vertex v : layer) mask[v] = 0;
    layer.clear();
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
