// LP text: the exact form of a small model, the name rules, failed exports.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "models.hpp"
#include "support/run_program.hpp"
#include "solver/lp_writer.hpp"
#include "solver/modelling.hpp"

namespace {

// Test programs run in parallel: each export goes to a directory of its own.
std::string exported(const IloCplex& cplex) {
  test_support::temp_dir dir;
  const std::string path = (dir.path() / "exported.lp").string();
  // Writes the model to the fresh directory and returns the file's whole text, so each test
  // compares exact bytes.
  cplex.exportModel(path.c_str());
  return test_support::read_file(path);
}

// Repeated names get "~2" suffixes (keep~2, s_A_C~2). Unnamed rows are written as c plus their row
// number (c3 to c8), and unnamed columns as x plus their column number: f1 and f2 are the sixth
// and seventh columns, hence x6 and x7. Binaries need no Bounds line, while the 0..1 floats show
// only "<= 1".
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

// Each bound shape has its own form: free for both infinite, ">=" for a finite lower bound alone,
// "=" for equal bounds, and "a <= v <= b" for both finite.
TEST(LpText, BoundsCoefficientsAndAnObjectiveWithoutTerms) {
  IloEnv env;
  IloModel model(env);
  IloCplex cplex(model);
  // A Bool with upper bound 5 is not binary, so it is written under Generals with "g <= 5".
  IloNumVar g(env, 0.0, 5.0, IloNumVar::Bool, "g");
  IloNumVar free_var(env, -mip::infinity, mip::infinity, IloNumVar::Float, "free_var");
  IloNumVar y(env, -2.0, mip::infinity, IloNumVar::Float, "y");
  IloNumVar z(env, 1.5, 1.5, IloNumVar::Float, "z");
  IloNumVar w(env, -1.0, 3.0, IloNumVar::Float, "w");
  // Variables on the right move left with the opposite sign, so "<= 1 * w" becomes "- w <= 0".
  IloExpr left = 2.5 * g;
  left += free_var;
  left += IloExpr(y) + z;
  model.add(left <= 1 * w);
  // A constant on the left moves right as its negation: 3 <= y becomes "- y <= -3".
  model.add(IloExpr(env, 3.0) <= y);
  // An objective with no terms is written as "0" times the first column.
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
  // These are 500 distinct variables sharing one name, so the names gain suffixes. The row would
  // run far past 255 characters on one line; every exported line must stay within 255.
  for (int i = 0; i < 500; ++i) sum += IloNumVar(env, 0.0, 1.0, IloNumVar::Bool, "a_rather_long_variable_name");
  model.add(sum <= 1);
  std::istringstream lines(exported(cplex));
  std::string line;
  while (std::getline(lines, line)) EXPECT_LE(line.size(), 255u) << line;
}

// Larger than the 1 MiB blocks the writer writes at a time.
TEST(LpText, LargeModelWrittenWhole) {
  IloEnv env;
  IloModel model(env);
  IloCplex cplex(model);
  std::string rows, binaries;
  // Each unnamed binary sits alone in its own row, so the i-th row is "ci" and its column "xi".
  // About 21 bytes per row over 60000 rows puts the text above 1 MiB.
  for (int i = 1; i <= 60000; ++i) {
    model.add(IloNumVar(env, 0.0, 1.0, IloNumVar::Bool) <= 1);
    const std::string n = std::to_string(i);
    rows += " c" + n + ": x" + n + " <= 1\n";
    binaries += " x" + n + "\n";
  }
  const std::string text = exported(cplex);
  ASSERT_GT(text.size(), std::size_t{1} << 20);
  // Compared with EXPECT_TRUE so that a failure prints a single line, not both texts of over a
  // megabyte.
  EXPECT_TRUE(text == "Minimize\n obj: 0 x1\nSubject To\n" + rows + "Bounds\nBinaries\n" + binaries + "End\n");
}

TEST(LpNames, CleanedNames) {
  struct Case {
    std::string raw;
    std::string written;
  };
  // Separators, operators, punctuation, NUL and every non-ASCII byte become '_', one per byte.
  // Names a reader could take for a number, an exponent, infinity, NaN or a section keyword get a
  // leading '_'. The empty name becomes "_", and results are cut to 100 bytes, prefix included.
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

  // An empty entry means the writer generates the x or c name. The objective is named first, then
  // the columns, then the rows.
  const mip::LpNames names = mip::lp_names(model.data());
  EXPECT_EQ(names.objective, "obj");
  const std::vector<std::string> columns(names.columns.begin(), names.columns.end());
  const std::vector<std::string> rows(names.rows.begin(), names.rows.end());
  const std::string empty;  // generated name
  // Column "x3" clashes with the name generated for the unnamed column before it, so it takes
  // "x3~2". Column "obj" clashes with the objective, and column "keep" keeps its name, which
  // pushes the row to "keep~2". The second long name keeps its suffix inside 100 bytes by dropping
  // two 'n's.
  EXPECT_EQ(columns, (std::vector<std::string>{"s_A_C", "s_A_C~2", empty, "x3~2", "x9", "a_b", "a_b~2",
                                                     "obj~2", "c1", empty, "keep",
                                                     std::string(100, 'n'), std::string(98, 'n') + "~2"}));
  // "x3~2" is cleaned to "x3_2"; "c1" stays for the column since row 1 is named.
  EXPECT_EQ(rows, (std::vector<std::string>{"keep~2", empty, "c2~2", "keep~3", "x3_2"}));
}

// Runs `work` with regular files limited to `bytes`: a write beyond fails
// with EFBIG rather than raising SIGXFSZ.
template <class Work>
void with_file_size_limit(rlim_t bytes, Work work) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // The previous handler is kept so it can be put back at the end.
  const auto handler = std::signal(SIGXFSZ, SIG_IGN);
  // The hard maximum is kept, so the saved soft limit can be restored.
  const rlimit limited{bytes, saved.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  work();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, handler);
}

