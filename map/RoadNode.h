// A node of the unweighted road graph: links to neighbouring nodes, and the route with the fewest
// links to another node. Among equally short routes the one found through earlier links wins.
#pragma once

#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/Weak.h"

namespace redoubt {

class RoadNode : public engine::Component {
  REDOUBT_CLASS(RoadNode, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::connect>("connect");
    d.template method<&Self::Init>("Init");
    d.template method<&Self::FindRoad>("FindRoad");
  }

  std::vector<engine::Weak<RoadNode>> connect;

  // Drops links to nodes that no longer exist and makes every link two-way.
  void Init();
  // The nodes from this one to `to` in travel order (this one first), or nothing (nil for scripts)
  // when `to` cannot be reached.
  std::optional<std::vector<RoadNode*>> FindRoad(RoadNode* to);

 private:
  struct Search;
};

}  // namespace redoubt
