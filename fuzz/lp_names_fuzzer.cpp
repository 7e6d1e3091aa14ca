// The LP writer on models whose objective, variables and rows carry
// arbitrary names (any bytes up to a zero, which ends a C string), with every
// bound form and both variable types. The file must read back whole with
// CoinLpIO, the reader of the cbc program: every row in order, every column
// under the name the writer gave it, with its bounds and type.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "solver/modelling.hpp"

namespace {

struct bounds {
  double lb, ub;
};
const bounds BOUNDS[] = {{0, 1}, {0, mip::infinity}, {-mip::infinity, mip::infinity}, {-2, 5},
                         {3, 3}, {-mip::infinity, 4}, {1, mip::infinity}};
const double COEFFICIENTS[] = {1, -1, 2, -0.5, 1e-7, 3e6};
const double RIGHT_HAND_SIDES[] = {0, 1, -3, 2.5, mip::infinity};

template <typename T, std::size_t N>
const T& pick(FuzzedDataProvider& in, const T (&table)[N]) {
  return table[in.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
}

// Empty names stand for no name, as a null pointer.
const char* name_or_null(const std::string& name) { return name.empty() ? nullptr : name.c_str(); }

IloExpr some_terms(FuzzedDataProvider& in, IloEnv env, const std::vector<IloNumVar>& vars) {
  IloExpr expr(env, 0.0);
  const int terms = in.ConsumeIntegralInRange(1, 4);
  for (int t = 0; t < terms; ++t) {
    const IloNumVar& var = vars[in.ConsumeIntegralInRange<std::size_t>(0, vars.size() - 1)];
    expr += pick(in, COEFFICIENTS) * var;
  }
  return expr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  IloEnv env;
  IloModel model(env);
  const bool maximize = in.ConsumeBool();
  const std::string objective_name = in.ConsumeRandomLengthString(300);
  IloObjective objective(env, 0.0, maximize ? IloObjective::Maximize : IloObjective::Minimize,
                         name_or_null(objective_name));

  std::vector<IloNumVar> vars;
  const int var_count = in.ConsumeIntegralInRange(1, 16);
  for (int i = 0; i < var_count; ++i) {
    const std::string name = in.ConsumeRandomLengthString(300);
    const bounds b = pick(in, BOUNDS);
    const IloNumVar::Type type = in.ConsumeBool() ? IloNumVar::Bool : IloNumVar::Float;
    if (in.ConsumeBool()) {
      vars.emplace_back(objective(pick(in, COEFFICIENTS)), b.lb, b.ub, type, name_or_null(name));
    } else {
      vars.emplace_back(env, b.lb, b.ub, type, name_or_null(name));
    }
  }

  const int row_count = in.ConsumeIntegralInRange(0, 16);
  for (int r = 0; r < row_count; ++r) {
    const std::string name = in.ConsumeRandomLengthString(300);
    const IloExpr lhs = some_terms(in, env, vars);
    IloConstraint row = in.ConsumeBool() ? (lhs <= pick(in, RIGHT_HAND_SIDES))
                                         : (lhs <= some_terms(in, env, vars));
    if (!name.empty()) row.setName(name.c_str());
    model.add(row);
  }
  model.add(objective);

  const std::string path = scratch_directory() + "names.lp";
  IloCplex(model).exportModel(path.c_str());
  check_lp_reads_back(model.data(), path);
  return 0;
}
