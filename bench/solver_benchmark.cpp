// The modelling layer at scale: building a model of 10^6 rows and 10^6
// columns, settling the names its LP text gets, and exporting it as LP text
// (reported in bytes per second); and a model of one row made after
// millions of variables were made and dropped (ids are process-wide).
//
//   solver_benchmark [--benchmark_filter=...]
//
// The model has the program's shape: named binary orientation variables in
// pairs with a "keep" row each, an unnamed reachability variable per
// orientation variable bounded by it, and a propagation row per pair.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "solver/lp_writer.hpp"
#include "solver/modelling.hpp"

namespace {

constexpr int PAIRS = 250000;  // 4 columns and 4 rows each

struct Built {
  IloEnv env;
  IloModel model{env};
  IloCplex cplex{model};
  IloObjective objective{env, 0.0, IloObjective::Maximize};
  std::vector<IloNumVar> orientation;
  std::vector<IloNumVar> reach;
};

void build(Built& b) {
  b.orientation.reserve(2 * PAIRS);
  b.reach.reserve(2 * PAIRS);
  std::string name;
  for (int i = 0; i < PAIRS; ++i) {
    const std::string a = "P" + std::to_string(i);
    const std::string c = "Q" + std::to_string(i);
    IloNumVar forward(b.env, 0.0, 1.0, IloNumVar::Bool, ("o_" + a + "_" + c).c_str());
    IloNumVar backward(b.env, 0.0, 1.0, IloNumVar::Bool, ("o_" + c + "_" + a).c_str());
    b.orientation.push_back(forward);
    b.orientation.push_back(backward);
    IloConstraint keep = b.model.add(forward + backward <= 1);
    keep.setName("keep");
    for (const IloNumVar& o : {forward, backward}) {
      b.reach.emplace_back(b.env, 0.0, 1.0, IloNumVar::Float);
      b.model.add(b.reach.back() <= 1 * o);
    }
    IloExpr into(b.env, 0.0);
    into += b.reach[b.reach.size() - 2];
    b.model.add(b.reach.back() <= into);
  }
  b.model.add(b.objective);
}

void BM_BuildModel(benchmark::State& state) {
  for (auto _ : state) {
    Built b;
    build(b);
    benchmark::DoNotOptimize(b.model.data().rows.size());
    state.PauseTiming();  // releasing the model is not part of building it
    { Built gone = std::move(b); }
    state.ResumeTiming();
  }
  Built b;
  build(b);
  state.counters["rows"] = static_cast<double>(b.model.data().rows.size());
  state.counters["columns"] = static_cast<double>(b.model.data().columns.size());
}
BENCHMARK(BM_BuildModel)->Unit(benchmark::kMillisecond);

// Half a million named columns and a quarter million rows all named "keep",
// which get suffixes.
void BM_LpNames(benchmark::State& state) {
  Built b;
  build(b);
  for (auto _ : state) benchmark::DoNotOptimize(mip::lp_names(b.model.data()).rows.size());
}
BENCHMARK(BM_LpNames)->Unit(benchmark::kMillisecond);

void BM_ExportModel(benchmark::State& state) {
  Built b;
  build(b);
  const std::string path = (std::filesystem::temp_directory_path() / "solver_benchmark.lp").string();
  for (auto _ : state) b.cplex.exportModel(path.c_str());
  const auto bytes = std::filesystem::file_size(path);
  std::remove(path.c_str());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ExportModel)->Unit(benchmark::kMillisecond);

// A model of one row of two new variables, after `state.range(0)` variables
// were made and dropped in this process (in addition to those made by the
// benchmarks before it). Time per model; index_bytes is what the model
// holds to find its columns.
void BM_OneRowModelAfterManyIds(benchmark::State& state) {
  IloEnv env;
  for (long i = 0; i < state.range(0); ++i) IloNumVar dropped(env, 0.0, 1.0, IloNumVar::Bool);
  std::size_t index_bytes = 0;
  for (auto _ : state) {
    IloModel model(env);
    IloNumVar x(env, 0.0, 1.0, IloNumVar::Bool);
    IloNumVar y(env, 0.0, 1.0, IloNumVar::Bool);
    model.add(x + y <= 1);
    index_bytes = model.data().column_index.bytes();
  }
  state.counters["index_bytes"] = static_cast<double>(index_bytes);
}
BENCHMARK(BM_OneRowModelAfterManyIds)->Arg(0)->Arg(5000000)->Unit(benchmark::kMicrosecond);

}  // namespace
