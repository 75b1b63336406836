#include "map/RoadNode.h"

#include <algorithm>
#include <unordered_set>

#include "engine/Log.h"

namespace redoubt {

void RoadNode::Init() {
  for (size_t i = connect.size(); i-- > 0;) {
    RoadNode* other = connect[i].get();
    if (!other) {
      connect.erase(connect.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    auto& back = other->connect;
    if (std::none_of(back.begin(), back.end(), [this](const engine::Weak<RoadNode>& n) { return n.get() == this; }))
      back.emplace_back(this);
  }
}

// Layered breadth-first search. Layer k expands the nodes found by layer k − 1 (in the order found);
// the route is assembled on the way back up, each layer adding its first node linked to the route's
// last node, so it comes out from `to` back to the start.
struct RoadNode::Search {
  RoadNode* to;
  std::vector<RoadNode*> found;       // in insertion order
  std::unordered_set<RoadNode*> seen;

  std::optional<std::vector<RoadNode*>> Layer(size_t begin) {
    const size_t end = found.size();
    if (begin == end) return std::nullopt;
    for (size_t f = begin; f < end; ++f) {
      RoadNode* node = found[f];
      if (node == to) return std::vector<RoadNode*>{to};
      for (const engine::Weak<RoadNode>& link : node->connect)
        if (RoadNode* next = link.get(); next && seen.insert(next).second) found.push_back(next);
    }
    std::optional<std::vector<RoadNode*>> route = Layer(end);
    if (!route) return std::nullopt;
    for (size_t f = begin; f < end; ++f) {
      const auto& links = found[f]->connect;
      if (std::any_of(links.begin(), links.end(), [&](const engine::Weak<RoadNode>& n) { return n.get() == route->back(); })) {
        route->push_back(found[f]);
        return route;
      }
    }
    engine::Log::Info("null, 中不到中间节点");
    return std::nullopt;
  }
};

std::optional<std::vector<RoadNode*>> RoadNode::FindRoad(RoadNode* to) {
  Search search{to, {this}, {this}};
  std::optional<std::vector<RoadNode*>> route = search.Layer(0);
  if (route) std::reverse(route->begin(), route->end());
  return route;
}

}  // namespace redoubt
