// The network as a Graphviz DOT digraph: one node per protein labelled with
// its name, one edge per arc, the arcs of test interactions drawn blue.
#pragma once

#include <ostream>
#include <string>

#include "network/globals.hpp"

// Edge attribute writer: the arcs of test interactions are drawn blue. The
// graph reference is unused: the colour is read from the arc itself.
struct epw {
  explicit epw(const bidirected_basic_graph& g_) : g(g_) {}
  void operator()(std::ostream& out, edge_descriptor e) const {
    if (get(hidden_map, e) != 0) out << "[color=blue]";
  }
  const bidirected_basic_graph& g;
};

// Writes bi_graph as DOT text.
void write_network(std::ostream& out);

// Writes bi_graph into the file at path, replacing it whole (output_file.hpp).
// When the file cannot be written, prints "ERROR: cannot write <path>:
// <reason>", leaves an earlier file at path as it was and returns false.
bool write_network(const std::string& path);
