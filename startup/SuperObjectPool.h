// A registry of FIFO pools keyed by type. SinglePool is EasyObjectPool over untyped shared objects.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "startup/EasyObjectPool.h"

namespace redoubt {

using SinglePool = EasyObjectPool<std::shared_ptr<void>>;

class SuperObjectPool {
 public:
  // Registers a new pool for T, replacing any earlier one.
  template <class T>
  static void Create(std::function<std::shared_ptr<T>()> create, std::function<void(std::shared_ptr<T>)> clear) {
    std::function<void(std::shared_ptr<void>)> untypedClear;
    if (clear) untypedClear = [clear](std::shared_ptr<void> o) { clear(std::static_pointer_cast<T>(o)); };
    pools().insert_or_assign(typeid(T), SinglePool([create] { return std::shared_ptr<void>(create()); },
                                                   std::move(untypedClear)));
  }
  template <class T>
  static std::shared_ptr<T> Get() {
    return std::static_pointer_cast<T>(PoolOf<T>().Get());
  }
  template <class T>
  static void Push(std::shared_ptr<T> object) {
    PoolOf<T>().PushBack(std::move(object));
  }
  // Clears T's pool and unregisters it.
  template <class T>
  static void Remove() {
    auto it = pools().find(typeid(T));
    if (it == pools().end()) return;
    it->second.Clear();
    pools().erase(it);
  }

 private:
  template <class T>
  static SinglePool& PoolOf() {
    auto it = pools().find(typeid(T));
    if (it == pools().end()) throw std::logic_error(std::string("no pool was created for ") + typeid(T).name());
    return it->second;
  }
  static std::unordered_map<std::type_index, SinglePool>& pools() {
    static std::unordered_map<std::type_index, SinglePool> map;
    return map;
  }
};

}  // namespace redoubt
