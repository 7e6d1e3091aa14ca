// Work items computed on worker threads and handed over in index order.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <memory>
#include <thread>
#include <vector>

// Runs work(i, state) for i = 0 .. count-1 on worker threads, each worker
// with a State of its own, and hands the results over by take(0), take(1),
// ... in that order. Workers stay at most `ahead` items in front of the
// consumer, so the results waiting at any time are bounded. An exception of
// work(i) is raised again by take(i).
template <class Result, class State>
class ordered_workers {
 public:
  using work_type = std::function<Result(std::size_t, State&)>;

  ordered_workers(std::size_t count, std::vector<State> states, work_type work, std::size_t ahead)
      : slots_(count), states_(std::move(states)), work_(std::move(work)), ahead_(std::max<std::size_t>(ahead, 1)) {
    for (State& state : states_) threads_.emplace_back([this, &state] { run(state); });
  }

  ~ordered_workers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  ordered_workers(const ordered_workers&) = delete;
  ordered_workers& operator=(const ordered_workers&) = delete;

  Result take(std::size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return slots_[i].ready; });
    taken_ = i + 1;
    changed_.notify_all();
    std::unique_ptr<Result> result = std::move(slots_[i].result);
    if (slots_[i].error) std::rethrow_exception(slots_[i].error);
    return std::move(*result);
  }

  // Workers for a machine: one core stays with the consumer.
  static std::size_t default_workers() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(cores > 1 ? cores - 1 : 1, 1, 4);
  }

 private:
  struct Slot {
    bool ready = false;
    std::unique_ptr<Result> result;
    std::exception_ptr error;
  };

  void run(State& state) {
    for (;;) {
      std::size_t i;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return stopping_ || next_ >= slots_.size() || next_ < taken_ + ahead_; });
        if (stopping_ || next_ >= slots_.size()) return;
        i = next_++;
      }
      std::unique_ptr<Result> result;
      std::exception_ptr error;
      try {
        result = std::make_unique<Result>(work_(i, state));
      } catch (...) {
        error = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        slots_[i].result = std::move(result);
        slots_[i].error = error;
        slots_[i].ready = true;
      }
      changed_.notify_all();
    }
  }

  std::vector<Slot> slots_;
  std::vector<State> states_;
  work_type work_;
  std::size_t ahead_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;
  std::size_t taken_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
