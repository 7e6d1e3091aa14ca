// Reachability rows: a target counts as reached only along a chain of chosen
// arcs, each on a shortest path from the source.
//
// The model receives, per source, first the rows bounding each selected arc
// by its orientation variable, in edge-list order, then vertex by vertex in
// vertex-list order the rows of the vertex's selected out-arcs, in its
// out-arc order, followed by the rows of its pair variables.
//
// The selected arcs are those that the filtered view in_shortest_filtered
// shows. Walking the view would cost a pass over every arc of the network
// (and over the whole in- and out-arc lists of every vertex) for every
// source, so the rows are built from the selection's list of arcs, put in
// the view's orders: every list of the network keeps the order in which its
// arcs were added, and the arc and vertex numbers follow that order, so the
// edge list is ascending edge_index, a vertex's in-arc and out-arc lists are
// ascending edge_index too, and the vertex list is ascending vertex_index.

#include "orientation/reachability.hpp"

#include <algorithm>
#include <string>

namespace {

// A selected arc with its number and the numbers of its head and tail, each
// read once.
struct numbered_arc {
  int arc, head, tail;
  edge_descriptor e;
};

std::vector<numbered_arc> in_edge_list_order(const std::vector<edge_descriptor>& flagged) {
  std::vector<numbered_arc> numbered;
  numbered.reserve(flagged.size());
  for (const edge_descriptor& e : flagged)
    numbered.push_back({get(myindex_map, e), get(vertex_myindex_map, target(e, bi_graph)),
                        get(vertex_myindex_map, source(e, bi_graph)), e});
  std::sort(numbered.begin(), numbered.end(),
            [](const numbered_arc& a, const numbered_arc& b) { return a.arc < b.arc; });
  return numbered;
}

void add_arc_reachability(IloModel model, const std::vector<numbered_arc>& selected) {
  for (const numbered_arc& a : selected) {
    IloNumVar flow2_variable(env, 0.0, 1.0, IloNumVar::Float);
    rational_vars.push_back(flow2_variable);
    var.add(flow2_variable);
    put(flows_map, a.e, flow2_variable);
    IloConstraint c = flow2_variable <= 1 * get(vars_map, a.e);
    model.add(c);
  }
}

void add_pair(IloModel model, vertex_descriptor pair_source, vertex_descriptor v,
              const std::vector<int>& d, const IloExpr& sum_in_flow2) {
  pair_data pair_item;
  pair_item.pair_source = pair_source;
  pair_item.pair_target = v;
  pair_item.was_satisfie_last_round = false;
  pair_item.was_satisfie_at_all = false;
  pair_item.shortest_distance = d[get(vertex_myindex_map, v)];
  pair_item.last_distance_satisfied = 0;
  pair_item.before_last_distance_satisfied = 0;
  pair_item.first_distance_satisfied = 0;
  pair_item.stop_trying_to_satisfy = false;

  const std::string pair_name = "s_" + get(names_map, pair_source) + "_" + get(names_map, v);
  IloNumVar pair_var(objective(1.0), 0.0, 1.0, IloNumVar::Float, pair_name.c_str());
  rational_vars.push_back(pair_var);
  pair_item.pair_var = pair_var;

  IloConstraint satisfy_pair = pair_var <= sum_in_flow2;
  model.add(satisfy_pair);
  pairs.push_back(pair_item);
}

// The rows of a vertex v with selected in-arcs and out-arcs, each in list
// order; the vertex has at least one selected in-arc.
void add_vertex_rows(IloModel model, const sources_t::value_type& entry, vertex_descriptor v,
                     const std::vector<edge_descriptor>& in_arcs,
                     const std::vector<edge_descriptor>& out_arcs, const std::vector<int>& d,
                     const std::vector<int>& entries_per_target, int& curr_pair) {
  IloExpr sum_in_flow2(env, 0.0);
  for (const edge_descriptor& in : in_arcs) sum_in_flow2 += get(flows_map, in);

  for (const edge_descriptor& out : out_arcs) {
    IloConstraint satisfy_flow2_constraint = get(flows_map, out) <= sum_in_flow2;
    model.add(satisfy_flow2_constraint);
  }

  const long count_multiple_targets = entries_per_target[static_cast<std::size_t>(get(vertex_myindex_map, v))];
  for (long i = 0; i < count_multiple_targets; ++i) {
    add_pair(model, entry.first, v, d, sum_in_flow2);
    ++curr_pair;
  }
}

// Rows for every vertex that a selected arc enters, in vertex-list order;
// no other vertex gets one.
void add_vertices_rows(IloModel model, const sources_t::value_type& entry,
                       const std::vector<numbered_arc>& selected, const std::vector<int>& d,
                       int& curr_pair) {
  // Grouped by head and by tail; the stable sorts keep list order in a group.
  std::vector<numbered_arc> by_head(selected), by_tail(selected);
  std::stable_sort(by_head.begin(), by_head.end(),
                   [](const numbered_arc& a, const numbered_arc& b) { return a.head < b.head; });
  std::stable_sort(by_tail.begin(), by_tail.end(),
                   [](const numbered_arc& a, const numbered_arc& b) { return a.tail < b.tail; });

  // How often each vertex is named in the source's target list, counted in
  // one pass per source: a count per vertex with rows would pass over the
  // whole list each time.
  static std::vector<int> entries_per_target;
  entries_per_target.assign(num_vertices(bi_graph), 0);
  for (vertex_descriptor t : entry.second) ++entries_per_target[static_cast<std::size_t>(get(vertex_myindex_map, t))];

  std::vector<edge_descriptor> in_arcs, out_arcs;
  auto out = by_tail.begin();
  for (auto in = by_head.begin(); in != by_head.end();) {
    const int v_index = in->head;
    const vertex_descriptor v = target(in->e, bi_graph);
    in_arcs.clear();
    for (; in != by_head.end() && in->head == v_index; ++in) in_arcs.push_back(in->e);
    while (out != by_tail.end() && out->tail < v_index) ++out;
    out_arcs.clear();
    for (; out != by_tail.end() && out->tail == v_index; ++out) out_arcs.push_back(out->e);
    add_vertex_rows(model, entry, v, in_arcs, out_arcs, d, entries_per_target, curr_pair);
  }
}

}  // namespace

void add_reachability(IloModel model, const sources_t::value_type& entry,
                      const std::vector<int>& d, int& curr_pair,
                      const std::vector<edge_descriptor>& flagged) {
  const std::vector<numbered_arc> selected = in_edge_list_order(flagged);
  add_arc_reachability(model, selected);
  add_vertices_rows(model, entry, selected, d, curr_pair);
}

void close_ilp(IloModel model, int curr_pair) {
  num_of_pairs = curr_pair;
  model.add(objective);
}
