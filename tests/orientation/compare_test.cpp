// One run of prepare_ilp and compare on a small network built in-process:
// the shortest-path counters, which become the branching priorities handed
// to the solver, the printed result and the solved test directions.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "network_builder.hpp"
#include "orientation/compare.hpp"
#include "orientation/prepare_ilp.hpp"
#include "solver/cbc_solver.hpp"

namespace {

using namespace orientation_test;

enum { S1, S2, A, B, T, X, C, D, E, F };

// Two arcs per interaction except X->S1, which only leads away from X.
const std::vector<std::pair<int, int>> ARCS = {
    {S1, A}, {A, S1}, {A, T}, {T, A}, {S1, B}, {B, S1}, {B, T}, {T, B}, {S2, A}, {A, S2},
    {X, S1},
    {C, D}, {D, C},  // test interaction C D
    {E, F}, {F, E},  // test interaction E F
};

TEST(Compare, CountersBecomePrioritiesAndTestDirectionsAreApplied) {
  built_network net = build_network(
      10, ARCS, {{S2, T}, {S1, T}, {S1, T}, {S1, A}, {S1, S1}, {S1, X}, {C, D}, {F, E}});
  put(hidden_map, net.arc[11], 1);
  put(test_map, net.arc[11], 1);
  put(hidden_map, net.arc[12], 2);
  put(hidden_map, net.arc[13], 1);
  put(test_map, net.arc[13], 1);
  put(hidden_map, net.arc[14], 2);

  IloModel model(env);
  for (int forward : {11, 13}) {  // the "keep" rows of the two test interactions
    IloConstraint keep =
        get(vars_map, net.arc[forward]) + get(vars_map, net.arc[forward + 1]) <= 1;
    keep.setName("keep");
    model.add(keep);
  }
  IloCplex cplex(model);
  prepare_ilp(model, true, net.isoMap());

  // S1 reaches T twice over S1->A->T and S1->B->T and A once; S2 reaches T
  // over S2->A->T; S1 itself and X, which S1 does not reach, count nothing.
  const std::map<int, int> counted = {{0, 3}, {2, 3}, {4, 2}, {6, 2}, {8, 1}, {11, 1}, {14, 1}};
  for (std::size_t k = 0; k < net.arc.size(); ++k) {
    const auto it = counted.find(static_cast<int>(k));
    EXPECT_EQ(get(shortest_paths_counter_map, net.arc[k]), it == counted.end() ? 0 : it->second)
        << "arc " << k;
  }
  EXPECT_EQ(num_of_pairs, 6);

  std::vector<IloNumVar> vars;
  for (const edge_descriptor& e : net.arc) vars.push_back(get(vars_map, e));
  testing::internal::CaptureStdout();
  EXPECT_EQ(compare(cplex, model, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Solution status = Optimal\nSolution value  = 6\ncplex solver finished\n");

  // Exactly the arcs with a positive count have a priority, the count.
  const auto& priorities = cplex.data().priorities;
  EXPECT_EQ(priorities.size(), counted.size());
  for (const auto& arc_count : counted) {
    const auto it = priorities.find(vars[static_cast<std::size_t>(arc_count.first)].impl());
    ASSERT_NE(it, priorities.end()) << "arc " << arc_count.first;
    EXPECT_EQ(it->second, static_cast<double>(arc_count.second)) << "arc " << arc_count.first;
  }

  // C->D was chosen, so D->C is gone; F->E was chosen, so E->F is gone.
  std::vector<std::pair<int, int>> remaining;
  edge_iterator e, e_end;
  for (boost::tie(e, e_end) = edges(bi_graph); e != e_end; ++e) {
    remaining.emplace_back(get(vertex_myindex_map, source(*e, bi_graph)),
                           get(vertex_myindex_map, target(*e, bi_graph)));
    EXPECT_NE(get(test_map, *e), 3);
  }
  std::vector<std::pair<int, int>> kept(ARCS.begin(), ARCS.begin() + 12);
  kept.emplace_back(F, E);
  EXPECT_EQ(remaining, kept);
}

// A solved value counts as its nearest integer: the solver returns binary
// values only within its integrality tolerance.
TEST(Compare, SolvedValueCountsAsItsNearestInteger) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double value;
    int expected;
  } cases[] = {
      {1.0, 1}, {0.99999999999999989, 1}, {0.9999, 1}, {1.3, 1}, {0.5, 1}, {1.49, 1},
      {0.0, 0}, {-0.0, 0}, {0.2, 0}, {-0.0001, 0}, {0.49, 0}, {-0.49, 0},
      {1.5, -1}, {2.0, -1}, {-0.5, -1}, {-1.0, -1}, {1e300, -1}, {nan, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(solved_binary(c.value), c.expected) << c.value;
}

}  // namespace
