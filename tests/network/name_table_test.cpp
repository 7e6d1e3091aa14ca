// The sorted protein name table: its sort and the probe sequence of its lookup.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "network/read_data.hpp"

using namespace std::string_literals;

namespace {

// Distinct fake vertex handles, so a test can tell records apart.
vertex_descriptor handle(int i) {
  // Adding 1 keeps handle(0) from being a null value, so every record gets a distinct non-null
  // handle that a test can trace back to its line.
  return reinterpret_cast<vertex_descriptor>(std::uintptr_t(i + 1));
}

// Record i carries handle(i), so after a sort the handle still shows which input line a record
// came from.
std::vector<protein_name_data> table_of(const std::vector<std::string>& names) {
  std::vector<protein_name_data> table(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    table[i].protein = handle(static_cast<int>(i));
    table[i].name = names[i];
  }
  return table;
}

// mid is the index find_name writes through its out-parameter; probes are the indices it reports
// to the callback, in the order it visits them.
struct lookup_case {
  const char* what;
  std::vector<std::string> table;
  std::string name;
  bool found;
  int mid;
  std::vector<int> probes;
};

// Test names show the case, not the bytes of the parameter.
void PrintTo(const lookup_case& c, std::ostream* out) { *out << c.what; }

const std::vector<std::string> TEN = {"P0", "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9"};
const std::vector<std::string> P7_TWICE = {"P0", "P1", "P2", "P3", "P4",
                                           "P5", "P7", "P7", "P8", "P9"};
const std::vector<std::string> P5_TWICE = {"P0", "P1", "P2", "P3", "P5",
                                           "P5", "P6", "P7", "P8", "P9"};

class FindName : public ::testing::TestWithParam<lookup_case> {};

// The lookup runs twice, with a probe-recording callback and without one; both must give the same
// found flag and mid.
TEST_P(FindName, ProbesAndResult) {
  const lookup_case& c = GetParam();
  std::vector<protein_name_data> table = table_of(c.table);
  std::vector<int> probes;
  int mid = -1;
  const bool found = find_name(table.data(), c.name, static_cast<int>(table.size()), &mid,
                               [&probes](int index) { probes.push_back(index); });
  EXPECT_EQ(found, c.found);
  EXPECT_EQ(mid, c.mid);
  EXPECT_EQ(probes, c.probes);

  // The plain lookup gives the same answer.
  int plain_mid = -1;
  EXPECT_EQ(find_name(table.data(), c.name, static_cast<int>(table.size()), &plain_mid), c.found);
  EXPECT_EQ(plain_mid, c.mid);
}

// For ten names the first probe is always index 5. A miss still writes a mid: "ten_after_9" ends
// at 9 after probing it three times. An empty table reports no probe and leaves mid at 0.
INSTANTIATE_TEST_SUITE_P(
    Table, FindName,
    ::testing::Values(
        lookup_case{"ten_index5_first_probe", TEN, "P5", true, 5, {5}},
        lookup_case{"ten_index7", TEN, "P7", true, 7, {5, 8, 6, 7}},
        lookup_case{"ten_index0", TEN, "P0", true, 0, {5, 2, 0}},
        lookup_case{"ten_between_2_and_3", TEN, "P2x", false, 3, {5, 2, 4, 3, 2, 3}},
        lookup_case{"ten_after_9", TEN, "Q", false, 9, {5, 8, 9, 9, 9}},
        lookup_case{"ten_before_0", TEN, "A", false, 0, {5, 2, 0, 0}},
        lookup_case{"two_first", {"A", "B"}, "A", true, 0, {1, 0}},
        lookup_case{"two_second", {"A", "B"}, "B", true, 1, {1}},
        lookup_case{"three_first", {"A", "B", "C"}, "A", true, 0, {1, 0}},
        lookup_case{"three_third", {"A", "B", "C"}, "C", true, 2, {1, 2}},
        lookup_case{"one_absent", {"A"}, "B", false, 0, {0, 0}},
        lookup_case{"empty_table", {}, "A", false, 0, {}},
        // A name on two lines: the probes decide which record answers.
        lookup_case{"twice_at_6_and_7", P7_TWICE, "P7", true, 6, {5, 8, 6}},
        lookup_case{"twice_at_4_and_5", P5_TWICE, "P5", true, 5, {5}},
        // Whole byte strings: a zero byte does not end a name, and a high byte
        // sorts after every ASCII byte.
        lookup_case{"zero_byte_inside", {"A"s, "A\0B"s, "A\0C"s}, "A\0C"s, true, 2, {1, 2}},
        lookup_case{"zero_byte_prefix_only", {"A"s, "B"s, "C"s}, "A\0"s, false, 0, {1, 0}},
        lookup_case{"high_byte", {"A", "Z", "\xc3\xa9"}, "\xc3\xa9", true, 2, {1, 2}}),
    [](const ::testing::TestParamInfo<lookup_case>& case_info) {
      return std::string(case_info.param.what);
    });

// Every name of a full table is found at its own index, within 17 probes.
TEST(FindNameFullTable, EveryDistinctNameFoundAtItsIndex) {
  std::vector<std::string> names;
  // 100000 + i * 7 stays six digits for every i below 10000 (at most 169993), so byte order equals
  // build order and the table is already sorted as built.
  for (int i = 0; i < MAX_PROTEIN_ID; ++i) names.push_back("Y" + std::to_string(100000 + i * 7));
  std::vector<protein_name_data> table = table_of(names);
  for (int i = 0; i < MAX_PROTEIN_ID; ++i) {
    int probes = 0;
    int mid = -1;
    ASSERT_TRUE(
        find_name(table.data(), names[i], MAX_PROTEIN_ID, &mid, [&probes](int) { ++probes; }));
    ASSERT_EQ(mid, i);
    // Seventeen is the bound each of the MAX_PROTEIN_ID names must meet; the assertion message
    // names the first one that needs more.
    ASSERT_LE(probes, 17) << names[i];
  }
}

std::vector<std::string> names_of(const std::vector<protein_name_data>& table) {
  std::vector<std::string> names;
  for (const auto& record : table) names.push_back(record.name);
  return names;
}

TEST(SortProteinNames, AscendingByUnsignedBytesAndStable) {
  std::vector<protein_name_data> table =
      table_of({"b", "\xff", "B", "a", "", "ab", "A\0B"s, "A\0A"s, "a", "~", "\x80", "A", "b"});
  sort_protein_names(table.data(), static_cast<int>(table.size()));
  // "~" comes before "\x80" and "\xff", so bytes compare as unsigned values; "A" before "A\0A"
  // shows that a shorter prefix sorts first.
  const std::vector<std::string> expected = {"",   "A", "A\0A"s, "A\0B"s, "B",    "a",   "a",
                                             "ab", "b", "b",     "~",     "\x80", "\xff"};
  EXPECT_EQ(names_of(table), expected);
  // Equal names keep the order of their lines; each handle moved with its name.
  EXPECT_EQ(table[5].protein, handle(3));
  EXPECT_EQ(table[6].protein, handle(8));
  EXPECT_EQ(table[8].protein, handle(0));
  EXPECT_EQ(table[9].protein, handle(12));
  EXPECT_EQ(table[11].protein, handle(10));
}

TEST(SortProteinNames, OnlyTheFirstNRecordsMove) {
  std::vector<protein_name_data> table = table_of({"C", "B", "A"});
  // With a count of 2 only "C" and "B" are exchanged, and a count of 0 moves nothing.
  sort_protein_names(table.data(), 2);
  EXPECT_EQ(names_of(table), (std::vector<std::string>{"B", "C", "A"}));
  sort_protein_names(table.data(), 0);
  EXPECT_EQ(names_of(table), (std::vector<std::string>{"B", "C", "A"}));
}

// Passes of adjacent exchanges, the order the table is meant to have.
void exchange_sort(std::vector<protein_name_data>& table) {
  for (bool exchanged = true; exchanged;) {
    exchanged = false;
    for (std::size_t j = 0; j + 1 < table.size(); ++j) {
      // It swaps only on a strict less-than, so equal names never pass each other and the
      // reference stays stable. std::string::compare orders char as unsigned bytes, as the sort is
      // expected to.
      if (table[j + 1].name.compare(table[j].name) < 0) {
        std::swap(table[j], table[j + 1]);
        exchanged = true;
      }
    }
  }
}

TEST(SortProteinNames, SameTableAsAdjacentExchanges) {
  // A fixed seed makes every round repeat exactly.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> length(0, 3);
  // The s literal keeps the leading zero byte in the alphabet. Names of length 0 to 3 from seven
  // letters give many duplicates among 300 names.
  const std::string alphabet("\0aAb\x7f\x80\xfe"s);
  std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string> names(300);
    for (auto& name : names)
      for (int k = length(random); k > 0; --k) name += alphabet[letter(random)];
    std::vector<protein_name_data> sorted = table_of(names);
    std::vector<protein_name_data> exchanged = table_of(names);
    sort_protein_names(sorted.data(), static_cast<int>(sorted.size()));
    exchange_sort(exchanged);
    for (std::size_t i = 0; i < names.size(); ++i) {
      ASSERT_EQ(sorted[i].name, exchanged[i].name);
      // Comparing handles, not just names, checks that equal names end up in the same relative
      // order as in the stable reference.
      ASSERT_EQ(sorted[i].protein, exchanged[i].protein);
    }
  }
}

}  // namespace
