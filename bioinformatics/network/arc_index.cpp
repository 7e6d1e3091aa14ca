/*
 * Keeps the (tail, head) pairs of bi_graph in an open-addressing table: one vector whose size is a
 * power of two, never more than half full, probed linearly from a hash of the two vertex pointers.
 * add records a pair and then appends the arc.
 */
#include "network/arc_index.hpp"

namespace {

std::size_t mix(vertex_descriptor tail, vertex_descriptor head) {
  std::uint64_t x = reinterpret_cast<std::uintptr_t>(tail) * 0x9e3779b97f4a7c15ULL;
  x ^= reinterpret_cast<std::uintptr_t>(head) * 0xc2b2ae3d27d4eb4fULL;
  return static_cast<std::size_t>(x ^ (x >> 29));
}

}  // namespace

arc_index::arc_index(std::size_t arcs_to_come) {
  // The table size is the smallest power of two that is at least 64 and at least twice the arcs
  // present plus those to come. For example, 0 arcs present and 100 to come give 64, 128, then
  // 256.
  std::size_t size = 64;
  while (size < 2 * (boost::num_edges(bi_graph) + arcs_to_come)) size *= 2;
  slots_.resize(size);
  edge_iterator e, e_end;
  for (boost::tie(e, e_end) = boost::edges(bi_graph); e != e_end; ++e)
    insert({boost::source(*e, bi_graph), boost::target(*e, bi_graph)});
}

// The slot holding a, or the empty slot where it would go.
std::size_t arc_index::slot_of(const arc& a) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = mix(a.first, a.second) & mask;
  while (slots_[i] != a && slots_[i].first != nullptr) i = (i + 1) & mask;
  return i;
}

bool arc_index::contains(vertex_descriptor tail, vertex_descriptor head) const {
  return slots_[slot_of({tail, head})].first != nullptr;
}

void arc_index::insert(const arc& a) {
  // Growing before the table passes half full keeps an empty slot in every probe chain, so slot_of
  // always stops.
  if (2 * (count_ + 1) > slots_.size()) grow();
  arc& slot = slots_[slot_of(a)];
  if (slot.first == nullptr) {
    slot = a;
    ++count_;
  }
}

void arc_index::grow() {
  std::vector<arc> old(2 * slots_.size());
  old.swap(slots_);
  count_ = 0;
  for (const arc& a : old)
    if (a.first != nullptr) insert(a);
}

edge_descriptor arc_index::add(vertex_descriptor tail, vertex_descriptor head) {
  insert({tail, head});
  return boost::add_edge(tail, head, bi_graph).first;
}
