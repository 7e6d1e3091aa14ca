// Completes the integer program: the reversed work copy, the arcs on shortest
// knockout paths, the reachability rows, the pair variables and the objective.
#pragma once

#include "network/globals.hpp"

// allow_one_edge_path is ignored (a target one arc from its source is selected
// like any other); always returns true.
bool prepare_ilp(IloModel model, bool allow_one_edge_path, IsoMap isoMap);
