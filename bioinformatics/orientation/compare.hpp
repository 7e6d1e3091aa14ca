// Solves the program and applies the solved directions of the test interactions.
#pragma once

#include <stdexcept>

#include "network/globals.hpp"

// Thrown by compare after "Failed to optimize LP" has been printed: the run
// ends with a failure status and writes no solution graph.
struct solve_failed : std::runtime_error {
  solve_failed() : std::runtime_error("Failed to optimize LP") {}
};

// A solved binary value as 0 or 1: the nearest integer, since the solver
// returns values within its integrality tolerance (0.99999999999999989 is
// 1). Any other value, NaN included, gives -1.
int solved_binary(double value);

// Solves with a relative gap of gap percent. model is ignored (the solver
// object holds it); always returns 0.
int compare(IloCplex cplex, IloModel model, int gap);
