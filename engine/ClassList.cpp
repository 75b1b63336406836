/*
 * Installing a list records its address once, then passes its entries to the class registry and,
 * where present, the authored records.
 */
#include "engine/ClassList.h"

#include <algorithm>
#include <mutex>

namespace engine {
namespace {
struct InstalledLists {
  std::mutex mutex;
  std::vector<const ClassList*> lists;
};
InstalledLists& Lists() {
  static InstalledLists installed;
  return installed;
}
}  // namespace

void ClassLists::Install(const ClassList& list) {
  {
    InstalledLists& i = Lists();
    std::lock_guard lock(i.mutex);
    // Lists are matched by address, so two separate lists with equal contents both install.
    if (std::find(i.lists.begin(), i.lists.end(), &list) != i.lists.end()) return;
    i.lists.push_back(&list);
  }
  for (const ClassList::Entry& e : list.classes) {
    ClassRegistry::AddInfo(*e.info);
    if (e.authored) AuthoredClasses::AddRecord(*e.authored);
  }
}

// Returns a copy taken under the lock, so callers iterate without holding it.
std::vector<const ClassList*> ClassLists::Installed() {
  InstalledLists& i = Lists();
  std::lock_guard lock(i.mutex);
  return i.lists;
}

}  // namespace engine
