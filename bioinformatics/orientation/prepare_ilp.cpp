// prepare_ilp: completes the integer program once the input has been read.
// The work copy becomes the reverse of the network, so that a search of it
// from a target gives every vertex's distance to that target; then every
// knockout source, in the order of names.txt, gets its shortest-path arcs
// selected and its reachability rows added.

#include "orientation/prepare_ilp.hpp"

#include <iostream>
#include <utility>
#include <vector>

#include <boost/graph/reverse_graph.hpp>

#include "orientation/reachability.hpp"
#include "orientation/select_shortest.hpp"

namespace {

// The arcs of comp_graph are rebuilt from a reversed view of bi_graph, in the
// order of its edge list, with default properties.
void reverse_work_copy(IsoMap isoMap) {
  boost::reverse_graph<bidirected_basic_graph> comp_graph2(bi_graph);

  edge_iterator e, e_end, e_next;
  boost::tie(e, e_end) = edges(comp_graph);
  for (e_next = e; e != e_end; e = e_next) {
    ++e_next;
    remove_edge(*e, comp_graph);
  }

  boost::graph_traits<boost::reverse_graph<bidirected_basic_graph>>::edge_iterator r, r_end;
  for (boost::tie(r, r_end) = edges(comp_graph2); r != r_end; ++r) {
    vertex_descriptor vertex_source = source(*r, comp_graph2);
    vertex_descriptor vertex_target = target(*r, comp_graph2);
    bool inserted =
        add_edge(get(isoMap, vertex_source), get(isoMap, vertex_target), comp_graph).second;
    if (!inserted) std::cout << "ERROR: edge was not created for comp_graph" << std::endl;
  }
}

// Every selection flag of bi_graph and every scratch distance of both graphs.
void reset_all() {
  edge_iterator e, e_end;
  for (boost::tie(e, e_end) = edges(bi_graph); e != e_end; ++e) {
    put(ilp_improve_map, *e, false);
    put(in_shortest_map, *e, false);
  }
  vertex_iterator v, v_end;
  for (boost::tie(v, v_end) = vertices(bi_graph); v != v_end; ++v) put(distances_map, *v, 0);
  for (boost::tie(v, v_end) = vertices(comp_graph); v != v_end; ++v)
    put(comp_distances_map, *v, 0);
}

// Only the selection sets a flag and the searches leave no distance behind,
// so after reset_all the arcs flagged for the previous source are the only
// ones to clear: the same state as a walk over the whole network, without
// its cost for every source.
void reset_flags(const std::vector<edge_descriptor>& flagged) {
  for (const edge_descriptor& e : flagged) {
    put(ilp_improve_map, e, false);
    put(in_shortest_map, e, false);
  }
}

}  // namespace

// Each source is first searched, which only reads the graphs, and its
// selection then applied and its rows built, source by source in order.
bool prepare_ilp(IloModel model, bool /*allow_one_edge_path*/, IsoMap isoMap) {
  reverse_work_copy(isoMap);
  reset_all();
  // Neither graph changes from here until the objective is added.
  const shortest_arc_selection selection(isoMap);
  shortest_arc_selection::scratch work = selection.make_scratch();

  int curr_pair = 0;
  std::vector<edge_descriptor> flagged;
  for (const sources_t::iterator& pSource : sources_in_vertex_order()) {
    reset_flags(flagged);
    const vertex_descriptor pair_source = pSource->first;
    source_selection found = selection.search(pair_source, pSource->second, work);
    targets s_targets = pSource->second;
    targets s_targets_copy;
    apply_selection(found, s_targets, s_targets_copy);
    pSource->second = s_targets_copy;

    add_reachability(model, *pSource, found.d, curr_pair, found.flagged);
    flagged = std::move(found.flagged);
  }
  close_ilp(model, curr_pair);
  return true;
}
