// The interaction files: "directed" lines become one arc with a bound row,
// "undirected" lines two opposite arcs sharing an at-most-one-direction row.

#include "network/read_interaction.hpp"

#include <cstdlib>
#include <iostream>

#include "network/arc_index.hpp"
#include "network/input_text.hpp"
#include "network/read_data.hpp"

namespace {

// The mode value of the "directed" file; any other value passed as directed is read as undirected,
// with two opposite arcs per line.
const int DIRECTED = 1;

// Creates one arc through the arc index and sets all its per-arc properties. The line's weight
// goes to parallel_confidence_map, while weightmap is always 1. Test and hidden marks start at 0
// here; the test reader overwrites them afterwards.
edge_descriptor add_interaction_arc(arc_index& arcs, vertex_descriptor tail, vertex_descriptor head,
                                    double weight, int direction) {
  const edge_descriptor arc = arcs.add(tail, head);
  put(weightmap, arc, 1);
  put(parallel_confidence_map, arc, weight);
  put(shortest_paths_counter_map, arc, 0);
  put(in_shortest_map, arc, false);
  put(directions_map, arc, direction);
  put(hidden_map, arc, 0);
  put(test_map, arc, 0);
  return arc;
}

// The name's vertex, or the interaction files' message when the table lacks it.
bool look_up(const std::string& name, int max_id, int directed, vertex_descriptor& protein) {
  int index = 0;
  // Searches records 0 .. max_id-1 only; when a name is listed twice, the probe order decides
  // which record's vertex is returned.
  if (!find_name(protein_names_map, name, max_id, &index)) {
    // The message names the mode number (1 or 2), not the file path.
    std::cout << "ERROR: protein " << name << " not found in the list (in file = " << directed
              << ")" << std::endl;
    return false;
  }
  protein = protein_names_map[index].protein;
  return true;
}

// For a directed line, only an existing a->b arc blocks it, so a later b->a line still gets its
// own arc. For an undirected line, an arc in either direction from an earlier line of this file
// blocks it.
bool already_joined(const arc_index& arcs, vertex_descriptor a, vertex_descriptor b, int directed) {
  return arcs.contains(a, b) || (directed != DIRECTED && arcs.contains(b, a));
}

// A directed arc has its own bound row; it gets no constraints_map entry and adds no id to
// keep_constraints_Ids.
void add_directed(IloModel& model, arc_index& arcs, vertex_descriptor a, vertex_descriptor b,
                  double weight) {
  const edge_descriptor arc = add_interaction_arc(arcs, a, b, weight, 1);
  const IloNumVar edge_variable = orientation_variable(a, b);
  put(vars_map, arc, edge_variable);
  model.add(edge_variable <= 1);
}

}  // namespace

std::pair<edge_descriptor, edge_descriptor> add_opposite_arcs(IloModel& model, arc_index& arcs,
                                                             vertex_descriptor a, vertex_descriptor b,
                                                             double weight, const char* row_name) {
  const edge_descriptor forward = add_interaction_arc(arcs, a, b, weight, 0);
  const IloNumVar edge_variable = orientation_variable(a, b);
  put(vars_map, forward, edge_variable);
  const edge_descriptor reverse = add_interaction_arc(arcs, b, a, weight, 0);
  const IloNumVar opposite_edge_variable = orientation_variable(b, a);
  put(vars_map, reverse, opposite_edge_variable);
  // One row covers both arcs, so at most one direction is chosen. Its id is kept, and both arcs
  // map to this same row.
  IloConstraint only_one_direction_constraint = (edge_variable + opposite_edge_variable <= 1);
  if (row_name != nullptr) only_one_direction_constraint.setName(row_name);
  model.add(only_one_direction_constraint);
  keep_constraints_Ids.push_back(only_one_direction_constraint.getId());
  put(constraints_map, forward, only_one_direction_constraint);
  put(constraints_map, reverse, only_one_direction_constraint);
  return {forward, reverse};
}

IloNumVar orientation_variable(vertex_descriptor tail, vertex_descriptor head) {
  static std::string name;  // reused, so building a name allocates nothing
  name.assign("o_").append(get(names_map, tail)).append("_").append(get(names_map, head));
  return IloNumVar(env, 0.0, 1.0, IloNumVar::Bool, name.c_str());
}

int read_interaction(IloModel model, const std::string& file_name, int max_id, int directed) {
  std::string text;
  if (!read_whole_file(file_name, text)) {
    std::cout << "ERROR: in file " << file_name << " not opened\n";
    return 0;
  }
  field_reader ppi_file(text);
  // Sized for the worst case of two arcs per line.
  arc_index arcs(2 * line_count(text));  // at most two arcs per line
  std::string first_protein_name, second_protein_name, weight_string;
  int num_interactions_read = 0;
  while (!ppi_file.met_end()) {
    if (!ppi_file.next(' ', first_protein_name) || !ppi_file.next(' ', second_protein_name) ||
        !ppi_file.next('\n', weight_string))
      break;  // a line cut by the end of the file is not taken
    // A weight that does not parse is read by atof as 0.
    const double weight = std::atof(weight_string.c_str());
    vertex_descriptor a = nullptr;
    vertex_descriptor b = nullptr;
    const bool found_first = look_up(first_protein_name, max_id, directed, a);
    const bool found_second = look_up(second_protein_name, max_id, directed, b);
    // A self loop is skipped without a message and is not counted; names that are not found were
    // already reported by look_up.
    if (!found_first || !found_second || a == b) continue;
    ++num_interactions_read;
    if (already_joined(arcs, a, b, directed)) continue;  // a repeat stays counted
    if (directed == DIRECTED)
      add_directed(model, arcs, a, b, weight);
    else
      add_opposite_arcs(model, arcs, a, b, weight, nullptr);
  }
  return num_interactions_read;
}
