// The reachability part of the integer program: per knockout source, over the
// arcs selected for it, and the closing step once every source is done.
#pragma once

#include <vector>

#include "network/globals.hpp"

// For the source of entry (whose target list is read) over the arcs that
// carry edge_in_shortest: one reachability variable per arc, bounded by the
// arc's orientation variable; at every vertex with a selected in-arc, rows
// bounding its selected out-arcs and its pair variables by the reachability
// arriving there. d: distances from the source, indexed by vertex_index;
// curr_pair counts the pair variables made. flagged: the arcs that carry
// edge_in_shortest, each once, in any order.
void add_reachability(IloModel model, const sources_t::value_type& entry,
                      const std::vector<int>& d, int& curr_pair,
                      const std::vector<edge_descriptor>& flagged);

// After the last source: stores the number of pair variables and adds the
// objective, with every pair variable in it, to the model.
void close_ilp(IloModel model, int curr_pair);
