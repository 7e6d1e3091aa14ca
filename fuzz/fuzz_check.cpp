/*
 * Checks behind the fuzz harnesses: a failure message followed by abort, a reader of DOT
 * identifiers in Graphviz's bare and quoted forms, a line-by-line check of DOT text, and a check
 * that CoinLpIO reads an exported LP file back with the model's rows, columns, names, bounds and
 * integrality. check_dot_text consumes the text through next_line, one line at a time in order, so
 * a missing, extra or unterminated line fails a check. The scratch directory is made once per
 * process and reused by every later call.
 */
#include "fuzz_check.hpp"

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include <coin/CoinError.hpp>
#include <coin/CoinLpIO.hpp>
#include <coin/CoinMessageHandler.hpp>

#include "solver/lp_writer.hpp"

void fuzz_failure(const std::string& what) {
  std::cerr << "fuzz check failed: " << what << std::endl;
  std::abort();
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// A word Graphviz reads as a keyword, in any letter case.
bool keyword(std::string_view s) {
  std::string lower(s);
  // Each char goes through unsigned char first, since std::tolower on a negative char value is
  // undefined.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "node" || lower == "edge" || lower == "graph" || lower == "digraph" || lower == "subgraph" ||
         lower == "strict";
}

// Graphviz's bare forms: a letter or '_' then letters, digits and '_', not a
// keyword; or a numeral, -?(.[0-9]+|[0-9]+(.[0-9]*)?).
bool bare_id(std::string_view s) {
  if (s.empty()) return false;
  if (is_letter(s[0])) {
    for (char c : s)
      if (!is_letter(c) && !is_digit(c)) return false;
    return !keyword(s);
  }
  // After an optional minus, digits are counted on both sides of at most one dot: "-.5" has one
  // digit and passes, while "-." has none and "1.2.3" stops at the second dot short of the end.
  std::size_t i = s[0] == '-' ? 1 : 0;
  std::size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  return i == s.size() && digits > 0;
}

std::string show(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    // A backslash is escaped as well, so every backslash in the shown text starts an escape and
    // "\x41" cannot be mistaken for a literal byte.
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

// The next line of text from pos, without its newline; pos moves past it.
std::string_view next_line(std::string_view text, std::size_t& pos) {
  const std::size_t end = text.find('\n', pos);
  // The last line must end with a newline too, or this check fails.
  FUZZ_CHECK(end != std::string_view::npos, "DOT text ends without a newline");
  std::string_view line = text.substr(pos, end - pos);
  pos = end + 1;
  return line;
}

// Magnitudes of 1e30 or more count as infinite on either side, so a written infinity matches a
// large finite bound that the reader returns.
bool infinite(double v) { return std::fabs(v) >= 1e30; }

bool same_bound(double written, double read) {
  // Two infinite bounds match only when their signs agree; an infinite bound never matches a
  // finite one.
  if (infinite(written) || infinite(read)) return infinite(written) && infinite(read) && (written > 0) == (read > 0);
  // Finite bounds match within a relative tolerance: for a written 3e6 the read value may differ
  // by up to 3e-3.
  return std::fabs(written - read) <= 1e-9 * std::max(1.0, std::fabs(written));
}

}  // namespace

std::optional<std::string> read_dot_id(std::string_view text) {
  if (bare_id(text)) return std::string(text);
  if (text.size() < 2 || text.front() != '"') return std::nullopt;
  std::string value;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      // A quote before the last character means text follows the string, as in "a"b, which is not
      // one identifier.
      if (i + 1 != text.size()) return std::nullopt;  // the string closed early
      return value;
    }
    if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) ++i;
    value.push_back(text[i]);
  }
  return std::nullopt;  // no closing quote
}

