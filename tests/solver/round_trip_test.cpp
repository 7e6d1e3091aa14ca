// Exported models read back by the cbc and glpsol programs give the optimum
// of the in-process solve.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "support/run_program.hpp"
#include "support/solver_programs.hpp"
#include "models.hpp"
#include "solver/modelling.hpp"

namespace {

// Solves in-process, exports, and compares with both programs (glpsol
// only when the model has rows: it reads no model without).
void expect_same_optimum(IloCplex& cplex, const IloModel& model) {
  // The directory and everything written into it, the LP file and the cbc and glpsol outputs, are
  // removed when the function returns.
  test_support::temp_dir dir;
  const std::string lp = (dir.path() / "model.lp").string();
  cplex.exportModel(lp.c_str());
  const bool solved = cplex.solve();
  // An empty optimum means the solve failed, as for an infeasible model; each program must then
  // report no optimum either.
  const std::optional<double> ours = solved ? std::optional<double>(cplex.getObjValue()) : std::nullopt;

  const auto by_cbc = test_support::cbc_optimum(lp, dir.path());
  // ASSERT ends the function on a mismatch, so the dereferences below never touch an empty
  // optional; the exported LP text is printed to help find the cause.
  ASSERT_EQ(by_cbc.has_value(), ours.has_value()) << test_support::read_file(lp);
  if (ours) {
    // An absolute tolerance, because each program's objective is read back from printed decimal
    // text.
    EXPECT_NEAR(*by_cbc, *ours, 1e-6);
  }
  if (model.data().rows.empty()) return;
  const auto by_glpsol = test_support::glpsol_optimum(lp, dir.path());
  ASSERT_EQ(by_glpsol.has_value(), ours.has_value()) << test_support::read_file(lp);
  if (ours) {
    EXPECT_NEAR(*by_glpsol, *ours, 1e-6);
  }
}

TEST(RoundTrip, OrientationModelWithRepeatedNames) {
  solver_test::OrientationModel m;
  expect_same_optimum(m.cplex, m.model);
  // Exact equality is checked on the objective left by the solve inside expect_same_optimum.
  EXPECT_EQ(m.cplex.getObjValue(), 2.0);
}

TEST(RoundTrip, RandomNetworkModel) {
  solver_test::RandomModel m(7, 12, 20, 3);
  expect_same_optimum(m.cplex, m.model);
  EXPECT_GT(m.cplex.getObjValue(), 0.0);
}

TEST(RoundTrip, HostileAndRepeatedNames) {
  // The names hold duplicates, LP section words, an empty name, numbers, operators, whitespace and
  // 300-character names, so the test checks that the export still writes a file both programs read
  // to the same optimum.
  const std::vector<std::string> names = {
      "keep", "o A B", "end", "Subject To", "inf", "e1", "E2F1", "1abc", "x1", "c2", "obj", "", "a:b",
      "s_P_Q", "s_P_Q", "x+y", "free", "-5", "nan", "\t\n", std::string(300, 'L'), std::string(300, 'L') + "2",
      "keep", "Bounds", ".dot", "[1]", "<=", "st", "e", "x3~2", "\x01\xff"};
  solver_test::RandomModel m(11, 10, 16, 3, names);
  expect_same_optimum(m.cplex, m.model);
}

TEST(RoundTrip, ObjectiveWithoutTermsAndOddBounds) {
  IloEnv env;
  IloModel model(env);
  IloCplex cplex(model);
  IloNumVar g(env, 0.0, 5.0, IloNumVar::Bool, "g");
  IloNumVar y(env, -2.0, mip::infinity, IloNumVar::Float, "y");
  IloNumVar w(env, -1.0, 3.0, IloNumVar::Float, "w");
  IloExpr left = 2.5 * g;
  left += y;
  model.add(left <= 1 * w);
  // This row forces g to be at least 1; then 2.5 + y <= w <= 3 still has solutions, for example y
  // = -2.
  model.add(IloExpr(env, 1.0) <= g);
  model.add(IloObjective(env, 0.0, IloObjective::Maximize));
  expect_same_optimum(cplex, model);
  // With no terms and a constant of 0, every feasible point scores 0.
  EXPECT_EQ(cplex.getObjValue(), 0.0);
}

TEST(RoundTrip, FreeRowsAndNegativeBounds) {
  IloEnv env;
  IloObjective objective(env, 0.0, IloObjective::Minimize);
  IloModel model(env);
  IloCplex cplex(model);
  IloNumVar x(objective(1.0), -4.0, 3.0, IloNumVar::Float, "x");
  IloNumVar y(objective(-2.0), -mip::infinity, 2.0, IloNumVar::Bool, "y");
  model.add(IloExpr(x) + y <= mip::infinity);  // constrains nothing
  model.add(IloExpr(env, -1.5) <= x);
  model.add(objective);
  expect_same_optimum(cplex, model);
  // The row x >= -1.5 and y's upper bound 2 give -1.5 - 2 * 2 = -5.5.
  EXPECT_EQ(cplex.getObjValue(), -5.5);
}

TEST(RoundTrip, NoRowsReadByCbc) {
  IloEnv env;
  IloObjective objective(env, 0.0, IloObjective::Maximize);
  IloModel model(env);
  IloCplex cplex(model);
  IloNumVar p(objective(1.0), 0.0, 1.0, IloNumVar::Float, "p");
  IloNumVar q(objective(1.0), 0.0, 1.0, IloNumVar::Bool, "q");
  model.add(objective);
  expect_same_optimum(cplex, model);
  // The model has no rows, so only cbc is compared; the optimum is p = 1 plus q = 1.
  EXPECT_EQ(cplex.getObjValue(), 2.0);
}

TEST(RoundTrip, InfeasibleModelHasNoOptimumAnywhere) {
  IloEnv env;
  IloModel model(env);
  IloCplex cplex(model);
  IloNumVar x(env, 0.0, 1.0, IloNumVar::Bool, "x");
  model.add(IloExpr(env, 1.0) <= 2 * x);  // x >= 0.5
  model.add(2 * x <= 1.5);                // x <= 0.75
  // No integral x lies between 0.5 and 0.75, so the solve fails and neither program may report an
  // optimum.
  expect_same_optimum(cplex, model);
  EXPECT_EQ(cplex.getStatus(), IloAlgorithm::Infeasible);
}

}  // namespace
