// The interaction files "directed" (mode 1) and "undirected" (mode 2).
#pragma once

#include <string>

#include "network/globals.hpp"

// Reads one interaction file into arcs, orientation variables and rows.
// Returns the number of lines whose two names were found and differ.
int read_interaction(IloModel model, const std::string& file_name, int max_id, int directed);

// The binary orientation variable of the arc tail->head, named
// "o_" + tail name + "_" + head name.
IloNumVar orientation_variable(vertex_descriptor tail, vertex_descriptor head);
