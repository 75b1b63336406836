// The routes a road graph publishes (GMap.pathData): the shortest-route table's routes, each made into
// a GMapPathItem when first asked for and kept from then on, or a list a script assigned instead.
// Lookups by start and end node id answer as a scan of the list in order would, without the scan:
// the first item whose route starts with st and ends with ed. Items whose route a script changed are
// refiled by their new ends (GMapPathItem::edits tells that one changed).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "map/GMapPathItem.h"
#include "map/ShortestRoutes.h"

namespace redoubt {

class PublishedPaths {
 public:
  void Clear();
  // The table's routes in row-major order of (start index, end index), pairs without one left out.
  void Publish(std::shared_ptr<const ShortestRoutes> table);
  void Assign(std::vector<std::shared_ptr<GMapPathItem>> items);

  // Every item in order (making those not made yet).
  std::vector<std::shared_ptr<GMapPathItem>> All();
  size_t count() const;
  // The first item from st to ed, or null.
  std::shared_ptr<GMapPathItem> Find(int st, int ed);

  // Memory held beyond the table: the item slots and the made items with their id lists.
  size_t itemBytes() const;

 private:
  static uint64_t Key(int st, int ed) { return (static_cast<uint64_t>(static_cast<uint32_t>(st)) << 32) | static_cast<uint32_t>(ed); }
  static bool Joins(const GMapPathItem& item, int st, int ed) {
    const std::vector<int>& p = item.path();
    return !p.empty() && p.front() == st && p.back() == ed;
  }
  const std::shared_ptr<GMapPathItem>& Item(size_t cell);
  void Refile();

  // The published table, its items as made (one slot per pair), and its node indices by id.
  std::shared_ptr<const ShortestRoutes> table_;
  std::vector<std::shared_ptr<GMapPathItem>> slots_;
  std::unordered_map<int, int> firstIndex_;  // id → its first node index
  std::vector<int> nextIndex_;               // node index → next index with the same id, or -1
  std::vector<size_t> moved_;                // cells of made items whose route no longer joins its pair

  // Or a list a script assigned, with the first position of each (start, end).
  std::optional<std::vector<std::shared_ptr<GMapPathItem>>> assigned_;
  std::unordered_map<uint64_t, size_t> assignedIndex_;

  uint64_t editsSeen_ = 0;  // GMapPathItem::edits when last filed
  bool filed_ = false;
};

}  // namespace redoubt
