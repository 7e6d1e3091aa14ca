// The arcs of bi_graph by (tail, head), for the repeat tests of the readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "network/globals.hpp"

// Answers whether an arc tail->head exists in bi_graph from a hash table of
// the arcs, instead of walking the tail's out-arc list, which costs a cache
// miss per arc on a large network. Made at the start of a reader, it holds
// every arc of bi_graph at that moment; arcs added through it are recorded
// too. Open addressing in one vector rather than a standard hash set: no
// allocation per arc, which the reading benchmark shows slower
// (bench/README.md).
class arc_index {
 public:
  // Room is made for arcs_to_come more arcs, so the table does not grow
  // while a file is read.
  explicit arc_index(std::size_t arcs_to_come);

  bool contains(vertex_descriptor tail, vertex_descriptor head) const;

  // Appends a new arc tail->head to bi_graph.
  edge_descriptor add(vertex_descriptor tail, vertex_descriptor head);

 private:
  typedef std::pair<vertex_descriptor, vertex_descriptor> arc;  // an empty slot holds two nulls

  std::size_t slot_of(const arc& a) const;
  void insert(const arc& a);
  void grow();

  std::vector<arc> slots_;
  std::size_t count_ = 0;
};
