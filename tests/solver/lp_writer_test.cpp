// LP text: the exact form of a small model, the name rules, write errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "models.hpp"
#include "support/run_program.hpp"
#include "solver/lp_writer.hpp"
#include "solver/modelling.hpp"

namespace {

// Test programs run in parallel: each export goes to a directory of its own.
std::string exported(const IloCplex& cplex) {
  test_support::temp_dir dir;
  const std::string path = (dir.path() / "exported.lp").string();
  cplex.exportModel(path.c_str());
  return test_support::read_file(path);
}

TEST(LpText, OrientationModelByteForByte) {
  solver_test::OrientationModel m;
  EXPECT_EQ(exported(m.cplex),
            "Maximize\n"
            " obj: s_A_C + s_A_C~2\n"
            "Subject To\n"
            " keep: o_A_B + o_B_A <= 1\n"
            " keep~2: o_B_C + o_C_B <= 1\n"
            " c3: o_P_Q <= 1\n"
            " c4: x6 - o_A_B <= 0\n"
            " c5: x7 - o_B_C <= 0\n"
            " c6: x7 - x6 <= 0\n"
            " c7: s_A_C - x7 <= 0\n"
            " c8: s_A_C~2 - x7 <= 0\n"
            "Bounds\n"
            " x6 <= 1\n"
            " x7 <= 1\n"
            " s_A_C <= 1\n"
            " s_A_C~2 <= 1\n"
            "Binaries\n"
            " o_A_B\n"
            " o_B_A\n"
            " o_B_C\n"
            " o_C_B\n"
            " o_P_Q\n"
            "End\n");
}

TEST(LpText, BoundsCoefficientsAndAnObjectiveWithoutTerms) {
  IloEnv env;
  IloModel model(env);
  IloCplex cplex(model);
  IloNumVar g(env, 0.0, 5.0, IloNumVar::Bool, "g");
  IloNumVar free_var(env, -mip::infinity, mip::infinity, IloNumVar::Float, "free_var");
  IloNumVar y(env, -2.0, mip::infinity, IloNumVar::Float, "y");
  IloNumVar z(env, 1.5, 1.5, IloNumVar::Float, "z");
  IloNumVar w(env, -1.0, 3.0, IloNumVar::Float, "w");
  IloExpr left = 2.5 * g;
  left += free_var;
  left += IloExpr(y) + z;
  model.add(left <= 1 * w);
  model.add(IloExpr(env, 3.0) <= y);
  model.add(IloObjective(env, 0.0, IloObjective::Minimize));
  EXPECT_EQ(exported(cplex),
            "Minimize\n"
            " obj: 0 g\n"
            "Subject To\n"
            " c1: 2.5 g + free_var + y + z - w <= 0\n"
            " c2: - y <= -3\n"
            "Bounds\n"
            " g <= 5\n"
            " free_var free\n"
            " y >= -2\n"
            " z = 1.5\n"
            " -1 <= w <= 3\n"
            "Generals\n"
            " g\n"
            "End\n");
}

TEST(LpText, LongRowsAreWrapped) {
  IloEnv env;
  IloModel model(env);
  IloCplex cplex(model);
  IloExpr sum(env, 0.0);
  for (int i = 0; i < 500; ++i) sum += IloNumVar(env, 0.0, 1.0, IloNumVar::Bool, "a_rather_long_variable_name");
  model.add(sum <= 1);
  std::istringstream lines(exported(cplex));
  std::string line;
  while (std::getline(lines, line)) EXPECT_LE(line.size(), 255u) << line;
}

TEST(LpNames, CleanedNames) {
  struct Case {
    std::string raw;
    std::string written;
  };
  const Case cases[] = {
      {"o_A_B", "o_A_B"},
      {"a b\tc\nd\re", "a_b_c_d_e"},
      {"x+y-z*w/v", "x_y_z_w_v"},
      {"a:b<c>d=e", "a_b_c_d_e"},
      {"[q]^2", "_q__2"},
      {"p!\"#$%&'(),;?@`{}|~", "p__________________"},
      {std::string("a\0b", 3), "a_b"},
      {"\x01\x7f\xc3\xa9", "____"},
      {"1abc", "_1abc"},
      {"42", "_42"},
      {".5", "_.5"},
      {"HLA.A", "HLA.A"},
      {"e", "_e"},
      {"E12", "_E12"},
      {"e.5", "_e.5"},
      {"ee", "_ee"},
      {"E+5", "E_5"},
      {"eno", "eno"},
      {"inf", "_inf"},
      {"Infinity", "_Infinity"},
      {"nan", "_nan"},
      {"NaNa", "_NaNa"},
      {"end", "_end"},
      {"ST", "_ST"},
      {"free", "_free"},
      {"Bounds", "_Bounds"},
      {"binary", "_binary"},
      {"", "_"},
      {std::string(300, 'a'), std::string(100, 'a')},
      {"1" + std::string(300, 'a'), "_1" + std::string(98, 'a')},
  };
  for (const Case& c : cases) EXPECT_EQ(mip::lp_name(c.raw), c.written) << '"' << c.raw << '"';
}

TEST(LpNames, RepeatedAndCollidingNamesGetSuffixes) {
  IloEnv env;
  IloModel model(env);
  IloObjective objective(env, 0.0, IloObjective::Maximize);  // unnamed: "obj"
  const std::string long_a = std::string(100, 'n') + "a";  // both cut to the same 100 bytes
  const std::string long_b = std::string(100, 'n') + "b";
  const char* column_names[] = {"s_A_C", "s_A_C", nullptr, "x3",    "x9",  "a b",
                                "a_b",   "obj",   "c1",    nullptr, "keep", long_a.c_str(),
                                long_b.c_str()};
  IloExpr sum(env, 0.0);
  for (const char* name : column_names) sum += IloNumVar(env, 0.0, 1.0, IloNumVar::Bool, name);
  model.add(sum <= 1).setName("keep");
  model.add(sum <= 2);
  model.add(sum <= 3).setName("c2");  // row 2 is unnamed: taken
  model.add(sum <= 4).setName("keep");
  model.add(sum <= 5).setName("x3~2");
  model.add(objective);

  const mip::LpNames names = mip::lp_names(model.data());
  EXPECT_EQ(names.objective, "obj");
  const std::vector<std::string> columns(names.columns.begin(), names.columns.end());
  const std::vector<std::string> rows(names.rows.begin(), names.rows.end());
  const std::string empty;  // generated name
  EXPECT_EQ(columns, (std::vector<std::string>{"s_A_C", "s_A_C~2", empty, "x3~2", "x9", "a_b", "a_b~2",
                                                     "obj~2", "c1", empty, "keep",
                                                     std::string(100, 'n'), std::string(98, 'n') + "~2"}));
  // "x3~2" is cleaned to "x3_2"; "c1" stays for the column since row 1 is named.
  EXPECT_EQ(rows, (std::vector<std::string>{"keep~2", empty, "c2~2", "keep~3", "x3_2"}));
}

TEST(LpExport, UnwritableFileThrowsWithItsPath) {
  solver_test::OrientationModel m;
  for (const std::string path : {"/nonexistent-directory/model.lp", "/dev/full"}) {
    try {
      m.cplex.exportModel(path.c_str());
      ADD_FAILURE() << "no error for " << path;
    } catch (const mip::solver_error& error) {
      EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
  }
}

}  // namespace
