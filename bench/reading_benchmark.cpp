// Reading a full input directory, and the sort plus every lookup of a full
// name table.
//
//   reading_benchmark [--benchmark_filter=...]
//
// The directory is generated once into a temporary directory: 10000 names,
// 100000 interaction lines (1000 test, 10000 directed, 89000 undirected) and
// 2000 knockout lines, all well formed.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "support/run_state.hpp"
#include "network/read_data.hpp"

namespace {

namespace fs = std::filesystem;

const int NAMES = MAX_PROTEIN_ID;

std::vector<std::string> protein_names() {
  std::vector<std::string> names;
  std::mt19937 random(11);
  for (int i = 0; i < NAMES; ++i) {
    // Yeast-style systematic names (YAL001C ...), distinct, in scrambled order.
    char name[16];
    std::snprintf(name, sizeof name, "Y%c%c%03d%c", 'A' + i % 16, (i / 16) % 2 ? 'R' : 'L', i / 32,
                  random() % 2 ? 'W' : 'C');
    names.push_back(name);
  }
  std::shuffle(names.begin(), names.end(), random);
  return names;
}

void write_lines(const fs::path& path, const std::vector<std::string>& names, int lines,
                 std::mt19937& random, const char* tail) {
  std::ofstream out(path, std::ios::binary);
  std::uniform_int_distribution<int> pick(0, NAMES - 1);
  for (int i = 0; i < lines; ++i) {
    const int a = pick(random);
    int b = pick(random);
    if (b == a) b = (a + 1) % NAMES;
    out << names[a] << ' ' << names[b] << ' ' << tail << '\n';
  }
}

class input_directory {
 public:
  input_directory() {
    std::string pattern = (fs::temp_directory_path() / "reading_benchmark_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    const std::vector<std::string> names = protein_names();
    std::ofstream(path_ / "names.txt", std::ios::binary) << [&] {
      std::string text;
      for (const auto& name : names) text += name + "\n";
      return text;
    }();
    std::mt19937 random(5);
    write_lines(path_ / "test", names, 1000, random, "0.5");
    write_lines(path_ / "directed", names, 10000, random, "0.9");
    write_lines(path_ / "undirected", names, 89000, random, "0.75");
    write_lines(path_ / "ko", names, 2000, random, "1");
  }
  ~input_directory() { fs::remove_all(path_); }
  std::string arg() const { return path_.string() + "/"; }

 private:
  fs::path path_;
};


const input_directory& full_directory() {
  static const input_directory dir;
  return dir;
}

void read_full_directory(benchmark::State& state) {
  std::string arg = full_directory().arg();
  char* argv[] = {nullptr, arg.data(), nullptr};
  for (auto _ : state) {
    state.PauseTiming();
    reset_run_state();
    IloModel model(env);
    state.ResumeTiming();
    benchmark::DoNotOptimize(read_data(argv, model));
  }
  state.counters["arcs"] = static_cast<double>(boost::num_edges(bi_graph));
  state.counters["pairs"] = num_of_pairs;
}

// One reading in a fresh process, as the program does it: the memory of the
// network and the model is touched for the first time (page faults included).
// Registered first so that it runs before anything else has used the heap.
void BM_ReadDirectoryCold(benchmark::State& state) { read_full_directory(state); }
BENCHMARK(BM_ReadDirectoryCold)->Unit(benchmark::kMillisecond)->Iterations(1);

// Repeated readings reuse the memory freed by the previous one.
void BM_ReadDirectoryWarm(benchmark::State& state) { read_full_directory(state); }
BENCHMARK(BM_ReadDirectoryWarm)->Unit(benchmark::kMillisecond);

void BM_SortAndLookUpFullTable(benchmark::State& state) {
  const std::vector<std::string> names = protein_names();
  std::vector<protein_name_data> table(NAMES);
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < NAMES; ++i) table[i].name = names[i];
    state.ResumeTiming();
    sort_protein_names(table.data(), NAMES);
    int found = 0;
    for (const auto& name : names) {
      int mid = 0;
      found += find_name(table.data(), name, NAMES, &mid);
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_SortAndLookUpFullTable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
