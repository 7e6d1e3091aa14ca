#include "ordered_workers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Later items finish first, so workers complete out of order; take() must
// still hand every result over in index order, each computed with one of
// the workers' own states.
TEST(OrderedWorkers, HandsResultsOverInIndexOrder) {
  const std::size_t count = 200;
  ordered_workers<std::string, int> workers(
      count, std::vector<int>{1000, 2000, 3000},
      [](std::size_t i, int& state) {
        std::this_thread::sleep_for(std::chrono::microseconds((count - i) % 7 * 50));
        ++state;
        return std::to_string(i);
      },
      5);
  for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(workers.take(i), std::to_string(i));
}

// A failed item raises its error where it is taken; items before it arrive
// normally, and the workers stop cleanly when the consumer gives up.
TEST(OrderedWorkers, RaisesAnItemsErrorWhereItIsTaken) {
  ordered_workers<int, int> workers(
      50, std::vector<int>(2),
      [](std::size_t i, int&) {
        if (i == 3) throw std::runtime_error("item 3");
        return static_cast<int>(i) * 2;
      },
      4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(workers.take(static_cast<std::size_t>(i)), i * 2);
  EXPECT_THROW(workers.take(3), std::runtime_error);
}

}  // namespace
