#pragma once
// Work on many issues at once with the results taken in their order: `make(i)` runs on a
// pool of worker threads for i = 0 .. count-1, `take(i, result)` on the calling thread for
// each i in turn, as soon as result i is made. At most `window` results are made ahead of
// the one taken next, so the memory a run holds does not grow with the run. An exception
// thrown by make(i) reaches the caller when i's turn comes (the results before it are all
// taken, as one thread would have taken them); an exception from take stops the run too.
// Either way no further make starts and every worker is joined before it propagates.
// With one job everything runs on the calling thread: make(0), take(0), make(1), ...

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace mirl::pack {

// The jobs for `requested` (0: one per core the machine has, at least one).
inline unsigned JobsFor(unsigned requested) {
  if (requested != 0) return requested;
  return std::max(1u, std::thread::hardware_concurrency());
}

template <typename Make, typename Take>
void InOrder(size_t count, unsigned jobs, Make&& make, Take&& take) {
  using Result = decltype(make(size_t{0}));
  jobs = static_cast<unsigned>(std::min<size_t>(std::max(1u, jobs), count));
  if (jobs <= 1) {
    for (size_t i = 0; i < count; ++i) take(i, make(i));
    return;
  }
  const size_t window = 2 * size_t{jobs};
  struct Slot {
    std::optional<Result> result;
    std::exception_ptr error;
    bool done = false;
  };
  std::vector<Slot> slots(window);  // result i lives in slot i % window
  std::mutex mutex;
  std::condition_variable made, taken;
  size_t next = 0;     // the next index to make
  size_t turn = 0;     // the next index to take
  size_t end = count;  // after an error at i: i + 1, what is left to make is before it
  bool stop = false;   // the caller is done: make nothing more
  const auto work = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      taken.wait(lock, [&] { return stop || next >= end || next < turn + window; });
      if (stop || next >= end) return;
      const size_t i = next++;
      lock.unlock();
      std::optional<Result> result;
      std::exception_ptr error;
      try {
        result.emplace(make(i));
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      Slot& slot = slots[i % window];
      slot.result = std::move(result);
      slot.error = error;
      slot.done = true;
      if (error) end = std::min(end, i + 1);  // nothing after it is needed
      made.notify_all();
      if (error) taken.notify_all();
    }
  };
  std::vector<std::thread> workers;
  workers.reserve(jobs);
  for (unsigned j = 0; j < jobs; ++j) workers.emplace_back(work);
  std::exception_ptr failure;
  for (size_t i = 0; i < count && !failure; ++i) {
    std::optional<Result> result;
    {
      std::unique_lock lock(mutex);
      Slot& slot = slots[i % window];
      made.wait(lock, [&] { return slot.done; });
      failure = slot.error;
      result = std::move(slot.result);
      slot = Slot{};
      ++turn;
      taken.notify_all();
    }
    if (failure) break;
    try {
      take(i, std::move(*result));
    } catch (...) {
      failure = std::current_exception();
    }
  }
  {
    std::lock_guard lock(mutex);
    stop = true;
  }
  taken.notify_all();
  for (std::thread& worker : workers) worker.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace mirl::pack
