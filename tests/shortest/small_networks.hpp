// Small input directories for end-to-end tests of the program's outputs.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/run_program.hpp"

namespace test_support {

// P1 -> P2, reached from the knockout of P1: optimum 1.
inline void small_network(const std::filesystem::path& in) {
  write_file(in / "names.txt", "P1\nP2\n");
  write_file(in / "test", "");
  write_file(in / "directed", "P1 P2 1\n");
  write_file(in / "undirected", "");
  write_file(in / "ko", "P1 P2 x\n");
}

// Four proteins with long names and five arcs: a model of 2.7 KB, DOT files
// of 0.3 KB.
inline void model_heavy_network(const std::filesystem::path& in) {
  std::vector<std::string> n;
  for (int i = 1; i <= 4; ++i) n.push_back("Protein_" + std::to_string(i) + "_" + std::string(40, 'x'));
  std::string names, directed, ko;
  for (const std::string& name : n) names += name + "\n";
  for (const auto& [a, b] : {std::pair{0, 1}, {1, 2}, {2, 3}, {0, 2}, {1, 3}})
    directed += n[a] + " " + n[b] + " 1\n";
  for (const auto& [a, b] : {std::pair{0, 3}, {0, 2}, {1, 3}}) ko += n[a] + " " + n[b] + " x\n";
  write_file(in / "names.txt", names);
  write_file(in / "test", "");
  write_file(in / "directed", directed);
  write_file(in / "undirected", "");
  write_file(in / "ko", ko);
}

// The small network and thirty more proteins with long names and no arcs:
// DOT files of 2.3 KB, a model of 0.2 KB.
inline void graph_heavy_network(const std::filesystem::path& in) {
  small_network(in);
  std::string names = "P1\nP2\n";
  for (int i = 0; i < 30; ++i) names += "Unconnected_protein_" + std::to_string(i) + std::string(40, 'y') + "\n";
  write_file(in / "names.txt", names);
}

}  // namespace test_support
