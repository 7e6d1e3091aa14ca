// The stages of a run up to the solve: reading the input directory, the DOT
// file of the network as read, the work copy, the integer program and its
// export as an LP file.
#pragma once

#include <functional>
#include <string>

#include "network/globals.hpp"

// The model of a run and its solver object, ready to solve.
struct built_model {
  IloModel model;
  IloCplex cplex;
  bool initial_network_written;  // false: initial_graph.txt failed, its ERROR line printed
};

// Reads the input directory argv[1], writes initial_graph.txt, builds the
// model and exports it as shortest.lp; the output paths are output_directory
// followed directly by the file name. phase_done(name) is called as each
// stage ends: "reading", "initial_dot", "copy", "prepare_ilp", "export".
// Throws mip::solver_error when the LP file cannot be written, so that no
// solve follows a failed export.
built_model build_model(char** argv, const std::string& output_directory,
                        const std::function<void(const char* phase)>& phase_done);
