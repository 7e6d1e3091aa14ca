// IloCplex: solves the model in-process with CBC's own driver (CbcMain0 and
// CbcMain1 on a CbcModel over Clp), so preprocessing, cut generators and
// heuristics run as in the cbc program.
#include "solver/cbc_solver.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include <CbcEventHandler.hpp>
#include <CbcModel.hpp>
#include <CbcSOS.hpp>
#include <CbcSolver.hpp>
#include <ClpEventHandler.hpp>
#include <ClpSimplex.hpp>
#include <CoinPackedMatrix.hpp>
#include <OsiClpSolverInterface.hpp>

#include "process_policy.hpp"
#include "solver/lp_writer.hpp"

namespace mip {
namespace {

using Clock = std::chrono::steady_clock;

// What the search has reached. CBC's event handlers report to it, and it
// writes a progress line to standard error at most every five seconds.
class Progress {
 public:
  long nodes = -1;  // -1: branch and bound has not started
  double best = std::nan("");
  double bound = std::nan("");

  // Called on every simplex iteration and search event; reads the clock
  // only on every 64th call.
  void tick() {
    if (++ticks_ % 64 != 0) return;
    const Clock::time_point now = Clock::now();
    if (now - last_line_ < std::chrono::seconds(5)) return;
    last_line_ = now;
    std::fflush(stdout);  // CBC's log so far comes first
    const double seconds = std::chrono::duration<double>(now - start_).count();
    if (nodes < 0) {
      std::fprintf(stderr, "Solve running %.0f s: before branch and bound\n", seconds);
    } else {
      std::fprintf(stderr, "Solve running %.0f s: %ld nodes, best solution %g, bound %g\n", seconds, nodes, best,
                   bound);
    }
  }

 private:
  const Clock::time_point start_ = Clock::now();
  Clock::time_point last_line_ = start_;
  long ticks_ = 0;
};

// Counts the simplex iterations of each kind until the first relaxation is
// solved, so the log shows which algorithm solved it.
struct RootTrace {
  bool active = true;
  long primal = 0;
  long dual = 0;
};

class RootIterations : public ClpEventHandler {
 public:
  RootIterations(RootTrace* trace, Progress* progress) : trace_(trace), progress_(progress) {}
  using ClpEventHandler::event;
  int event(Event which) override {
    if (which != endOfIteration) return -1;
    if (trace_->active && model_ != nullptr) ++(model_->algorithm() > 0 ? trace_->primal : trace_->dual);
    progress_->tick();
    return -1;
  }
  ClpEventHandler* clone() const override { return new RootIterations(*this); }

 private:
  RootTrace* trace_;
  Progress* progress_;
};

// Keeps Progress up to date during branch and bound. CBC's driver searches
// a maximisation as the minimisation of the negated objective, so its
// values are turned back into the model's own sense for the line.
class ProgressEvents : public CbcEventHandler {
 public:
  ProgressEvents(Progress* progress, bool maximize) : progress_(progress), maximize_(maximize) {}
  using CbcEventHandler::event;
  CbcAction event(CbcEvent which) override {
    if (model_ != nullptr && (which == node || which == treeStatus || which == solution)) {
      // getObjValue() is the minimised value times the solver's sense.
      const double sense = model_->solver()->getObjSense();
      const double sign = maximize_ ? -1.0 : 1.0;
      progress_->nodes = model_->getNodeCount();
      if (model_->bestSolution() != nullptr) progress_->best = sign * sense * model_->getObjValue();
      progress_->bound = sign * model_->getBestPossibleObjValue();
      progress_->tick();
    }
    return noAction;
  }
  CbcEventHandler* clone() const override { return new ProgressEvents(*this); }

