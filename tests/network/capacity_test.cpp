// The name table's capacity, end to end: 10000 names are all taken and the
// other files read; the 10001st name gets a vertex, the message once, and
// nothing else is read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "support/run_program.hpp"

namespace {

using namespace test_support;

// The result lines of a solve with no knockout pair.
const char* const SOLVED =
    "Solution status = Optimal\nSolution value  = 0\ncplex solver finished\n";

// Y09999, Y09998, ... Y00000 (and Y10000 first when there are 10001): the
// sort has to reverse the table.
std::string protein(int k) {
  std::string digits = std::to_string(k);
  return "Y" + std::string(5 - std::min<std::size_t>(5, digits.size()), '0') + digits;
}

std::string descending_names(int count) {
  std::string names;
  for (int k = count - 1; k >= 0; --k) names += protein(k) + "\n";
  return names;
}

std::string dot_nodes(int count) {
  std::string nodes = "digraph G {\n";
  for (int k = count - 1; k >= 0; --k)
    nodes += std::to_string(count - 1 - k) + "[label=" + protein(k) + "];\n";
  return nodes;
}

// The first and the last names of the table in each interaction file.
void write_interactions(const temp_dir& in) {
  write_file(in.path() / "test", protein(0) + " " + protein(9999) + " 1\n");
  write_file(in.path() / "directed", protein(5000) + " " + protein(1) + " 1\n");
  write_file(in.path() / "undirected", protein(9998) + " " + protein(4999) + " 1\n");
}

TEST(NameCapacity, TenThousandNamesAreAllRead) {
  temp_dir in, out;
  write_file(in.path() / "names.txt", descending_names(10000));
  write_interactions(in);
  write_file(in.path() / "ko", "");

  const run_result run = run_program(SHORTEST_BINARY, {in.arg(), out.arg()});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, SOLVED);
  // Vertex of Yk is 9999 - k.
  EXPECT_EQ(read_file(out.path() / "initial_graph.txt"),
            dot_nodes(10000) +
                "9999->0 [color=blue];\n0->9999 [color=blue];\n"
                "4999->9998 ;\n"
                "1->5000 ;\n5000->1 ;\n}\n");
}

TEST(NameCapacity, TenThousandAndOneNamesStopTheReading) {
  temp_dir in, out;
  write_file(in.path() / "names.txt", descending_names(10001));
  write_interactions(in);
  // No "ko": its not-opened message must not appear either.

  const run_result run = run_program(SHORTEST_BINARY, {in.arg(), out.arg()});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            std::string("current id exceeded MAX_PROTEIN_ID. MAX_PROTEIN_ID = 10000\n") + SOLVED);
  EXPECT_EQ(read_file(out.path() / "initial_graph.txt"), dot_nodes(10001) + "}\n");
}

}  // namespace
