// One fuzz input is a whole input directory: its bytes are split at 0x1e
// (the ASCII record separator) into names.txt, test, directed, undirected
// and ko, in this order; the files after the last part are absent. The input
// goes through the stages of a run up to the export of the model (reading,
// the DOT file, the work copy, the integer program, the LP file), without
// the solve, and the outputs are checked: the DOT file well formed with one
// line per vertex and arc, the LP file read back whole by CoinLpIO.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "build_model.hpp"
#include "fuzz_check.hpp"
#include "network/globals.hpp"
#include "support/run_state.hpp"

namespace {

const char* const INPUT_FILES[] = {"names.txt", "test", "directed", "undirected", "ko"};
const char SEPARATOR = '\x1e';

// The readers' diagnostics are not checked here; writing them would cost
// more than the run.
struct discard_buffer : std::streambuf {
  int overflow(int c) override { return c; }
};

void write_input_directory(std::string_view input, const std::string& dir) {
  std::size_t begin = 0;
  for (const char* name : INPUT_FILES) {
    const std::string path = dir + name;
    if (begin > input.size()) {
      std::filesystem::remove(path);
      continue;
    }
    std::size_t end = input.find(SEPARATOR, begin);
    if (end == std::string_view::npos) end = input.size();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(input.data() + begin, static_cast<std::streamsize>(end - begin));
    begin = end + 1;
  }
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> vertex_names() {
  std::vector<std::string> names;
  vertex_iterator v, v_end;
  for (boost::tie(v, v_end) = vertices(bi_graph); v != v_end; ++v) names.push_back(get(names_map, *v));
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static discard_buffer discard;
  std::cout.rdbuf(&discard);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  reset_run_state();
  const std::string in = scratch_directory() + "in/";
  const std::string out = scratch_directory() + "out/";
  std::filesystem::create_directories(in);
  std::filesystem::create_directories(out);
  write_input_directory(std::string_view(reinterpret_cast<const char*>(data), size), in);

  std::string program = "shortest", in_arg = in, out_arg = out;
  char* argv[] = {program.data(), in_arg.data(), out_arg.data(), nullptr};
  const built_model built = build_model(argv, out, [](const char*) {});

  const std::string dot_path = out + "initial_graph.txt";
  FUZZ_CHECK(built.initial_network_written, "cannot write " + dot_path);
  check_dot_text(read_all(dot_path), vertex_names(), num_edges(bi_graph));
  check_lp_reads_back(built.model.data(), out + "shortest.lp");
  reset_run_state();
  return 0;
}
