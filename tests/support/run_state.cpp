#include "support/run_state.hpp"

#include "network/globals.hpp"

void reset_run_state() {
  bi_graph.clear();
  solution_graph.clear();
  comp_graph.clear();
  // A fresh objective: the pair variables of the last run entered the old
  // one column-wise.
  var = IloNumVarArray(env, 0);
  objective = IloObjective(env, 0.0, IloObjective::Maximize);
  keep_constraints_Ids.clear();
  sources.clear();
  rational_vars.clear();
  pairs.clear();
  for (protein_name_data& record : protein_names_map) {
    if (record.protein != nullptr || !record.name.empty()) record = protein_name_data();
  }
  num_of_proteins = 0;
  num_of_pairs = 0;
}
