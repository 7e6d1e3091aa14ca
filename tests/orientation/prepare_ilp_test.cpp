// prepare_ilp on random networks against a direct reading of its rules: per
// source a breadth-first search of bi_graph, per target entry a search of the
// whole reversed network and a test of every arc, then the reachability rows
// read off the filtered view in_shortest_filtered. The program takes
// shortcuts for speed (compact copies, restricted searches, the selected arcs
// instead of the view); these tests hold it to the same flags, counters,
// target lists, rows in the same order, and pair records.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <tuple>

#include <boost/graph/breadth_first_search.hpp>
#include <boost/graph/reverse_graph.hpp>

#include "network_builder.hpp"
#include "orientation/prepare_ilp.hpp"

namespace {

using namespace orientation_test;

template <class Graph>
std::vector<int> bfs_distances(const Graph& g, vertex_descriptor start) {
  std::vector<int> dist(num_vertices(g), 0);
  auto map = boost::make_iterator_property_map(dist.begin(), get(boost::vertex_index, g));
  breadth_first_search(g, start,
                       boost::visitor(boost::make_bfs_visitor(
                           boost::record_distances(map, boost::on_tree_edge()))));
  return dist;
}

int idx(vertex_descriptor v) { return get(vertex_myindex_map, v); }

std::vector<sources_t::iterator> sources_by_index() {
  std::vector<sources_t::iterator> ordered;
  for (auto it = sources.begin(); it != sources.end(); ++it) ordered.push_back(it);
  std::sort(ordered.begin(), ordered.end(),
            [](sources_t::iterator a, sources_t::iterator b) { return idx(a->first) < idx(b->first); });
  return ordered;
}

struct reference_selection {
  std::vector<int> counter;              // by edge_index, summed over the sources
  std::vector<std::vector<bool>> flags;  // per source in vertex order, by edge_index
  std::vector<std::vector<int>> d;       // per source in vertex order
};

reference_selection select_by_definition(const built_network& net) {
  reference_selection ref;
  ref.counter.assign(net.arc.size(), 0);
  boost::reverse_graph<bidirected_basic_graph> reversed(bi_graph);
  for (sources_t::iterator entry : sources_by_index()) {
    const vertex_descriptor s = entry->first;
    const std::vector<int> d = bfs_distances(bi_graph, s);
    std::vector<bool> flags(net.arc.size(), false);
    for (vertex_descriptor t : entry->second) {
      if (d[idx(t)] <= 0) continue;
      const std::vector<int> comp_d = bfs_distances(reversed, t);
      const int L = comp_d[idx(s)];
      for (std::size_t k = 0; k < net.arc.size(); ++k) {
        const vertex_descriptor u = source(net.arc[k], bi_graph);
        const vertex_descriptor w = target(net.arc[k], bi_graph);
        if (std::fabs(static_cast<double>(d[idx(u)] + comp_d[idx(w)] + 1 - L)) < 0.0001 &&
            (u == s || d[idx(u)] > 0) && (w == t || comp_d[idx(w)] > 0)) {
          flags[k] = true;
          ++ref.counter[k];
        }
      }
    }
    ref.flags.push_back(flags);
    ref.d.push_back(d);
  }
  return ref;
}

// A row as (kind, number, coefficient) terms: kind 'o' numbers an orientation
// variable by its arc, 'r' a continuous variable by its place in creation
// order; then the row's upper bound.
typedef std::tuple<char, int, double> term;
typedef std::pair<std::vector<term>, double> row;

// The rows the reachability phase makes when it walks in_shortest_filtered,
// given the selection of every source; the pair records to expect with them.
std::vector<row> rows_by_definition(const built_network& net, const reference_selection& ref,
                                    std::vector<std::tuple<int, int, int>>& expected_pairs) {
  std::vector<row> rows;
  int next_rational = 0;
  const std::vector<sources_t::iterator> ordered = sources_by_index();
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    for (std::size_t k = 0; k < net.arc.size(); ++k) put(in_shortest_map, net.arc[k], ref.flags[i][k]);
    std::map<int, int> flow;  // edge_index -> number of its reachability variable
    in_shortest_filter_edge_iterator e, e_end;
    for (boost::tie(e, e_end) = edges(in_shortest_filtered); e != e_end; ++e) {
      flow[get(myindex_map, *e)] = next_rational++;
      rows.push_back({{term('r', flow[get(myindex_map, *e)], 1.0), term('o', get(myindex_map, *e), -1.0)}, 0.0});
    }
    in_shortest_filter_vertex_iterator v, v_end;
    for (boost::tie(v, v_end) = vertices(in_shortest_filtered); v != v_end; ++v) {
      std::vector<term> minus_in;
      in_shortest_filter_in_edge_iterator in, in_end;
      for (boost::tie(in, in_end) = in_edges(*v, in_shortest_filtered); in != in_end; ++in)
        minus_in.push_back(term('r', flow[get(myindex_map, *in)], -1.0));
      if (minus_in.empty()) continue;
      in_shortest_filter_out_edge_iterator out, out_end;
      for (boost::tie(out, out_end) = out_edges(*v, in_shortest_filtered); out != out_end; ++out) {
        std::vector<term> terms{term('r', flow[get(myindex_map, *out)], 1.0)};
        terms.insert(terms.end(), minus_in.begin(), minus_in.end());
        rows.push_back({terms, 0.0});
      }
      for (vertex_descriptor t : ordered[i]->second) {
        if (t != *v) continue;
        std::vector<term> terms{term('r', next_rational++, 1.0)};
        terms.insert(terms.end(), minus_in.begin(), minus_in.end());
        rows.push_back({terms, 0.0});
        expected_pairs.emplace_back(idx(ordered[i]->first), idx(*v), ref.d[i][idx(*v)]);
      }
    }
  }
  return rows;
}

