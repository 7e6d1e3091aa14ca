// The state of one solver object and what the CBC run leaves behind.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "solver/cbc_parameters.hpp"
#include "solver/modelling.hpp"

namespace mip {

struct SolverData {
  std::shared_ptr<ModelData> model;
  Parameters parameters;
  std::unordered_map<std::shared_ptr<VarData>, double> priorities;

  IloAlgorithm::Status status = IloAlgorithm::Unknown;
  bool has_solution = false;
  double objective_value = 0.0;
  std::vector<double> values;  // by model column
  // Priority of each model column's branching object when branch and bound
  // started (-1: none, e.g. a continuous column or one removed by
  // preprocessing). Empty when the search did not get that far.
  std::vector<int> branch_priorities;
};

}  // namespace mip
