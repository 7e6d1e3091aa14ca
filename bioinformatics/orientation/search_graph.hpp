// A read-only compact copy of a graph for the breadth-first searches of the
// path selection. bi_graph and the reversed comp_graph do not change while
// the paths are searched, and the searches run once per knockout source and
// once per target: on the list-based network type every arc visited is a
// pointer chase, on the compact copy it is an array read.
#pragma once

#include <utility>
#include <vector>

#include <boost/graph/compressed_sparse_row_graph.hpp>

#include "network/graph.hpp"

// Vertex i is the vertex whose vertex_index is i; each arc carries an arc of
// bi_graph (for a copy of bi_graph the arc itself, for a copy of comp_graph
// the arc of bi_graph that it reverses).
typedef boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, edge_descriptor>
    search_graph;
typedef boost::graph_traits<search_graph>::vertex_descriptor search_vertex;
typedef boost::graph_traits<search_graph>::edge_descriptor search_edge;

// The arcs of g, in edge-list order, labelled with labels[k] for the k-th.
search_graph make_search_graph(const bidirected_basic_graph& g,
                               const std::vector<edge_descriptor>& labels);

// The arcs of bi_graph in edge-list order.
std::vector<edge_descriptor> arcs_in_edge_list_order(const bidirected_basic_graph& g);
