// The world map's road graph, read from the scene below the map's root object:
//
//   nodes/<group>/<node>     node objects named by their decimal id ("17")
//   roads/<group>/<road>     road objects with a RoadBezier, named by their two node ids ("4_9")
//
// Children are read in order; that order fixes every index. Scripts build the graph once per map load
// with InitNode, InitRoad, InitLength, InitPath and Floyd, then ask for direct roads (GetRoad) and
// shortest routes (GetPath). Lengths are the roads' rounded curve lengths; 0 means "no road", so a road
// of length 0 loses to any detour (InitRoad warns about such roads). Each step starts its matrix
// afresh, so the steps may run again in any order to rebuild, and Floyd publishes pathData anew.
//
// Lookups answer as the first matching item of roadData or pathData would, by index rather than scan.
// Routes are kept as a compact table (ShortestRoutes) and made into items when asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "map/GMapPathItem.h"
#include "map/GMapRoadItem.h"
#include "map/PublishedPaths.h"
#include "map/ShortestRoutes.h"

namespace redoubt {

class GMap : public engine::Component {
  REDOUBT_CLASS(GMap, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::nodeData>("nodeData");
    d.template property<&Self::roadData, &Self::SetRoadData>("roadData");
    d.template property<&Self::pathData, &Self::SetPathData>("pathData");
    d.template method<&Self::InitNode>("InitNode");
    d.template method<&Self::InitRoad>("InitRoad");
    d.template method<&Self::InitLength>("InitLength");
    d.template method<&Self::InitPath>("InitPath");
    d.template method<&Self::Floyd>("Floyd");
    d.template method<&Self::GetRoad>("GetRoad");
    d.template method<&Self::GetPath>("GetPath");
  }

  std::vector<int> nodeData;  // node ids in reading order: the matrices' indices

  // Two items per road object, a→b then b→a, in reading order.
  const std::vector<std::shared_ptr<GMapRoadItem>>& roadData() const { return roads_; }
  void SetRoadData(std::vector<std::shared_ptr<GMapRoadItem>> roads);
  // Every shortest route in row-major order of (start index, end index).
  std::vector<std::shared_ptr<GMapPathItem>> pathData() { return paths_.All(); }
  void SetPathData(std::vector<std::shared_ptr<GMapPathItem>> paths) { paths_.Assign(std::move(paths)); }

  // Reads the node ids; empties the routes and both matrices.
  void InitNode();
  // Reads the roads.
  void InitRoad();
  // The direct length matrix: the first road's length per pair, else 0.
  void InitLength();
  // The direct route matrix: [a, b] where a road runs, [a] from a node to itself, else none.
  void InitPath();
  // Every shortest route, published as pathData.
  void Floyd();

  // The first road item from st to ed (std::out_of_range when there is none).
  std::shared_ptr<GMapRoadItem> GetRoad(int st, int ed);
  // The first route from st to ed (std::out_of_range when they are not connected).
  std::shared_ptr<GMapPathItem> GetPath(int st, int ed);

  // The first road item from st to ed, or null.
  std::shared_ptr<GMapRoadItem> FindRoad(int st, int ed);
  // The route table as the last steps left it, and the published routes.
  const ShortestRoutes& routes() const { return *routes_; }
  const PublishedPaths& published() const { return paths_; }

 private:
  static uint64_t Key(int st, int ed) { return (static_cast<uint64_t>(static_cast<uint32_t>(st)) << 32) | static_cast<uint32_t>(ed); }
  engine::Transform& Section(const char* name) const;
  ShortestRoutes& OwnRoutes();
  const std::unordered_map<uint64_t, size_t>& RoadIndex();
  template <class F>
  void ForEachRoadPair(F&& visit);

  std::vector<std::shared_ptr<GMapRoadItem>> roads_;
  std::unordered_map<uint64_t, size_t> roadIndex_;  // (snode, enode) → first position in roads_
  uint64_t roadEditsSeen_ = UINT64_MAX;             // roadIndex_ is stale unless GMapRoadItem::edits is this
  std::shared_ptr<ShortestRoutes> routes_ = std::make_shared<ShortestRoutes>();  // shared with paths_ once published
  PublishedPaths paths_;
};

}  // namespace redoubt
