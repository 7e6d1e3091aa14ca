// The test interactions: each accepted line of "test" becomes two opposite
// marked arcs with their orientation variables and one row named "keep".

#include "network/read_test.hpp"

#include <cstdlib>
#include <iostream>

#include "network/arc_index.hpp"
#include "network/input_text.hpp"
#include "network/read_data.hpp"
#include "network/read_interaction.hpp"

namespace {

// The name's vertex, or the test file's message when the table lacks it.
bool look_up(const std::string& name, int max_id, vertex_descriptor& protein) {
  int mid = 0;
  if (!find_name(protein_names_map, name, max_id, &mid)) {
    std::cout << "ERROR: protein " << name << " not found in the list " << std::endl;
    return false;
  }
  protein = protein_names_map[mid].protein;
  return true;
}

// The arc as read is marked hidden 1 and test 1, its opposite hidden 2.
void add_test_interaction(IloModel& model, arc_index& arcs, vertex_descriptor a,
                          vertex_descriptor b, double weight) {
  const auto [forward, reverse] = add_opposite_arcs(model, arcs, a, b, weight, "keep");
  put(hidden_map, forward, 1);
  put(test_map, forward, 1);
  put(hidden_map, reverse, 2);
}

void handle_test_line(IloModel& model, arc_index& arcs, const std::string& first_protein_name,
                      const std::string& second_protein_name, double weight, int max_id) {
  vertex_descriptor a = nullptr;
  vertex_descriptor b = nullptr;
  const bool found_first = look_up(first_protein_name, max_id, a);
  const bool found_second = look_up(second_protein_name, max_id, b);
  if (!found_first || !found_second) return;
  if (a == b) {
    std::cout << "Notice: self loop accured" << std::endl;
    return;
  }
  // "test" is read before any other arc exists, so an arc a->b can only come
  // from an earlier line naming the same two proteins, in either order.
  if (arcs.contains(a, b)) {
    std::cout << "ERROR: duplicated test edge " << get(names_map, a) << " " << get(names_map, b)
              << std::endl;
    return;
  }
  add_test_interaction(model, arcs, a, b, weight);
}

}  // namespace

void read_test_interactions(IloModel model, const std::string& file_name, int max_id) {
  std::string text;
  if (!read_whole_file(file_name, text)) return;  // a missing "test" is not reported
  field_reader test_file(text);
  arc_index arcs(2 * line_count(text));  // two arcs per line
  std::string first_protein_name, second_protein_name, weight_string;
  while (!test_file.met_end()) {
    if (!test_file.next(' ', first_protein_name) || !test_file.next(' ', second_protein_name) ||
        !test_file.next('\n', weight_string))
      break;  // a line cut by the end of the file is not taken
    const double weight = std::atof(weight_string.c_str());
    handle_test_line(model, arcs, first_protein_name, second_protein_name, weight, max_id);
  }
}
