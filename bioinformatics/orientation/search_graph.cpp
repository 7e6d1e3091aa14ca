/*
 * Copies a list-based graph into a compact CSR graph whose arcs each carry a label, pairing labels
 * with arcs by their position in the edge list.
 */
#include "orientation/search_graph.hpp"

#include <stdexcept>

#include "network/globals.hpp"

std::vector<edge_descriptor> arcs_in_edge_list_order(const bidirected_basic_graph& g) {
  std::vector<edge_descriptor> arcs;
  edge_iterator e, e_end;
  for (boost::tie(e, e_end) = edges(g); e != e_end; ++e) arcs.push_back(*e);
  return arcs;
}

search_graph make_search_graph(const bidirected_basic_graph& g,
                               const std::vector<edge_descriptor>& labels) {
  std::vector<std::pair<search_vertex, search_vertex>> arcs;
  arcs.reserve(labels.size());
  edge_iterator e, e_end;
  for (boost::tie(e, e_end) = edges(g); e != e_end; ++e)
    arcs.emplace_back(get(vertex_myindex_map, source(*e, g)), get(vertex_myindex_map, target(*e, g)));
  // The check runs after the copy, so a label list of the wrong length throws rather than leaving
  // arcs unlabelled.
  if (arcs.size() != labels.size()) throw std::logic_error("one label per arc is needed");
  // The constructor sorts the arcs itself, carrying labels[k] along with the k-th arc.
  return search_graph(boost::edges_are_unsorted_multi_pass, arcs.begin(), arcs.end(),
                      labels.begin(), num_vertices(g));
}
