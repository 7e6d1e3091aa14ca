// Solving with CBC: statuses, the priority mapping and what reaches CBC's
// branching objects, parameters, and where the solver's log goes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../support/run_program.hpp"
#include "models.hpp"
#include "solver/cbc_parameters.hpp"
#include "solver/cbc_solver.hpp"
#include "solver/modelling.hpp"

namespace {

std::string status_text(IloAlgorithm::Status status) {
  std::ostringstream out;
  out << status;
  return out.str();
}

TEST(Status, PrintedNames) {
  const std::pair<IloAlgorithm::Status, const char*> names[] = {
      {IloAlgorithm::Unknown, "Unknown"},       {IloAlgorithm::Feasible, "Feasible"},
      {IloAlgorithm::Optimal, "Optimal"},       {IloAlgorithm::Infeasible, "Infeasible"},
      {IloAlgorithm::Unbounded, "Unbounded"},   {IloAlgorithm::InfeasibleOrUnbounded, "Infeasible or Unbounded"},
      {IloAlgorithm::Error, "Error"}};
  for (const auto& [status, name] : names) EXPECT_EQ(status_text(status), name);
}

TEST(Status, OptimalModel) {
  solver_test::OrientationModel m;
  EXPECT_EQ(m.cplex.getStatus(), IloAlgorithm::Unknown);
  ASSERT_TRUE(m.cplex.solve());
  EXPECT_EQ(m.cplex.getStatus(), IloAlgorithm::Optimal);
  EXPECT_EQ(m.cplex.getObjValue(), 2.0);
  EXPECT_EQ(m.cplex.getValue(m.pairs[0]) + m.cplex.getValue(m.pairs[1]), 2.0);
  EXPECT_EQ(m.cplex.getValue(m.o_A_B) + m.cplex.getValue(m.o_B_A), 1.0);
}

TEST(Status, InfeasibleModels) {
  IloEnv env;
  IloModel relaxation_infeasible(env);
  IloNumVar x(env, 0.0, 1.0, IloNumVar::Float, "x");
  relaxation_infeasible.add(IloExpr(env, 2.0) <= x);  // x >= 2
  IloModel integer_infeasible(env);
  IloNumVar b(env, 0.0, 1.0, IloNumVar::Bool, "b");
  integer_infeasible.add(IloExpr(env, 1.0) <= 2 * b);  // b >= 0.5
  integer_infeasible.add(2 * b <= 1.5);                // b <= 0.75
  for (const IloModel& model : {relaxation_infeasible, integer_infeasible}) {
    IloCplex cplex(model);
    EXPECT_FALSE(cplex.solve());
    EXPECT_EQ(cplex.getStatus(), IloAlgorithm::Infeasible);
    EXPECT_THROW(cplex.getObjValue(), mip::solver_error);
  }
}

TEST(Status, UnboundedModels) {
  IloEnv env;
  IloObjective objective(env, 0.0, IloObjective::Maximize);
  IloModel continuous(env);
  IloNumVar x(objective(1.0), 0.0, mip::infinity, IloNumVar::Float, "x");
  IloNumVar y(env, 0.0, 1.0, IloNumVar::Float, "y");
  continuous.add(y <= 1 * x);
  continuous.add(objective);
  IloCplex cplex(continuous);
  EXPECT_FALSE(cplex.solve());
  EXPECT_EQ(cplex.getStatus(), IloAlgorithm::Unbounded);

  // With integers an unbounded relaxation leaves feasibility open.
  IloObjective integer_objective(env, 0.0, IloObjective::Maximize);
  IloModel integer(env);
  IloNumVar n(integer_objective(1.0), 0.0, mip::infinity, IloNumVar::Bool, "n");
  integer.add(y <= 1 * n);
  integer.add(integer_objective);
  IloCplex integer_cplex(integer);
  EXPECT_FALSE(integer_cplex.solve());
  EXPECT_EQ(integer_cplex.getStatus(), IloAlgorithm::InfeasibleOrUnbounded);
}

TEST(Status, ModelWithoutColumns) {
  IloEnv env;
  IloModel model(env);
  IloCplex cplex(model);
  model.add(IloObjective(env, 3.0, IloObjective::Maximize));
  ASSERT_TRUE(cplex.solve());
  EXPECT_EQ(cplex.getStatus(), IloAlgorithm::Optimal);
  EXPECT_EQ(cplex.getObjValue(), 3.0);
}

TEST(Priorities, HigherGivenValuesBecomeLowerCbcValues) {
  const std::vector<double> given = {10, 0, 3, 1e5, 10, 0, 2.5};
  const std::vector<bool> has = {true, false, true, true, true, false, true};
  EXPECT_EQ(mip::cbc_priorities(given, has), (std::vector<int>{2, 5, 3, 1, 2, 5, 4}));
  EXPECT_EQ(mip::cbc_priorities({}, {}), std::vector<int>{});
}

// A knapsack whose columns preprocessing keeps, so each one has its own
// branching object when branch and bound starts.
TEST(Priorities, ReachCbcBranchingObjects) {
  IloEnv env;
  IloObjective objective(env, 0.0, IloObjective::Maximize);
  IloModel model(env);
  IloCplex cplex(model);
  const double value[] = {10, 13, 7, 8, 11, 9};
  const double weight[] = {5, 7, 4, 5, 6, 5};
  std::vector<IloNumVar> x;
  IloExpr load(env, 0.0);
  for (int i = 0; i < 6; ++i) {
    x.emplace_back(objective(value[i]), 0.0, 1.0, IloNumVar::Bool, ("x" + std::to_string(i)).c_str());
    load += weight[i] * x.back();
  }
  model.add(load <= 16);
  model.add(objective);
  cplex.setPriority(x[0], 10);
  cplex.setPriority(x[1], 10);
  cplex.setPriority(x[2], 3);
  cplex.setPriority(x[3], 100000);
  cplex.setPriority(x[5], 1);  // x[4] has none
  ASSERT_TRUE(cplex.solve());
  EXPECT_EQ(cplex.getObjValue(), 30.0);
  EXPECT_EQ(cplex.data().branch_priorities, (std::vector<int>{2, 2, 3, 1, 5, 4}));
}

TEST(Parameters, CbcCommandLine) {
  const std::vector<std::string> always_last{"-preprocess", "off", "-probingCuts", "off", "-knapsackCuts", "off",
                                             "-mixedIntegerRoundingCuts", "off", "-flowCoverCuts", "off",
                                             "-solve", "-quit"};
  auto expected = [&](std::vector<std::string> first) {
    first.insert(first.end(), always_last.begin(), always_last.end());
    return first;
  };
  mip::Parameters parameters;
  EXPECT_EQ(mip::cbc_arguments(parameters), expected({"-heuristicsOnOff", "off"}));
  parameters.root_alg = 3;
  parameters.var_sel = 3;
  parameters.work_mem = 1280.0;
  parameters.dive_type = 3;
  parameters.gap_set = true;
  parameters.ep_gap = 0.05;
  EXPECT_EQ(mip::cbc_arguments(parameters),
            expected({"-heuristicsOnOff", "off", "-ratioGap", "0.050000000000000003", "-strongBranching", "5",
                      "-trustPseudoCosts", "1000000", "-DivingGuided", "on"}));
}

// Runs `work` with standard output and standard error going to files and
// returns what each received.
template <class Work>
std::pair<std::string, std::string> captured(Work work) {
  test_support::temp_dir dir;
  const std::string out_path = (dir.path() / "out").string();
  const std::string err_path = (dir.path() / "err").string();
  std::fflush(stdout);
  std::fflush(stderr);
  const int saved_out = dup(1);
  const int saved_err = dup(2);
  const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out, 1);
  dup2(err, 2);
  close(out);
  close(err);
  work();
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  close(saved_out);
  close(saved_err);
  return {test_support::read_file(out_path), test_support::read_file(err_path)};
}

