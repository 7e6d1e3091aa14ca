// Writes a model as LP text (the CPLEX LP format), apart from any solver.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "solver/modelling.hpp"

namespace mip {

// A name as the LP file holds it: bytes an LP name may not hold become '_',
// a name that could be read as a number or a keyword gets a leading '_',
// and it is cut to 255 bytes. Uniqueness is up to lp_names.
std::string lp_name(std::string_view name);

// The names written for a model, unique across objective, columns and rows.
// An empty entry stands for the generated name: "x" or "c" and the 1-based
// column or row number. Named objects keep their (cleaned) name where it is
// free; a repeated one gets "~2", "~3", ... ('~' never occurs in a cleaned
// name, so suffixed names cannot meet plain ones).
struct LpNames {
  std::string objective;
  std::vector<std::string> columns;
  std::vector<std::string> rows;
};
LpNames lp_names(const ModelData& model);

// Throws solver_error naming the path when the file cannot be written.
void write_lp(const ModelData& model, const std::string& path);

}  // namespace mip
