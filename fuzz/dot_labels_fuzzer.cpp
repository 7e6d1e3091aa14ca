// The DOT writer on arbitrary protein names. The input is a names.txt: one
// name per line, any bytes but the newline. Each name becomes a vertex,
// consecutive vertices are joined by arcs, every other one a test arc, and
// the DOT text must be well formed with every label reading back as its name.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "graphviz_output.hpp"
#include "network/globals.hpp"
#include "support/run_state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  reset_run_state();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> names;
  for (std::size_t begin = 0; begin <= input.size();) {
    std::size_t end = input.find('\n', begin);
    if (end == std::string_view::npos) end = input.size();
    names.emplace_back(input.substr(begin, end - begin));
    begin = end + 1;
  }

  vertex_descriptor previous = nullptr;
  int index = 0;
  for (const std::string& name : names) {
    const vertex_descriptor v = add_vertex(bi_graph);
    put(names_map, v, name);
    put(vertex_myindex_map, v, index);
    if (previous != nullptr) put(hidden_map, add_edge(previous, v, bi_graph).first, index % 2);
    previous = v;
    ++index;
  }

  std::ostringstream text;
  write_network(text);
  check_dot_text(text.str(), names, num_edges(bi_graph));
  reset_run_state();
  return 0;
}
