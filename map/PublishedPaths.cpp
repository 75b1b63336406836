/*
 * Answers route lookups from one of two sources: a published table, whose items are made on demand
 * and kept in slots_, or a list assigned from outside. Publish and Assign each clear the other
 * source first. Find takes the first match in order, and since callers can change the route of an
 * item they hold, it compares the global edit count and lets Refile bring the indexes up to date
 * before it searches.
 */
#include "map/PublishedPaths.h"

namespace redoubt {

void PublishedPaths::Clear() {
  table_.reset();
  slots_.clear();
  // clear() alone keeps the capacity, which for n nodes is n × n pointers. Items already handed
  // out live on through their own shared pointers.
  slots_.shrink_to_fit();
  firstIndex_.clear();
  nextIndex_.clear();
  moved_.clear();
  assigned_.reset();
  assignedIndex_.clear();
}

void PublishedPaths::Publish(std::shared_ptr<const ShortestRoutes> table) {
  Clear();
  table_ = std::move(table);
  const std::vector<int>& ids = table_->ids();
  nextIndex_.assign(ids.size(), -1);
  // Runs backwards so that firstIndex_ ends at the smallest index and nextIndex_ leads upwards:
  // for ids 17, 4, 17 the chain of 17 is 0, 2, -1.
  for (int i = static_cast<int>(ids.size()) - 1; i >= 0; --i) {
    auto [it, fresh] = firstIndex_.try_emplace(ids[static_cast<size_t>(i)], i);
    if (!fresh) {
      nextIndex_[static_cast<size_t>(i)] = it->second;
      it->second = i;
    }
  }
  editsSeen_ = GMapPathItem::edits;
  filed_ = true;
}

void PublishedPaths::Assign(std::vector<std::shared_ptr<GMapPathItem>> items) {
  Clear();
  assigned_ = std::move(items);
  filed_ = false;  // indexed on the first lookup
}

const std::shared_ptr<GMapPathItem>& PublishedPaths::Item(size_t cell) {
  if (slots_.empty()) slots_.resize(table_->ids().size() * table_->ids().size());
  std::shared_ptr<GMapPathItem>& slot = slots_[cell];
  if (!slot) {
    int n = table_->routeSize();
    // Cells are row-major: with n = 5, cell 13 is start index 2 and end index 3.
    int i = static_cast<int>(cell / static_cast<size_t>(n)), j = static_cast<int>(cell % static_cast<size_t>(n));
    slot = std::make_shared<GMapPathItem>(table_->Length(i, j), table_->Route(i, j));
  }
  return slot;
}

std::vector<std::shared_ptr<GMapPathItem>> PublishedPaths::All() {
  if (assigned_) return *assigned_;
  std::vector<std::shared_ptr<GMapPathItem>> out;
  if (!table_) return out;
  int n = table_->routeSize();
  out.reserve(table_->routeCount());
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (table_->HasRoute(i, j)) out.push_back(Item(static_cast<size_t>(i) * static_cast<size_t>(n) + static_cast<size_t>(j)));
  return out;
}

size_t PublishedPaths::count() const {
  if (assigned_) return assigned_->size();
  return table_ ? table_->routeCount() : 0;
}

void PublishedPaths::Refile() {
  editsSeen_ = GMapPathItem::edits;
  filed_ = true;
  if (assigned_) {
    assignedIndex_.clear();
    // Null items and empty routes have no ends to file under; of several items with the same ends
    // the first is kept.
    for (size_t p = 0; p < assigned_->size(); ++p)
      if (const auto& item = (*assigned_)[p]; item && !item->path().empty())
        assignedIndex_.try_emplace(Key(item->path().front(), item->path().back()), p);
    return;
  }
  moved_.clear();
  if (!table_) return;
  const std::vector<int>& ids = table_->ids();
  // Collects, in ascending order, the cells whose item no longer joins the ids of its cell; Find
  // relies on that order.
  for (size_t cell = 0; cell < slots_.size(); ++cell)
    if (slots_[cell] && !Joins(*slots_[cell], ids[cell / ids.size()], ids[cell % ids.size()])) moved_.push_back(cell);
}

std::shared_ptr<GMapPathItem> PublishedPaths::Find(int st, int ed) {
  if (!filed_ || editsSeen_ != GMapPathItem::edits) Refile();
  if (assigned_) {
    auto it = assignedIndex_.find(Key(st, ed));
    return it == assignedIndex_.end() ? nullptr : (*assigned_)[it->second];
  }
  if (!table_) return nullptr;
  auto a = firstIndex_.find(st), b = firstIndex_.find(ed);
  size_t n = table_->ids().size(), best = SIZE_MAX;
  if (a != firstIndex_.end() && b != firstIndex_.end()) {
    // Candidates in row-major order: every index of st, then every index of ed.
    for (int i = a->second; i >= 0 && best == SIZE_MAX; i = nextIndex_[static_cast<size_t>(i)])
      for (int j = b->second; j >= 0; j = nextIndex_[static_cast<size_t>(j)]) {
        size_t cell = static_cast<size_t>(i) * n + static_cast<size_t>(j);
        bool made = cell < slots_.size() && slots_[cell];
        // Once an item exists its own route decides, since it may have been changed; until then
        // the table does.
        if (made ? Joins(*slots_[cell], st, ed) : table_->HasRoute(i, j)) {
          best = cell;
          break;
        }
      }
  }
  // A changed item may now join st and ed from a cell the id chains do not reach, even when
  // neither id is a node. It wins only from a lower cell: with best at 13 and moved cells 5 and
  // 20, 5 is tested and 20 ends the loop.
  for (size_t cell : moved_) {
    if (cell >= best) break;
    if (Joins(*slots_[cell], st, ed)) {
      best = cell;
      break;
    }
  }
  return best == SIZE_MAX ? nullptr : Item(best);
}

size_t PublishedPaths::itemBytes() const {
  // sizeof does not evaluate its operand, so slots_[0] is fine on an empty vector.
  size_t bytes = slots_.capacity() * sizeof(slots_[0]);
  for (const auto& slot : slots_)
    if (slot) bytes += sizeof(GMapPathItem) + slot->path().capacity() * sizeof(int) + 16;  // + the shared count
  return bytes;
}

}  // namespace redoubt
