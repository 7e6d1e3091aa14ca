// The protein name table: its sort and its lookup.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "network/read_data.hpp"

namespace {

// Names compare as whole byte strings, unsigned bytes, like strcmp but
// without stopping at a zero byte.
int compare_names(const std::string& a, const std::string& b) { return a.compare(b); }

// The search steps by half the distance between its last two probes; where
// it stops decides which record is found when a name occurs twice, so the
// steps are kept exactly as they are.
template <typename ProbeObserver>
bool search_names(const protein_name_data* table, const std::string& name, int max_id, int* out_mid,
                  ProbeObserver on_probe) {
  if (max_id == 0) {
    *out_mid = 0;
    return false;
  }
  int mid = max_id / 2;
  int prev_mid = 0;
  bool found = false;
  on_probe(mid);
  int comp = compare_names(name, table[mid].name);
  for (;;) {
    int search_span = static_cast<int>(std::ceil(std::abs(prev_mid - mid) / 2.0));
    if (search_span > mid) search_span = 1;
    const int temp = prev_mid;
    prev_mid = mid;
    if (comp == 0) {
      found = true;
      break;
    }
    mid = comp > 0 ? mid + search_span : mid - search_span;
    bool stop = false;
    if (mid >= max_id) {
      mid = max_id - 1;
    } else if (mid < 0) {
      mid = 0;
      stop = true;
    }
    if (mid == temp) stop = true;
    on_probe(mid);
    comp = compare_names(name, table[mid].name);
    if (stop) {
      found = comp == 0;
      break;
    }
  }
  *out_mid = mid;
  return found;
}

}  // namespace

bool find_name(protein_name_data* table, const std::string& protein_name, int max_id,
               int* out_mid) {
  return search_names(table, protein_name, max_id, out_mid, [](int) {});
}

bool find_name(protein_name_data* table, const std::string& protein_name, int max_id, int* out_mid,
               const std::function<void(int)>& on_probe) {
  return search_names(table, protein_name, max_id, out_mid, on_probe);
}

// The table is ordered as repeated passes of adjacent exchanges would order
// it (ascending bytes, equal names in line order); a stable O(n log n) sort
// gives that order without the passes' quadratic cost.
void sort_protein_names(protein_name_data* table, int n) {
  std::stable_sort(table, table + n, [](const protein_name_data& a, const protein_name_data& b) {
    return compare_names(a.name, b.name) < 0;
  });
}
