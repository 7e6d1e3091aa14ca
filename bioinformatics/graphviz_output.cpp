// The DOT text of bi_graph, and the file it goes into.

#include "graphviz_output.hpp"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <sstream>
#include <string_view>
#include <system_error>

#include <boost/graph/graphviz.hpp>
#include <boost/property_map/transform_value_property_map.hpp>

#include "output_file.hpp"

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_word(char c) { return is_alpha(c) || is_digit(c) || c == '_'; }

// Whether Boost's escape_dot_string leaves the text unquoted: an identifier
// ([A-Za-z_][A-Za-z0-9_]*) or a numeral (-?(\.[0-9]*|[0-9]+(\.[0-9]*)?)),
// classified in the C locale as the program runs. Tested by hand instead of
// with Boost's regular expression, which costs more than the rest of the
// writing together.
bool plain_id(const std::string& s) {
  if (s.empty()) return false;
  if (is_alpha(s[0]) || s[0] == '_') {
    for (char c : s)
      if (!is_word(c)) return false;
    return true;
  }
  std::size_t i = s[0] == '-' ? 1 : 0;
  const std::size_t digits_start = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  const bool integer_part = i > digits_start;
  if (i == s.size()) return integer_part;
  if (s[i] != '.') return false;
  for (++i; i < s.size(); ++i)
    if (!is_digit(s[i])) return false;
  return true;
}

// DOT's keywords, which Graphviz reads in any letter case.
bool dot_keyword(const std::string& s) {
  static const std::string_view keywords[] = {"node", "edge", "graph", "digraph", "subgraph", "strict"};
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (const std::string_view keyword : keywords) {
    if (std::equal(s.begin(), s.end(), keyword.begin(), keyword.end(),
                   [&](char a, char b) { return lower(a) == b; }))
      return true;
  }
  return false;
}

// A name as a DOT identifier: what Boost's escaping (escape_dot_string) would
// give, mended where Graphviz would not read it back. Graphviz takes a
// numeral only with a digit in it, so "." and "-." are quoted; a keyword
// ("node", "EDGE") bare is syntax, so it is quoted too; and inside quotes it
// reads "\\" as one escaped backslash, so a backslash is escaped like the
// double quote (else a name ending in a backslash would escape the closing
// quote).
void append_dot_id(std::string& out, const std::string& name) {
  if (plain_id(name) && name != "." && name != "-." && !dot_keyword(name)) {
    out += name;
    return;
  }
  out.push_back('"');
  for (char c : name) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
}

}  // namespace

namespace dot {

// A node id: the vertex number, which is always written bare.
struct vertex_id {
  int number;
};

// A node label: the protein name, escaped by append_dot_id.
struct label {
  const std::string* name;
};

// Boost's graph writer escapes every id and label with an unqualified call
// of escape_dot_string; for these two types argument-dependent lookup picks
// the overloads below, which give Boost's bytes (mended as above) without
// running a regular expression per arc end.
std::string escape_dot_string(const vertex_id& id) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, id.number).ptr;
  return std::string(digits, end);
}

std::string escape_dot_string(const label& l) {
  std::string text;
  append_dot_id(text, *l.name);
  return text;
}

}  // namespace dot

namespace {

dot::vertex_id id_of(int number) { return dot::vertex_id{number}; }
dot::label label_of(const std::string& name) { return dot::label{&name}; }

}  // namespace

void write_network(std::ostream& out) {
  boost::write_graphviz(
      out, bi_graph,
      boost::make_label_writer(boost::make_transform_value_property_map(&label_of, names_map)),
      epw(solution_graph), boost::default_writer(),
      boost::make_transform_value_property_map(&id_of, vertex_myindex_map));
}

// The text is built in memory first: the graph writer flushes after every
// line. A string stream that cannot grow its buffer would only set badbit
// and keep the text up to there; with the exception enabled, std::bad_alloc
// reaches the caller instead and no file is written.
bool write_network(const std::string& path) {
  std::ostringstream text;
  text.exceptions(std::ios::badbit);
  write_network(text);
  try {
    output_file file(path);
    file.write(text.str());
    file.commit();
  } catch (const std::system_error& error) {
    // Built whole first: the message's text is allocated, and a failure
    // there must not leave half a line on standard output.
    const std::string line = "ERROR: cannot write " + path + ": " + error.code().message() + "\n";
    std::cout << line << std::flush;
    return false;
  }
  return true;
}
