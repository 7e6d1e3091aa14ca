// The DOT text of bi_graph, and the file it goes into.

#include "graphviz_output.hpp"

#include <fstream>
#include <iostream>
#include <sstream>

#include <boost/graph/graphviz.hpp>

namespace {

// A name as a DOT identifier: Boost's escaping (escape_dot_string), mended
// where Graphviz would not read it back. Graphviz takes a numeral only with a
// digit in it, so "." and "-." are quoted; and inside quotes it reads "\\"
// as one escaped backslash, so a backslash is escaped like the double quote
// (else a name ending in a backslash would escape the closing quote).
std::string dot_id(const std::string& name) {
  const std::string boost_id = boost::escape_dot_string(name);
  if (boost_id.front() != '"' && name != "." && name != "-.") return boost_id;
  std::string id = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') id.push_back('\\');
    id.push_back(c);
  }
  id.push_back('"');
  return id;
}

// Vertex label writer: the vertex_name of each vertex as its label.
struct name_label_writer {
  void operator()(std::ostream& out, vertex_descriptor v) const {
    out << "[label=" << dot_id(get(names_map, v)) << "]";
  }
};

}  // namespace

void write_network(std::ostream& out) {
  boost::write_graphviz(out, bi_graph, name_label_writer(), epw(solution_graph));
}

// The text is built in memory first: the graph writer flushes after every line.
bool write_network(const std::string& path) {
  std::ostringstream text;
  write_network(text);
  std::ofstream file(path, std::ios::out | std::ios::trunc | std::ios::binary);
  if (file) {
    const std::string& bytes = text.str();
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
  }
  if (!file) {
    std::cout << "ERROR: cannot write " << path << std::endl;
    return false;
  }
  return true;
}
