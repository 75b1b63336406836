/*
 * Reads the node and road objects of the scene into nodeData and roads_ and derives a table of
 * shortest routes from them. InitNode fixes the node indices, InitRoad makes two directed items
 * per road, InitLength and InitPath write the table's direct entries through ForEachRoadPair, and
 * Floyd relaxes the table and hands it to paths_, which GetPath asks. From then on the table is
 * shared, so the steps that write to it go through OwnRoutes. Road lookups use one index, rebuilt
 * after roads_ is replaced or an item's end ids change.
 */
#include "map/GMap.h"

#include <stdexcept>
#include <string>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"

namespace redoubt {

engine::Transform& GMap::Section(const char* name) const {
  engine::Transform* section = transform()->Find(name);
  if (!section) throw std::runtime_error("GMap: the map " + gameObject()->name() + " has no child '" + name + "'");
  return *section;
}

// Copy on write: Floyd leaves routes_ and paths_ holding the same table, so the next step that
// writes gets its own copy. Writing through routes_ directly would alter the routes GetPath is
// still answering from.
ShortestRoutes& GMap::OwnRoutes() {
  if (routes_.use_count() > 1) routes_ = std::make_shared<ShortestRoutes>(*routes_);  // the published one stays
  return *routes_;
}

void GMap::InitNode() {
  nodeData.clear();
  paths_.Clear();
  routes_ = std::make_shared<ShortestRoutes>();
  for (engine::Transform* group : Section("nodes").children())
    for (engine::Transform* node : group->children()) nodeData.push_back(ParseNodeId(node->gameObject()->name()));
  engine::Log::Info("初始化节点" + std::to_string(nodeData.size()));
}

void GMap::InitRoad() {
  roads_.clear();
  // The item constructor sets its ids without counting an edit, so the index has to be marked
  // stale by hand; doing it before the loop covers a throw part-way too.
  roadEditsSeen_ = UINT64_MAX;
  for (engine::Transform* group : Section("roads").children())
    for (engine::Transform* road : group->children()) {
      auto* curve = road->gameObject()->GetComponent<RoadBezier>();
      if (!curve) throw std::runtime_error("GMap: the road " + road->gameObject()->name() + " has no RoadBezier");
      roads_.push_back(std::make_shared<GMapRoadItem>(*curve, true));
      roads_.push_back(std::make_shared<GMapRoadItem>(*curve, false));
      if (roads_.back()->length == 0)
        engine::Log::Warning("GMap: the road " + road->gameObject()->name() +
                             " has length 0, which counts as no road: any other route between its ends wins");
    }
  engine::Log::Info("初始化道路" + std::to_string(roads_.size()));
}

void GMap::SetRoadData(std::vector<std::shared_ptr<GMapRoadItem>> roads) {
  roads_ = std::move(roads);
  roadEditsSeen_ = UINT64_MAX;
}

const std::unordered_map<uint64_t, size_t>& GMap::RoadIndex() {
  if (roadEditsSeen_ != GMapRoadItem::edits) {
    roadIndex_.clear();
    // try_emplace keeps the position already filed, so of several roads with the same ends the
    // first wins; null items are passed over.
    for (size_t p = 0; p < roads_.size(); ++p)
      if (roads_[p]) roadIndex_.try_emplace(Key(roads_[p]->snode(), roads_[p]->enode()), p);
    roadEditsSeen_ = GMapRoadItem::edits;
  }
  return roadIndex_;
}

std::shared_ptr<GMapRoadItem> GMap::FindRoad(int st, int ed) {
  const auto& index = RoadIndex();
  auto it = index.find(Key(st, ed));
  return it == index.end() ? nullptr : roads_[it->second];
}

std::shared_ptr<GMapRoadItem> GMap::GetRoad(int st, int ed) {
  std::shared_ptr<GMapRoadItem> road = FindRoad(st, ed);
  if (!road) throw std::out_of_range("GMap.GetRoad: no road from " + std::to_string(st) + " to " + std::to_string(ed));
  return road;
}

// Calls visit(i, j, road) for every pair of node indices that a road joins (the first such road).
template <class F>
void GMap::ForEachRoadPair(F&& visit) {
  std::unordered_map<int, std::vector<int>> indices;
  // Ids may repeat, so each id maps to all its indices: with nodeData 17, 4, 17 a road from 4 to
  // 17 visits (1, 0) and (1, 2). A road with an end outside nodeData is skipped.
  for (size_t i = 0; i < nodeData.size(); ++i) indices[nodeData[i]].push_back(static_cast<int>(i));
  for (const auto& [key, position] : RoadIndex()) {
    auto from = indices.find(roads_[position]->snode()), to = indices.find(roads_[position]->enode());
    if (from == indices.end() || to == indices.end()) continue;
    for (int i : from->second)
      for (int j : to->second) visit(i, j, *roads_[position]);
  }
}

void GMap::InitLength() {
  ShortestRoutes& table = OwnRoutes();
  table.ResetLengths(static_cast<int>(nodeData.size()));
  ForEachRoadPair([&](int i, int j, const GMapRoadItem& road) { table.SetLength(i, j, road.length); });
  engine::Log::Info("初始化长度" + std::to_string(nodeData.size()));
}

void GMap::InitPath() {
  ShortestRoutes& table = OwnRoutes();
  table.ResetRoutes(nodeData);
  const size_t n = nodeData.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j)
      if (nodeData[i] == nodeData[j]) table.SetStart(static_cast<int>(i), static_cast<int>(j), ShortestRoutes::kLone);
  // Set after the lone pairs, so a road whose two ends carry the same id ends up as kDirect.
  ForEachRoadPair([&](int i, int j, const GMapRoadItem&) { table.SetStart(i, j, ShortestRoutes::kDirect); });
  engine::Log::Info("初始化路径" + std::to_string(n));
}

void GMap::Floyd() {
  OwnRoutes().Relax();
  paths_.Publish(routes_);
  engine::Log::Info("寻路完成" + std::to_string(paths_.count()));
}

std::shared_ptr<GMapPathItem> GMap::GetPath(int st, int ed) {
  std::shared_ptr<GMapPathItem> path = paths_.Find(st, ed);
  if (!path) throw std::out_of_range("GMap.GetPath: no route from " + std::to_string(st) + " to " + std::to_string(ed));
  return path;
}

}  // namespace redoubt