std::vector<row> rows_of(const IloModel& model, const built_network& net) {
  std::map<const mip::VarData*, term> known;
  for (std::size_t k = 0; k < net.arc.size(); ++k)
    known[get(vars_map, net.arc[k]).impl().get()] = term('o', static_cast<int>(k), 0.0);
  for (std::size_t r = 0; r < rational_vars.size(); ++r)
    known[rational_vars[r].impl().get()] = term('r', static_cast<int>(r), 0.0);
  std::vector<row> rows;
  for (const auto& data : model.data().rows) {
    std::vector<term> terms;
    for (const mip::Term& t : data->terms) {
      term named = known.at(t.var.get());
      std::get<2>(named) = t.coef;
      terms.push_back(named);
    }
    rows.push_back({terms, data->ub});
  }
  return rows;
}

struct random_case {
  int n;
  std::vector<std::pair<int, int>> arcs, ko;
};

// Up to max_n vertices and about three arcs per vertex; up to four sources,
// each with 1 .. max_entries target entries.
random_case make_case(unsigned seed, int max_n, int max_entries) {
  std::mt19937 rng(seed);
  auto below = [&](int k) { return static_cast<int>(rng() % static_cast<unsigned>(k)); };
  random_case c;
  c.n = 1 + below(max_n);
  const int m = below(3 * c.n + 1);
  for (int i = 0; i < m; ++i) c.arcs.emplace_back(below(c.n), below(c.n));
  const int source_count = below(std::min(c.n, 4) + 1);
  for (int i = 0; i < source_count; ++i) {
    const int s = below(c.n);
    const int entries = 1 + below(max_entries);
    for (int j = 0; j < entries; ++j) c.ko.emplace_back(s, below(c.n));
  }
  std::shuffle(c.ko.begin(), c.ko.end(), rng);
  return c;
}

void expect_as_defined(const random_case& c) {
  built_network net = build_network(c.n, c.arcs, c.ko);
  const reference_selection ref = select_by_definition(net);
  std::map<int, targets> lists_before;
  for (const auto& entry : sources) lists_before[idx(entry.first)] = entry.second;

  IloModel model(env);
  ASSERT_TRUE(prepare_ilp(model, true, net.isoMap()));

  // comp_graph: the reverse of bi_graph, arc by arc, with default properties.
  ASSERT_EQ(num_edges(comp_graph), net.arc.size());
  edge_iterator ce, ce_end;
  std::size_t k = 0;
  for (boost::tie(ce, ce_end) = edges(comp_graph); ce != ce_end; ++ce, ++k) {
    EXPECT_EQ(source(*ce, comp_graph), net.iso[idx(target(net.arc[k], bi_graph))]);
    EXPECT_EQ(target(*ce, comp_graph), net.iso[idx(source(net.arc[k], bi_graph))]);
    EXPECT_EQ(get(weightmap, *ce), 0);
    EXPECT_TRUE(get(vars_map, *ce).isEmpty());
  }

  // Counters over all sources; flags of the last source.
  for (k = 0; k < net.arc.size(); ++k) {
    EXPECT_EQ(get(shortest_paths_counter_map, net.arc[k]), ref.counter[k]) << "arc " << k;
    const bool last_flag = !ref.flags.empty() && ref.flags.back()[k];
    EXPECT_EQ(get(in_shortest_map, net.arc[k]), last_flag) << "arc " << k;
    EXPECT_EQ(get(ilp_improve_map, net.arc[k]), last_flag) << "arc " << k;
  }

  // Every target list is stored back reversed.
  for (const auto& entry : sources) {
    targets reversed_list(lists_before[idx(entry.first)].rbegin(), lists_before[idx(entry.first)].rend());
    EXPECT_EQ(entry.second, reversed_list);
  }

  std::vector<std::tuple<int, int, int>> expected_pairs;
  EXPECT_EQ(rows_of(model, net), rows_by_definition(net, ref, expected_pairs));
  std::vector<std::tuple<int, int, int>> made_pairs;
  for (const pair_data& p : pairs) {
    made_pairs.emplace_back(idx(p.pair_source), idx(p.pair_target), p.shortest_distance);
    EXPECT_FALSE(p.was_satisfie_last_round || p.was_satisfie_at_all || p.stop_trying_to_satisfy);
    EXPECT_EQ(std::make_tuple(p.last_distance_satisfied, p.before_last_distance_satisfied,
                              p.first_distance_satisfied),
              std::make_tuple(0, 0, 0));
    EXPECT_EQ(p.pair_var.getName(), "s_" + get(names_map, p.pair_source) + "_" +
                                        get(names_map, p.pair_target));
  }
  EXPECT_EQ(made_pairs, expected_pairs);
  EXPECT_EQ(num_of_pairs, static_cast<int>(expected_pairs.size()));
}

TEST(PrepareIlp, AgreesWithTheDefinitionOnRandomNetworks) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    expect_as_defined(make_case(seed, 12, 4));
    if (HasFailure()) break;
  }
}

// A source's distinct targets are selected in groups of 64: sources with
// several groups, paths shared between groups, repeated entries.
TEST(PrepareIlp, AgreesWithTheDefinitionForSourcesWithManyTargets) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    expect_as_defined(make_case(seed, 200, 300));
    if (HasFailure()) break;
  }
}

}  // namespace