// The device and inode of what a descriptor refers to.
std::pair<dev_t, ino_t> file_of(int fd) {
  struct stat about {};
  EXPECT_EQ(fstat(fd, &about), 0);
  return {about.st_dev, about.st_ino};
}

// Solves a small model between two lines of the program's own; standard
// output must hold just those, and descriptor 1 must refer to the same file
// after the solve.
std::pair<std::string, std::string> solve_between_lines(IloCplex& cplex, const std::function<void()>& before,
                                                        const std::function<void()>& after) {
  return captured([&] {
    std::printf("before\n");
    const auto out_file = file_of(1);
    before();
    EXPECT_TRUE(cplex.solve());
    after();
    EXPECT_EQ(file_of(1), out_file);
    std::printf("after\n");
  });
}

TEST(SolveLog, CbcWritesToStandardErrorOnlyAndTheRootAlgorithmShows) {
  solver_test::RandomModel m(3, 12, 20, 3);
  m.cplex.setParam(IloCplex::RootAlg, 3);
  const auto [out, err] = solve_between_lines(m.cplex, [] {}, [] {});
  EXPECT_EQ(out, "before\nafter\n");
  EXPECT_NE(err.find("Root relaxation: "), std::string::npos) << err;
  EXPECT_NE(err.find(" 0 dual simplex iterations"), std::string::npos) << err;
  EXPECT_NE(err.find("Cbc"), std::string::npos) << err;
}

// Standard error closed for the solve: the log is dropped.
TEST(SolveLog, NoStandardErrorDropsTheLog) {
  solver_test::RandomModel m(3, 12, 20, 3);
  int saved_err = -1;
  const auto [out, err] = solve_between_lines(
      m.cplex,
      [&] {
        saved_err = dup(2);
        close(2);
      },
      [&] {
        dup2(saved_err, 2);
        close(saved_err);
      });
  EXPECT_EQ(out, "before\nafter\n");
  EXPECT_EQ(err, "");
}

// With no descriptor free to keep standard output in, it cannot be pointed
// elsewhere: the solve runs without its log.
TEST(SolveLog, NoFreeDescriptorSolvesWithoutTheLog) {
  solver_test::RandomModel m(3, 12, 20, 3);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const auto [out, err] = solve_between_lines(
      m.cplex,
      [&] {
        const rlimit three{3, saved.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &three), 0);
      },
      [&] { setrlimit(RLIMIT_NOFILE, &saved); });
  EXPECT_EQ(out, "before\nafter\n");
  EXPECT_EQ(err.find("Root relaxation"), std::string::npos) << err;
}

}  // namespace
