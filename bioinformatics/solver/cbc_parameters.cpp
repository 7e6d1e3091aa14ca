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
// Always, whatever the parameters: -heuristicsOnOff off (ahead of the
// options above, so -DivingGuided on still turns the guided dive on),
// -preprocess off, and the cut generators that find nothing in these models
// off (-probingCuts, -knapsackCuts, -mixedIntegerRoundingCuts,
// -flowCoverCuts). The figures below led to all three.
// On a generated 6000-protein instance (313k rows, 225k columns, LP bound
// 9703, optimum 9700) the solve took 54 s with CBC's defaults for both: the
// root relaxation 5.4 s, preprocessing 5.6 s, the feasibility pump 12 s,
// root cuts 4.5 s, and then 25 s undoing the preprocessing (re-solving the
// full model with the integers fixed). Without preprocessing: 40 s, of which
// the pump 19 s, its second pass finding nothing after the first had found
// the optimum; with one pump pass: 26 s. Switching the pump off (with or
// without preprocessing: 42 s and 61 s) leaves the optimum to diving and
// RINS, which take longer. The cost: the unpreprocessed model is larger in
// memory (peak 1.37 GB against 0.87 GB on that instance).
//
// Second round (M instance again, idle 8-core machine, one run at a time;
// whole run of the program, solve stage in brackets; all 9700, S all 396):
//
//   options added to the then list (-preprocess off -passFeasibilityPump 1)   M
//   -----------------------------------------------------------------------  ----------------------
//   none (reference)                                                          28.3 s (27.2)
//   -cuts off                                                                 stopped at 171 s, 19
//                                                                             nodes, bound 9703
//   -twoMirCuts off / -gomoryCuts off / -probingCuts off / -rins off          28.7 / 28.3 / 28.2 /
//                                                                             28.2 s (no change)
//   -feaspump off                                                             26.6 s (25.6)
//   -heuristicsOnOff off (kept, the dive turned back on after it)             17.4 s (16.5), 19.0 s
//   the same and -gomoryCuts off / -twoMirCuts off                            15.9 s / 30.7 s
//   the same and -greedyHeuristic on -roundingHeuristic on                    17.9 s
//
// With the heuristics (pump, RINS, the mini branch and bound) the root found
// the optimum after 14 to 17 s and then made one pass of cuts; without them,
// four passes of cuts (probing, Gomory, two-MIR: 117 rows kept) bring the
// root relaxation to an integral optimum of 9700 at 13 s with no node. S:
// 0.61 s to 0.32 s. The guided dive, still on for DiveType 3, needs an
// incumbent and so runs only once one exists; a model whose cuts leave a gap
// gets its first solutions from the tree search alone.
//
// Third round: at the root the probing, knapsack, MIR and flow cover
// generators made no cut (one MIR cut on one instance) in 2 to 3 s, while
// Gomory and two-MIR cuts closed the gap. Solve stage, runs side by side in
// pairs on an 8-core machine (the program's whole run with the heap on huge
// pages), results unchanged:
//
//   instance (generated)   kept before   those four off (kept)   also -gomoryCuts off
//   ---------------------  ------------  ----------------------  --------------------
//   M seed 1 (9700)        16.8, 14.1 s  12.3, 13.2, 12.6, 11.7  10.1, 10.6 s
//   M seed 2 (9672)        15.9 s        12.9 s                  12.6 s
//   M seed 3 (9638)        18.0 s        11.4 s                  14.3 s
//   S seed 1 (396)         0.10-0.22 s   0.09-0.14 s             0.08-0.19 s
//
// Gomory cuts stay: without them the two-MIR cuts alone were not better
// overall.
//
// Root relaxation (RootAlg 1 and 3): Clp's primal simplex after Clp's
// presolve, as the hints above ask. Other ways of running Clp's primal
// method, timed on the root relaxation alone of the exported LP (Clp 1.17.6,
// shared 8-core machine, the L runs four at a time):
//
//   setting (ClpSolve, setSolveOptions)   M (313k x 225k)   L (1.80M x 1.09M rows x columns)
//   ------------------------------------  ----------------  ---------------------------------
//   primal after presolve (kept)          6.3 s, 65k iter   not done in 15 min
//   sprint asked for (special option 3)   6.7 s (Clp keeps  the same path as the line above
//                                         plain primal)
//   idiot crash, then primal              9.6 s (idiot 6.2) not done in 15 min
//   the same, perturbation off            12.7 s            not done in 13 min
//   idiot with 200 passes                 over 75 s         not measured
//   dual after presolve (reference)       8.6 s             not done in 15 min
//
// Peak memory of that root solve alone: M 260-275 MB, L 1.3-1.7 GB (idiot
// the most). Nothing beat the kept setting on M, and none finished L in the
// time measured, so the hints stay as they are.
//
// Threads: none. The program's models are solved at the root node, where
// CBC's threads give nothing: on a generated 3000-protein instance the solve
// took 5.2 s single-threaded, 5.4 s with -threads 4, 5.7 s with 104 (the
// deterministic mode) and 6.0 s with 204 (threads in root cuts); 404 aborts
// on an assertion in CBC 2.10.8.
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
                                     "-mixedIntegerRoundingCuts", "off", "-flowCoverCuts", "off", "-solve", "-quit"});
  return arguments;
}

// A forced algorithm skips Clp's own choice of method and with it Clp's
// presolve, which on this system's models matters more than the algorithm
// (a root relaxation of 226k columns: 102 s in primal without presolve, 5.8 s
// with it); so presolve is asked for as well.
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
