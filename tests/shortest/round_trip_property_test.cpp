// Properties of whole runs on generated networks of 60 to 200 proteins,
// several seeds:
// - the exported shortest.lp, read back by the cbc program, has the optimum
//   that the run printed;
// - solution_graph.txt is initial_graph.txt less, for some test
//   interactions, exactly one of their two arcs: every removed arc is a blue
//   test arc whose reverse stays, and the other arcs keep their order;
// - those directions belong to an optimal solution: with every test arc
//   pinned to what the graph shows (the remaining arc of a decided pair
//   chosen, its removed arc not; neither arc of an undecided pair chosen),
//   cbc still finds the printed optimum.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "support/run_program.hpp"
#include "support/solver_programs.hpp"

namespace fs = std::filesystem;
using namespace test_support;

namespace {

struct dot_graph {
  std::vector<std::string> nodes;  // node lines, in order
  std::map<int, std::string> names;
  std::vector<std::string> arcs;   // arc lines, in order
};

// Node lines read "N[label=NAME];" or "N[label="NAME"];".
dot_graph read_dot(const std::string& text) {
  dot_graph graph;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find("->") != std::string::npos) {
      graph.arcs.push_back(line);
      continue;
    }
    const auto open = line.find("[label=");
    if (open == std::string::npos || open == 0 || line.size() < open + 9 ||
        line.compare(line.size() - 2, 2, "];") != 0)
      continue;
    std::string name = line.substr(open + 7, line.size() - 2 - (open + 7));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
      name = name.substr(1, name.size() - 2);
    graph.nodes.push_back(line);
    graph.names[std::stoi(line.substr(0, open))] = name;
  }
  return graph;
}

struct arc {
  int tail, head;
  bool blue;
};

// Arc lines read "T->H ;" or "T->H [color=blue];".
arc parse_arc(const std::string& line) {
  const auto arrow = line.find("->");
  const auto blank = line.find(' ');
  const std::string attributes =
      blank == std::string::npos ? std::string() : line.substr(blank + 1);
  if (arrow == std::string::npos || blank == std::string::npos ||
      (attributes != ";" && attributes != "[color=blue];"))
    throw std::runtime_error("not an arc line: " + line);
  return {std::stoi(line.substr(0, arrow)), std::stoi(line.substr(arrow + 2, blank - arrow - 2)),
          attributes != ";"};
}

std::string reverse_line(const arc& a) {
  return std::to_string(a.head) + "->" + std::to_string(a.tail) + " [color=blue];";
}

// The LP text with rows fixing the given orientation variables.
std::string pinned(const std::string& lp, const std::map<std::string, int>& values) {
  std::string rows;
  int n = 0;
  for (const auto& [name, value] : values)
    rows += " pin" + std::to_string(++n) + ": " + name + " = " + std::to_string(value) + "\n";
  const std::string heading = "Subject To\n";
  std::string text = lp;
  const auto at = text.find(heading);
  if (at == std::string::npos) throw std::runtime_error("no rows section");
  return text.insert(at + heading.size(), rows);
}

struct instance {
  int seed, proteins, undirected, directed, test, sources, targets;
};

void PrintTo(const instance& p, std::ostream* os) {
  *os << "seed " << p.seed << ", " << p.proteins << " proteins";
}

class RoundTrip : public ::testing::TestWithParam<instance> {};

