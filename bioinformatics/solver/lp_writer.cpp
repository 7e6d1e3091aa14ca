// LP text output. Names are settled once up front; the lines are formatted
// with hand-formatted numbers into one buffer that is written out in big
// blocks, since models of a million rows are common.
#include "solver/lp_writer.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "output_file.hpp"

namespace mip {
namespace {

// CBC's LP reader drops every name of a file, for generated ones, when one
// name is longer than 100 bytes.
constexpr std::size_t max_name = 100;
constexpr std::size_t wrap_at = 200;  // LP readers limit line length

bool name_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return true;
}

// Words a reader may take for a section or a bound keyword.
bool keyword(std::string_view name) {
  static constexpr std::array<std::string_view, 30> words = {
      "max", "maximize", "maximise", "maximum", "min", "minimize", "minimise", "minimum",
      "st", "s.t.", "st.", "subject", "such", "bound", "bounds", "bin", "binary", "binaries",
      "gen", "general", "generals", "int", "integer", "integers", "semi", "semis",
      "free", "end", "sos", "infinity"};
  if (name.size() > 8) return false;
  for (std::string_view word : words) {
    if (iequals(name, word)) return true;
  }
  return false;
}

// Starts the way a number does: a digit, a point, an exponent ("e", "e5",
// "E+", "ee"), or an infinity or NaN as strtod reads them.
bool reads_as_number(std::string_view name) {
  const auto first = static_cast<unsigned char>(name[0]);
  if (std::isdigit(first) != 0 || first == '.') return true;
  if (first == 'e' || first == 'E') {
    if (name.size() == 1) return true;
    const auto second = static_cast<unsigned char>(name[1]);
    if (std::isdigit(second) != 0 || second == 'e' || second == 'E' || second == '.') return true;
  }
  return name.size() >= 3 && (iequals(name.substr(0, 3), "inf") || iequals(name.substr(0, 3), "nan"));
}

// The number n in "x<n>" or "c<n>" written without leading zeros, else 0.
std::size_t generated_number(std::string_view name, char letter) {
  if (name.size() < 2 || name.size() > 12 || name[0] != letter || name[1] == '0') return 0;
  std::size_t n = 0;
  for (char c : name.substr(1)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

bool has_name(const ExtractableData& data) { return data.named && !data.name.empty(); }

bool clean(std::string_view name) {
  if (name.empty() || name.size() > max_name || reads_as_number(name) || keyword(name)) return false;
  for (char c : name) {
    if (!name_byte(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Settles names in order. Each entry of the table is a name or a prefix
// that suffixes were made from: whether it was given out plainly, and the
// last suffix number given with it. A suffixed name is prefix~k with a
// prefix free of '~', so distinct (prefix, k) pairs give distinct names.
// Keys view the objects' names or `owned`, which do not move.
class NameTable {
 public:
  NameTable(const ModelData& model, LpNames& names) : columns_(model.columns), rows_(model.rows), names_(names) {
    entries_.reserve(model.columns.size() + model.rows.size() + 1);
  }

  std::string_view settle(std::string_view raw) {
    std::string_view base = raw;
    if (!clean(raw)) base = names_.owned.emplace_back(lp_name(raw));
    Entry& entry = entries_[base];
    if (!entry.plain && !generated(base)) {
      entry.plain = true;
      return base;
    }
    // Cut the prefix only as far as the suffix needs, so a suffix that
    // gains a digit moves to a shorter prefix with a count of its own.
    for (std::size_t length = base.size();;) {
      Entry& from = entries_[base.substr(0, length)];
      const std::string suffix = "~" + std::to_string(from.last + 1);
      if (length + suffix.size() <= max_name) {
        ++from.last;
        std::string& name = names_.owned.emplace_back(base.substr(0, length));
        return name.append(suffix);
      }
      length = max_name - suffix.size();
    }
  }

 private:
  struct Entry {
    bool plain = false;
    int last = 1;
  };

  // Taken by an unnamed column or row, whose generated name is fixed.
  bool generated(std::string_view name) const {
    const std::size_t x = generated_number(name, 'x');
    if (x != 0 && x <= columns_.size() && !has_name(*columns_[x - 1])) return true;
    const std::size_t c = generated_number(name, 'c');
    return c != 0 && c <= rows_.size() && !has_name(*rows_[c - 1]);
  }

  const decltype(ModelData::columns)& columns_;
  const decltype(ModelData::rows)& rows_;
  LpNames& names_;
  std::unordered_map<std::string_view, Entry> entries_;
};

// LP text in memory, with hand-formatted numbers.
class Text {
 public:
  void put(char c) { text_.push_back(c); }
  void put(std::string_view s) { text_.append(s); }

  void number(double value) {
    char digits[32];
    std::to_chars_result done;
    if (std::isinf(value)) {
      put(value > 0 ? "inf" : "-inf");
      return;
    }
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
      done = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(value));
    } else {
      done = std::to_chars(digits, digits + sizeof digits, value);
    }
    put(std::string_view(digits, static_cast<std::size_t>(done.ptr - digits)));
  }

  void index(char letter, std::size_t i) {
    put(letter);
    char digits[24];
    auto done = std::to_chars(digits, digits + sizeof digits, i + 1);
    put(std::string_view(digits, static_cast<std::size_t>(done.ptr - digits)));
  }

  std::size_t size() const { return text_.size(); }
  std::string_view view() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
};

// The file: whole lines gather in one buffer, written out once it is big.
class Output {
 public:
  explicit Output(const std::string& path) : path_(path), file_(open(path)) {}

  Text& text() { return text_; }

  // Called after each line.
  void line_done() {
    if (text_.size() >= block) flush();
  }

  void finish() {
    flush();
    try {
      file_.commit();
    } catch (const std::system_error& error) {
      fail(error);
    }
  }

 private:
  static constexpr std::size_t block = std::size_t{1} << 20;

  static output_file open(const std::string& path) {
    try {
      return output_file(path);
    } catch (const std::system_error& error) {
      throw solver_error("cannot open LP file '" + path + "' for writing: " + error.code().message());
    }
  }

  void flush() {
    try {
      file_.write(text_.view());
    } catch (const std::system_error& error) {
      fail(error);
    }
    text_.clear();
  }

  [[noreturn]] void fail(const std::system_error& error) const {
    throw solver_error("cannot write LP file '" + path_ + "': " + error.code().message());
  }

  const std::string& path_;
  output_file file_;
  Text text_;
};

// Formats the lines of the model.
class Lines {
 public:
  Lines(const ModelData& model, const LpNames& names) : model_(model), names_(names) {}

  void objective(Text& out) const {
    out.put(' ');
    std::size_t line_start = out.size();
    out.put(names_.objective);
    out.put(':');
    if (model_.objective) {
      const std::vector<Term>& list = model_.objective->linear.terms;
      std::vector<int> columns;
      columns.reserve(list.size());
      for (const Term& t : list) columns.push_back(model_.column_of(*t.var));
      terms(out, line_start, list, columns.data());
      const double constant = model_.objective->linear.constant;
      if (constant != 0.0) {
        out.put(constant < 0 ? " - " : " + ");
        out.number(std::fabs(constant));
      }
    } else {
      terms(out, line_start, std::vector<Term>(), nullptr);
    }
    out.put('\n');
  }

  // `columns`: the column of each of the row's terms.
  void row(Text& out, std::size_t r, const int* columns) const {
    const RowData& data = *model_.rows[r];
    std::size_t line_start = out.size();
    out.put(' ');
    if (names_.rows[r].empty()) {
      out.index('c', r);
    } else {
      out.put(names_.rows[r]);
    }
    out.put(':');
    terms(out, line_start, data.terms, columns);
    if (data.lb == data.ub) {
      out.put(" = ");
      out.number(data.ub);
    } else if (data.ub < infinity || data.lb == -infinity) {
      out.put(" <= ");
      rhs(out, data.ub);
    } else {
      out.put(" >= ");
      rhs(out, data.lb);
    }
    out.put('\n');
  }

  static bool binary(const VarData& var) { return var.integer && var.lb == 0.0 && var.ub == 1.0; }

  // The column's line of the Bounds section, if it needs one.
  void bound(Text& out, std::size_t j) const {
    const VarData& var = *model_.columns[j];
    if (binary(var) || (var.lb == 0.0 && var.ub == infinity)) return;
    out.put(' ');
    if (var.lb == var.ub) {
      column(out, j);
      out.put(" = ");
      out.number(var.ub);
    } else if (var.lb == -infinity && var.ub == infinity) {
      column(out, j);
      out.put(" free");
    } else if (var.ub == infinity) {
      column(out, j);
      out.put(" >= ");
      out.number(var.lb);
    } else {
      if (var.lb != 0.0) {
        out.number(var.lb);
        out.put(" <= ");
      }
      column(out, j);
      out.put(" <= ");
      out.number(var.ub);
    }
    out.put('\n');
  }

  void column(Text& out, std::size_t j) const {
    if (names_.columns[j].empty()) {
      out.index('x', j);
    } else {
      out.put(names_.columns[j]);
    }
  }

 private:
  void term(Text& out, std::size_t& line_start, double coef, int j, bool first) const {
    if (out.size() - line_start > wrap_at) {
      out.put('\n');
      line_start = out.size();
    }
    if (coef < 0) {
      out.put(" -");
      coef = -coef;
    } else if (!first) {
      out.put(" +");
    }
    out.put(' ');
    if (coef != 1.0) {
      out.number(coef);
      out.put(' ');
    }
    column(out, static_cast<std::size_t>(j));
  }

  // A linear form with at least one term: a form without nonzero terms is
  // written as 0 times some column, which both readers accept.
  template <class Terms>
  void terms(Text& out, std::size_t& line_start, const Terms& list, const int* columns) const {
    bool first = true;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i].coef == 0.0) continue;
      term(out, line_start, list[i].coef, columns[i], first);
      first = false;
    }
    if (first) {
      out.put(" 0 ");
      if (model_.columns.empty()) {
        out.put("x1");
      } else {
        column(out, 0);
      }
    }
  }

  // A reader may refuse "inf" as a right-hand side; 1e+30 is infinite to
  // CBC and harmless to the others.
  static void rhs(Text& out, double value) {
    if (std::isinf(value)) {
      out.put(value > 0 ? "1e+30" : "-1e+30");
    } else {
      out.number(value);
    }
  }

  const ModelData& model_;
  const LpNames& names_;
};

class Writer {
 public:
  Writer(const ModelData& model, Output& out) : model_(model), names_(lp_names(model)), lines_(model_, names_), out_(out) {}

  void write() {
    Text& text = out_.text();
    const bool maximize = model_.objective != nullptr && model_.objective->maximize;
    text.put(maximize ? "Maximize\n" : "Minimize\n");
    lines_.objective(text);
    text.put("Subject To\n");
    const int* columns = model_.term_columns.data();
    for (std::size_t r = 0; r < model_.rows.size(); ++r) {
      lines_.row(text, r, columns);
      columns += model_.rows[r]->terms.size();
      out_.line_done();
    }
    text.put("Bounds\n");
    for (std::size_t j = 0; j < model_.columns.size(); ++j) {
      lines_.bound(text, j);
      out_.line_done();
    }
    list_section("Binaries\n", [](const VarData& var) { return Lines::binary(var); });
    list_section("Generals\n", [](const VarData& var) { return var.integer && !Lines::binary(var); });
    text.put("End\n");
  }

 private:
  template <class Pick>
  void list_section(std::string_view heading, Pick pick) {
    const auto& columns = model_.columns;
    if (std::none_of(columns.begin(), columns.end(), [&](const auto& var) { return pick(*var); })) return;
    Text& text = out_.text();
    text.put(heading);
    for (std::size_t j = 0; j < columns.size(); ++j) {
      if (!pick(*columns[j])) continue;
      text.put(' ');
      lines_.column(text, j);
      text.put('\n');
      out_.line_done();
    }
  }

  const ModelData& model_;
  const LpNames names_;
  const Lines lines_;
  Output& out_;
};

}  // namespace

std::string lp_name(std::string_view name) {
  if (clean(name)) return std::string(name);
  std::string out;
  out.reserve(name.size() + 1);
  for (char c : name) out.push_back(name_byte(static_cast<unsigned char>(c)) ? c : '_');
  if (out.empty() || reads_as_number(out) || keyword(out)) out.insert(out.begin(), '_');
  if (out.size() > max_name) out.resize(max_name);
  return out;
}

LpNames lp_names(const ModelData& model) {
  LpNames names;
  NameTable table(model, names);
  const bool named_objective = model.objective != nullptr && has_name(*model.objective);
  names.objective = table.settle(named_objective ? std::string_view(model.objective->name) : "obj");
  names.columns.resize(model.columns.size());
  for (std::size_t j = 0; j < model.columns.size(); ++j) {
    if (has_name(*model.columns[j])) names.columns[j] = table.settle(model.columns[j]->name);
  }
  names.rows.resize(model.rows.size());
  for (std::size_t r = 0; r < model.rows.size(); ++r) {
    if (has_name(*model.rows[r])) names.rows[r] = table.settle(model.rows[r]->name);
  }
  return names;
}

void write_lp(const ModelData& model, const std::string& path) {
  Output out(path);
  Writer(model, out).write();
  out.finish();
}

}  // namespace mip