void check_dot_text(std::string_view text, const std::vector<std::string>& names, std::size_t arcs) {
  std::size_t pos = 0;
  FUZZ_CHECK(next_line(text, pos) == "digraph G {", "DOT header");
  for (std::size_t v = 0; v < names.size(); ++v) {
    const std::string_view line = next_line(text, pos);
    // Node lines come in vertex order, each beginning with its index, as in 3[label=, and ending
    // in "];", with the label between.
    const std::string head = std::to_string(v) + "[label=";
    FUZZ_CHECK(line.substr(0, head.size()) == head && line.size() >= head.size() + 2 &&
                   line.substr(line.size() - 2) == "];",
               "node line: " + show(line));
    const std::string_view label = line.substr(head.size(), line.size() - head.size() - 2);
    const std::optional<std::string> read = read_dot_id(label);
    FUZZ_CHECK(read.has_value(), "label is no DOT identifier: " + show(label));
    FUZZ_CHECK(*read == names[v], "label " + show(label) + " reads as " + show(*read) +
                                      ", not the name " + show(names[v]));
    // The label is unquoted exactly when the name itself is a bare identifier or numeral, so the
    // writer quotes every name that needs quotes and no other.
    FUZZ_CHECK(bare_id(names[v]) == (label.front() != '"'),
               "label " + show(label) + " quoted though bare, or bare though not");
  }
  for (std::size_t a = 0; a < arcs; ++a) {
    const std::string_view line = next_line(text, pos);
    const std::size_t arrow = line.find("->");
    const std::size_t blank = line.find(' ');
    // The arrow must come before the first blank; from that blank on, only " ;" or "
    // [color=blue];" is accepted.
    FUZZ_CHECK(arrow != std::string_view::npos && blank != std::string_view::npos && arrow < blank,
               "edge line: " + show(line));
    const std::string_view rest = line.substr(blank);
    FUZZ_CHECK(rest == " ;" || rest == " [color=blue];", "edge line: " + show(line));
  }
  FUZZ_CHECK(next_line(text, pos) == "}", "DOT closing line");
  // Nothing may follow the closing line.
  FUZZ_CHECK(pos == text.size(), "text after the closing line");
}

void check_lp_reads_back(const mip::ModelData& model, const std::string& path) {
  const mip::LpNames names = mip::lp_names(model);
  CoinMessageHandler quiet;
  quiet.setLogLevel(0);
  CoinLpIO lp;
  lp.passInMessageHandler(&quiet);
  try {
    lp.readLp(path.c_str());
  } catch (const CoinError& error) {
    // A CoinError thrown by readLp becomes a fuzz failure that carries the reader's message and
    // method name.
    fuzz_failure("CoinLpIO cannot read the LP file: " + error.message() + " in " +
                 error.methodName());
  }
  FUZZ_CHECK(static_cast<std::size_t>(lp.getNumRows()) == model.rows.size(),
             "row count " + std::to_string(lp.getNumRows()) + " read, " +
                 std::to_string(model.rows.size()) + " written");
  // A model without columns is written with one placeholder column, x1.
  const std::size_t columns_read = static_cast<std::size_t>(lp.getNumCols());
  FUZZ_CHECK(columns_read == model.columns.size() || (model.columns.empty() && columns_read == 1),
             "column count " + std::to_string(columns_read) + " read, " +
                 std::to_string(model.columns.size()) + " written");
  FUZZ_CHECK(lp.getObjName() == names.objective, "objective name " + show(lp.getObjName()) +
                                                     " read, " + show(names.objective) + " written");

  for (std::size_t r = 0; r < model.rows.size(); ++r) {
    // An unnamed row is expected as c followed by its 1-based position, so the third row reads
    // back as c3.
    const std::string want = names.rows[r].empty() ? "c" + std::to_string(r + 1) : std::string(names.rows[r]);
    const int i = static_cast<int>(r);
    FUZZ_CHECK(lp.rowName(i) == want, "row name " + show(lp.rowName(i)) + " read, " + show(want) + " written");
    const mip::RowData& row = *model.rows[r];
    FUZZ_CHECK(same_bound(row.lb, lp.getRowLower()[i]) && same_bound(row.ub, lp.getRowUpper()[i]),
               "bounds of row " + want);
  }

  // Columns are matched by name, not by position, and each read name maps to its index for the
  // bounds and integrality checks.
  std::map<std::string, int> read_columns;
  for (int j = 0; j < lp.getNumCols(); ++j) read_columns.emplace(lp.columnName(j), j);
  for (std::size_t c = 0; c < model.columns.size(); ++c) {
    const std::string want = names.columns[c].empty() ? "x" + std::to_string(c + 1) : std::string(names.columns[c]);
    const auto found = read_columns.find(want);
    FUZZ_CHECK(found != read_columns.end(), "column " + show(want) + " not read back");
    const mip::VarData& var = *model.columns[c];
    const int j = found->second;
    FUZZ_CHECK(same_bound(var.lb, lp.getColLower()[j]) && same_bound(var.ub, lp.getColUpper()[j]),
               "bounds of column " + show(want));
    FUZZ_CHECK(var.integer == (lp.isInteger(j) != 0), "integrality of column " + show(want));
  }
}

// Under TMPDIR, which scripts/fuzz.sh points at a memory file system.
const std::string& scratch_directory() {
  // The lambda runs only on the first call; the process id in the name keeps parallel fuzzing
  // processes out of one another's files.
  static const std::string path = [] {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("shortest-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir.string() + "/";
  }();
  return path;
}
