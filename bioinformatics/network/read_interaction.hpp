// The interaction files "directed" (mode 1) and "undirected" (mode 2).
#pragma once

#include <string>
#include <utility>

#include "network/globals.hpp"

class arc_index;

// Reads one interaction file into arcs, orientation variables and rows.
// Returns the number of lines whose two names were found and differ.
int read_interaction(IloModel model, const std::string& file_name, int max_id, int directed);

// The binary orientation variable of the arc tail->head, named
// "o_" + tail name + "_" + head name.
IloNumVar orientation_variable(vertex_descriptor tail, vertex_descriptor head);

// The two opposite arcs a->b and b->a of an interaction whose direction the
// solve decides, each with its orientation variable, and the row, named
// row_name when that is given, that lets at most one of them be chosen.
std::pair<edge_descriptor, edge_descriptor> add_opposite_arcs(IloModel& model, arc_index& arcs,
                                                             vertex_descriptor a, vertex_descriptor b,
                                                             double weight, const char* row_name);
