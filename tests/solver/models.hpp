// Small models shared by the solver tests.
#pragma once

#include <string>
#include <vector>

#include "solver/modelling.hpp"

namespace solver_test {

// A model shaped like the program's: two test interactions with "keep"
// rows, one directed arc with its one-variable bound row, reachability
// variables, and the pair s_A_C listed twice. Optimum: 2.
struct OrientationModel {
  IloEnv env;
  IloObjective objective{env, 0.0, IloObjective::Maximize};
  IloModel model{env};
  IloCplex cplex{model};
  IloNumVar o_A_B{env, 0.0, 1.0, IloNumVar::Bool, "o_A_B"};
  IloNumVar o_B_A{env, 0.0, 1.0, IloNumVar::Bool, "o_B_A"};
  IloNumVar o_B_C{env, 0.0, 1.0, IloNumVar::Bool, "o_B_C"};
  IloNumVar o_C_B{env, 0.0, 1.0, IloNumVar::Bool, "o_C_B"};
  IloNumVar o_P_Q{env, 0.0, 1.0, IloNumVar::Bool, "o_P_Q"};
  IloNumVar f1{env, 0.0, 1.0, IloNumVar::Float};
  IloNumVar f2{env, 0.0, 1.0, IloNumVar::Float};
  std::vector<IloNumVar> pairs;

  OrientationModel() {
    objective.setName("obj");
    IloConstraint keep = model.add(IloExpr(o_A_B + o_B_A) <= 1);
    keep.setName("keep");
    keep = model.add(IloExpr(o_B_C + o_C_B) <= 1);
    keep.setName("keep");
    model.add(o_P_Q <= 1);
    model.add(f1 <= 1 * o_A_B);
    model.add(f2 <= 1 * o_B_C);
    IloExpr into_b(env, 0.0);
    into_b += f1;
    model.add(f2 <= into_b);
    IloExpr into_c(env, 0.0);
    into_c += f2;
    for (int listing = 0; listing < 2; ++listing) {
      pairs.emplace_back(objective(1.0), 0.0, 1.0, IloNumVar::Float, "s_A_C");
      model.add(pairs.back() <= into_c);
    }
    model.add(objective);
  }
};

}  // namespace solver_test

namespace solver_test {

// A random network model of the program's kind: binary orientation
// variables with "keep" rows on each interaction, and for a few sources a
// reachability variable per arc (f <= o), propagation rows at each vertex
// (f_out <= sum f_in) and pair variables (s <= sum f_in of the target).
// Names come cyclically from `names` (an empty entry leaves the object
// unnamed), so repeated and hostile names are easy to make.
struct RandomModel {
  IloEnv env;
  IloObjective objective{env, 0.0, IloObjective::Maximize};
  IloModel model{env};
  IloCplex cplex{model};
  std::vector<IloNumVar> orientation;

  RandomModel(unsigned seed, int vertices, int interactions, int sources,
              const std::vector<std::string>& names = {}) {
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int>((seed >> 8) % 1000003u);
    };
    std::size_t name_at = 0;
    auto name = [&]() -> const char* {
      if (names.empty()) return nullptr;
      const std::string& n = names[name_at++ % names.size()];
      return n.empty() ? nullptr : n.c_str();
    };
    struct Arc {
      int tail, head;
      IloNumVar var;
    };
    std::vector<Arc> arcs;
    for (int i = 0; i < interactions; ++i) {
      const int a = next() % vertices;
      const int b = (a + 1 + next() % (vertices - 1)) % vertices;
      IloNumVar forward(env, 0.0, 1.0, IloNumVar::Bool, name());
      IloNumVar backward(env, 0.0, 1.0, IloNumVar::Bool, name());
      arcs.push_back({a, b, forward});
      arcs.push_back({b, a, backward});
      orientation.push_back(forward);
      orientation.push_back(backward);
      IloConstraint keep = model.add(forward + backward <= 1);
      if (const char* n = name()) keep.setName(n);
    }
    for (int s = 0; s < sources; ++s) {
      const int source = next() % vertices;
      std::vector<IloNumVar> flow;
      for (const Arc& arc : arcs) {
        flow.emplace_back(env, 0.0, 1.0, IloNumVar::Float, name());
        if (arc.head == source) {
          model.add(flow.back() <= 0);  // nothing flows back into the source
        } else {
          model.add(flow.back() <= 1 * arc.var);
        }
      }
      for (int v = 0; v < vertices; ++v) {
        if (v == source) continue;
        IloExpr into(env, 0.0);
        bool any = false;
        for (std::size_t e = 0; e < arcs.size(); ++e) {
          if (arcs[e].head == v) {
            into += flow[e];
            any = true;
          }
        }
        if (!any) continue;
        for (std::size_t e = 0; e < arcs.size(); ++e) {
          if (arcs[e].tail == v) {
            IloConstraint row = model.add(flow[e] <= into);
            if (const char* n = name()) row.setName(n);
          }
        }
        if (next() % 3 == 0) {
          IloNumVar pair(objective(1.0), 0.0, 1.0, IloNumVar::Float, name());
          model.add(pair <= into);
        }
      }
    }
    model.add(objective);
  }
};

}  // namespace solver_test
