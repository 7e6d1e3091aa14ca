// Checks shared by the fuzz harnesses. A failed check prints what was
// expected and aborts, which libFuzzer reports as a crash with the input.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "solver/modelling.hpp"

[[noreturn]] void fuzz_failure(const std::string& what);

#define FUZZ_CHECK(condition, what) \
  do {                              \
    if (!(condition)) fuzz_failure(what); \
  } while (false)

// The text a DOT identifier stands for, as Graphviz reads it: a bare
// identifier or numeral as it stands, a quoted string with its escapes
// (\" and \\) resolved. Empty when the text is not exactly one identifier.
std::optional<std::string> read_dot_id(std::string_view text);

// Checks a DOT text as write_network writes it: the digraph line, one node
// line per vertex labelled with its name (names in vertex order), edge
// lines for `arcs` arcs, the closing line.
void check_dot_text(std::string_view text, const std::vector<std::string>& names, std::size_t arcs);

// Reads the LP file back with CoinLpIO, the reader of the cbc program, and
// checks that it holds exactly the model: its rows in order and its columns
// under the names the writer gave them, with their bounds and integrality.
void check_lp_reads_back(const mip::ModelData& model, const std::string& path);

// A private scratch directory for this process, with its final slash.
const std::string& scratch_directory();