TEST_P(RoundTrip, ExportedModelAndAppliedDirectionsAgreeWithTheOptimum) {
  const instance& p = GetParam();
  temp_dir in, out, work;
  const fs::path generator = fs::path(TEST_DATA_DIR) / ".." / ".." / "bench" / "generate_instance.py";
  std::ostringstream command;
  command << "python3 '" << generator.string() << "' --size S --seed " << p.seed << " --proteins "
          << p.proteins << " --undirected " << p.undirected << " --directed " << p.directed
          << " --test " << p.test << " --sources " << p.sources << " --targets " << p.targets
          << " '" << in.path().string() << "' >/dev/null";
  ASSERT_EQ(run_program("/bin/sh", {"-c", command.str()}).status, 0) << command.str();

  const run_result run = run_program(SHORTEST_BINARY, {in.arg(), out.arg()});
  ASSERT_EQ(run.status, 0) << run.out;
  const std::optional<double> optimum = printed_optimum(run.out);
  ASSERT_TRUE(optimum.has_value()) << run.out;
  EXPECT_GT(*optimum, 0);

  const std::string lp = read_file(out.path() / "shortest.lp");
  const std::optional<double> read_back = cbc_optimum(out.path() / "shortest.lp", work.path());
  ASSERT_TRUE(read_back.has_value()) << "cbc could not solve the exported model";
  EXPECT_NEAR(*read_back, *optimum, 1e-6);

  const dot_graph initial = read_dot(read_file(out.path() / "initial_graph.txt"));
  const dot_graph solution = read_dot(read_file(out.path() / "solution_graph.txt"));
  EXPECT_EQ(solution.nodes, initial.nodes);

  // The solution's arcs are the initial ones in order, some left out.
  std::vector<arc> removed;
  std::size_t kept = 0;
  for (const std::string& line : initial.arcs) {
    if (kept < solution.arcs.size() && solution.arcs[kept] == line) {
      ++kept;
    } else {
      removed.push_back(parse_arc(line));
    }
  }
  ASSERT_EQ(kept, solution.arcs.size()) << "solution_graph.txt holds an arc not in initial_graph.txt";
  const std::set<std::string> remaining(solution.arcs.begin(), solution.arcs.end());
  for (const arc& a : removed) {
    EXPECT_TRUE(a.blue) << "a non-test arc was removed: " << a.tail << "->" << a.head;
    EXPECT_TRUE(remaining.count(reverse_line(a))) << "both arcs of a test pair were removed";
  }
  EXPECT_FALSE(removed.empty()) << "no test interaction got a direction: a weak instance";

  // Pin every test arc's variable to what the solution graph says.
  std::set<std::pair<int, int>> removed_arcs;
  for (const arc& a : removed) removed_arcs.insert({a.tail, a.head});
  std::map<std::string, int> pins;
  for (const std::string& line : initial.arcs) {
    const arc a = parse_arc(line);
    if (!a.blue) continue;
    const bool this_removed = removed_arcs.count({a.tail, a.head}) > 0;
    const bool reverse_removed = removed_arcs.count({a.head, a.tail}) > 0;
    pins["o_" + initial.names.at(a.tail) + "_" + initial.names.at(a.head)] = reverse_removed && !this_removed;
  }
  const fs::path pinned_lp = work.path() / "pinned.lp";
  write_file(pinned_lp, pinned(lp, pins));
  const std::optional<double> pinned_optimum = cbc_optimum(pinned_lp, work.path());
  ASSERT_TRUE(pinned_optimum.has_value()) << "the applied directions admit no solution";
  EXPECT_NEAR(*pinned_optimum, *optimum, 1e-6) << "the applied directions are not optimal";
}

INSTANTIATE_TEST_SUITE_P(Seeds, RoundTrip,
                         ::testing::Values(instance{1, 60, 150, 20, 12, 6, 5},
                                           instance{2, 100, 250, 30, 20, 8, 6},
                                           instance{3, 150, 400, 40, 25, 10, 6},
                                           instance{4, 200, 500, 50, 30, 12, 8},
                                           instance{5, 200, 600, 20, 40, 14, 8},
                                           // CBC returns 0.99999999999999967 for the
                                           // variable of a chosen test arc that decides
                                           // the optimum.
                                           instance{1229, 23, 61, 11, 31, 15, 6}),
                         [](const ::testing::TestParamInfo<instance>& param_info) {
                           return "seed" + std::to_string(param_info.param.seed);
                         });

}  // namespace
