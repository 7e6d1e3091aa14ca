// Solving with CBC: statuses, the priority mapping and what reaches CBC's
// branching objects, parameters, and where the solver's log goes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../support/run_program.hpp"
#include "models.hpp"
#include "solver/cbc_parameters.hpp"
#include "solver/cbc_solver.hpp"
#include "solver/modelling.hpp"

namespace {

// Formats a status through its stream operator into a string, so the tests below check the very
// names that operator prints.
std::string status_text(IloAlgorithm::Status status) {
  std::ostringstream out;
  out << status;
  return out.str();
}

TEST(Status, SevenDistinctNames) {
  std::set<std::string> names;
  // Steps through each integer from Unknown to Error; the set reaches seven only if that span
  // holds seven values and no two of them print the same name.
  for (int status = IloAlgorithm::Unknown; status <= IloAlgorithm::Error; ++status) {
    const std::string name = status_text(static_cast<IloAlgorithm::Status>(status));
    EXPECT_FALSE(name.empty()) << status;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 7u);
}

TEST(Status, OptimalModel) {
  solver_test::OrientationModel m;
  // Before any solve the status is Unknown; the exact comparisons after the solve rely on the
  // solver returning integral values with no rounding error.
  EXPECT_EQ(m.cplex.getStatus(), IloAlgorithm::Unknown);
  ASSERT_TRUE(m.cplex.solve());
  EXPECT_EQ(m.cplex.getStatus(), IloAlgorithm::Optimal);
  EXPECT_EQ(status_text(m.cplex.getStatus()), "Optimal");
  EXPECT_EQ(m.cplex.getObjValue(), 2.0);
  EXPECT_EQ(m.cplex.getValue(m.pairs[0]) + m.cplex.getValue(m.pairs[1]), 2.0);
  EXPECT_EQ(m.cplex.getValue(m.o_A_B) + m.cplex.getValue(m.o_B_A), 1.0);
}

TEST(Status, InfeasibleModels) {
  IloEnv env;
  IloModel relaxation_infeasible(env);
  IloNumVar x(env, 0.0, 1.0, IloNumVar::Float, "x");
  // x lies in [0, 1] but must be at least 2, so even the linear relaxation has no point.
  relaxation_infeasible.add(IloExpr(env, 2.0) <= x);  // x >= 2
  IloModel integer_infeasible(env);
  IloNumVar b(env, 0.0, 1.0, IloNumVar::Bool, "b");
  // The relaxation allows b anywhere in [0.5, 0.75], yet no binary value fits: this model is
  // infeasible only once integrality is enforced, and it must still report Infeasible.
  integer_infeasible.add(IloExpr(env, 1.0) <= 2 * b);  // b >= 0.5
  integer_infeasible.add(2 * b <= 1.5);                // b <= 0.75
  for (const IloModel& model : {relaxation_infeasible, integer_infeasible}) {
    IloCplex cplex(model);
    EXPECT_FALSE(cplex.solve());
    EXPECT_EQ(cplex.getStatus(), IloAlgorithm::Infeasible);
    // With no solution the objective value is unavailable and the call throws mip::solver_error
    // instead of returning a number.
    EXPECT_THROW(cplex.getObjValue(), mip::solver_error);
  }
}

TEST(Status, UnboundedModels) {
  IloEnv env;
  IloObjective objective(env, 0.0, IloObjective::Maximize);
  IloModel continuous(env);
  IloNumVar x(objective(1.0), 0.0, mip::infinity, IloNumVar::Float, "x");
  IloNumVar y(env, 0.0, 1.0, IloNumVar::Float, "y");
  // Maximizing x with only y <= x above it leaves x free to grow, so the continuous model is
  // Unbounded.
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
  // The objective is added after the IloCplex is built, so the solve must see changes made to the
  // model later; with no columns the optimum is just the constant 3.
  model.add(IloObjective(env, 3.0, IloObjective::Maximize));
  ASSERT_TRUE(cplex.solve());
  EXPECT_EQ(cplex.getStatus(), IloAlgorithm::Optimal);
  EXPECT_EQ(cplex.getObjValue(), 3.0);
}

TEST(Priorities, HigherGivenValuesBecomeLowerCbcValues) {
  // Set values rank densely from the highest: 1e5 -> 1, 10 -> 2, 3 -> 3, 2.5 -> 4, and ties share
  // a rank; entries without a value take one past the last rank, 5. Empty input gives empty
  // output.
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
  // Capacity 16 allows, for example, x1, x0 and x2 (weights 7 + 5 + 4, values 13 + 10 + 7), which
  // gives the optimum of 30.
  model.add(load <= 16);
  model.add(objective);
  cplex.setPriority(x[0], 10);
  cplex.setPriority(x[1], 10);
  cplex.setPriority(x[2], 3);
  cplex.setPriority(x[3], 100000);
  cplex.setPriority(x[5], 1);  // x[4] has none
  ASSERT_TRUE(cplex.solve());
  EXPECT_EQ(cplex.getObjValue(), 30.0);
  // Priorities 10, 10, 3, 1e5, none, 1 map to 2, 2, 3, 1, 5, 4 by the same dense ranking, and must
  // appear per column after the solve.
  EXPECT_EQ(cplex.data().branch_priorities, (std::vector<int>{2, 2, 3, 1, 5, 4}));
}

// Position of an option in the argument list; -1 when absent.
int position(const std::vector<std::string>& arguments, const std::string& option) {
  // Returns the index of the first exact match, so an option that appeared twice would report only
  // its first place.
  const auto at = std::find(arguments.begin(), arguments.end(), option);
  return at == arguments.end() ? -1 : static_cast<int>(at - arguments.begin());
}

TEST(Parameters, CbcCommandLine) {
  mip::Parameters unset;
  mip::Parameters all;
  all.root_alg = 3;
  all.var_sel = 3;
  all.work_mem = 1280.0;
  all.dive_type = 3;
  all.gap_set = true;
  all.ep_gap = 0.05;
  mip::Parameters other_values;  // none of these has a CBC option
  other_values.root_alg = 2;
  other_values.var_sel = 1;
  other_values.work_mem = 64.0;
  other_values.dive_type = 2;
  mip::Parameters zero_gap;
  zero_gap.gap_set = true;
  struct Case {
    const char* name;
    mip::Parameters parameters;
    bool gap, strong_branching, guided_dive;
  };
  // zero_gap sets gap_set with the default ep_gap, so -ratioGap is expected whenever gap_set is
  // true, whatever its value.
  const Case cases[] = {{"unset", unset, false, false, false},
                        {"all", all, true, true, true},
                        {"other values", other_values, false, false, false},
                        {"zero gap", zero_gap, true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> arguments = mip::cbc_arguments(c.parameters);
    ASSERT_GE(arguments.size(), 2u);
    // Every case ends with "-solve -quit", so all options come before the solve command.
    EXPECT_EQ(arguments[arguments.size() - 2], "-solve");
    EXPECT_EQ(arguments.back(), "-quit");
    // Heuristics and preprocessing are switched off in every case, with the word "off" in the next
    // argument.
    for (const char* off : {"-heuristicsOnOff", "-preprocess"}) {
      const int at = position(arguments, off);
      ASSERT_GE(at, 0) << off;
      EXPECT_EQ(arguments[static_cast<std::size_t>(at) + 1], "off") << off;
    }
    const int gap = position(arguments, "-ratioGap");
    ASSERT_EQ(gap >= 0, c.gap);
    if (c.gap) {
      // The gap is parsed back with stod and compared exactly, so its formatting must lose no
      // precision.
      EXPECT_EQ(std::stod(arguments[static_cast<std::size_t>(gap) + 1]), c.parameters.ep_gap);
    }
    EXPECT_EQ(position(arguments, "-strongBranching") >= 0, c.strong_branching);
    const int dive = position(arguments, "-DivingGuided");
    ASSERT_EQ(dive >= 0, c.guided_dive);
    if (c.guided_dive) {
      // Turned on after all heuristics were turned off, or it stays off.
      EXPECT_GT(dive, position(arguments, "-heuristicsOnOff"));
      EXPECT_EQ(arguments[static_cast<std::size_t>(dive) + 1], "on");
    }
  }
  // Values that have no CBC option leave no trace: they yield the same argument list as unset
  // parameters.
  EXPECT_EQ(mip::cbc_arguments(other_values), mip::cbc_arguments(unset));
}

// Runs `work` with standard output and standard error going to files and
// returns what each received.
template <class Work>
std::pair<std::string, std::string> captured(Work work) {
  test_support::temp_dir dir;
  const std::string out_path = (dir.path() / "out").string();
  const std::string err_path = (dir.path() / "err").string();
  // Flushing before the swap keeps output buffered earlier out of the capture files; the flush
  // after work sends its buffered lines to those files before descriptors 1 and 2 are put back.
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
  // Device and inode identify the open file itself, whatever descriptor number currently refers to
  // it.
  struct stat about {};
  EXPECT_EQ(fstat(fd, &about), 0);
  return {about.st_dev, about.st_ino};
}

// Solves a small model between two lines of the program's own; standard
// output must hold just those, and descriptor 1 must refer to the same file
// after the solve.
std::pair<std::string, std::string> solve_between_lines(IloCplex& cplex, const std::function<void()>& before,
                                                        const std::function<void()>& after) {
  // The before and after hooks run inside the capture, around the solve only, so they can change
  // descriptors or limits for the solve alone; the two printf lines frame what the program itself
  // writes.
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

TEST(SolverLog, CbcWritesToStandardErrorOnlyAndTheRootAlgorithmShows) {
  // Standard output must hold only the two framing lines while the log, including the root
  // algorithm's dual simplex line, must appear on standard error.
  solver_test::RandomModel m(3, 12, 20, 3);
  m.cplex.setParam(IloCplex::RootAlg, 3);
  const auto [out, err] = solve_between_lines(m.cplex, [] {}, [] {});
  EXPECT_EQ(out, "before\nafter\n");
  EXPECT_NE(err.find("Root relaxation: "), std::string::npos) << err;
  EXPECT_NE(err.find(" 0 dual simplex iterations"), std::string::npos) << err;
  EXPECT_NE(err.find("Cbc"), std::string::npos) << err;
}

// Standard error closed for the solve: the log is dropped.
TEST(SolverLog, NoStandardErrorDropsTheLog) {
  solver_test::RandomModel m(3, 12, 20, 3);
  int saved_err = -1;
  const auto [out, err] = solve_between_lines(
      m.cplex,
      [&] {
        // Descriptor 2 is kept in a duplicate and closed for the solve, then restored by the after
        // hook; the err file must stay empty.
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
TEST(SolverLog, NoFreeDescriptorSolvesWithoutTheLog) {
#ifdef SHORTEST_SANITIZE_BUILD
  // Skipped in sanitized builds.
  GTEST_SKIP() << "the sanitizers' checks need descriptors of their own";
#endif
  solver_test::RandomModel m(3, 12, 20, 3);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const auto [out, err] = solve_between_lines(
      m.cplex,
      [&] {
        // With a limit of three, descriptors 0 to 2 already use every number allowed, so no dup
        // can succeed during the solve; the after hook restores the saved limit.
        const rlimit three{3, saved.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &three), 0);
      },
      [&] { setrlimit(RLIMIT_NOFILE, &saved); });
  EXPECT_EQ(out, "before\nafter\n");
  // Without a free descriptor the log is absent from standard error, yet standard output still
  // holds only the framing lines.
  EXPECT_EQ(err.find("Root relaxation"), std::string::npos) << err;
}

}  // namespace
