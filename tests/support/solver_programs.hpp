// Test support: the optimum a run printed, and the optimum the cbc and
// glpsol programs find for an exported LP file.
#pragma once

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "support/run_program.hpp"

namespace test_support {

// The number that follows the first occurrence of marker in text.
inline std::optional<double> number_after(const std::string& text, const std::string& marker) {
  const auto at = text.find(marker);
  if (at == std::string::npos) return std::nullopt;
  const char* begin = text.c_str() + at + marker.size();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  if (end == begin) return std::nullopt;
  return value;
}

// The cbc and glpsol programs are part of the test setup (CI installs
// them): a missing one fails the test that needs it.
inline void require_program(const std::string& name) {
  if (!program_available(name)) throw std::runtime_error("the " + name + " program is needed by this test");
}

inline std::optional<double> printed_optimum(const std::string& out) {
  return number_after(out, "Solution value  = ");
}

// The first line of cbc's solution file: "Optimal - objective value 2.00000000".
inline std::optional<double> cbc_optimum(const std::filesystem::path& lp,
                                         const std::filesystem::path& work) {
  require_program("cbc");
  const std::filesystem::path solution = work / "cbc.sol";
  std::filesystem::remove(solution);
  run_program("/bin/sh", {"-c", "cbc \"$0\" solve solu \"$1\" quit >/dev/null 2>&1", lp.string(),
                          solution.string()});
  const std::string text = read_file(solution);
  const std::string optimal = "Optimal - objective value ";
  if (text.rfind(optimal, 0) != 0) return std::nullopt;
  return number_after(text, optimal);
}

// glpsol's report holds "Status:     INTEGER OPTIMAL" (or "OPTIMAL") and
// "Objective:  obj = 2 (MAXimum)".
inline std::optional<double> glpsol_optimum(const std::filesystem::path& lp,
                                            const std::filesystem::path& work) {
  require_program("glpsol");
  const std::filesystem::path report = work / "glpsol.out";
  std::filesystem::remove(report);
  run_program("/bin/sh", {"-c", "glpsol --lp \"$0\" -o \"$1\" >/dev/null 2>&1", lp.string(),
                          report.string()});
  const std::string text = read_file(report);
  const auto status = text.find("Status:");
  const auto objective = text.find("Objective:");
  if (status == std::string::npos || objective == std::string::npos ||
      text.substr(status, text.find('\n', status) - status).find("OPTIMAL") == std::string::npos)
    return std::nullopt;
  return number_after(text.substr(objective), " = ");
}

}  // namespace test_support
