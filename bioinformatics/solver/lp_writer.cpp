// LP text output. Names are settled once up front; the text is built in a
// large buffer with hand-formatted numbers and written in big blocks, since
// models of a million rows are common.
#include "solver/lp_writer.hpp"

#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace mip {
namespace {

// CBC's LP reader drops every name of a file, for generated ones, when one
// name is longer than 100 bytes.
constexpr std::size_t max_name = 100;
constexpr std::size_t block = 1 << 20;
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
class NameTable {
 public:
  NameTable(const ModelData& model, LpNames& names) : columns_(model.columns), rows_(model.rows), names_(names) {
    const std::size_t expected = model.columns.size() + model.rows.size() + 1;
    std::size_t capacity = 1024;
    while (capacity < 2 * expected) capacity *= 2;
    slots_.resize(capacity);
    keys_.reserve(expected);
  }

  std::string_view settle(std::string_view raw) {
    std::string_view base = raw;
    if (!clean(raw)) base = names_.owned.emplace_back(lp_name(raw));
    Entry& entry = find(base);
    if (!entry.plain && !generated(base)) {
      entry.plain = true;
      return base;
    }
    // Cut the prefix only as far as the suffix needs, so a suffix that
    // gains a digit moves to a shorter prefix with a count of its own.
    for (std::size_t length = base.size();;) {
      Entry& from = find(base.substr(0, length));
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
  struct Key {
    std::string_view name;
    std::size_t hash;
    Entry entry;
  };

  // Open addressing over views of stable names: slots hold 1 + the index of
  // a key, 0 when free. The reference is valid until the next call.
  Entry& find(std::string_view name) {
    if (2 * (keys_.size() + 1) > slots_.size()) grow();
    const std::size_t hash = std::hash<std::string_view>{}(name);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const std::uint32_t slot = slots_[i];
      if (slot == 0) {
        keys_.push_back(Key{name, hash, Entry{}});
        slots_[i] = static_cast<std::uint32_t>(keys_.size());
        return keys_.back().entry;
      }
      Key& key = keys_[slot - 1];
      if (key.hash == hash && key.name == name) return key.entry;
    }
  }

  void grow() {
    std::vector<std::uint32_t, HugeAllocator<std::uint32_t>> bigger(slots_.size() * 2);
    const std::size_t mask = bigger.size() - 1;
    for (std::size_t k = 0; k < keys_.size(); ++k) {
      std::size_t i = keys_[k].hash & mask;
      while (bigger[i] != 0) i = (i + 1) & mask;
      bigger[i] = static_cast<std::uint32_t>(k + 1);
    }
    slots_.swap(bigger);
  }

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
  std::vector<std::uint32_t, HugeAllocator<std::uint32_t>> slots_;
  std::vector<Key, HugeAllocator<Key>> keys_;
};

// Text sink: fills a buffer and writes it out in blocks.
class Output {
 public:
  Output(std::FILE* file, const std::string& path) : file_(file), path_(path) { text_.reserve(2 * block); }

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
    text_.append(digits, done.ptr);
  }

  void index(char letter, std::size_t i) {
    put(letter);
    char digits[24];
    auto done = std::to_chars(digits, digits + sizeof digits, i + 1);
    text_.append(digits, done.ptr);
  }

  std::size_t size() const { return text_.size(); }

  // Called at line ends only, so each write is a large block of whole lines.
  void line_done() {
    if (text_.size() >= block) drain();
  }

  void finish() {
    drain();
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed) fail();
  }

  ~Output() {
    if (file_ != nullptr) std::fclose(file_);
  }

 private:
  void drain() {
    if (!text_.empty() && std::fwrite(text_.data(), 1, text_.size(), file_) != text_.size()) fail();
    text_.clear();
  }

  [[noreturn]] void fail() {
    throw solver_error("cannot write LP file '" + path_ + "': " + std::strerror(errno));
  }

  std::FILE* file_;
  const std::string& path_;
  std::string text_;
};

class Writer {
 public:
  Writer(const ModelData& model, Output& out) : model_(model), names_(lp_names(model)), out_(out) {}

  void write() {
    const bool maximize = model_.objective != nullptr && model_.objective->maximize;
    out_.put(maximize ? "Maximize\n" : "Minimize\n");
    objective();
    out_.put("Subject To\n");
    for (std::size_t r = 0; r < model_.rows.size(); ++r) row(r);
    bounds();
    integers();
    out_.put("End\n");
  }

