// The state that reading an input directory leaves: arcs with their codes,
// values and variables, the rows of the model, the knockout map and the
// numbering. (What is printed is checked by the fixture directories.)

#include "network/read_data.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <vector>

#include "support/run_program.hpp"
#include "support/run_state.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::temp_dir;
using test_support::write_file;


// Runs read_data on an input-directory argument with standard output captured.
int read_directory(std::string input, IloModel model, std::string& printed) {
  char* argv[] = {nullptr, input.data(), nullptr};
  std::ostringstream out;
  std::streambuf* saved = std::cout.rdbuf(out.rdbuf());
  const int result = read_data(argv, model);
  std::cout.rdbuf(saved);
  printed = out.str();
  return result;
}

std::vector<edge_descriptor> arcs() {
  std::vector<edge_descriptor> all;
  edge_iterator e, e_end;
  for (boost::tie(e, e_end) = boost::edges(bi_graph); e != e_end; ++e) all.push_back(*e);
  return all;
}

std::vector<std::string> vertex_names() {
  std::vector<std::string> names;
  vertex_iterator v, v_end;
  for (boost::tie(v, v_end) = boost::vertices(bi_graph); v != v_end; ++v)
    names.push_back(get(names_map, *v));
  return names;
}

struct arc_expectation {
  std::string tail, head;
  int direction, hidden, test;
  double confidence;
};

TEST(ReadData, ArcsRowsKnockoutsAndNumbering) {
  reset_run_state();
  temp_dir dir;
  write_file(dir.path() / "names.txt", "P3\nP1\nP2\nP4\n");
  write_file(dir.path() / "test", "P1 P2 0.5\n");
  // Both directions in "directed" are two arcs; a value is read as atof reads it.
  write_file(dir.path() / "directed", "P3 P4 0.25\nP4 P3 3.5abc\n");
  write_file(dir.path() / "undirected", "P2 P4 x\nP1 P3  7\nP4 P1 2.5\r\n");
  write_file(dir.path() / "ko", "P4 P1 x\nP3 P2 y\nP4 P1 \nP2 P2 z\n");
  IloModel model(env);
  std::string printed;

  ASSERT_EQ(read_directory(dir.arg(), model, printed), 0);
  EXPECT_EQ(printed, "");

  const std::vector<arc_expectation> expected = {
      {"P1", "P2", 0, 1, 1, 0.5},  {"P2", "P1", 0, 2, 0, 0.5},  // test
      {"P3", "P4", 1, 0, 0, 0.25}, {"P4", "P3", 1, 0, 0, 3.5},  // directed
      {"P2", "P4", 0, 0, 0, 0.0},  {"P4", "P2", 0, 0, 0, 0.0},  // undirected
      {"P1", "P3", 0, 0, 0, 7.0},  {"P3", "P1", 0, 0, 0, 7.0},
      {"P4", "P1", 0, 0, 0, 2.5},  {"P1", "P4", 0, 0, 0, 2.5}};
  const std::vector<edge_descriptor> all = arcs();
  ASSERT_EQ(all.size(), expected.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE("arc " + std::to_string(i));
    const edge_descriptor e = all[i];
    const arc_expectation& x = expected[i];
    EXPECT_EQ(get(names_map, boost::source(e, bi_graph)), x.tail);
    EXPECT_EQ(get(names_map, boost::target(e, bi_graph)), x.head);
    EXPECT_EQ(get(directions_map, e), x.direction);
    EXPECT_EQ(get(hidden_map, e), x.hidden);
    EXPECT_EQ(get(test_map, e), x.test);
    EXPECT_EQ(get(parallel_confidence_map, e), x.confidence);
    EXPECT_EQ(get(weightmap, e), 1);
    EXPECT_EQ(get(shortest_paths_counter_map, e), 0);
    EXPECT_FALSE(get(in_shortest_map, e));
    EXPECT_EQ(get(myindex_map, e), static_cast<int>(i));
    EXPECT_STREQ(get(vars_map, e).getName(), ("o_" + x.tail + "_" + x.head).c_str());
    EXPECT_EQ(get(vars_map, e).getType(), IloNumVar::Bool);
  }

  // One row per two-arc interaction, shared by both arcs; none on a directed arc.
  for (std::size_t i : {2, 3}) EXPECT_TRUE(get(constraints_map, all[i]).isEmpty());
  std::vector<long> shared_rows;
  for (std::size_t i : {0, 4, 6, 8}) {
    const IloConstraint row = get(constraints_map, all[i]);
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(get(constraints_map, all[i + 1]).getId(), row.getId());
    shared_rows.push_back(row.getId());
  }
  EXPECT_EQ(keep_constraints_Ids, shared_rows);
  EXPECT_STREQ(get(constraints_map, all[0]).getName(), "keep");
  EXPECT_EQ(get(constraints_map, all[4]).getName(), nullptr);

  // Rows in the model: "keep", the two bound rows, the three undirected rows.
  const auto& rows = model.data().rows;
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0]->id, shared_rows[0]);
  EXPECT_EQ(rows[0]->name, "keep");
  for (std::size_t r = 1; r < 6; ++r) EXPECT_FALSE(rows[r]->named) << r;
  EXPECT_EQ(rows[1]->terms.size(), 1u);
  EXPECT_EQ(rows[1]->ub, 1.0);
  EXPECT_EQ(rows[3]->id, shared_rows[1]);

  // Vertices in line order, numbered 0..3; the table sorted.
  EXPECT_EQ(vertex_names(), (std::vector<std::string>{"P3", "P1", "P2", "P4"}));
  int expected_index = 0;
  vertex_iterator v, v_end;
  for (boost::tie(v, v_end) = boost::vertices(bi_graph); v != v_end; ++v)
    EXPECT_EQ(get(vertex_myindex_map, *v), expected_index++);
  ASSERT_EQ(num_of_proteins, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(protein_names_map[i].name, "P" + std::to_string(i + 1));
    EXPECT_EQ(get(names_map, protein_names_map[i].protein), protein_names_map[i].name);
  }

  // Sources in names.txt order whatever the "ko" order; repeats kept.
  EXPECT_EQ(num_of_pairs, 4);
  std::vector<std::string> walk;
  for (const auto& entry : sources_in_vertex_order()) {
    std::string line = get(names_map, entry->first) + ":";
    for (vertex_descriptor t : entry->second) line += " " + get(names_map, t);
    walk.push_back(line);
  }
  EXPECT_EQ(walk, (std::vector<std::string>{"P3: P2", "P2: P2", "P4: P1 P1"}));
}

