// Writes a model as LP text (the CPLEX LP format), apart from any solver.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "solver/modelling.hpp"

namespace mip {

// A name as the LP file holds it: bytes an LP name may not hold become '_',
// a name that could be read as a number or a keyword gets a leading '_',
// and it is cut to 100 bytes. Uniqueness is up to lp_names.
std::string lp_name(std::string_view name);

// The names written for a model, unique across objective, columns and rows.
// An empty entry stands for the generated name: "x" or "c" and the 1-based
// column or row number. Named objects keep their (cleaned) name where it is
// free; a repeated one gets "~2", "~3", ... ('~' never occurs in a cleaned
// name, so suffixed names cannot meet plain ones). Entries view the objects'
// own names where those are written unchanged, else `owned`: valid while
// the model is unchanged.
struct LpNames {
  std::string_view objective;
  std::vector<std::string_view> columns;
  std::vector<std::string_view> rows;
  std::deque<std::string> owned;

  LpNames() = default;
  LpNames(LpNames&&) = default;
  LpNames(const LpNames&) = delete;
  LpNames& operator=(const LpNames&) = delete;
};
LpNames lp_names(const ModelData& model);

// Throws solver_error naming the path when the file cannot be written.
void write_lp(const ModelData& model, const std::string& path);

}  // namespace mip
