// Moves its object along the road graph's shortest routes: node to node at `speed` road-length units
// per second of scaled game time, facing the way it travels, and re-planning from the middle of a
// road when given a new destination (turning back when that is strictly shorter).
//
// `path` holds the remaining node ids: path[0] is `node` (the start of `road`), path[1] the end of
// `road`, the last id `destNode`. The object moves only while it is active; on the frame after it
// reaches `destNode` it stops and calls `finishCallback`.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Weak.h"
#include "map/GMap.h"
#include "map/GMapRoadItem.h"
#include "ui/layout/ReferGameObjects.h"

namespace redoubt {

class PathFinder : public engine::Component {
  REDOUBT_CLASS(PathFinder, engine::Component)
 public:
  template <class D>
  static void Declare(D& d) {
    d.template field<&Self::map>("map");
    d.template field<&Self::node>("node");
    d.template field<&Self::destNode>("destNode");
    d.template field<&Self::attach>("attach");
    d.template field<&Self::speed>("speed");
    d.template property<nullptr, &Self::SetFinishCallback>("finishCallback");
    d.template method<&Self::Reset>("Reset");
    d.template method<&Self::FindPath>("FindPath");
    d.template method<&Self::SetDir>("SetDir");
  }

  enum class WorkState { None = 0, Move = 1 };

  engine::Weak<GMap> map;
  int node = 0;       // the node last left or stood on: always the start of `road`
  int destNode = 0;
  engine::Weak<ReferGameObjects> attach;  // its "bubble" is never mirrored
  float speed = 0;
  std::function<void()> finishCallback;
  void SetFinishCallback(std::function<void()> callback) { finishCallback = std::move(callback); }

  std::shared_ptr<GMapRoadItem> road;
  float step = 0;     // along `road`: 0 at its start node, 1 at its end node
  std::vector<int> path;
  WorkState state = WorkState::None;

  // Starts or redirects a journey to the node `dst`. A destination without a route raises
  // std::out_of_range and leaves the journey as it was.
  void FindPath(int dst);
  // Stops and forgets the journey (`node` and `destNode` stay).
  void Reset();
  // Faces `direction`: a positive x scale when it points left (x < 0), else a negative one.
  void SetDir(engine::Vector3 direction);

  void Update() override;

 private:
  GMap& Map() const;
};

}  // namespace redoubt
