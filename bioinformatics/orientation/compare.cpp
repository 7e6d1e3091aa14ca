// compare: solves the integer program and applies the solved direction of
// every test interaction to bi_graph.

#include "orientation/compare.hpp"

#include <cmath>
#include <iostream>

namespace {

void set_parameters(IloCplex cplex, int gap) {
  const double cplex_gap = gap / 100.0;
  cplex.setParam(IloCplex::RootAlg, 3);  // network simplex
  cplex.setParam(IloCplex::VarSel, 3);
  cplex.setParam(IloCplex::WorkMem, 1280.0);
  cplex.setParam(IloCplex::DiveType, 3);
  cplex.setParam(IloCplex::EpGap, cplex_gap);
}

// The arcs shared by the most knockout pairs' shortest paths are decided first.
void set_priorities(IloCplex cplex) {
  edge_iterator e, e_end;
  for (boost::tie(e, e_end) = edges(bi_graph); e != e_end; ++e) {
    const int count = get(shortest_paths_counter_map, *e);
    if (count > 0) cplex.setPriority(get(vars_map, *e), static_cast<double>(count));
  }
}

// Tags with edge_test 3 the other arc of every test interaction one of whose
// arcs the solver chose.
void tag_unchosen_test_arcs(IloCplex cplex) {
  edge_iterator curr_edge, edge_end;
  for (boost::tie(curr_edge, edge_end) = edges(bi_graph); curr_edge != edge_end; ++curr_edge) {
    if (get(hidden_map, *curr_edge) == 0) continue;
    IloNumVar currVar = get(vars_map, *curr_edge);
    const int val = solved_binary(cplex.getValue(currVar));
    if (val == 1) {
      edge_descriptor opposite_edge;
      bool bRet;
      boost::tie(opposite_edge, bRet) =
          edge(target(*curr_edge, bi_graph), source(*curr_edge, bi_graph), bi_graph);
      if (bRet) put(test_map, opposite_edge, 3);
    } else if (val != 0) {
      std::cout << "ERROR - Binary variable got a very unbinary value" << std::endl;
    }
  }
}

void remove_tagged_test_arcs() {
  edge_iterator curr_edge, edge_end, edge_next;
  boost::tie(curr_edge, edge_end) = edges(bi_graph);
  for (edge_next = curr_edge; curr_edge != edge_end; curr_edge = edge_next) {
    ++edge_next;
    if (get(test_map, *curr_edge) == 3 && get(hidden_map, *curr_edge) != 0)
      remove_edge(*curr_edge, bi_graph);
  }
}

}  // namespace

int solved_binary(double value) {
  const double nearest = std::round(value);
  if (nearest == 0.0) return 0;
  if (nearest == 1.0) return 1;
  return -1;
}

int compare(IloCplex cplex, IloModel /*model*/, int gap) {
  int num_of_changes = 0;
  set_parameters(cplex, gap);
  set_priorities(cplex);

  if (!cplex.solve()) {
    std::cout << "Failed to optimize LP" << std::endl;
    throw solve_failed();
  }
  std::cout << "Solution status = " << cplex.getStatus() << std::endl;
  std::cout << "Solution value  = " << cplex.getObjValue() << std::endl;
  std::cout << "cplex solver finished" << std::endl;

  tag_unchosen_test_arcs(cplex);
  remove_tagged_test_arcs();
  return num_of_changes;
}
