// The knockout pairs: each accepted "ko" line appends its target to the
// target list of its source.

#include "network/read_knockouts.hpp"

#include <iostream>

#include "network/input_text.hpp"
#include "network/read_data.hpp"

void read_knockouts(const std::string& file_name, int max_id) {
  num_of_pairs = 0;
  std::string text;
  if (!read_whole_file(file_name, text)) {
    std::cout << "ERROR: knockout file not opened\n";
    return;
  }
  field_reader ko_file(text);
  std::string first_protein_name, second_protein_name;
  while (!ko_file.met_end()) {
    if (!ko_file.next(' ', first_protein_name) || !ko_file.next(' ', second_protein_name))
      break;  // a line cut before the blank after its target is not taken
    int mid = 0;
    const bool found_first = find_name(protein_names_map, first_protein_name, max_id, &mid);
    const vertex_descriptor source = protein_names_map[mid].protein;
    const bool found_second = find_name(protein_names_map, second_protein_name, max_id, &mid);
    const vertex_descriptor target = protein_names_map[mid].protein;
    if (found_first && found_second) {
      ++num_of_pairs;
      sources[source].push_back(target);
    } else {
      std::cout << "ERROR : a knouckout pair with unrecognized proteins: " << first_protein_name
                << "ko" << second_protein_name << std::endl;
    }
    // The rest of the line is ignored; a last line may end without its newline.
    ko_file.next('\n', first_protein_name);
  }
}