 private:
  Progress* progress_;
  bool maximize_;
};

// What the CbcMain1 callback needs; the callback is a plain function, so it
// reaches the running solve through this pointer.
struct BranchingPlan {
  std::vector<int> rank;  // CBC priority of each model column; empty: none given
  int last = 0;           // priority of columns without one
  std::vector<int>* seen = nullptr;
  RootTrace* root = nullptr;
  std::chrono::steady_clock::time_point start;
};
thread_local BranchingPlan* running_plan = nullptr;

// Column of the original model behind a column of a (preprocessed) model,
// -1 for a column preprocessing added.
int original_column(const CbcModel& model, int column, int columns) {
  const int* original = model.originalColumns();
  const int mapped = original != nullptr ? original[column] : column;
  return mapped >= 0 && mapped < columns ? mapped : -1;
}

// After preprocessing, just before branch and bound: CbcMain1 rebuilds the
// branching objects for the preprocessed columns with default priorities,
// so the given ones are put on them here.
void set_priorities(CbcModel& model, const BranchingPlan& plan) {
  if (model.numberObjects() == 0) model.findIntegers(false);
  const int columns = static_cast<int>(plan.rank.size());
  auto priority_of = [&](int column) {
    const int original = original_column(model, column, columns);
    return original < 0 ? plan.last : plan.rank[static_cast<std::size_t>(original)];
  };
  for (int i = 0; i < model.numberObjects(); ++i) {
    OsiObject* object = model.modifiableObject(i);
    if (auto* set = dynamic_cast<CbcSOS*>(object)) {
      // A set is decided as early as its most urgent member.
      int best = plan.last;
      for (int k = 0; k < set->numberMembers(); ++k) best = std::min(best, priority_of(set->members()[k]));
      set->setPriority(best);
    } else if (object->columnNumber() >= 0) {
      object->setPriority(priority_of(object->columnNumber()));
    }
  }
}

// After branch and bound: the priorities the search had, by model column.
void record_priorities(const CbcModel& model, std::vector<int>& seen) {
  const int columns = static_cast<int>(seen.size());
  for (int i = 0; i < model.numberObjects(); ++i) {
    const OsiObject* object = model.object(i);
    if (object->columnNumber() < 0) continue;
    const int original = original_column(model, object->columnNumber(), columns);
    if (original >= 0) seen[static_cast<std::size_t>(original)] = object->priority();
  }
}

void report_root(RootTrace& root, std::chrono::steady_clock::time_point start) {
  if (!root.active) return;
  root.active = false;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("Root relaxation: %ld primal and %ld dual simplex iterations, %.2f s\n", root.primal, root.dual,
              seconds);
}

int on_stage(CbcModel* model, int where) {
  BranchingPlan* plan = running_plan;
  if (plan == nullptr || model == nullptr) return 0;
  if (where == 1 && plan->root != nullptr) report_root(*plan->root, plan->start);
  if (where == 3 && !plan->rank.empty()) set_priorities(*model, *plan);
  if (where == 4 && plan->seen != nullptr) record_priorities(*model, *plan->seen);
  return 0;
}

// The model as Clp holds it: rows by row, bounds, objective and integers.
void load(const ModelData& model, OsiClpSolverInterface& solver) {
  const int columns = static_cast<int>(model.columns.size());
  const int rows = static_cast<int>(model.rows.size());
  std::vector<CoinBigIndex> starts(static_cast<std::size_t>(rows) + 1, 0);
  std::vector<double> elements;
  elements.reserve(model.term_columns.size());
  std::vector<double> row_lb(static_cast<std::size_t>(rows)), row_ub(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    const RowData& row = *model.rows[static_cast<std::size_t>(r)];
    for (const Term& term : row.terms) elements.push_back(term.coef);
    starts[static_cast<std::size_t>(r) + 1] = static_cast<CoinBigIndex>(elements.size());
    row_lb[static_cast<std::size_t>(r)] = std::isinf(row.lb) ? -COIN_DBL_MAX : row.lb;
    row_ub[static_cast<std::size_t>(r)] = std::isinf(row.ub) ? COIN_DBL_MAX : row.ub;
  }
  std::vector<double> col_lb(static_cast<std::size_t>(columns)), col_ub(static_cast<std::size_t>(columns));
  std::vector<double> cost(static_cast<std::size_t>(columns), 0.0);
  for (int j = 0; j < columns; ++j) {
    const VarData& var = *model.columns[static_cast<std::size_t>(j)];
    col_lb[static_cast<std::size_t>(j)] = std::isinf(var.lb) ? -COIN_DBL_MAX : var.lb;
    col_ub[static_cast<std::size_t>(j)] = std::isinf(var.ub) ? COIN_DBL_MAX : var.ub;
  }
  if (model.objective) {
    for (const Term& term : model.objective->linear.terms) {
      cost[static_cast<std::size_t>(model.column_of(*term.var))] += term.coef;
    }
  }
  CoinPackedMatrix matrix(false, columns, rows, static_cast<CoinBigIndex>(elements.size()), elements.data(),
                          model.term_columns.data(), starts.data(), nullptr);
  solver.loadProblem(matrix, col_lb.data(), col_ub.data(), cost.data(), row_lb.data(), row_ub.data());
  solver.setObjSense(model.objective && model.objective->maximize ? -1.0 : 1.0);
  for (int j = 0; j < columns; ++j) {
    if (model.columns[static_cast<std::size_t>(j)]->integer) solver.setInteger(j);
  }
}

double objective_value(const ModelData& model, const std::vector<double>& values) {
  if (!model.objective) return 0.0;
  double sum = model.objective->linear.constant;
  for (const Term& term : model.objective->linear.terms) {
    sum += term.coef * values[static_cast<std::size_t>(model.column_of(*term.var))];
  }
  return sum;
}

// Without columns there is nothing for CBC to do: every row is a constant.
void solve_empty(SolverData& data) {
  bool feasible = true;
  for (const auto& row : data.model->rows) feasible = feasible && row->lb <= 0.0 && 0.0 <= row->ub;
  data.has_solution = feasible;
  data.status = feasible ? IloAlgorithm::Optimal : IloAlgorithm::Infeasible;
  data.objective_value = feasible ? objective_value(*data.model, data.values) : 0.0;
}

bool has_integers(const ModelData& model) {
  for (const auto& var : model.columns) {
    if (var->integer) return true;
  }
  return false;
}

// CbcModel's status (0 finished, 1 stopped on a limit, 2 abandoned, 5 user
// event) and secondary status (0 solution, 1 relaxation infeasible, 2 gap
// reached, 7 relaxation unbounded, others limits) in this layer's terms.
IloAlgorithm::Status status_of(const CbcModel& cbc, bool solution, bool integers) {
  const int status = cbc.status();
  const int secondary = cbc.secondaryStatus();
  if (solution) return status == 0 ? IloAlgorithm::Optimal : IloAlgorithm::Feasible;
  if (secondary == 7 || cbc.isContinuousUnbounded()) {
    // An unbounded relaxation of an integer model proves no feasible point.
    return integers ? IloAlgorithm::InfeasibleOrUnbounded : IloAlgorithm::Unbounded;
  }
  if (secondary == 1 || cbc.isProvenInfeasible()) return IloAlgorithm::Infeasible;
  if (status == 2) return IloAlgorithm::Error;
  return IloAlgorithm::Unknown;
}

void solve_with_cbc(SolverData& data) {
  // From the loading of the model to the end of CBC's objects, a failed
  // allocation ends the run rather than unwind through CBC.
  const process::out_of_memory_ends_process out_of_memory;
  const ModelData& model = *data.model;
  const auto columns = model.columns.size();

  // CbcModel works on its own copy of the solver: the one loaded here is
  // released as soon as that copy exists, so the solve never holds both.
  auto solver = std::make_unique<OsiClpSolverInterface>();
  load(model, *solver);
  RootTrace root;
  Progress progress;
  prepare_solver(data.parameters, *solver);
  RootIterations root_iterations(&root, &progress);
  solver->getModelPtr()->passInEventHandler(&root_iterations);

  BranchingPlan plan;
  if (!data.priorities.empty()) {
    std::vector<double> given(columns, 0.0);
    std::vector<bool> has(columns, false);
    for (const auto& [var, priority] : data.priorities) {
      const int column = model.column_of(*var);
      if (column < 0) continue;
      given[static_cast<std::size_t>(column)] = priority;
      has[static_cast<std::size_t>(column)] = true;
    }
    plan.rank = cbc_priorities(given, has);
    bool any = false;
    for (std::size_t j = 0; j < columns; ++j) {
      if (has[j]) plan.last = std::max(plan.last, plan.rank[j] + 1);
      any = any || has[j];
    }
    if (!any) plan.rank.clear();
  }
  data.branch_priorities.assign(columns, -1);
  plan.seen = &data.branch_priorities;

  CbcModel cbc(*solver);
  solver.reset();
  ProgressEvents events(&progress, model.objective && model.objective->maximize);
  cbc.passInEventHandler(&events);
  {
    const process::solver_log log;
    std::vector<std::string> arguments = cbc_arguments(data.parameters);
    // Standard output still the program's: neither CBC nor the root line may log.
    if (!log.on()) arguments.insert(arguments.begin(), {"-log", "0", "-slog", "0"});
    plan.root = log.on() ? &root : nullptr;
    std::vector<const char*> argv{"shortest"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    CbcSolverUsefulData settings;
    CbcMain0(cbc, settings);
    running_plan = &plan;
    plan.start = std::chrono::steady_clock::now();
    try {
      CbcMain1(static_cast<int>(argv.size()), argv.data(), cbc, on_stage, settings);
    } catch (...) {
      running_plan = nullptr;
      throw;
    }
    running_plan = nullptr;
  }

  const double* best = cbc.bestSolution();
  const bool integers = has_integers(model);
  if (best == nullptr && !integers && cbc.solver()->isProvenOptimal()) best = cbc.solver()->getColSolution();
  data.has_solution = best != nullptr;
  data.status = status_of(cbc, data.has_solution, integers);
  if (data.has_solution) {
    data.values.assign(best, best + columns);
    data.objective_value = objective_value(model, data.values);
  }
}

}  // namespace
}  // namespace mip

IloCplex::IloCplex(IloModel model) : impl_(std::make_shared<mip::SolverData>()) {
  impl_->model = model.impl();
}

void IloCplex::setParam(IntParam param, int value) {
  switch (param) {
    case RootAlg: impl_->parameters.root_alg = value; break;
    case VarSel: impl_->parameters.var_sel = value; break;
    case DiveType: impl_->parameters.dive_type = value; break;
  }
}

void IloCplex::setParam(NumParam param, double value) {
  switch (param) {
    case WorkMem: impl_->parameters.work_mem = value; break;
    case EpGap:
      impl_->parameters.gap_set = true;
      impl_->parameters.ep_gap = value;
      break;
  }
}

void IloCplex::setPriority(const IloNumVar& var, double priority) { impl_->priorities[var.impl()] = priority; }

void IloCplex::exportModel(const char* path) const {
  impl_->model->catch_up();
  mip::write_lp(*impl_->model, path);
}

bool IloCplex::solve() {
  mip::SolverData& data = *impl_;
  data.model->catch_up();
  data.status = IloAlgorithm::Unknown;
  data.has_solution = false;
  data.values.assign(data.model->columns.size(), 0.0);
  data.branch_priorities.clear();
  if (data.model->columns.empty()) {
    mip::solve_empty(data);
  } else {
    mip::solve_with_cbc(data);
  }
  return data.has_solution;
}

IloAlgorithm::Status IloCplex::getStatus() const { return impl_->status; }

double IloCplex::getObjValue() const {
  if (!impl_->has_solution) throw mip::solver_error("no solution to read the objective value from");
  return impl_->objective_value;
}

double IloCplex::getValue(const IloNumVar& var) const {
  if (!impl_->has_solution) throw mip::solver_error("no solution to read a value from");
  const int column = impl_->model->column_of(*var.impl());
  if (column < 0 || static_cast<std::size_t>(column) >= impl_->values.size()) {
    throw mip::solver_error("variable is not in the solved model");
  }
  return impl_->values[static_cast<std::size_t>(column)];
}
