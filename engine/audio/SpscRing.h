// A bounded queue between exactly one producer thread and one consumer thread, without locks: each
// side owns one index and publishes it with release order. Neither side ever blocks or allocates
// after construction; a full queue refuses the push.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace engine {

template <class T, size_t N>
class SpscRing {
  static_assert((N & (N - 1)) == 0, "the capacity is a power of two");

 public:
  // Producer.
  bool Push(const T& item) {
    size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == N) return false;
    items_[tail & (N - 1)] = item;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }
  // Consumer.
  bool Pop(T& item) {
    size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    item = items_[head & (N - 1)];
    head_.store(head + 1, std::memory_order_release);
    return true;
  }
  static constexpr size_t capacity() { return N; }

 private:
  std::array<T, N> items_{};
  alignas(64) std::atomic<size_t> head_{0};
  alignas(64) std::atomic<size_t> tail_{0};
};

}  // namespace engine
