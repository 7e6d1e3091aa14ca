// One pair of the integer program: a knockout source, one listing of its
// target, and the pair variable that counts whether the source reaches it.
#pragma once

#include "network/graph.hpp"

struct pair_data {
  IloNumVar pair_var;
  vertex_descriptor pair_source;
  vertex_descriptor pair_target;
  int shortest_distance;
  bool was_satisfie_last_round;
  bool was_satisfie_at_all;
  int last_distance_satisfied;
  int before_last_distance_satisfied;
  int first_distance_satisfied;
  bool stop_trying_to_satisfy;

  pair_data() {}
  pair_data(const pair_data&) = default;
  pair_data& operator=(const pair_data&) = default;
  ~pair_data() {}
};