std::vector<std::string> entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  // Sorted because directory_iterator gives no order; the snapshots compare as lists.
  std::sort(names.begin(), names.end());
  return names;
}

// A failed export names the path and the reason, leaves whatever was at the
// path as it was, and leaves no temporary file behind.
TEST(LpExport, FailureLeavesThePathAsItWas) {
  struct Case {
    std::string name;
    std::string file;  // under the test's directory
    std::function<void(const std::filesystem::path&)> before;
    std::string message;  // {} stands for the path
    bool size_limit = false;
  };
  const Case cases[] = {
      {"missing directory", "missing/model.lp", [](const std::filesystem::path&) {},
       "cannot open LP file '{}' for writing: No such file or directory"},
      {"directory at the path", "model.lp",
       [](const std::filesystem::path& path) { std::filesystem::create_directory(path); },
       "cannot write LP file '{}': Is a directory"},
      {"file too large", "model.lp", [](const std::filesystem::path& path) { test_support::write_file(path, "old\n"); },
       "cannot write LP file '{}': File too large", true},
  };
  // The third case relies on this model's text exceeding 1000 bytes.
  solver_test::RandomModel m(3, 12, 20, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::temp_dir dir;
    const std::filesystem::path path = dir.path() / c.file;
    c.before(path);
    // The same entries before and after the export show that no temporary file was left beside the
    // path.
    const std::vector<std::string> before = entries(dir.path());
    // symlink_status looks at the path itself, giving not_found, directory or regular for the
    // three cases.
    const auto type = std::filesystem::symlink_status(path).type();
    std::string message;
    auto export_model = [&] {
      try {
        // If nothing is thrown, message stays empty and the comparison below fails.
        m.cplex.exportModel(path.c_str());
      } catch (const mip::solver_error& error) {
        message = error.what();
      }
    };
    if (c.size_limit) {
      with_file_size_limit(1000, export_model);
    } else {
      export_model();
    }
    std::string expected = c.message;
    // Puts the actual path where the message holds "{}".
    expected.replace(expected.find("{}"), 2, path.string());
    EXPECT_EQ(message, expected);
    EXPECT_EQ(entries(dir.path()), before);
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), type);
    // Only the size-limit case has a regular file here. Its old content must survive the failed
    // export, so the file was not truncated in place.
    if (std::filesystem::is_regular_file(path)) {
      EXPECT_EQ(test_support::read_file(path), "old\n");
    }
  }
}

}  // namespace
