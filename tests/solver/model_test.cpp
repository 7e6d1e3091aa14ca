// Handles, ids, names and the order in which rows and columns enter a model.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "models.hpp"
#include "solver/modelling.hpp"
#include "support/run_program.hpp"

namespace {

std::vector<std::string> column_names(const IloModel& model) {
  std::vector<std::string> names;
  for (const auto& var : model.data().columns) names.push_back(var->named ? var->name : "-");
  return names;
}

// A handle is one shared pointer; an environment holds nothing.
static_assert(sizeof(IloNumVar) == sizeof(std::shared_ptr<mip::VarData>));
static_assert(sizeof(IloConstraint) == sizeof(std::shared_ptr<mip::RowData>));
static_assert(sizeof(IloObjective) == sizeof(std::shared_ptr<mip::ObjectiveData>));
static_assert(std::is_empty_v<IloEnv>);

TEST(Handles, CopiesShareTheObject) {
  IloEnv env;
  IloNumVar a(env, 0.0, 1.0, IloNumVar::Float);
  IloNumVar copy = a;
  copy.setName("renamed");
  EXPECT_STREQ(a.getName(), "renamed");
  EXPECT_EQ(a.getId(), copy.getId());
  EXPECT_EQ(a.impl(), copy.impl());

  IloNumVarArray array(env, 0);
  IloNumVarArray array_copy = array;
  array_copy.add(a);
  ASSERT_EQ(array.getSize(), 1);
  EXPECT_EQ(array[0].impl(), a.impl());

  IloModel model(env);
  IloModel model_copy = model;
  IloConstraint row = model_copy.add(a <= 1);
  IloConstraint row_copy = row;
  row_copy.setName("keep");
  EXPECT_STREQ(row.getName(), "keep");
  ASSERT_EQ(model.data().rows.size(), 1u);
  EXPECT_EQ(model.data().rows[0], row.impl());
}

TEST(Handles, IdsIncreaseInCreationOrderAndNamesAreCopied) {
  IloEnv env;
  std::string name = "o_A_B";
  IloObjective objective(env, 0.0, IloObjective::Maximize);
  IloNumVar a(env, 0.0, 1.0, IloNumVar::Bool, name.c_str());
  name[0] = 'X';
  IloNumVar b(objective(1.0), 0.0, 1.0, IloNumVar::Float);
  IloConstraint row = a + b <= 1;
  IloNumVar c(env, 0.0, 1.0, IloNumVar::Float);
  EXPECT_LT(objective.getId(), a.getId());
  EXPECT_LT(a.getId(), b.getId());
  EXPECT_LT(b.getId(), row.getId());
  EXPECT_LT(row.getId(), c.getId());
  EXPECT_STREQ(a.getName(), "o_A_B");
  EXPECT_EQ(b.getName(), nullptr);
  EXPECT_EQ(row.getName(), nullptr);
  EXPECT_TRUE(IloNumVar().isEmpty());
  EXPECT_THROW(IloNumVar().getId(), mip::solver_error);
}

TEST(Model, VariablesEnterWithTheirFirstRowAndTheObjective) {
  IloEnv env;
  IloObjective objective(env, 0.0, IloObjective::Maximize);
  IloModel model(env);
  IloNumVar a(env, 0.0, 1.0, IloNumVar::Bool, "a");
  IloNumVar b(env, 0.0, 1.0, IloNumVar::Bool, "b");
  IloNumVar unused(env, 0.0, 1.0, IloNumVar::Bool, "unused");
  IloNumVar p(objective(1.0), 0.0, 1.0, IloNumVar::Float, "p");
  IloNumVar q(objective(1.0), 0.0, 1.0, IloNumVar::Float, "q");
  IloNumVar c(env, 0.0, 1.0, IloNumVar::Float, "c");
  model.add(c <= 1 * b);       // c, b
  model.add(q <= IloExpr(c));  // q
  model.add(b + a <= 1);       // a
  model.add(c <= 1 * b);       // nothing new
  EXPECT_EQ(column_names(model), (std::vector<std::string>{"c", "b", "q", "a"}));
  model.add(objective);  // p, the objective's only variable not yet in
  EXPECT_EQ(column_names(model), (std::vector<std::string>{"c", "b", "q", "a", "p"}));
  IloNumVar late(objective(1.0), 0.0, 1.0, IloNumVar::Float, "late");  // made after: enters at once
  EXPECT_EQ(column_names(model), (std::vector<std::string>{"c", "b", "q", "a", "p", "late"}));
  EXPECT_EQ(model.data().rows.size(), 4u);
}

// A model alone knows its columns: a variable used in an earlier model, gone
// or still alive (a new model may get a destroyed one's address), enters a
// later model at the later model's own position, is written with its type
// and solves there.
TEST(Model, VariablesOfAnEarlierModelEnterTheNextOne) {
  for (const bool earlier_alive : {false, true}) {
    IloEnv env;
    IloNumVar x(env, 0.0, 1.0, IloNumVar::Bool, "x");
    IloNumVar y(env, 0.0, 1.0, IloNumVar::Bool, "y");
    auto earlier = std::make_unique<IloModel>(env);
    earlier->add(x + y <= 1);
    if (!earlier_alive) earlier.reset();

    IloObjective objective(env, 0.0, IloObjective::Maximize, "obj");
    IloNumVar z(objective(1.0), 0.0, 1.0, IloNumVar::Float, "z");
    IloModel model(env);
    IloCplex cplex(model);
    model.add(y + x <= 1);
    model.add(z <= 1 * x);
    model.add(objective);
    EXPECT_EQ(column_names(model), (std::vector<std::string>{"y", "x", "z"}));
    if (earlier_alive) {
      EXPECT_EQ(column_names(*earlier), (std::vector<std::string>{"x", "y"}));
    }

    test_support::temp_dir dir;
    const std::string path = (dir.path() / "model.lp").string();
    cplex.exportModel(path.c_str());
    EXPECT_EQ(test_support::read_file(path),
              "Maximize\n obj: z\nSubject To\n c1: y + x <= 1\n c2: z - x <= 0\n"
              "Bounds\n z <= 1\nBinaries\n y\n x\nEnd\n");
    ASSERT_TRUE(cplex.solve());
    EXPECT_EQ(cplex.getObjValue(), 1.0);
    EXPECT_EQ(cplex.getValue(x), 1.0);
    EXPECT_EQ(cplex.getValue(y), 0.0);
  }
}

TEST(Model, RowsMoveConstantsRightAndMergeRepeatedVariables) {
  IloEnv env;
  IloModel model(env);
  IloNumVar x(env, 0.0, 1.0, IloNumVar::Float, "x");
  IloNumVar y(env, 0.0, 1.0, IloNumVar::Float, "y");
  IloExpr sum(env, 2.0);
  sum += x;
  sum += y;
  sum += x;
  const auto row = (sum <= 5).impl();
  ASSERT_EQ(row->terms.size(), 2u);
  EXPECT_EQ(row->terms[0].var, x.impl());
  EXPECT_EQ(row->terms[0].coef, 2.0);
  EXPECT_EQ(row->terms[1].coef, 1.0);
  EXPECT_EQ(row->ub, 3.0);
  EXPECT_EQ(row->lb, -mip::infinity);

  // x <= x + y cancels x: only y is used, so only y enters the model.
  IloConstraint cancelled = model.add(x <= IloExpr(x) + y);
  ASSERT_EQ(cancelled.impl()->terms.size(), 1u);
  EXPECT_EQ(cancelled.impl()->terms[0].coef, -1.0);
  EXPECT_EQ(column_names(model), (std::vector<std::string>{"y"}));
}

TEST(Model, LongExpressionsStillMergeRepeatedVariables) {
  IloEnv env;
  std::vector<IloNumVar> vars;
  IloExpr sum(env, 0.0);
  for (int i = 0; i < 40; ++i) {
    vars.emplace_back(env, 0.0, 1.0, IloNumVar::Float);
    sum += vars.back();
  }
  for (const IloNumVar& var : vars) sum += var;
  ASSERT_EQ(sum.linear().terms.size(), 40u);
  for (const auto& term : sum.linear().terms) EXPECT_EQ(term.coef, 2.0);
}

TEST(Model, SolverSeesEverythingAddedAfterItWasMade) {
  solver_test::OrientationModel m;  // its solver object was made on the empty model
  EXPECT_EQ(m.model.data().rows.size(), 8u);
  EXPECT_EQ(column_names(m.model),
            (std::vector<std::string>{"o_A_B", "o_B_A", "o_B_C", "o_C_B", "o_P_Q", "-", "-", "s_A_C", "s_A_C"}));
  ASSERT_TRUE(m.cplex.solve());
  EXPECT_EQ(m.cplex.getObjValue(), 2.0);
  EXPECT_EQ(m.cplex.getValue(m.o_A_B), 1.0);
  EXPECT_EQ(m.cplex.getValue(m.o_B_C), 1.0);
}

// Issues `count` ids, as making and dropping that many objects would.
void issue_ids(long count) {
  IloEnv env;
  for (long i = 0; i < count; ++i) env.newId();
}

IloNumVar variable(const char* name = nullptr) { return IloNumVar(IloEnv(), 0.0, 1.0, IloNumVar::Float, name); }

// What a model holds to find its columns follows its own columns, not the
// largest id the process has issued, whether its variables are all new or
// some of them were made before millions of other ids.
TEST(ColumnIndex, SizeFollowsTheModelsOwnColumns) {
  IloNumVar old = variable();
  issue_ids(4'000'000);
  for (const bool with_old : {false, true}) {
    IloModel model{IloEnv()};
    IloNumVar x = variable();
    model.add(x + (with_old ? old : variable()) <= 1);
    EXPECT_LE(model.data().column_index.bytes(), 1024u) << "with an old variable: " << with_old;
  }
}

// Columns are found by id whatever the spacing of the ids: every variable
// finds its own column after the table has grown many times, and one not
// in the model finds none.
TEST(ColumnIndex, EveryColumnFoundWhateverTheSpacingOfIds) {
  for (const long gap : {0L, 1L, 6L, 1023L, 4095L}) {
    IloModel model{IloEnv()};
    std::vector<IloNumVar> vars;
    for (int i = 0; i < 2000; ++i) {
      vars.push_back(variable());
      issue_ids(gap);
      if (i % 2 == 1) model.add(vars[static_cast<std::size_t>(i)] + vars[static_cast<std::size_t>(i - 1)] <= 1);
    }
    IloNumVar outside = variable();
    issue_ids(100'000);
    vars.push_back(variable());  // far from the others: enters last
    model.add(vars.back() <= 1);
    const mip::ModelData& data = model.data();
    ASSERT_EQ(data.columns.size(), vars.size()) << "gap " << gap;
    for (std::size_t i = 0; i < vars.size(); ++i) {
      const int expected = static_cast<int>(i + 1 == vars.size() ? i : i % 2 == 1 ? i - 1 : i + 1);
      ASSERT_EQ(data.column_of(*vars[i].impl()), expected) << "gap " << gap << ", variable " << i;
    }
    EXPECT_EQ(data.column_of(*outside.impl()), -1) << "gap " << gap;
    EXPECT_LE(data.column_index.bytes(), 64 * vars.size()) << "gap " << gap;
  }
}

// A variable in two models has each model's own column; a model whose
// first variables are old and later ones new, or the other way round, finds
// all of them, and a row's terms get the right columns.
TEST(ColumnIndex, ColumnsOfOldAndNewVariablesInSeveralModels) {
  IloNumVar old_a = variable("old_a");
  IloNumVar old_b = variable("old_b");
  issue_ids(1'000'000);
  IloNumVar new_a = variable("new_a");
  IloNumVar new_b = variable("new_b");

  IloModel old_first{IloEnv()};
  old_first.add(old_a + old_b <= 1);
  old_first.add(new_a + old_b <= 1);
  old_first.add(new_b + new_a <= 1);
  IloModel new_first{IloEnv()};
  new_first.add(new_b + new_a <= 1);
  new_first.add(old_b + new_b <= 1);
  new_first.add(old_a <= 1);

  EXPECT_EQ(column_names(old_first), (std::vector<std::string>{"old_a", "old_b", "new_a", "new_b"}));
  EXPECT_EQ(column_names(new_first), (std::vector<std::string>{"new_b", "new_a", "old_b", "old_a"}));
  const std::vector<IloNumVar> all = {old_a, old_b, new_a, new_b};
  for (const IloModel& model : {old_first, new_first}) {
    const mip::ModelData& data = model.data();
    for (const IloNumVar& var : all) {
      const int column = data.column_of(*var.impl());
      ASSERT_GE(column, 0) << var.getName();
      EXPECT_EQ(data.columns[static_cast<std::size_t>(column)], var.impl()) << var.getName();
    }
    std::size_t k = 0;
    for (const auto& row : data.rows) {
      for (const mip::Term& term : row->terms) {
        EXPECT_EQ(data.term_columns[k++], data.column_of(*term.var)) << term.var->name;
      }
    }
  }
}

}  // namespace
