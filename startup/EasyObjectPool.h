// A FIFO pool: Get hands out the oldest idle object or makes a new one; Clear disposes of every
// object the pool ever made, including those still in use. `T` is a handle type (a pointer or
// shared pointer). Frame loop only.
#pragma once

#include <deque>
#include <functional>
#include <vector>

namespace redoubt {

template <class T>
class EasyObjectPool {
 public:
  EasyObjectPool(std::function<T()> createFunc, std::function<void(T)> clearFunc)
      : createFunc_(std::move(createFunc)), clearFunc_(std::move(clearFunc)) {}

  T Get() {
    if (!pool_.empty()) {
      T object = std::move(pool_.front());
      pool_.pop_front();
      return object;
    }
    T object = createFunc_();
    all_.push_back(object);
    return object;
  }

  // Makes `object` idle again; duplicates and foreign objects are not checked.
  void PushBack(T object) { pool_.push_back(std::move(object)); }

  void Clear() {
    if (clearFunc_)
      for (auto& object : all_) clearFunc_(object);
    pool_.clear();
    all_.clear();
  }

  size_t idleCount() const { return pool_.size(); }
  size_t createdCount() const { return all_.size(); }

 private:
  std::function<T()> createFunc_;
  std::function<void(T)> clearFunc_;
  std::deque<T> pool_;
  std::vector<T> all_;
};

}  // namespace redoubt
