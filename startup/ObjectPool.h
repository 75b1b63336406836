// A stack pool with get and release hooks, and ListPool, a pool of vectors per element type built on
// it. The pool owns every object it makes; Get hands out a pointer that stays valid until the pool
// is destroyed. Frame loop only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/Log.h"

namespace redoubt {

template <class T>
class ObjectPool {
 public:
  explicit ObjectPool(std::function<void(T*)> actionOnGet = {}, std::function<void(T*)> actionOnRelease = {})
      : m_ActionOnGet(std::move(actionOnGet)), m_ActionOnRelease(std::move(actionOnRelease)) {}

  T* Get() {
    T* element;
    if (m_Stack.empty()) {
      owned_.push_back(std::make_unique<T>());
      element = owned_.back().get();
      ++countAll_;
    } else {
      element = m_Stack.back();
      m_Stack.pop_back();
    }
    if (m_ActionOnGet) m_ActionOnGet(element);
    return element;
  }

  void Release(T* element) {
    if (!m_Stack.empty() && m_Stack.back() == element) {
      engine::Log::Error("Internal error. Trying to destroy object that is already released to pool.");
      return;
    }
    if (m_ActionOnRelease) m_ActionOnRelease(element);
    m_Stack.push_back(element);
  }

  int countAll() const { return countAll_; }
  int countInactive() const { return static_cast<int>(m_Stack.size()); }
  int countActive() const { return countAll_ - countInactive(); }

 private:
  std::vector<T*> m_Stack;
  std::vector<std::unique_ptr<T>> owned_;
  std::function<void(T*)> m_ActionOnGet;
  std::function<void(T*)> m_ActionOnRelease;
  int countAll_ = 0;
};

template <class T>
class ListPool {
 public:
  static std::vector<T>* Get() { return pool().Get(); }
  static void Release(std::vector<T>* list) { pool().Release(list); }

  // Releases its list when it goes out of scope.
  class Scoped {
   public:
    Scoped() : list_(Get()) {}
    ~Scoped() { Release(list_); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;
    std::vector<T>& operator*() const { return *list_; }
    std::vector<T>* operator->() const { return list_; }

   private:
    std::vector<T>* list_;
  };

  static int countAll() { return pool().countAll(); }

 private:
  static ObjectPool<std::vector<T>>& pool() {
    static ObjectPool<std::vector<T>> instance({}, [](std::vector<T>* list) { list->clear(); });
    return instance;
  }
};

}  // namespace redoubt