 private:
  void column(std::size_t j) {
    if (names_.columns[j].empty()) {
      out_.index('x', j);
    } else {
      out_.put(names_.columns[j]);
    }
  }

  void term(double coef, int j, bool first) {
    if (out_.size() - line_start_ > wrap_at) {
      out_.put('\n');
      line_start_ = out_.size();
      out_.line_done();
    }
    if (coef < 0) {
      out_.put(" -");
      coef = -coef;
    } else if (!first) {
      out_.put(" +");
    }
    out_.put(' ');
    if (coef != 1.0) {
      out_.number(coef);
      out_.put(' ');
    }
    column(static_cast<std::size_t>(j));
  }

  // A linear form with at least one term: a form without nonzero terms is
  // written as 0 times some column, which both readers accept.
  template <class Terms>
  void terms(const Terms& list) {
    bool first = true;
    for (const Term& t : list) {
      if (t.coef == 0.0) continue;
      term(t.coef, model_.column_of(*t.var), first);
      first = false;
    }
    if (first) {
      out_.put(" 0 ");
      if (model_.columns.empty()) {
        out_.put("x1");
      } else {
        column(0);
      }
    }
  }

  void objective() {
    out_.put(' ');
    line_start_ = out_.size();
    out_.put(names_.objective);
    out_.put(':');
    if (model_.objective) {
      terms(model_.objective->linear.terms);
      const double constant = model_.objective->linear.constant;
      if (constant != 0.0) {
        out_.put(constant < 0 ? " - " : " + ");
        out_.number(std::fabs(constant));
      }
    } else {
      terms(std::vector<Term>());
    }
    out_.put('\n');
  }

  void row(std::size_t r) {
    const RowData& data = *model_.rows[r];
    out_.put(' ');
    line_start_ = out_.size() - 1;
    if (names_.rows[r].empty()) {
      out_.index('c', r);
    } else {
      out_.put(names_.rows[r]);
    }
    out_.put(':');
    terms(data.terms);
    if (data.lb == data.ub) {
      out_.put(" = ");
      out_.number(data.ub);
    } else if (data.ub < infinity || data.lb == -infinity) {
      out_.put(" <= ");
      rhs(data.ub);
    } else {
      out_.put(" >= ");
      rhs(data.lb);
    }
    out_.put('\n');
    out_.line_done();
  }

  // A reader may refuse "inf" as a right-hand side; 1e+30 is infinite to
  // CBC and harmless to the others.
  void rhs(double value) {
    if (std::isinf(value)) {
      out_.put(value > 0 ? "1e+30" : "-1e+30");
    } else {
      out_.number(value);
    }
  }

  static bool binary(const VarData& var) { return var.integer && var.lb == 0.0 && var.ub == 1.0; }

  void bounds() {
    out_.put("Bounds\n");
    for (std::size_t j = 0; j < model_.columns.size(); ++j) {
      const VarData& var = *model_.columns[j];
      if (binary(var) || (var.lb == 0.0 && var.ub == infinity)) continue;
      out_.put(' ');
      if (var.lb == var.ub) {
        column(j);
        out_.put(" = ");
        out_.number(var.ub);
      } else if (var.lb == -infinity && var.ub == infinity) {
        column(j);
        out_.put(" free");
      } else if (var.ub == infinity) {
        column(j);
        out_.put(" >= ");
        out_.number(var.lb);
      } else {
        if (var.lb != 0.0) {
          out_.number(var.lb);
          out_.put(" <= ");
        }
        column(j);
        out_.put(" <= ");
        out_.number(var.ub);
      }
      out_.put('\n');
      out_.line_done();
    }
  }

  void integers() {
    list_section("Binaries\n", [](const VarData& var) { return binary(var); });
    list_section("Generals\n", [](const VarData& var) { return var.integer && !binary(var); });
  }

  template <class Pick>
  void list_section(std::string_view heading, Pick pick) {
    bool any = false;
    for (std::size_t j = 0; j < model_.columns.size(); ++j) {
      if (!pick(*model_.columns[j])) continue;
      if (!any) out_.put(heading);
      any = true;
      out_.put(' ');
      column(j);
      out_.put('\n');
      out_.line_done();
    }
  }

  const ModelData& model_;
  const LpNames names_;
  Output& out_;
  std::size_t line_start_ = 0;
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
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    throw solver_error("cannot open LP file '" + path + "' for writing: " + std::strerror(errno));
  }
  Output out(file, path);
  Writer(model, out).write();
  out.finish();
}

}  // namespace mip
