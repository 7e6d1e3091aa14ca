// The one place where the generic solver parameters become CBC settings.
#pragma once

#include <string>
#include <vector>

class OsiSolverInterface;

namespace mip {

// Generic parameters as the model's user sets them; unset ones keep CBC's
// defaults.
struct Parameters {
  int root_alg = 0;   // 0: automatic
  int var_sel = 0;    // 0: automatic
  int dive_type = 0;  // 0: automatic
  double work_mem = 0.0;  // kept only: CBC has no such limit
  bool gap_set = false;
  double ep_gap = 0.0;
};

// The CbcMain1 command line after the program name, ending in the solve.
std::vector<std::string> cbc_arguments(const Parameters& parameters);

// Settings that CbcMain1 has no option for, made on the solver before it
// runs: the algorithm of the root relaxation.
void prepare_solver(const Parameters& parameters, OsiSolverInterface& solver);

// CBC branches first on the lowest priority value; callers give higher
// values to what is to be decided first. Maps the given priorities of the
// columns (has[j] false: none) to CBC's scale by dense rank: the highest
// given value becomes 1, the next lower 2, and so on; columns without a
// priority get one more than the last rank, so they come last.
std::vector<int> cbc_priorities(const std::vector<double>& given, const std::vector<bool>& has);

}  // namespace mip
