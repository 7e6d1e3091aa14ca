// The frame of reading: names.txt into the vertices and the name table, the
// other four files in their fixed order, then the numbering.

#include "network/read_data.hpp"

#include <iostream>
#include <string_view>

#include "network/input_text.hpp"
#include "network/read_interaction.hpp"
#include "network/read_knockouts.hpp"
#include "network/read_test.hpp"

namespace {

enum class names_read { complete, over_capacity };

// One protein per line of names.txt, the whole line as its name. The line
// that goes over the table's capacity still gets its vertex, and reading
// stops there. A missing or unreadable file leaves the table empty.
names_read read_protein_names(const std::string& path, int& current_id) {
  std::string text;
  if (!read_whole_file(path, text)) return names_read::complete;
  const std::string_view rest(text);
  std::size_t begin = 0;
  // A last line without its newline is not taken.
  for (std::size_t end; (end = rest.find('\n', begin)) != std::string_view::npos; begin = end + 1) {
    std::string name(rest.substr(begin, end - begin));
    const vertex_descriptor protein = boost::add_vertex(bi_graph);
    put(names_map, protein, name);
    if (current_id >= MAX_PROTEIN_ID) {
      std::cout << "current id exceeded MAX_PROTEIN_ID. MAX_PROTEIN_ID = " << MAX_PROTEIN_ID
                << std::endl;
      return names_read::over_capacity;
    }
    protein_names_map[current_id].protein = protein;
    protein_names_map[current_id].name = std::move(name);
    ++current_id;
  }
  num_of_proteins = current_id;
  return names_read::complete;
}

// Arcs in edge-list order, vertices in vertex-list order (the lines of
// names.txt), each from 0 without gaps.
void number_arcs_and_vertices() {
  int edge_number = 0;
  edge_iterator e, e_end;
  for (boost::tie(e, e_end) = boost::edges(bi_graph); e != e_end; ++e)
    put(myindex_map, *e, edge_number++);
  int ver_index = 0;
  vertex_iterator v, v_end;
  for (boost::tie(v, v_end) = boost::vertices(bi_graph); v != v_end; ++v)
    put(vertex_myindex_map, *v, ver_index++);
}

}  // namespace

int read_data(char** argv, IloModel model) {
  // Each path is the directory argument with the file name directly behind it.
  const std::string input_directory = argv[1];
  int current_id = 0;
  if (read_protein_names(input_directory + "names.txt", current_id) == names_read::over_capacity) {
    number_arcs_and_vertices();
    return 1;
  }
  sort_protein_names(protein_names_map, current_id);
  read_test_interactions(model, input_directory + "test", current_id);
  read_interaction(model, input_directory + "directed", current_id, 1);
  read_interaction(model, input_directory + "undirected", current_id, 2);
  read_knockouts(input_directory + "ko", current_id);
  number_arcs_and_vertices();
  return 0;
}
