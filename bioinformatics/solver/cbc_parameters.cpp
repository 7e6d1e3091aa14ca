// Generic parameter -> CBC (CbcMain1 options and Osi hints):
//
//   parameter  value  meaning                     CBC setting
//   ---------  -----  --------------------------  ---------------------------------------------
//   EpGap      g      relative optimality gap     -ratioGap g (0: search until optimality is proven)
//   VarSel     3      strong branching            -strongBranching 5 -trustPseudoCosts 1000000
//                                                 (strong branching at every node, never trusting
//                                                 pseudo costs instead)
//              other                              CBC default (strong branching until pseudo
//                                                 costs are trusted)
//   DiveType   3      guided dive                 -DivingGuided on
//              other                              CBC default
//   RootAlg    1, 3   primal / network simplex    hints OsiDoDualInInitial = false and
//                                                 OsiDoPresolveInInitial = true (OsiHintDo): Clp's
//                                                 primal simplex, after Clp's presolve, solves the
//                                                 first relaxation
//              2      dual simplex                the same with OsiDoDualInInitial = true
//              other                              CBC default (Clp picks its method)
//   WorkMem    any    working memory limit        none: CBC has no equivalent, its default holds
//
// Always, whatever the parameters:
// - -heuristicsOnOff off, ahead of the options above so that -DivingGuided on
//   still turns the guided dive on: without the primal heuristics the root
//   cuts reach the optimum of these models sooner.
// - -preprocess off: undoing the preprocessing (re-solving the whole model
//   with the integers fixed) took longer than the preprocessing saved; the
//   price is a larger model in memory.
// - -probingCuts, -knapsackCuts, -mixedIntegerRoundingCuts and
//   -flowCoverCuts off: they find no cut in these models. Gomory and two-MIR
//   cuts stay: they close the gap at the root.
// - -zeroHalfCuts off: it finds no cut in these models either, and every
//   call takes a list of ten million entries (80 MB of address space),
//   which under a memory limit was most of what a small run needs.
// - No threads: these models are solved at the root node, where CBC's
//   threads give nothing.
// Root relaxation (RootAlg 1 and 3): Clp's primal simplex after Clp's
// presolve; no other way of running Clp's primal method was faster.
// The measurements behind these settings are in bench/README.md.

#include "solver/cbc_parameters.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>

#include <OsiSolverInterface.hpp>

namespace mip {
namespace {

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

}  // namespace

std::vector<std::string> cbc_arguments(const Parameters& parameters) {
  // Heuristics off first, so that a guided dive asked for below turns that one back on.
  std::vector<std::string> arguments{"-heuristicsOnOff", "off"};
  if (parameters.gap_set) arguments.insert(arguments.end(), {"-ratioGap", number(parameters.ep_gap)});
  if (parameters.var_sel == 3) {
    arguments.insert(arguments.end(), {"-strongBranching", "5", "-trustPseudoCosts", "1000000"});
  }
  if (parameters.dive_type == 3) arguments.insert(arguments.end(), {"-DivingGuided", "on"});
  arguments.insert(arguments.end(), {"-preprocess", "off", "-probingCuts", "off", "-knapsackCuts", "off",
                                     "-mixedIntegerRoundingCuts", "off", "-flowCoverCuts", "off", "-zeroHalfCuts", "off",
                                     "-solve", "-quit"});
  return arguments;
}

// A forced algorithm skips Clp's own choice of method and with it Clp's
// presolve, which on this system's models matters more than the algorithm;
// so presolve is asked for as well.
void prepare_solver(const Parameters& parameters, OsiSolverInterface& solver) {
  const bool primal = parameters.root_alg == 1 || parameters.root_alg == 3;
  if (!primal && parameters.root_alg != 2) return;
  solver.setHintParam(OsiDoDualInInitial, !primal, OsiHintDo);
  solver.setHintParam(OsiDoPresolveInInitial, true, OsiHintDo);
}

std::vector<int> cbc_priorities(const std::vector<double>& given, const std::vector<bool>& has) {
  std::vector<double> levels;
  for (std::size_t j = 0; j < given.size(); ++j) {
    if (has[j]) levels.push_back(given[j]);
  }
  std::sort(levels.begin(), levels.end(), std::greater<>());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  std::vector<int> ranks(given.size(), static_cast<int>(levels.size()) + 1);
  for (std::size_t j = 0; j < given.size(); ++j) {
    if (!has[j]) continue;
    auto at = std::lower_bound(levels.begin(), levels.end(), given[j], std::greater<>());
    ranks[j] = static_cast<int>(at - levels.begin()) + 1;
  }
  return ranks;
}

}  // namespace mip