// The input-directory argument has no length limit; messages carry the
// whole path.
TEST(ReadData, LongDirectoryArgument) {
  reset_run_state();
  temp_dir root;
  const fs::path dir = root.path() / std::string(120, 'd') / std::string(120, 'e');
  fs::create_directories(dir);
  write_file(dir / "names.txt", "P1\nP2\n");
  write_file(dir / "directed", "P1 P2 1\n");
  write_file(dir / "ko", "");
  const std::string input = dir.string() + "/";
  IloModel model(env);
  std::string printed;

  EXPECT_EQ(read_directory(input, model, printed), 0);
  EXPECT_EQ(printed, "ERROR: in file " + input + "undirected not opened\n");
  EXPECT_EQ(boost::num_edges(bi_graph), 1u);
}

// The 10001st name gets a vertex and no record, and nothing else is read.
TEST(ReadData, NameListOverCapacityStopsReading) {
  reset_run_state();
  temp_dir dir;
  std::string names;
  for (int i = MAX_PROTEIN_ID; i >= 0; --i) names += "N" + std::to_string(i) + "\n";
  write_file(dir.path() / "names.txt", names);
  write_file(dir.path() / "test", "N1 N2 1\n");
  write_file(dir.path() / "directed", "N1 N2 1\n");
  write_file(dir.path() / "ko", "N1 N2 1\n");
  IloModel model(env);
  std::string printed;

  EXPECT_EQ(read_directory(dir.arg(), model, printed), 1);
  EXPECT_EQ(printed, "current id exceeded MAX_PROTEIN_ID. MAX_PROTEIN_ID = 10000\n");
  EXPECT_EQ(boost::num_vertices(bi_graph), 10001u);
  EXPECT_EQ(boost::num_edges(bi_graph), 0u);
  EXPECT_TRUE(sources.empty());
  EXPECT_EQ(num_of_pairs, 0);
  EXPECT_TRUE(model.data().rows.empty());
  // The table keeps the first 10000 lines as read, unsorted.
  EXPECT_EQ(protein_names_map[0].name, "N10000");
  EXPECT_EQ(protein_names_map[MAX_PROTEIN_ID - 1].name, "N1");
  vertex_iterator v, v_end;
  boost::tie(v, v_end) = boost::vertices(bi_graph);
  EXPECT_EQ(get(vertex_myindex_map, *std::prev(v_end)), 10000);
  EXPECT_EQ(get(names_map, *std::prev(v_end)), "N0");
}

}  // namespace
